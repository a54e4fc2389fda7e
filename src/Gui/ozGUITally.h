#pragma once
// The end-of-level tally of the single-player game: the player's name, force rank, the secrets found
// and the stars earned in the level (all from the local player's bins, where the level scripts keep
// them). Its helpers for the secrets and rank lines serve the objectives and force-power screens too.

#include "stdMenu.h"

constexpr int OZGUITALLY_BIN_SECRETS_FOUND = 70;
constexpr int OZGUITALLY_BIN_SECRETS = 71;
constexpr int OZGUITALLY_TEXT_SIZE = 32;

void ozGUITally_Startup();
void ozGUITally_Shutdown();

// 1 for OK, -1 when the player confirmed quitting the game (or a request ended every menu loop).
int ozGUITally_Show();

// "GUI_SECRETS_FOUND" with the found and hidden secrets ("%ls %d/%d"), or with "GUI_NO_SECRETS" when
// the level hides none; OZGUITALLY_TEXT_SIZE characters.
void ozGUITally_SecretsText(char16_t* out);
// The localised "RANK_<rank>_<L or D>" for the force rank and an alignment.
const char16_t* ozGUITally_RankText(float alignment);
// n stars of the picture side by side, the row centred in the rectangle at its top and cut to what
// fits in it.
void ozGUITally_DrawStars(tVBuffer* buffer, const tBitmap* star, int n, const tRect* rect);
// The star picture: frame 0 of "ui\bm\foStars.bm" (null when it did not load).

tMenuScreen* ozGUITally_GetScreen();
