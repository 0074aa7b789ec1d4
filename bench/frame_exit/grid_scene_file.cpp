// Writes a scene of models standing apart in a grid, as the drawing
// benchmarks build it (grid_scenes.h), as a scene file for the whole-process
// figures (many_models.sh):
//   grid_scene_file OUT.vox solid|noisy N SIDE
//   grid_scene_file OUT.vox dots COUNT
// N^3 models of SIDE^3 cells ("solid": full cubes coloured by noise bands;
// "noisy": each cell filled with probability 1/4 in a random colour), or
// COUNT models of one voxel each ("dots", up to 1,000,000).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../grid_scenes.h"
#include "scene/vox_file.h"

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[2], "dots") == 0) {
        const int count = std::atoi(argv[3]);
        if (count < 1 || count > 1000000) {
            std::fprintf(stderr, "usage: grid_scene_file OUT.vox dots COUNT(1-1000000)\n");
            return 2;
        }
        if (!WriteVoxFile(argv[1], *DotScene(count), QD_VoxEditorState(), kVoxScene)) {
            std::fprintf(stderr, "grid_scene_file: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    const bool noisy = argc == 5 && std::strcmp(argv[2], "noisy") == 0;
    const bool solid = argc == 5 && std::strcmp(argv[2], "solid") == 0;
    const int n = argc == 5 ? std::atoi(argv[3]) : 0, side = argc == 5 ? std::atoi(argv[4]) : 0;
    if (!(noisy || solid) || n < 1 || n > 8 || side < 1 || side > 256) {
        std::fprintf(stderr, "usage: grid_scene_file OUT.vox solid|noisy N(1-8) SIDE(1-256)\n"
                             "       grid_scene_file OUT.vox dots COUNT(1-1000000)\n");
        return 2;
    }
    if (!WriteVoxFile(argv[1], *GridScene(noisy, n, side), QD_VoxEditorState(), kVoxScene)) {
        std::fprintf(stderr, "grid_scene_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
