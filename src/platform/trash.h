#pragma once

// Moving files to the desktop's trash, as the freedesktop.org trash does it:
// the file goes to "Trash/files" under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) under a name not used there yet, and
// "Trash/info/<name>.trashinfo" records its original absolute path
// (percent-encoded) and the time of deletion, so that the desktop can show it
// and put it back. A file on another file system than the trash is copied
// there and then removed.

#include <string>

// The trash folder ("<data folder>/Trash"); empty when neither XDG_DATA_HOME
// nor HOME names an absolute folder.
std::string GetTrashDirectory();

// Moves a file (or a symbolic link, not what it points to) to the trash.
// False, changing nothing, when it does not exist, is a folder or cannot be
// moved; the reason is printed as an error line.
bool MoveToTrash(const std::string& utf8Path);
