#include "editor/scene_file.h"

#include "base/file.h"
#include "base/xiff.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/file_safety/file_safety.h"
#include "editor/render_file_settings.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/vox_file.h"
#include "scene/vox_head.h"

#include <unistd.h>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

// The editor state a file carries, as the scene library reads and writes it:
// the settings block's range, cameras and notes, and the renderer's share.
QD_VoxEditorState EditorFileState(QD_Env& env)
{
    const QD_EditorGlobals& g = g_editorGlobals;
    QD_VoxEditorState state;
    state.animFirst = g.m_aMin;
    state.animLast = g.m_aMax;
    state.notes.assign(std::begin(g.m_notes), std::end(g.m_notes));
    state.cameraSlots = QD_EditorGlobals::kCameraSlots;
    state.saveCamera = [](int slot, QD_VoxPairs& out) { g_editorGlobals.m_cameraSlots[slot].Save(out); };
    state.loadCamera = [](int slot, const LRV_Dict& dict, std::vector<std::string>& notTaken) {
        g_editorGlobals.m_cameraSlots[slot].Load(dict, &notTaken);
    };
    QD_IRenderFileSettings* render = env.m_renderFile.get();
    if (render) {
        state.materials = render->GetMaterials();
        state.writeRenderSettings = [render](std::vector<QD_VoxPairs>& blocks) { render->WriteSettings(blocks); };
        state.readRenderSettings = [render](const LRV_Dict& block, std::vector<std::string>& notTaken) {
            render->ReadSettings(block, &notTaken);
        };
    }
    return state;
}

// What a backup's settings block recorded of its user's file.
QD_BackupSource SourceOf(const QD_VoxEditorState& state)
{
    QD_BackupSource source(state.sourceFile, state.sourceStamp);
    source.digest = state.sourceDigest;
    source.identity = state.sourceIdentity;
    source.readWithFaults = state.sourceReadWithFaults;
    source.recovered = state.sourceRecovered;
    source.format = state.sourceFormat;
    return source;
}

} // namespace

bool SaveVoxScene(QD_Env& env, const std::string& utf8Path, int flags, const QD_BackupSource& source,
                  const LRV_ReplaceHow& how)
{
    QD_SceneDocument& doc = env.m_document;
    if (!doc.m_scene || utf8Path.empty())
        return false;
    doc.CommitEditor();
    QD_VoxEditorState state = EditorFileState(env);
    state.sourceFile = source.file;
    state.sourceStamp = source.stamp;
    state.sourceDigest = source.digest;
    state.sourceIdentity = source.identity;
    state.sourceReadWithFaults = source.readWithFaults;
    state.sourceRecovered = source.recovered;
    state.sourceFormat = source.format;
    state.backupWork = source.backup ? kBackupWorkUnsaved : "";
    const QD_Scene& scene = *doc.m_scene;
    // The chunk writer replaces the file through its own temporary file.
    return WriteVoxFile(utf8Path, scene, state, flags, how);
}

namespace {

// What a load read, made the editor's: the range, the notes and the
// materials as the flags chose; what a backup recorded, for source.
std::shared_ptr<QD_Scene> TakeLoaded(QD_Env& env, std::shared_ptr<QD_Scene> scene, const QD_VoxEditorState& state,
                                     int flags, QD_BackupSource* source)
{
    if (!scene)
        return scene;
    if (source)
        *source = SourceOf(state);
    QD_EditorGlobals& g = g_editorGlobals;
    if (flags & kVoxAnimRange) {
        g.m_aMin = state.animFirst;
        g.m_aMax = state.animLast;
    }
    if (flags & kVoxNotes)
        for (size_t i = 0; i < state.notes.size() && i < size_t(QD_EditorGlobals::kNoteCount); ++i)
            g.m_notes[i] = state.notes[i];
    if (state.materials && env.m_renderFile)
        env.m_renderFile->SetMaterials(state.materials);
    return scene;
}

// The editor state a load starts from: the materials set again only when
// the file's table was read.
QD_VoxEditorState LoadState(QD_Env& env)
{
    QD_VoxEditorState state = EditorFileState(env);
    state.materials.reset();
    return state;
}

} // namespace

