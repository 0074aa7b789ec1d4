#pragma once

// Named damaged scene files that end-to-end cases open ("setup damaged
// <name> <path>"), built byte by byte as no writer of ours would write them:
//   size_x_only     a 4-cube model whose one voxel is at (3, 3, 3), colour 1,
//                   shown by one shape node on layer 0; its SIZE chunk holds
//                   only the x size (the chunk's sizes are whole)
//   faults_200000   a root over a group that lists 200,000 children which
//                   are no nodes (ids 10 to 200009): 200,000 faults
//   lists_no_node   a root over a group of two named and placed shapes,
//                   "a" (a 4-cube of 64 voxels of colour 1, at x 10) and
//                   "b" (one voxel of colour 2, at x -10), in a second group
//                   "g", on layer 0 named "base", whose group also lists a
//                   child that is no node (id 99)
//   voxels_outside  a 4-cube model of four voxels, two of them outside its
//                   size (x 4 and z 9), shown by one shape
//   unshown_model   two models (a 4-cube of 64 voxels of colour 1; a 2-cube
//                   of 8 voxels of colour 3), only the first shown by a shape
//   detached_pair   a shape "a" shown under the root, and a transform "lost"
//                   over a shape of a second model (8 voxels of colour 3)
//                   that no group lists
//   far_pair        two shapes of one 2-cube model (8 voxels of colour 1),
//                   "a" at x -30000 and "b" at x 30000 (both at z 1), far
//                   beyond the scene's range, on layer 0
//   two_notes       one shape "a" of a 2-cube model (8 voxels of colour 1)
//                   at z 1 on layer 0, and two NOTE chunks: "first" and
//                   "second", then "third"
//   children_past_end  one shape "a" of a 2-cube model (8 voxels of colour
//                   1) at z 1 on layer 0, whose SIZE chunk claims 100,000
//                   bytes of children, far past the end of the file
//   main_sizes_swapped  one shape "a" of a 2-cube model (8 voxels of colour
//                   1) at z 1 on layer 0, whose main chunk gives the size of
//                   its children as its own size and 0 children (a writer
//                   that swapped the two)
//   main_own_size_vast  the chunks of main_sizes_swapped under a main chunk
//                   whose own size is 2147483647 (far past the end of the
//                   file) and children size 0
//   main_own_size_vast_no_chunks  a main chunk of own size 2147483647 over
//                   40 bytes of 0xff (no chunk, no model)
//   negative_voxel_count  one shape "a" of a 2-cube model at z 1 on layer 0
//                   whose voxel chunk gives the count -1 before two voxel
//                   records of colour 1
//   negative_pair_count  one shape "a" of a 2-cube model (8 voxels of colour
//                   1) at z 1 on layer 0; the animation range "2 9", layer
//                   0's name "base" and material 7's type "_metal", each in
//                   a dictionary whose pair count is -1
//   short_voxel_count  one shape "a" of a 2-cube model at z 1 on layer 0
//                   whose voxel chunk gives the count 1 before three voxel
//                   records of colour 1
//   short_pair_count  one shape "a" of a 2-cube model (8 voxels of colour
//                   1) at z 1 on layer 0; layer 0's name "base", its hidden
//                   flag and colour "255 0 0", and material 7's type
//                   "_metal", "_rough" "0.2" and "_metal" "0.8", each three
//                   pairs in a dictionary whose pair count is 1
//   values_not_read five shapes of one 2-cube model (8 voxels of colour 1)
//                   whose values cannot be read as written: "a" at "1 2",
//                   "b" at "1.5 2 3", "c" at "a b c", "d" at "1 2 3 4", "e"
//                   at "0 0 1" hidden "yes", turned "x", on layer 1; layer
//                   0 coloured "red", layer 1 "300 0 0"
//   named_values    two shapes of one 2-cube model (8 voxels of colour 1):
//                   "chimney" placed at "1 2", and one without a name whose
//                   "_hidden" is 0x100000000, beyond any int; on layer 0
//                   named "walls", coloured "red"
//   extras_not_read one shape "a" of a 2-cube model (8 voxels of colour 1)
//                   at z 1, with values of the editor's chunks that cannot
//                   be taken: material 7 "_rough" "abc", material 8 "_type"
//                   "_bogus" (and "_rough" "0.5"), camera 0 "_mode" "bogus"
//                   and "_radius" "abc" (and "_fov" "30"), render settings
//                   "_bounce" "_diffuse" "x7"

#include <string>

// False for an unknown name or a failed write.
bool WriteDamagedFile(const std::string& name, const std::string& path);
