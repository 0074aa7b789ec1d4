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
// `from` does not (RenameWithoutReplacing, base/move_file.h).
bool RenameFile(const std::string& from, const std::string& to);
// The folder of the running program with a trailing '/': the program root.
std::string GetExecutableDirectory();
// The names (without folder) of the files in dir whose extension is ext
// (without the dot, compared ignoring ASCII case; "*" for every file),
// sorted in byte order. Folders are left out.
void GetContentsOfDirectoryAtPath(const std::string& dir, const std::string& ext, std::vector<std::string>& out);
// The names of the folders in dir, without "." and "..", sorted in byte order.
void GetSubdirectoriesAtPath(const std::string& dir, std::vector<std::string>& out);
