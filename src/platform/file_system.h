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
// The path as the user knows it, for the words of the window: absolute, with
// every link among its folders followed to the real folder (the program
// folder's vox/, export/ and cache/ are links to folders elsewhere), its last
// name kept as it is; a folder path keeps its trailing '/'. Folders that do
// not exist are kept as written after the real folder of the part that does.
// An empty path stays empty.
std::string ShownPath(const std::string& utf8Path);
// The folder of a file as the user knows it (ShownPath), with its trailing
// '/'; a bare name's is the working folder's.
std::string ShownFolderOf(const std::string& utf8Path);
// Why no file can be made in the folder, to follow "the folder <name>"
// (empty when one can): "does not exist", "is not a folder" or "cannot be
// written to (<the system's reason>)" ("Permission denied", "Read-only file
// system"). Besides the permission, a file is made in it to see (without a
// name where the file system allows, else one removed at once).
std::string FolderWriteProblem(const std::string& utf8Folder);
// The folder of the running program with a trailing '/': the program root.
// The program is the file its code was loaded from (links followed), however
// it was started: by its path, through a link, or by the dynamic loader
// (where the process's own executable is the loader).
std::string GetExecutableDirectory();
// The names (without folder) of the files in dir whose extension is ext
// (without the dot, compared ignoring ASCII case; "*" for every file),
// sorted in byte order. Folders are left out.
void GetContentsOfDirectoryAtPath(const std::string& dir, const std::string& ext, std::vector<std::string>& out);
// The names of the folders in dir, without "." and "..", sorted in byte order.
void GetSubdirectoriesAtPath(const std::string& dir, std::vector<std::string>& out);
