// Quadrell: the program's entry.

#include "app/services.h"
#include "base/wait_policy.h"

int main(int argc, char** argv)
{
    StartWithWaitPolicy(argv);
    return QD_Main(argc, argv, QD_MakeAppServices());
}
