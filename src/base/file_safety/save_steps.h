#pragma once

// The named steps of a replacement of a file (LRV_ReplaceFile, base/file.h),
// passed in this order as the replacement takes them, with the file it
// replaces (its path with the links followed):
//   temporary    the temporary file has its name, marked and locked; none of
//                the new bytes is written yet
//   written      every new byte is in the temporary file and on the disk;
//                the target is as it was
//   kept         (written through) the complete temporary file has its kept
//                name and the file names it; the file is as it was (its
//                bytes, its size and its time: the room for the new bytes
//                is reserved after this step)
//   first-bytes  (written through) the file's first bytes, up to 4 KiB, are
//                the new ones and on the disk; the rest is as it was
//   through      (written through) every new byte is in the file, not yet
//                synced
//   replaced     the target holds the new bytes on the disk (renamed into
//                place, or synced through the file and no longer naming its
//                copy); what is left beside it not yet removed
// A test stops the program at one of them (SetSaveStepWatch), as a crash at
// that moment would: no step depends on how fast the bytes are written.

#include <functional>
#include <string>

// Called at every step from now on (empty: none); the one watch of the
// process.
void SetSaveStepWatch(std::function<void(const char* step, const std::string& target)> watch);
// The replacement of target has reached the step.
void PassSaveStep(const char* step, const std::string& target);
