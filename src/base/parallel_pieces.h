#pragma once

// Work cut into numbered pieces, done on the calling thread and a few others
// started for the call. Pieces are handed out in order, each once; what a
// piece produces is kept by the caller under its number, so the result does
// not depend on which thread did which piece. Where no thread can be started
// (a process at its thread limit, say) the calling thread does them all.

#include <cstddef>
#include <functional>

// The most threads ForEachPiece uses for count pieces (the calling thread
// counted): at least 1, at most 8 and the pieces' number.
unsigned PieceWorkers(size_t count);

// Calls work(piece, worker) for every piece 0 .. count - 1 and returns when
// all are done. worker (0 .. PieceWorkers(count) - 1) tells apart the
// threads, so that each can keep state of its own; 0 is the calling thread.
void ForEachPiece(size_t count, const std::function<void(size_t piece, unsigned worker)>& work);
