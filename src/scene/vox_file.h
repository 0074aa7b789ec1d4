#pragma once

// The ".vox" scene file: a chunk container with id "VOX " and version 200
// holding the models, the node graph with its keyframes, the layers, the
// palette and, optionally, materials, render settings, cameras and notes.
// Also the single-model form (SIZE, XYZI, RGBA) and the reader of the older
// raw volume format.
//
// The reader treats its input as hostile: every read stays inside its chunk,
// every count is checked against the bytes that remain, voxels outside their
// model are dropped, references that would close a cycle or nest the graph
// deeper than kMaxVoxGraphDepth are refused. Graph faults are reported by
// "vox error: " lines on standard output and repaired, like a chunk that does
// not hold its fields whole and a number beyond int; they never fail a load
// and are kept among the reader's faults (LRV_XiffReader::faults).
// The writer reports every failed write, seek and close, and writes back
// every value the reader takes from a file.

#include "base/dict.h"
#include "base/file_safety/file_identity.h"
#include "base/xiff.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QD_Scene;
class QD_ShapeModel;
class QD_Model;
class QD_Palette;
struct QD_Material;
struct QD_PaletteModel;

using QD_VoxPairs = std::vector<std::pair<std::string, std::string>>;

// Chunk groups of a whole-file save or load.
enum QD_VoxFlags : int {
    kVoxScene = 0x1,      // SIZE, XYZI, nTRN, nGRP, nSHP, LAYR, PACK
    kVoxPalette = 0x2,    // RGBA, IMAP
    kVoxRender = 0x4,     // rOBJ
    kVoxMaterials = 0x8,  // MATL
    kVoxCameras = 0x10,   // rCAM
    kVoxNotes = 0x20,     // NOTE
    kVoxAnimRange = 0x40, // META (always written)
};

// Levels of transform nodes a loaded graph may have below its root.
constexpr int kMaxVoxGraphDepth = 64;
constexpr int kVoxNoteSlots = 32;
constexpr int kVoxCameraSlots = 10;
// The name users know the raw volume format by (its plug-in's description).
inline constexpr const char* kRawVolumeFormatName = "Slab6";

// The editor state a scene file carries beside the scene. The caller fills it
// before a save and applies it after a load; the scene library does not know
// the editor or the renderer.
struct QD_VoxEditorState {
    int animFirst = 0, animLast = 30; // animation range, frames 0..360
    // The file whose work a backup holds (META "_source_file"): written when
    // not empty, empty after a load when the file names none.
    std::string sourceFile;
    // The content digest that file carried when the work was last in step
    // with it (META "_source_digest", kContentDigestSize lowercase hex
    // digits, among the first bytes): the mark by which the work finds its
    // file under another name. Written when not empty; empty after a load
    // when the file records none or another text.
    std::string sourceDigest;
    // What that file was when the work was last in step with it (META
    // "_source_stamp"): written when set, unset after a load when the file
    // records none or a malformed one.
    std::optional<LRV_FileIdentity> sourceStamp;
    // Which file that was (META "_source_identity", among the first bytes):
    // its device, inode and birth time where kept, by which the work knows
    // its file renamed or moved and tells it from a copy. Written when set,
    // unset after a load when the file records none or a malformed one.
    std::optional<LRV_FileIdentity> sourceIdentity;
    // How the work had read that file (META "_source_faults" = "1",
    // "_source_recovered" = "1" and "_source_format"): with faults, its
    // models alone, and in another format than this one (its name; empty: a
    // scene file). Written when set.
    bool sourceReadWithFaults = false;
    bool sourceRecovered = false;
    std::string sourceFormat;
    // An automatic backup's word for its work (META "_backup_work",
    // scene/vox_head.h): written when not empty; not read back with the
    // scene (the backup store reads it from the file's first bytes).
    std::string backupWork;
    // Save: records 1..256 are stored. Load (materials flag): replaced by a
    // new table read from the file, defaults where it holds no record.
    std::shared_ptr<QD_Material> materials;
    std::vector<std::string> notes; // the note slots in order
    // Camera slots 0..cameraSlots-1: save appends a slot's pairs (nothing
    // stores no chunk); load applies a slot's dictionary and adds to
    // notTaken the keys whose values it does not take as written (each a
    // fault of the reader).
    int cameraSlots = kVoxCameraSlots;
    std::function<void(int slot, QD_VoxPairs& out)> saveCamera;
    std::function<void(int slot, const LRV_Dict& dict, std::vector<std::string>& notTaken)> loadCamera;
    // Render settings: save appends the blocks (one rOBJ chunk per non-empty
    // block); load applies one block, its keys not taken as the camera's.
    std::function<void(std::vector<QD_VoxPairs>& blocks)> writeRenderSettings;
    std::function<void(const LRV_Dict& block, std::vector<std::string>& notTaken)> readRenderSettings;
};

// ---- Writing (each returns false when a chunk failed to reach the file) ----

