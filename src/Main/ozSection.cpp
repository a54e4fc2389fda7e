#include "ozSection.h"

#include "vornWorld.h"

namespace
{
int started;
}

int ozSection_Startup()
{
    vornWorld_RegisterSection("oz", ozSection_Parse);
    started = 1;
    return 1;
}

void ozSection_Shutdown()
{
    // The section stays registered: world files carrying it still load.
    started = 0;
}

int ozSection_Parse(vornWorld*, int mode)
{
    return mode == 0 ? 1 : 0;
}
