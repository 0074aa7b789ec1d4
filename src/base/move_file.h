#pragma once

// Moving a file or folder to a name that nothing has yet: the move never
// replaces an existing entry, so a name handed out by a move is reserved.

#include <string>

// rename(2) that refuses an existing target (renameat2 with
// RENAME_NOREPLACE); where the file system has no such rename,
// MoveWithoutReplacing. False with errno set when nothing moved; changes
// nothing then.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
// The same move without the no-replace rename: a file through a hard link
// (which refuses an existing target) and an unlink of the old name (the
// link goes again when that fails), a folder by making `to` as an empty
// folder (refused when it exists) and renaming over it.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);
