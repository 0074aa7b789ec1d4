#pragma once

// How the threads of the voxel passes (visible faces, face buffers, cell
// volumes, brick grids; OpenMP loops) wait between passes. A scene runs a pass
// per model and per kind, with the main thread's own work (reading, uploads,
// drawing) between them, so a thread that spins on after its pass only takes
// a core from the main thread and from the other programs.
//
// Every build links LLVM's OpenMP runtime (libomp), whichever compiler made
// it (the top CMakeLists.txt): that runtime can be told from inside the
// running program, and it is told that the pass threads sleep as soon as a
// pass ends (what OMP_WAIT_POLICY=PASSIVE gives it; it would otherwise spin
// 200 ms after every pass). GCC's own runtime offers no such call: it reads
// its waits from the environment only, and spins after every pass.
// The environment is not changed, so every program this one starts gets the
// environment the user started it with. A policy the user set
// (OMP_WAIT_POLICY, KMP_BLOCKTIME) is left to the runtime, which has read it.

// The first call of every entry that runs the voxel passes (the program, the
// end-to-end driver, the benchmarks, the unit tests), on the thread that
// starts the passes: the setting is that thread's, and the passes it starts
// take it.
void LetPassThreadsSleepBetweenPasses();
