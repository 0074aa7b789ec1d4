#pragma once

// Settings of the runtimes that are read once, when the program image is
// loaded, before main runs, and are given by starting the image once more
// with them in its environment:
// - how the OpenMP runtime's threads wait between parallel passes
//   (OMP_WAIT_POLICY). The voxel passes (visible faces, face buffers, brick
//   grids) run a few times a second at most; between them the runtime's
//   threads must sleep instead of spinning on every core while the main
//   thread uploads, draws or idles. The runtime reads the variable in its own
//   initialiser; one set by the program's earliest code (its
//   pre-initialisation array) is undone before that runs, as the C library's
//   initialiser puts back the environment the process started with.
// - how the C library's allocator backs large blocks (GLIBC_TUNABLES): with
//   transparent huge pages where the system offers them, so that the first
//   touch of fresh memory (the driver's buffers and textures, a model's
//   cells) faults once per 2 MiB instead of once per 4 KiB, which is much of
//   what a start costs.

// The first call of every entry that runs the voxel passes (the program, the
// end-to-end driver, the benchmarks), with main's own argument vector: when
// OMP_WAIT_POLICY is not set (or empty), it sets it to PASSIVE, and
// GLIBC_TUNABLES to "glibc.malloc.hugetlb=1" when that is not set (or
// empty), and starts the running executable again in this process with the
// same arguments (it does not return then). Values set in the environment
// are kept as they are; when the new start fails, the process runs on with
// the runtimes' defaults and the environment as it was.
void StartWithWaitPolicy(char** argv);
