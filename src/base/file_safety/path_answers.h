#pragma once

// Whether a path answers: a look at a path the program did not just get from
// its user (one a backup recorded, say) that waits a bounded time, never
// longer. A path on a network share or a FUSE mount whose server is gone
// never answers: a lookup there sits in the kernel until the server comes
// back or the mount is forced away, and a thread stuck there can be neither
// stopped nor ended by the process (a debugger or a leak checker that stops
// every thread waits for it too). So the look runs in a process of its own,
// forked for it, which makes system calls only (as a child of a process
// with threads may) and is killed when the wait is over.
//
// The look is what the program then does with such a path, in small: the
// path is looked up (links followed) and, when it names a regular file, the
// file is opened and its first block read. A path that does not exist, or
// cannot be read, answers too: quickly, with its error. A path that
// answered may still stop answering a moment later; what answered once is
// looked at by the caller in the usual way.

#include <string>

// True when looking at the path ended within seconds; false when it did not
// (the look is killed and left to end), or when no process could be made
// for it.
bool PathAnswers(const std::string& path, double seconds);
