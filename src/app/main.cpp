// Quadrell: the program's entry.

#include "app/services.h"

#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The voxel passes run OpenMP loops a few times a second at most; their
    // threads must sleep between passes instead of spinning on every core
    // while the editor idles. The runtime reads its wait policy when it is
    // loaded, before main, so the program starts itself once more with it set.
    if (!std::getenv("OMP_WAIT_POLICY")) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
        // Without a new image the program runs on with the default policy.
    }
    return QD_Main(argc, argv, QD_MakeAppServices());
}
