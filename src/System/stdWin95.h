#pragma once
// The process-wide handles other modules share: the main window and the application identifier
// that peers of a network session must agree on.

#include <cstdint>

struct tPlatWindow;

void stdWin95_SetWindow(tPlatWindow* window);
tPlatWindow* stdWin95_GetWindow();

constexpr int STDWIN95_GUID_BYTES = 16;
// Copies the 16 bytes.
void stdWin95_SetAppGuid(const uint8_t* guid);
const uint8_t* stdWin95_GetAppGuid();
