#pragma once

// The program's own facts about files, recorded with the file and read back
// here, the one place that decides how they are kept. A fact is a short text
// on one file:
//   Unfinished  a temporary file of a replacement: its own name
//   KeptCopy    a file being written through, until its new content is on
//               the disk: the note of its kept copy (KeptCopyNoteText: the
//               file's identity, base/file_safety/file_identity.h, as it was when noted,
//               and the copy's absolute path; base/file_safety/kept_copies.h)
//   Answered    a kept copy the user has been offered and has answered
// The facts help; what decides whether work is offered or written over lives
// where every file system keeps it, in the files' names and content
// (base/file_safety/kept_copies.h; the automatic backups say it in their own first
// bytes, editor/file_safety/backup_store.h).
//
// Where the file's system keeps extended attributes, the fact is the
// attribute "user.quadrell.<word>" of the file (the words of FactWord): it
// moves with the file through renames, moves and mounts and is found from
// every one of its names. Where it refuses them (vfat, many network and FUSE
// file systems), or the attribute cannot be set for any other reason, the
// fact is a record file in the program's record folder (SetFileRecordFolder)
// holding the file's identity beside the text, and it is believed of a file
// as far as their identities compare (LRV_Sameness). A record of a file
// that does not change while it carries the fact (Answered) is
// believed only while its size and modification time are as recorded. The
// note of a file being written through (KeptCopy) is read back for the file
// it was made for, however that file changed since: the note carries the
// file's identity as it was, and kept_copies judges it the same way whether
// an attribute or a record holds it. A record file is written whole under a
// temporary name and then renamed into place. It is outside data: any bytes
// that are not a whole record record nothing.
//
// A file about to be made may have its fact recorded under its path first
// (the Name... calls), so that it carries the fact from the moment it exists,
// however early its maker is killed; the maker takes it back once the file
// carries the fact itself.

#include "base/file_safety/file_identity.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

enum class LRV_FileFact { Unfinished, KeptCopy, Answered };

// The word of a fact: "unfinished", "kept-copy", "answered".
const char* FactWord(LRV_FileFact fact);

// The folder of the record files (made when the first record needs it), a
// folder of the program's own such as its cache's "records"; empty (the
// start): none, and a fact whose attribute cannot be set is not kept.
void SetFileRecordFolder(const std::string& folder);
const std::string& FileRecordFolder();

enum class LRV_FactRead {
    Value,     // the fact is recorded; its text is given
    None,      // it is not
    Unreadable // the attribute cannot be read (an error other than its absence)
};

// Records the fact of the open file (replacing its text); synced to the disk
// before it returns. where: the file's path, by which a sweep of the records
// tells whether it is still there (empty: the name the descriptor has now).
// False, with errno set, when it could be recorded nowhere: ENOTSUP where
// there is no record folder, else why the record file could not be written.
bool SetFileFact(int fd, LRV_FileFact fact, const std::string& value, const std::string& where = std::string());
// Why a fact could not be recorded, for an error line: the system's reason
// of SetFileFact (its errno) and where the records are kept.
std::string WhyNoRecord(int error);
// Reads the fact of the open file into value: its attribute, or the record
// of the file that compares best with it (CompareIdentity; for KeptCopy,
// whose text tells how the file was, without its size and time).
LRV_FactRead ReadFileFact(int fd, LRV_FileFact fact, std::string* value);
bool FileHasFact(int fd, LRV_FileFact fact);
// Takes the fact back: the file no longer carries it.
void ClearFileFact(int fd, LRV_FileFact fact);
// Every record of a file the program removes or replaces (st: the file as it
// was): a record file would outlive it.
void ForgetFileFacts(const struct stat& st);

// Facts under a path: recorded before the file is made (only in the record
// folder: false without one), read back and taken back by path.
bool SetNameFact(const std::string& path, LRV_FileFact fact, const std::string& value);
LRV_FactRead ReadNameFact(const std::string& path, LRV_FileFact fact, std::string* value);
void ClearNameFact(const std::string& path, LRV_FileFact fact);

// The records of files known to be gone (removed or replaced behind the
// program's back) are removed, and so are the record files a killed record
// writer left. Only what can be looked at without waiting is looked at: a
// record of a file on another file system than the record folder's (a disk
// that may be unplugged, a share that may not answer) stays, and so does
// one whose folder cannot be seen (renamed, say): a record goes only when
// its folder is there and none of its entries is its file, and a kept
// copy's note not while its copy is there. Records under a path (the Name...
// calls) are taken back by their makers and by the clean-up of what they
// name, never here. Records the program cannot read (an older version's)
// stay.
void SweepFileRecords();

// The text of a KeptCopy note: the identity of the file as it is when noted,
// a line break, and the kept copy's absolute path. Read back: false for a
// text that holds no identity (an earlier version's note: the path alone,
// which goes to copy all the same).
std::string KeptCopyNoteText(const LRV_FileIdentity& file, const std::string& copy);
bool ParseKeptCopyNote(std::string_view text, LRV_FileIdentity* file, std::string* copy);

// One record file's bytes, read as the program reads them: false for any
// bytes that are no whole record. name: a record under a path (its path in
// where), else of a file (its identity).
struct LRV_FileRecord {
    LRV_FileFact fact = LRV_FileFact::Unfinished;
    bool name = false;
    LRV_FileIdentity identity;
    std::string where;
    std::string value;
};
bool ParseFileRecord(std::string_view bytes, LRV_FileRecord* out);
std::string FileRecordBytes(const LRV_FileRecord& record);
