#pragma once

// Kept copies: where a replacement writes the new bytes through the file
// itself (a file of several names, or one whose owner a new file could not
// take; base/file.h), its complete temporary file is first kept beside the
// file under "<name>.kept-<pid>-XXXXXX" (base/file_safety/replace_names.h), and stays
// there until that write has finished: a write a crash cut short leaves the
// file partly overwritten, and the kept copy is then the only complete
// content. No clean-up of temporary files removes a kept copy; only its
// file's save or open settles it (below).
//
// Whose a copy is, and whether its file waits for it, is decided in one
// place (JudgeKeptCopies) from all that can be known, the file's own content
// first:
// - Content. The write through writes the file's first bytes
//   (kFileHeadBytes, base/file.h) and syncs them before any other byte, and
//   the scene writer puts the content's mark among them (scene/vox_head.h):
//   from then on a file cut short begins as its copy does and as no other
//   content. A copy beside the file that the file begins as was being given
//   to it, whatever became of the file's names, its folder's name or the
//   program's records. A file that holds a copy's content whole waits for
//   nothing. Content tells what, not whose: another file may have been given
//   the same content (or be a copy of the file), so a copy is the file's own,
//   for its save to settle, only when the file's note names it or it lies
//   beside the file under the file's name.
// - The note. Before anything of the file changes (its bytes, its size, its
//   time), the file names its copy (the fact KeptCopy, base/file_safety/file_records.h:
//   an attribute of the file where its file system keeps them, else a
//   record) with the file's identity as it is then (base/file_safety/file_identity.h).
//   A note of either kind is believed only of the file it was made for (a
//   copy of the file that took its attributes along is another file), and
//   only while that file is as it was noted: a file changed since is asked
//   about, with what is known of both, and so is a file of a file system
//   without birth times (another file on a freed inode would look the
//   same). The copy is looked for where the note names it and beside the
//   file under the name it gives (the folder may have been renamed).
// - A copy is in use while its writer holds its lock (the temporary file's
//   lock, which the kept name keeps); process ids are not asked: they are
//   reused after a restart.
// - The user answers for a copy (Answered) when the open of its file offers
//   it: the next whole save of the file then puts it in the trash, wherever
//   it lies. A copy of the file whose content the file holds byte for byte
//   holds no work: it goes at the file's open (SettleHeldKeptCopies) or
//   save. Any other copy stays.
// - One write through a file at a time: the writer holds the file's lock
//   (flock) from before its note until the note is off, so that none takes
//   off a note another made (LRV_ReplaceFile, base/file.h).

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// For the replacement. The complete temporary file (open as copy, at
// temporary) is kept for the file it is written through (open as file, at
// target, links followed): the file names the copy (NoteKeptCopy), both
// reach the disk, and then the copy takes its kept name (never over another
// file). True with kept set; false (an error line) when any step failed: the
// note is taken back, the temporary keeps its name and nothing may be
// written through.
bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const std::string& target,
                      std::string* kept);
// The file names its kept copy, with its identity as it is now (not yet
// synced): made before the file changes, and made again after a change of
// the writer's own that is no part of the new content (the room it takes).
// False, with errno set, when it could be recorded nowhere.
bool NoteKeptCopy(int file, const std::string& kept, const std::string& target);
// The file's new content is on the disk: it no longer names its copy.
void SettleKeptCopy(int file);
// The copy goes with its records: the write through finished, or failed
// before the file was touched (its note is taken off the file first).
void RemoveKeptCopy(const std::string& kept, int copy);

// What the open of a file does with a copy: offers it (the question names
// the copy), asks with what is known of both (the question gives their
// sizes and times), or nothing.
enum class LRV_KeptVerdict { Nothing, Asked, Offered };

// A copy that may be a file's, judged for it.
struct LRV_KeptCopy {
    std::string path; // empty: none
    LRV_KeptVerdict verdict = LRV_KeptVerdict::Nothing;
    bool answered = false; // the user was offered it and answered
    bool held = false;     // the file holds its content byte for byte
    bool noted = false;    // the file's note names it
    // The file's own (see above), offered, asked about or held: what a save
    // of the file settles.
    bool ofTheFile = false;
    timespec modified{};
};

// Every kept copy that may be the file's the path stands for (links
// followed): those beside it and the one its note names, newest first, each
// judged. Empty when the path names no regular file.
std::vector<LRV_KeptCopy> JudgeKeptCopies(const std::string& path);
// The copy the open of the file offers or asks about: one offered before
// one asked about, the file's own before another's, the newest of those;
// none (empty path) when there is none.
LRV_KeptCopy PendingKeptCopy(const std::string& path);
// The copies that are the file's (ofTheFile), newest first.
std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path);

// The user has been offered the copy and answered.
void NoteKeptCopyAnswered(const std::string& copy);

// The copies of the file the path stands for whose content it holds byte
// for byte (held, ofTheFile: a save cut short after its last byte was
// written) hold no work any more. The file's content is synced, each such
// copy is handed to dispose (true: it is gone), and a note that named one
// that went comes off the file. The copies that went.
std::vector<std::string> SettleHeldKeptCopies(const std::string& path,
                                              const std::function<bool(const std::string&)>& dispose);

// The kept copy of a write through the file open as fd that is under way
// now (the file's note, made for it, names a copy whose writer holds its
// lock): for the words of a write refused meanwhile. Empty when none is
// known.
std::string KeptCopyBeingWritten(int fd);
