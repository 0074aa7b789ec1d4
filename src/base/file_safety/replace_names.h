#pragma once

// The names of the files a replacement (LRV_ReplaceFile, base/file.h) makes
// beside the file it replaces, and the paths it works with. Each such file is
// "<name><mark><pid>-<random>": the name of the file replaced, the mark
// ".tmp-" (the temporary file, being written) or ".kept-" (a complete copy
// kept while it is written through the file itself, base/file_safety/kept_copies.h), the
// writer's process id in decimal and six letters or digits. The name is cut
// (at a character boundary) so that the longer kept name fits the folder's
// limit on names: every name a folder takes can be replaced.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

inline constexpr char kTemporaryMark[] = ".tmp-";
inline constexpr char kKeptMark[] = ".kept-";

// The folder part of a path with its separator ("" for none) and the name.
std::pair<std::string, std::string> SplitFolder(const std::string& path);

// The file a path stands for: symbolic links are followed to the file they
// finally name (which need not exist yet), so that replacing it keeps every
// link. A link's relative text is taken from the link's own folder. False
// when the links go round or cannot be read (an error line unless quiet).
bool ResolveLinks(const std::string& path, std::string& out, bool quiet = false);

// The path with its folder made absolute, every link among its folders
// followed to the real folder, its last name kept as it is (a path ending
// in '/' keeps it); folders that do not exist are kept as written after the
// real folder of the part that does. As it is when the working folder cannot
// be told; an empty path stays empty.
std::string AbsolutePath(const std::string& path);

// "<folder><name, cut>.tmp-<pid>-": the temporary file's name beside target
// without its random part.
std::string TemporaryNamePrefix(const std::string& target);
// Six letters or digits, drawn anew each time.
std::string RandomNamePart();
// The kept name of a temporary file: ".tmp-" becomes ".kept-".
std::string KeptNameOf(const std::string& temporary);

// Whether a file name is one of these names with the mark: its stem and
// pid (as written) when it is.
bool ParseWriterName(const std::string& name, const char* mark, std::string& stem, std::string& pid);

// One entry of a folder that is a writer's name.
struct LRV_WriterName {
    std::string path; // the folder as given, then the name
    std::string name;
    pid_t pid = 0;
};
// The writer's names with the mark in a folder ("" for the working folder,
// else ending in "/"), every one of them.
std::vector<LRV_WriterName> WriterNamesIn(const std::string& folder, const char* mark);
// The writer's names with the mark that belong to one target (its links
// followed): those beside it whose stem is its name, or its name cut as a
// writer cuts it (a character may have been backed up over; earlier writers
// cut one byte less).
std::vector<LRV_WriterName> WriterNamesOf(const std::string& target, const char* mark);
