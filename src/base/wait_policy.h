#pragma once

// How the OpenMP runtime's threads wait between parallel passes. The voxel
// passes (visible faces, face buffers, brick grids) run a few times a second
// at most; between them the runtime's threads must sleep instead of spinning
// on every core while the main thread uploads, draws or idles. The runtime
// reads its wait policy (the environment variable OMP_WAIT_POLICY) once,
// when it starts: GCC's as its library is loaded, before main runs.
//
// So the policy is given before any library starts: an entry of the
// executable's pre-initialisation array, which the loader runs before the
// initialisers of every library, sets OMP_WAIT_POLICY to PASSIVE unless the
// environment sets it (an empty value counts as unset). The entry comes with
// this file into every executable that calls StartWithWaitPolicy.

// The first call of every entry that runs the voxel passes (the program, the
// end-to-end driver, the benchmarks), with main's own argument vector. With
// the policy given before start-up it does nothing. Where no entry ran (an
// executable linked without one), it sets the variable and starts the
// running executable again in this process with the same arguments (it does
// not return then); when that fails the process runs on with the runtime's
// default, the environment as it was found.
void StartWithWaitPolicy(char** argv);
