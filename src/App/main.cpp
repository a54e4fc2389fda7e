// The process entry: hands the arguments, as the system passed them, to the main-window module,
// which starts the game (ozMain_Startup) once its window exists and runs the message loop with the
// game's tick as its idle step.

#include "ozMain.h"
#include "ozWinMain.h"

#include "stdCore.h"
#include "stdCpu.h"
#include "stdMemory.h"
#include "stdWindow.h"

namespace
{
tHostServices windowHost; // what the window layer prints through before the game has its own table

const tWindowGame GAME = {ozMain_Startup, ozMain_Shutdown, ozMain_Tick};
} // namespace

int main(int argc, char** argv)
{
    stdCpu_Identify(&stdCpu_info);
    stdCore_InitHostServices(&windowHost);
    stdCore_Startup(&windowHost);
    stdMemory_Startup();

    stdWindow_SetGame(&GAME);
    const int code = stdWindow_Run(argc, argv, OZWINMAIN_TITLE);

    stdMemory_Shutdown();
    stdCore_Shutdown();
    return code;
}