bool WriteVoxScene(const QD_Scene& scene, LRV_XiffWriter& writer);
// False when the scene has no palette; otherwise RGBA and, when the index map
// is not the identity, IMAP.
bool WriteVoxPalette(const QD_Scene& scene, LRV_XiffWriter& writer);
bool WriteVoxMeta(const QD_VoxEditorState& state, LRV_XiffWriter& writer);
bool WriteVoxMaterials(const QD_Material& materials, LRV_XiffWriter& writer);
bool WriteVoxRenderSettings(const QD_VoxEditorState& state, LRV_XiffWriter& writer);
bool WriteVoxCameras(const QD_VoxEditorState& state, LRV_XiffWriter& writer);
bool WriteVoxNotes(const QD_VoxEditorState& state, LRV_XiffWriter& writer);
// A whole file at utf8Path: META, then the groups chosen by flags in the order
// scene, palette, MATL, rOBJ, rCAM, NOTE. False when the file could not be
// made or anything failed to reach it; the target is then left as it was (the
// file is written beside it and replaces it only when complete). how: the
// way the new file takes the target's place (LRV_ReplaceHow).
bool WriteVoxFile(const std::string& utf8Path, const QD_Scene& scene, const QD_VoxEditorState& state, int flags,
                  const LRV_ReplaceHow& how = LRV_ReplaceHow());
// Single-model file: SIZE, XYZI, RGBA.
bool WriteVoxModel(const QD_PaletteModel& record, const char* utf8Path);

// ---- Reading (on a reader that is open and scanned; each fault of the file
// is printed as it is met and kept in the reader's faults) ----

// What a whole-file read found besides the scene.
struct QD_VoxReadReport {
    // The faults met in the file (the first ones also printed as they were
    // met): a scene read with faults holds what could be read, not all the
    // file held.
    LRV_FaultList faults;
    // Empty for a scene file; else the name of the format the file was read
    // in (kRawVolumeFormatName).
    std::string format;
    // A recovery of the file's models (RecoverVoxModels) gives some: the
    // file holds a voxel chunk, whole or cut short by its end.
    bool recoverable = false;
};

// What a fault of the reader means, in the user's words ("the file ends at
// byte 28,000 of 32,171 (cut short)", "a group lists a child that is no
// node", ...); a general phrase for kinds users rarely meet.
std::string VoxFaultInWords(const std::string& fault);
// The first fault in words with the reader's text after it, and how many
// more there are: <words>: "<text>", and 1 more fault. Empty for none.
std::string VoxFaultsInWords(const LRV_FaultList& faults);

// Lists the chunks of an open scene file (LRV_XiffReader::Scan: every chunk
// to the end of the file) and says, as faults of the file, what that list
// lets through that a scene file is not: no chunk at all; a main chunk with
// own content (when that holds chunks, they are listed after it and so
// read), one whose size disagrees with the file's length (what follows it,
// zeros or bytes, is listed as far as it is chunks), zeros where a chunk
// begins, and a chunk whose children size is negative or reaches past what
// holds it. Every reader of a whole scene file lists its chunks so.
void ScanVoxChunks(LRV_XiffReader& reader);
// A chunk of a kind a file holds once (META, RGBA, IMAP, NOTE), given
// again: a fault of the reader ("vox error: chunk given twice: <id>"); the
// caller keeps one of them whole.
void VoxChunkGivenAgain(LRV_XiffReader& reader, const LRV_XiffChunkEntry& chunk);
bool ReadVoxScene(QD_Scene& scene, LRV_XiffReader& reader);
bool ReadVoxPalette(QD_Scene& scene, LRV_XiffReader& reader);
// One model per XYZI chunk, sized by the last SIZE before it (an axis that
// SIZE does not hold whole takes the extent of the model's voxels).
bool ReadVoxModels(LRV_XiffReader& reader, std::vector<std::shared_ptr<QD_ShapeModel>>& models);
void ReadVoxMeta(LRV_XiffReader& reader, QD_VoxEditorState& state);
void ReadVoxMaterials(LRV_XiffReader& reader, QD_VoxEditorState& state);
void ReadVoxRenderSettings(LRV_XiffReader& reader, QD_VoxEditorState& state);
void ReadVoxCameras(LRV_XiffReader& reader, QD_VoxEditorState& state);
void ReadVoxNotes(LRV_XiffReader& reader, QD_VoxEditorState& state);
// A whole file: a ".vox" file read with the chunk groups of flags (the state's
// fields are changed only for the groups read), or, when it is not one and
// flags include the scene or palette group, a raw volume built into a
// one-model scene. Empty when neither could be read. The scene's name is the
// path. report, when given, receives the faults met and the format read.
std::shared_ptr<QD_Scene> ReadVoxFile(const std::string& utf8Path, int flags, QD_VoxEditorState& state,
                                      QD_VoxReadReport* report = nullptr);
// The same from a file already open (the caller's; read from its first
// byte), the scene named name: the file as it was opened.
std::shared_ptr<QD_Scene> ReadVoxFile(int fd, const std::string& name, int flags, QD_VoxEditorState& state,
                                      QD_VoxReadReport* report = nullptr);
// Single-model file: the first SIZE, XYZI, RGBA and IMAP chunks.
bool ReadVoxModel(QD_PaletteModel& record, const char* utf8Path);
// The older raw volume format; the file length must be exactly X*Y*Z + 780.
bool ReadRawVolume(QD_Model& model, QD_Palette& palette, const std::string& utf8Path);
// The same from a file already open (the caller's; read from its first byte).
bool ReadRawVolume(QD_Model& model, QD_Palette& palette, int fd);

enum class QD_RawVolumeStatus { Ok, ReadFailed, InvalidSize, SizeMismatch };
// The same format from an open stream (read from its start) with the reason of
// a refusal: a size below 1, or a length other than X*Y*Z + 780. Fills the
// model and colours 1..255; colour 0 and the maps are left alone.
QD_RawVolumeStatus ReadRawVolumeStream(FILE* file, QD_Model& model, QD_Palette& palette);
