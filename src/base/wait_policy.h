#pragma once

// How the OpenMP runtime's threads wait between parallel passes. The voxel
// passes (visible faces, face buffers, brick grids) run a few times a second
// at most; between them the runtime's threads must sleep instead of spinning
// on every core while the main thread uploads, draws or idles. The runtime
// reads its wait policy (the environment variable OMP_WAIT_POLICY) once, when
// it is loaded, before main runs: so the policy is given by starting the
// program image once more with the variable set.

// The first call of every entry that runs the voxel passes (the program, the
// end-to-end driver, the benchmarks), with main's own argument vector: when
// OMP_WAIT_POLICY is not set (or empty), it sets it to PASSIVE and starts the running
// executable again in this process with the same arguments (it does not
// return then). A policy set in the environment is kept as it is; when the
// new start fails, the process runs on with the runtime's default.
void StartWithWaitPolicy(char** argv);
