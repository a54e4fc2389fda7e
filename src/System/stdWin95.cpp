/*
 * Keeps one borrowed window pointer and one 16-byte identifier for the whole process; a null
 * identifier resets the bytes to zero, and nothing here locks.
 */
#include "stdWin95.h"

#include <cstring>

namespace
{
tPlatWindow* mainWindow;
uint8_t appGuid[STDWIN95_GUID_BYTES];
} // namespace

void stdWin95_SetWindow(tPlatWindow* window)
{
    mainWindow = window;
}

tPlatWindow* stdWin95_GetWindow()
{
    return mainWindow;
}

void stdWin95_SetAppGuid(const uint8_t* guid)
{
    if (guid)
        std::memcpy(appGuid, guid, sizeof appGuid);
    else
        std::memset(appGuid, 0, sizeof appGuid);
}

const uint8_t* stdWin95_GetAppGuid()
{
    return appGuid;
}
