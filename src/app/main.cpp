// Quadrell: the program's entry.

#include "app/services.h"

int main(int argc, char** argv)
{
    return QD_Main(argc, argv, QD_MakeAppServices());
}