std::shared_ptr<QD_Scene> LoadVoxScene(QD_Env& env, const std::string& utf8Path, int flags, QD_BackupSource* source,
                                       QD_VoxReadReport* report)
{
    QD_VoxEditorState state = LoadState(env);
    return TakeLoaded(env, ReadVoxFile(utf8Path, flags, state, report), state, flags, source);
}

std::shared_ptr<QD_Scene> LoadVoxScene(QD_Env& env, int fd, const std::string& name, int flags,
                                       QD_BackupSource* source, QD_VoxReadReport* report)
{
    QD_VoxEditorState state = LoadState(env);
    return TakeLoaded(env, ReadVoxFile(fd, name, flags, state, report), state, flags, source);
}

namespace {

// Values among the first bytes of the file at path (scene/vox_head.h), read
// once, as every reader of what a file's first bytes tell reads them
// (ReadFileHead); each empty when it is not there. False when the file
// cannot be read (quietly: no regular file, gone, refused).
bool ReadHeadValues(const std::string& path, std::initializer_list<std::pair<std::string_view, std::string*>> wanted)
{
    std::string quiet;
    const int fd = OpenFileToRead(path, &quiet);
    if (fd < 0)
        return false;
    const std::string head = ReadFileHead(fd);
    close(fd);
    for (const auto& [key, out] : wanted) {
        QD_VoxHeadValue value;
        const bool found =
            FindVoxHeadValue(reinterpret_cast<const uint8_t*>(head.data()), head.size(), key, &value);
        out->assign(found ? value.value : std::string());
    }
    return true;
}

} // namespace

bool ReadBackupOwner(const std::string& utf8Path, QD_BackupSource* out)
{
    *out = QD_BackupSource();
    std::string identity;
    if (!ReadHeadValues(utf8Path,
                        {{kVoxSourceFileKey, &out->file}, {kVoxSourceDigestKey, &out->digest},
                         {kVoxSourceIdentityKey, &identity}}))
        return false;
    if (!IsVoxDigestText(out->digest))
        out->digest.clear();
    LRV_FileIdentity parsed;
    if (ParseIdentity(identity, &parsed))
        out->identity = parsed;
    // Only a path as the backup writes it names a file.
    if (out->file.empty() || out->file.front() != '/' || out->file.find('\0') != std::string::npos)
        out->file.clear();
    return true;
}

std::string DigestOfFileAt(const std::string& utf8Path)
{
    return QD_FileReading(utf8Path).Digest();
}

namespace {

// RecoverVoxModels from the file that open opens into the reader.
template <typename Open>
std::shared_ptr<QD_Scene> RecoverVoxModelsWith(Open open, const std::string& name, QD_VoxReadReport* report)
{
    if (report)
        *report = QD_VoxReadReport();
    std::shared_ptr<QD_Scene> scene;
    {
        LRV_XiffReader reader;
        if (!open(reader) || static_cast<uint32_t>(reader.fileId) != XiffId("VOX "))
            return nullptr;
        // The chunks as the open lists them: to the end of the file, and
        // those of the main chunk's own content.
        ScanVoxChunks(reader);
        // A voxel chunk cut short by the end of the file still holds voxels.
        if (reader.cutChunk && reader.cutChunk->Is("XYZI"))
            reader.chunks.push_back(*reader.cutChunk);
        std::vector<std::shared_ptr<QD_ShapeModel>> models;
        ReadVoxModels(reader, models);
        if (!models.empty()) {
            scene = std::make_shared<QD_Scene>();
            scene->BuildFromModels(models);
            ReadVoxPalette(*scene, reader);
            scene->name = name;
        }
        if (report)
            report->faults = reader.faults;
    }
    return scene;
}

} // namespace

std::shared_ptr<QD_Scene> RecoverVoxModels(const std::string& utf8Path, QD_VoxReadReport* report)
{
    return RecoverVoxModelsWith([&](LRV_XiffReader& r) { return r.Open(utf8Path); }, utf8Path, report);
}

std::shared_ptr<QD_Scene> RecoverVoxModels(int fd, const std::string& name, QD_VoxReadReport* report)
{
    return RecoverVoxModelsWith([&](LRV_XiffReader& r) { return r.Open(fd); }, name, report);
}
