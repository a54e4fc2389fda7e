#pragma once
// Full-screen colour effects (a flash when hit, tints, fades) made by rebuilding the 8-bit display
// palette rather than touching pixels. Owners take one of 32 slots; once per frame the used slots
// are combined and, when the combination changed, a new palette goes to the set-palette callback.

#include <cstdint>

constexpr int STDPALEFFECTS_NUM_SLOTS = 32;

// Neutral: all zero, fade 1.0.
struct tPalEffect
{
    int32_t filter[3]; // red, green, blue: non-zero passes; with any set, the zero channels dim
    float tint[3];     // signed strengths
    int32_t add[3];    // signed amounts
    float fade;        // brightness factor; below 1.0 dims
};

enum
{
    STDPALEFFECTS_FILTER,
    STDPALEFFECTS_TINT,
    STDPALEFFECTS_ADD,
    STDPALEFFECTS_FADE,
    STDPALEFFECTS_NUM_STAGES
};

struct tPalEffectState
{
    int32_t changed; // the palette on the display differs from the one given to the update
    int32_t enabled[STDPALEFFECTS_NUM_STAGES];
    tPalEffect combined;
    int32_t dirty[STDPALEFFECTS_NUM_STAGES];
};

using tPalEffectsSetPalette = int (*)(const uint8_t* palette);

void stdPalEffects_Startup(tPalEffectsSetPalette setPalette);
void stdPalEffects_Shutdown();
void stdPalEffects_SetPaletteCallback(tPalEffectsSetPalette setPalette);

// The first free slot with neutral parameters, or -1 when all 32 are used.
int stdPalEffects_NewEffect(int owner);
void stdPalEffects_FreeEffect(int slot);
// The owner a used slot was taken for; -1 for a free slot or one outside 0..31.
int stdPalEffects_GetOwner(int slot);
void stdPalEffects_FreeAll();
// A slot taken or given back as a saved game had it (parameters untouched); the number of used slots.
void stdPalEffects_SetUsed(int slot, int used, int owner);
int stdPalEffects_GetUsedCount();
int stdPalEffects_IsUsed(int slot);

// Slot numbers come from scripts as well as from code: a number outside 0..31 gets null from
// GetEffect and changes nothing in the setters.
tPalEffect* stdPalEffects_GetEffect(int slot);
void stdPalEffects_SetFilter(int slot, int red, int green, int blue);
void stdPalEffects_SetTint(int slot, float red, float green, float blue);
void stdPalEffects_SetAdd(int slot, int red, int green, int blue);
void stdPalEffects_SetFade(int slot, float fade);

void stdPalEffects_EnableStages(int filter, int tint, int add, int fade);

// Makes the next update put a palette on the display even when no effect is active (after a mode
// change or a loaded game).
void stdPalEffects_RefreshPalette();

void stdPalEffects_ResetState(tPalEffectState* state);
void stdPalEffects_ResetParams(tPalEffect* params);

// The per-frame step: combines the slots and hands a rebuilt palette to the callback when the
// combination changed. The palette given is the current (gamma-corrected) one.
void stdPalEffects_Update(const uint8_t* palette);

// The combined parameters, read by the hardware path for its overlay.
const tPalEffectState* stdPalEffects_GetState();
