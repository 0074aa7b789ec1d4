#include "editor/file_safety/file_safety.h"

#include "base/file.h"
#include "base/file_safety/kept_copies.h"
#include "editor/file_safety/backup_files.h"
#include "editor/file_safety/backup_store.h"
#include "editor/env.h"
#include "editor/scene_document.h"
#include "scene/scene.h"
#include "scene/vox_head.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// Whether the file read is that of the unsaved work in the window under
// another name: renamed or moved, as the backup store tells whose work is
// (a copy of it is not).
bool WorkMovedTo(QD_Env& env, const QD_FileReading& file)
{
    QD_SceneDocument& doc = env.m_document;
    if (!doc.m_scene || (doc.m_fileDigest.empty() && !doc.m_fileStamp) || !env.m_history.IsModified() ||
        !file.Opened())
        return false;
    const std::string& path = file.Path();
    const std::string own = doc.m_scene->name;
    // Opened again by its own name, the file is read anew (the work asked
    // about first), as any file is.
    if (!own.empty() && SameFileAt(own, path))
        return false;
    QD_BackupSource record;
    std::error_code ec;
    record.file =
        own.empty() ? std::string() : std::filesystem::absolute(std::filesystem::path(own), ec).lexically_normal().string();
    record.digest = doc.m_fileDigest;
    if (doc.m_fileStamp && doc.m_fileStamp->exists)
        record.identity = env.m_backups.IdentityOfWorkFile(record.file, *doc.m_fileStamp);
    return WhoseWork(record, path) == QD_WorkOf::Its;
}

} // namespace

QD_FileReading::QD_FileReading(const std::string& path) : m_path(path)
{
    m_fd = path.empty() ? -1 : OpenFileToRead(path, &m_why);
    m_error = m_fd < 0 ? (path.empty() ? ENOENT : errno) : 0;
    m_stamp = StampOfOpenFile(m_fd);
}

QD_FileReading::~QD_FileReading()
{
    if (m_fd >= 0)
        close(m_fd);
}

QD_FileReading::QD_FileReading(QD_FileReading&& other) noexcept
{
    *this = std::move(other);
}

QD_FileReading& QD_FileReading::operator=(QD_FileReading&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_why = std::move(other.m_why);
        m_stamp = other.m_stamp;
        m_digest = std::move(other.m_digest);
        m_digested = other.m_digested;
    }
    return *this;
}

const std::string& QD_FileReading::Digest() const
{
    if (!m_digested && m_fd >= 0)
        m_digest = DigestOfFileBytes(m_fd);
    m_digested = true;
    return m_digest;
}

QD_SaveAsk AskBeforeSave(const QD_SceneDocument& doc, const QD_FileReading& file, bool ownFile)
{
    // A file that is gone holds nothing a save would destroy; a file the
    // work never had was asked about by the dialog that chose it.
    if (!ownFile || !file.Stamp().exists)
        return QD_SaveAsk::None;
    if (doc.m_readWithFaults)
        return QD_SaveAsk::ReadWithFaults;
    if (!doc.m_fileFormat.empty())
        return QD_SaveAsk::OtherFormat;
    // Its bytes decide. Work of an earlier version, which recorded no digest
    // of its file, has the file's stamp alone.
    const bool inStep = !doc.m_fileDigest.empty() ? file.Digest() == doc.m_fileDigest
                                                  : doc.m_fileStamp && SameState(*doc.m_fileStamp, file.Stamp());
    return inStep ? QD_SaveAsk::None : QD_SaveAsk::ChangedSince;
}

QD_OpenAnswer AskBeforeOpen(QD_Env& env, const QD_FileReading& file, bool recover)
{
    QD_OpenAnswer answer;
    const std::string& path = file.Path();
    if (!file.Opened() && (file.Error() == ENOENT || file.Error() == ENOTDIR) && PendingKeptCopy(path).path.empty())
        answer.ask = QD_OpenAsk::NotThere;
    else if (!recover && WorkMovedTo(env, file))
        answer.ask = QD_OpenAsk::WorkMovedHere;
    answer.crashedWork = answer.ask == QD_OpenAsk::Read && !recover && !IsInCacheFolder(path);
    return answer;
}
