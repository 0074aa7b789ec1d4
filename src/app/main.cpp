// Quadrell: the program's entry.

#include "app/services.h"
#include "scene/pass_thread_waits.h"

int main(int argc, char** argv)
{
    // Runs before QD_Main, so the setting is in place when start-up begins.
    LetPassThreadsSleepBetweenPasses();
    return QD_Main(argc, argv, QD_MakeAppServices());
}
