#pragma once

// How the threads of the voxel passes (visible faces, face buffers, brick
// grids; OpenMP loops) wait between passes. The passes run a few times a
// second at most, so a thread that spins on after its pass only takes a core
// from the main thread (uploads, drawing) and from the other programs.
//
// The runtime is told at start, from inside the running program; its
// environment is not changed, so every program it starts gets the
// environment the user started it with:
// - LLVM's runtime (libomp, clang's builds) would spin 200 ms after every
//   pass: its threads are told to sleep at once (kmp_set_blocktime(0), what
//   OMP_WAIT_POLICY=PASSIVE gives it).
// - GNU's runtime (libgomp, gcc's builds) has no such call; it spins about
//   300,000 turns of a pause before it sleeps, and the passes, the first
//   frame and a start left idle take the same CPU time as with
//   OMP_WAIT_POLICY=PASSIVE (measured whole-process).
// A policy the user set (OMP_WAIT_POLICY, KMP_BLOCKTIME) is left to the
// runtime, which has read it.

// The first call of every entry that runs the voxel passes (the program, the
// end-to-end driver, the benchmarks).
void LetPassThreadsSleepBetweenPasses();
