/*
 * Runs numbered pieces of work on several threads that draw from one shared atomic counter, so a
 * slow piece holds up only its own thread.
 */
#include "base/parallel_pieces.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

unsigned PieceWorkers(size_t count)
{
    // hardware_concurrency may return 0 when the count is unknown.
    const size_t cores = std::max(std::thread::hardware_concurrency(), 1u);
    return unsigned(std::max<size_t>(std::min<size_t>({cores, 8, count}), 1));
}

void ForEachPiece(size_t count, const std::function<void(size_t piece, unsigned worker)>& work)
{
    std::atomic<size_t> next{0};
    auto run = [&](unsigned worker) {
        for (size_t piece = next++; piece < count; piece = next++)
            work(piece, worker);
    };
    std::vector<std::thread> helpers;
    const unsigned workers = PieceWorkers(count);
    for (unsigned w = 1; w < workers; ++w) {
        try {
            helpers.emplace_back(run, w);
        } catch (const std::system_error&) {
            break;
        }
    }
    // The helpers use this call's locals by reference, so they are joined before it returns.
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
}
