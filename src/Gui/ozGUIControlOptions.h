#pragma once
// The control options page of the setup menu: free look, view centring and always-run (bits of the
// engine's control flag word), and the way to the control sets; kept in the player's profile.

#include "stdMenu.h"

enum : int
{
    OZGUICONTROLOPTIONS_SAVE_SET = 4444,
    OZGUICONTROLOPTIONS_LOAD_SET = 4445,
};

void ozGUIControlOptions_Startup();
void ozGUIControlOptions_Shutdown();
// 1 for OK (the profile written), -1 for Cancel or a forced close (nothing changed).
int ozGUIControlOptions_Show();
tMenuScreen* ozGUIControlOptions_GetScreen();
