// The process entry. The main-window module takes the command line from here once it exists; until
// then the program starts the general library, says what it is, and stops.

#include "stdCore.h"
#include "stdMemory.h"

#include <cstdio>

int main(int, char**)
{
    static tHostServices hostServices;
    stdCore_InitHostServices(&hostServices);
    stdCore_Startup(&hostServices);
    stdMemory_Startup();

    std::printf("Oriel Zenith: general library started; nothing further to run yet.\n");

    stdMemory_Shutdown();
    stdCore_Shutdown();
    return 0;
}
