#pragma once

// The program's own facts about files, recorded with the file and read back
// here, the one place that decides how they are kept. A fact is a short text
// on one file:
//   Unfinished  a temporary file of a replacement: its own name
//   KeptFor     a kept copy: the identity (base/file_identity.h) of the file
//               whose new content it keeps (base/kept_copies.h)
//   KeptCopy    a file being written through: the absolute path of the kept
//               copy of its new content, until that content is on the disk
//   Crashed     an automatic backup holding the work of a run that ended
//               without quitting (editor/backup_store.h)
//   Answered    a kept copy the user has been offered and has answered
// The facts help; what decides whether work is offered or written over lives
// where every file system keeps it, in the files' names and content
// (base/kept_copies.h, editor/backup_store.h).
//
// Where the file's system keeps extended attributes, the fact is the
// attribute "user.quadrell.<word>" of the file (the words of FactWord): it
// moves with the file through renames, moves and mounts and is found from
// every one of its names. Where it refuses them (vfat, many network and FUSE
// file systems), or the attribute cannot be set for any other reason, the
// fact is a record file in the program's record folder (SetFileRecordFolder)
// holding the file's identity beside the text, and it is believed of a file
// as far as their identities compare (LRV_Sameness). A record of a file
// that does not change while it carries the fact (KeptFor, Crashed,
// Answered) is believed only while its size and modification time are as
// recorded; so is the note of a file being written through (KeptCopy), whose
// first change is to its first bytes, which from then on tell whose copy it
// is (base/kept_copies.h). A record file is
// written whole under a temporary name and then renamed into place. It is
// outside data: any bytes that are not a whole record record nothing.
//
// A file about to be made may have its fact recorded under its path first
// (the Name... calls), so that it carries the fact from the moment it exists,
// however early its maker is killed.

#include "base/file_identity.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

enum class LRV_FileFact { Unfinished, KeptFor, KeptCopy, Crashed, Answered };

// The word of a fact: "unfinished", "kept-for", "kept-copy", "crashed",
// "answered".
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
// Reads the fact of the open file into value. sure (when given) says how
// sure it is that the fact is this file's: Same for an attribute, as the
// identities compare for a record file.
LRV_FactRead ReadFileFact(int fd, LRV_FileFact fact, std::string* value, LRV_Sameness* sure = nullptr);
// The same for the file a path names (no links followed); None when it does
// not open.
LRV_FactRead ReadFileFactAt(const std::string& path, LRV_FileFact fact, std::string* value);
bool FileHasFact(int fd, LRV_FileFact fact);
// Whether the file's system keeps extended attributes on it: false where
// they are refused.
bool FileKeepsAttributes(int fd);
// Takes the fact back: the file no longer carries it.
void ClearFileFact(int fd, LRV_FileFact fact);
// Every record of a file the program removes or replaces (st: the file as it
// was): a record file would outlive it.
void ForgetFileFacts(const struct stat& st);

// A fact kept in a record file: of which file (its identity), its text and
// where the file was.
struct LRV_RecordedFact {
    LRV_FileIdentity identity;
    std::string value;
    std::string where;
};
// Every record of the fact in the record folder, of whatever file.
std::vector<LRV_RecordedFact> RecordedFacts(LRV_FileFact fact);

// Facts under a path: recorded before the file is made (only in the record
// folder: false without one), read back and taken back by path.
bool SetNameFact(const std::string& path, LRV_FileFact fact, const std::string& value);
LRV_FactRead ReadNameFact(const std::string& path, LRV_FileFact fact, std::string* value);
void ClearNameFact(const std::string& path, LRV_FileFact fact);

// The records of files that are gone (removed or replaced behind the
// program's back) are removed, and so are those of names whose file was
// never made by a writer no longer running: a record is kept while the path
// it was recorded with, or another entry of that folder, is its file, and a
// kept copy's note while its copy is there. Records the program cannot read
// (an older version's) stay.
void SweepFileRecords();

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
