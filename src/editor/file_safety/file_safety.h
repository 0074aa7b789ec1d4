#pragma once

// What keeps the user's files safe from the work in the window, and the two
// questions the open and save commands ask of it (AskBeforeOpen,
// AskBeforeSave). The rules:
//   1. A file is known by its bytes. Whether a file is the one the work last
//      read or saved, and whether it has changed since, is decided from the
//      digest of its bytes as they are read (DigestOfFileBytes,
//      scene/vox_head.h). The content mark a file of ours carries about
//      itself can find a candidate quickly, never prove one: another
//      program may change a file and keep its first bytes.
//   2. What the work records of its file (QD_SceneDocument::m_fileDigest)
//      is the digest of the bytes it read or wrote, for files of any
//      writer, those without the mark too.
//   3. Nothing is written over an existing file whose bytes are not those
//      the work last had in step with it, without a question that says so;
//      Cancel leaves the file as it is. A file the work did not read is
//      replaced only after the dialog's own question.
//   4. Each question is answered from one reading of the file: one open,
//      one stat of the open file, its bytes read from it; a scene read with
//      it is read from that same open file (QD_FileReading), so the answer
//      and what is read are of one file at one moment.
//
// The pieces that keep the files safe live in two folders of one name, one
// for each level of the libraries: base/file_safety/ holds what every writer
// and reader of files uses (the identity of a file and the one text of it,
// file_identity.h; the replacement's names and named steps, replace_names.h
// and save_steps.h; the kept copies of a write through a file,
// kept_copies.h; the program's facts about files, file_records.h; the
// content digest, content_digest.h; the bounded look at a path,
// path_answers.h), and editor/file_safety/ the decisions about the work
// (this header: the open's and the save's questions; whose a backup and its
// crash work is, backup_store.h; the automatic backup, backup_files.h).
// The decisions reach down; nothing in base/file_safety/ knows them.

#include "base/file_safety/file_identity.h"

#include <string>

class QD_Env;
class QD_SceneDocument;

// One reading of a file: opened once (OpenFileToRead: a regular file only,
// never waiting), its stamp from the open file, the digest of its bytes
// read from it when first asked for. Move-only; closes the file.
class QD_FileReading {
public:
    QD_FileReading() = default;
    explicit QD_FileReading(const std::string& path);
    ~QD_FileReading();
    QD_FileReading(QD_FileReading&& other) noexcept;
    QD_FileReading& operator=(QD_FileReading&& other) noexcept;
    QD_FileReading(const QD_FileReading&) = delete;
    QD_FileReading& operator=(const QD_FileReading&) = delete;

    // The file opened (a regular file that could be read).
    bool Opened() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // Why it did not open (OpenFileToRead's words) and the errno of it.
    const std::string& Why() const { return m_why; }
    int Error() const { return m_error; }
    // What the open file was when it was opened; one that does not exist
    // when it did not open.
    const LRV_FileIdentity& Stamp() const { return m_stamp; }
    // The digest of its bytes; empty when it did not open or a read failed.
    const std::string& Digest() const;

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    std::string m_why;
    LRV_FileIdentity m_stamp;
    mutable std::string m_digest;
    mutable bool m_digested = false;
};

// May the save of the document's work write over the existing file read,
// and what is asked first when not:
enum class QD_SaveAsk {
    None,          // write: no file there, not the work's file (the dialog
                   // asked), or the work's file with the bytes it last had
    ReadWithFaults,// the work read it with errors or recovered its models:
                   // what it holds beyond them would be lost
    OtherFormat,   // it is another format's file (the document's format)
    ChangedSince   // its bytes are not those the work last read or saved
                   // (or the work does not know them)
};
// file: the reading of the path the save would write; ownFile: it is the
// document's own file (by any of its names).
QD_SaveAsk AskBeforeSave(const QD_SceneDocument& doc, const QD_FileReading& file, bool ownFile);

// What the open of a file does before it reads it:
enum class QD_OpenAsk {
    NotThere,     // nothing is there, nor the content an unfinished save of
                  // it kept (base/file_safety/kept_copies.h): said at once, the unsaved
                  // work in the window not asked about
    WorkMovedHere,// it is the file of the unsaved work in the window under
                  // another name (renamed or moved, as the backup store's
                  // WhoseWork tells; never a copy): the work carries on as
                  // that file's, nothing is read
    Read          // the unsaved work in the window is asked about, then the
                  // file is read: its crashed work given back in its place
                  // (crashedWork), a kept copy of it offered
};
struct QD_OpenAnswer {
    QD_OpenAsk ask = QD_OpenAsk::Read;
    // Read: the crashed work an earlier run left of the file is looked for
    // (QD_BackupStore::TakeCrashedWorkFor): not for a recover (the file's
    // models alone) nor for a file of the cache folder (a backup itself).
    bool crashedWork = false;
};
// file: the reading of the path opened; recover: the models alone are read.
QD_OpenAnswer AskBeforeOpen(QD_Env& env, const QD_FileReading& file, bool recover);
