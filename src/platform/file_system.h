#pragma once

// File and folder services under the editor. Paths are UTF-8; '/' and the
// backslash are both accepted as separators.

#include <string>
#include <vector>

// True for an existing entry that is not a folder; false for "".
bool FileExists(const std::string& utf8Path);
// True for an existing folder; false for "".
bool DirectoryExists(const std::string& utf8Path);
// Moves a file or folder. Fails, changing nothing, when `to` already exists or
// `from` does not.
bool RenameFile(const std::string& from, const std::string& to);
// How RenameFile moves where the file system has no no-replace rename: a file
// through a hard link (which refuses an existing target) and an unlink, a
// folder by making `to` as an empty folder (refused when it exists) and
// renaming over it. The same result as RenameFile.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);
// The folder of the running program with a trailing '/': the program root.
std::string GetExecutableDirectory();
// The names (without folder) of the files in dir whose extension is ext
// (without the dot, compared ignoring ASCII case; "*" for every file),
// sorted in byte order. Folders are left out.
void GetContentsOfDirectoryAtPath(const std::string& dir, const std::string& ext, std::vector<std::string>& out);
// The names of the folders in dir, without "." and "..", sorted in byte order.
void GetSubdirectoriesAtPath(const std::string& dir, std::vector<std::string>& out);
