#pragma once

// Path text helpers. A separator is "/" or the backslash; the extension is the
// text after the last "." when that dot comes after the last separator.

#include <string>

inline bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Appends "/" unless the path is empty or already ends with a separator.
void AppendPathSeparator(std::string& path);
// Index of the first separator, -1 when there is none.
int FindFirstPathSeparator(const std::string& path);
// Index of the last separator at or before `from` (negative or past the end:
// the last byte), -1 when there is none.
int FindLastPathSeparator(const std::string& path, int from = -1);

// The extension without its dot, or the empty text.
std::string GetFileExtension(const std::string& path);
// True when the path has an extension equal to ext ignoring ASCII case.
bool HasFileExtension(const std::string& path, const std::string& ext);
// Removes the dot and the extension.
void StripFileExtension(std::string& path);
// Appends "." (unless ext starts with one) and ext; nothing when the path or
// ext is empty or the path ends with a separator.
void AppendFileExtension(std::string& path, const std::string& ext);

// The file name without directory and extension.
std::string GetFileTitle(const std::string& path);
void ToFileTitle(std::string& path);
// The prefix up to and including the last separator; empty when there is none.
std::string GetDirectoryPart(const std::string& path);
// Keeps only the text after the last separator.
void ToFileName(std::string& path);
// Goes up one folder from a folder path: a/b/ and a/b/c.txt both become a/.
void ToParentDirectory(std::string& path);
// path = dir + "/" + path; the "/" only when dir does not end with a separator.
// An empty dir leaves the path unchanged.
void PrependDirectory(std::string& path, const std::string& dir);
// Keeps the text after the first separator (all of it when there is none).
void StripFirstPathComponent(std::string& path);

// The time-stamped name of a snapshot or saved render,
// "snap<year>-<mm>-<dd>-<hh>-<mm>-<ss>.png" (callers prepend their folder):
// the calendar year in full, month 1..12, then day, hours, minutes, seconds.
std::string FormatSnapshotFileName(int year, int month, int day, int hour, int minute, int second);
// The snapshot name of the current local time.
std::string SnapshotFileNameNow();
