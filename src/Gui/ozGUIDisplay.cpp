#include "ozGUIDisplay.h"

#include "ozGame.h"

#include "stdRegistry.h"

#include <algorithm>

namespace
{
struct tSetting
{
    const char* name;
    int ozDisplaySettingsRecord::*field;
};

const tSetting SETTINGS[] = {
    {"b3DAccel", &ozDisplaySettingsRecord::b3DAccel},
    {"gammaLevel", &ozDisplaySettingsRecord::gammaLevel},
    {"minTextureDimension", &ozDisplaySettingsRecord::minTextureDimension},
    {"viewSize", &ozDisplaySettingsRecord::viewSize},
    {"bNoPageFlip", &ozDisplaySettingsRecord::bNoPageFlip},
    {"bSysBackbuffer", &ozDisplaySettingsRecord::bSysBackbuffer},
};
} // namespace

void ozGUIDisplay_Startup()
{
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    s.viewSize = 5;
    for (const tSetting& setting : SETTINGS)
        s.*setting.field = stdRegistry_ReadInt(setting.name, s.*setting.field);
    // A settings file is outside input: the indexes it gives stay inside their tables.
    s.viewSize = std::clamp(s.viewSize, 0, OZGAME_FULL_VIEW);
    s.gammaLevel = std::clamp(s.gammaLevel, 0, OZGAME_NUM_GAMMA - 1);
}

void ozGUIDisplay_Shutdown()
{
    for (const tSetting& setting : SETTINGS)
        stdRegistry_WriteInt(setting.name, ozDisplaySettings.*setting.field);
}
