#pragma once
// The display settings page of the setup screens. Its start-up reads the player's display settings from
// the settings key into the play display's record and its shutdown writes them back; the pages that
// change them join with the rest of the setup screens.

// Reads "b3DAccel", "gammaLevel", "minTextureDimension", "viewSize", "bNoPageFlip" and "bSysBackbuffer"
// (each 4 bytes; a value that is absent keeps the start-up default, the view size 5).
void ozGUIDisplay_Startup();
// Writes the same values.
void ozGUIDisplay_Shutdown();
