// Work cut into pieces on several threads: every piece done once, each
// worker number within the workers asked for, nothing for no pieces.
#include "base/parallel_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(ParallelPieces, EveryPieceOnceOnAKnownWorker)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(1000)}) {
        const unsigned workers = PieceWorkers(count);
        EXPECT_GE(workers, 1u);
        EXPECT_LE(workers, 8u);
        if (count > 0) {
            EXPECT_LE(workers, count);
        }
        std::vector<std::atomic<int>> done(count);
        std::mutex mutex;
        std::set<std::thread::id> threadsOf[8];
        ForEachPiece(count, [&](size_t piece, unsigned worker) {
            ASSERT_LT(piece, count);
            ASSERT_LT(worker, workers);
            ++done[piece];
            std::lock_guard<std::mutex> lock(mutex);
            threadsOf[worker].insert(std::this_thread::get_id());
        });
        for (size_t piece = 0; piece < count; ++piece)
            EXPECT_EQ(done[piece].load(), 1) << piece << " of " << count;
        // A worker number is one thread's, and worker 0 the caller's.
        for (unsigned w = 0; w < workers; ++w)
            EXPECT_LE(threadsOf[w].size(), 1u);
        if (!threadsOf[0].empty()) {
            EXPECT_EQ(*threadsOf[0].begin(), std::this_thread::get_id());
        }
    }
}

} // namespace
