#pragma once

// The open document to and from ".vox" files. A save writes the document's
// scene with the chosen chunk groups (QD_VoxFlags) and what the editor keeps
// beside it: the animation range, the camera slots and the notes of the
// settings block, the materials and render settings of env.m_renderFile. A
// load builds a new scene (the caller decides whether to open it) and changes
// that editor state at once, group by group as the flags choose.
//
// Saves go through the atomic replace helper: the bytes land in a sibling
// temporary file that takes the target's place only when every write, the
// flush and the sync succeeded, so a failed save leaves the old file whole.

#include "base/file.h"
#include "base/file_safety/file_identity.h"
#include "scene/vox_file.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QD_Env;
class QD_Scene;

// What a backup records of the user's file whose work it holds: the file
// (empty: none), what it was when the work was last in step with it, and how
// the work had read it: with faults (what could be read, not all the file
// holds), its models alone (recovered; with faults too) or from another
// format (its name; empty: a scene file).
struct QD_BackupSource {
    QD_BackupSource(std::string file_ = std::string(), std::optional<LRV_FileIdentity> stamp_ = std::nullopt)
        : file(std::move(file_)), stamp(stamp_)
    {
    }

    std::string file;
    std::optional<LRV_FileIdentity> stamp;
    // The digest of the file's bytes then (empty: unknown; editor/
    // file_safety.h), for files of any writer: the file is known by it
    // under any name, and a save over it asks unless its bytes give it.
    std::string digest;
    // Which file it was (device, inode, birth time where kept): the file
    // renamed or moved is known by it, a copy is not.
    std::optional<LRV_FileIdentity> identity;
    bool readWithFaults = false;
    bool recovered = false;
    std::string format;
    // The file written is an automatic backup: it says its work is unsaved
    // (scene/vox_head.h).
    bool backup = false;
};

// Commits a pending model edit first, so the file holds the edited model.
// False, leaving the target as it was, when there is no scene, the path is
// empty or anything failed to reach the disk. source (backups only): the
// user's file whose work this is, recorded in the file when not empty. how
// (backups only): the way the new file takes its place (LRV_ReplaceHow).
bool SaveVoxScene(QD_Env& env, const std::string& utf8Path, int flags,
                  const QD_BackupSource& source = QD_BackupSource(), const LRV_ReplaceHow& how = LRV_ReplaceHow());
// A new scene named by the path, read with the chunk groups of flags; when the
// file is not a ".vox" file and flags hold the scene or palette group, a raw
// volume as a one-model scene. Empty when neither could be read. source,
// when given, receives what a backup recorded (an empty file when none);
// report the faults met in the file (none: it was read whole) and the
// format it was read in.
std::shared_ptr<QD_Scene> LoadVoxScene(QD_Env& env, const std::string& utf8Path, int flags,
                                       QD_BackupSource* source = nullptr, QD_VoxReadReport* report = nullptr);
// The same from a file already open (the caller's, read from its first
// byte; editor/file_safety/file_safety.h), the scene named name.
std::shared_ptr<QD_Scene> LoadVoxScene(QD_Env& env, int fd, const std::string& name, int flags,
                                       QD_BackupSource* source = nullptr, QD_VoxReadReport* report = nullptr);
// What the first bytes of a backup at path record of the user's file whose
// work it holds (scene/vox_head.h): the file (an absolute path), the digest
// of its bytes then and its identity, each empty when not recorded there
// (the rest of out as a default source). Read quietly, whatever the file
// holds; false when it cannot be read.
bool ReadBackupOwner(const std::string& utf8Path, QD_BackupSource* out);
// The digest of the bytes of the file at path as they are now
// (DigestOfFileBytes); empty when it cannot be read.
std::string DigestOfFileAt(const std::string& utf8Path);
// The models of a ".vox" file whose node graph is damaged: one node per model
// under a new root, with the file's palette; nodes, layers and settings are
// ignored. Every model whose size chunk is whole is read, also from a voxel
// chunk that the end of the file cuts short (the voxels that are there).
// Empty when the file is not a ".vox" file or holds no model that could be
// read. report as for LoadVoxScene.
std::shared_ptr<QD_Scene> RecoverVoxModels(const std::string& utf8Path, QD_VoxReadReport* report = nullptr);
// The same from a file already open (the caller's, read from its first
// byte), the scene named name.
std::shared_ptr<QD_Scene> RecoverVoxModels(int fd, const std::string& name, QD_VoxReadReport* report = nullptr);
