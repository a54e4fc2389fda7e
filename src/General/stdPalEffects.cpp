#include "stdPalEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct tPalEffectSlot
{
    int32_t used;
    int32_t owner;
    tPalEffect params;
};

tPalEffectSlot slots[STDPALEFFECTS_NUM_SLOTS];
int usedSlots;
tPalEffectState state;
uint8_t work[768];
tPalEffectsSetPalette setPaletteCallback;

tPalEffect* Slot(int slot)
{
    return slot >= 0 && slot < STDPALEFFECTS_NUM_SLOTS ? &slots[slot].params : nullptr;
}

uint8_t ClampChannel(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// x + 0.5 truncated toward zero. Script-supplied strengths can be huge or NaN; anything beyond
// what could still land inside 0..255 is limited first so the integer conversion stays defined.
int64_t RoundHalfUpTruncated(float x)
{
    if (std::isnan(x)) return 0;
    return static_cast<int64_t>(std::clamp(x + 0.5f, -1024.0f, 1024.0f));
}

bool FilterNeutral(const tPalEffect& p)
{
    return !p.filter[0] && !p.filter[1] && !p.filter[2];
}

bool TintNeutral(const tPalEffect& p)
{
    return p.tint[0] == 0.0f && p.tint[1] == 0.0f && p.tint[2] == 0.0f;
}

bool AddNeutral(const tPalEffect& p)
{
    return !p.add[0] && !p.add[1] && !p.add[2];
}

bool FadeNeutral(const tPalEffect& p)
{
    return p.fade == 1.0f;
}

void ApplyFilter(const tPalEffect& p)
{
    for (int i = 0; i < 768; ++i)
        if (!p.filter[i % 3]) work[i] = static_cast<uint8_t>(work[i] >> 2);
}

void ApplyTint(const tPalEffect& p)
{
    const float r = p.tint[0], g = p.tint[1], b = p.tint[2];
    const float factor[3] = {r - (g / 2 + b / 2), g - (r / 2 + b / 2), b - (r / 2 + g / 2)};
    for (int i = 0; i < 768; ++i)
        work[i] = ClampChannel(work[i] + RoundHalfUpTruncated(work[i] * factor[i % 3]));
}

void ApplyAdd(const tPalEffect& p)
{
    for (int i = 0; i < 768; ++i)
        work[i] = ClampChannel(static_cast<int64_t>(work[i]) + p.add[i % 3]);
}

void ApplyFade(const tPalEffect& p)
{
    for (int i = 0; i < 768; ++i)
        work[i] = ClampChannel(RoundHalfUpTruncated(work[i] * p.fade));
}

tPalEffect Combine()
{
    tPalEffect c;
    stdPalEffects_ResetParams(&c);
    int64_t add[3] = {};
    for (const tPalEffectSlot& s : slots)
    {
        if (!s.used) continue;
        for (int k = 0; k < 3; ++k)
        {
            if (s.params.filter[k]) c.filter[k] = 1;
            // Scripts set tints too: a strength that is no number tints nothing, rather than making
            // the sum differ from itself and the palette be rebuilt on every update.
            if (std::isfinite(s.params.tint[k])) c.tint[k] += s.params.tint[k];
            add[k] += s.params.add[k];
        }
        if (s.params.fade < c.fade) c.fade = s.params.fade;
    }
    for (int k = 0; k < 3; ++k)
        c.add[k] = static_cast<int32_t>(std::clamp<int64_t>(add[k], INT32_MIN, INT32_MAX));
    return c;
}
} // namespace

void stdPalEffects_Startup(tPalEffectsSetPalette setPalette)
{
    stdPalEffects_FreeAll();
    stdPalEffects_ResetState(&state);
    for (int32_t& e : state.enabled)
        e = 1;
    setPaletteCallback = setPalette;
}

void stdPalEffects_Shutdown() {}

void stdPalEffects_SetPaletteCallback(tPalEffectsSetPalette setPalette)
{
    setPaletteCallback = setPalette;
}

int stdPalEffects_NewEffect(int owner)
{
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
    {
        if (slots[i].used) continue;
        slots[i].used = 1;
        slots[i].owner = owner;
        stdPalEffects_ResetParams(&slots[i].params);
        ++usedSlots;
        return i;
    }
    return -1;
}

void stdPalEffects_FreeEffect(int slot)
{
    if (slot < 0 || slot >= STDPALEFFECTS_NUM_SLOTS || !slots[slot].used) return;
    slots[slot].used = 0;
    --usedSlots;
}

int stdPalEffects_GetOwner(int slot)
{
    if (slot < 0 || slot >= STDPALEFFECTS_NUM_SLOTS || !slots[slot].used) return -1;
    return slots[slot].owner;
}

void stdPalEffects_FreeAll()
{
    std::memset(slots, 0, sizeof slots);
    usedSlots = 0;
}

void stdPalEffects_SetUsed(int slot, int used, int owner)
{
    if (slot < 0 || slot >= STDPALEFFECTS_NUM_SLOTS) return;
    if (slots[slot].used && !used) --usedSlots;
    if (!slots[slot].used && used) ++usedSlots;
    slots[slot].used = used ? 1 : 0;
    slots[slot].owner = used ? owner : 0;
}

int stdPalEffects_GetUsedCount()
{
    return usedSlots;
}

int stdPalEffects_IsUsed(int slot)
{
    return slot >= 0 && slot < STDPALEFFECTS_NUM_SLOTS && slots[slot].used ? 1 : 0;
}

tPalEffect* stdPalEffects_GetEffect(int slot)
{
    return Slot(slot);
}

void stdPalEffects_SetFilter(int slot, int red, int green, int blue)
{
    if (tPalEffect* p = Slot(slot))
    {
        p->filter[0] = red;
        p->filter[1] = green;
        p->filter[2] = blue;
    }
}

void stdPalEffects_SetTint(int slot, float red, float green, float blue)
{
    if (tPalEffect* p = Slot(slot))
    {
        p->tint[0] = red;
        p->tint[1] = green;
        p->tint[2] = blue;
    }
}

void stdPalEffects_SetAdd(int slot, int red, int green, int blue)
{
    if (tPalEffect* p = Slot(slot))
    {
        p->add[0] = red;
        p->add[1] = green;
        p->add[2] = blue;
    }
}

void stdPalEffects_SetFade(int slot, float fade)
{
    if (tPalEffect* p = Slot(slot)) p->fade = fade;
}

void stdPalEffects_EnableStages(int filter, int tint, int add, int fade)
{
    state.enabled[STDPALEFFECTS_FILTER] = filter;
    state.enabled[STDPALEFFECTS_TINT] = tint;
    state.enabled[STDPALEFFECTS_ADD] = add;
    state.enabled[STDPALEFFECTS_FADE] = fade;
}

void stdPalEffects_RefreshPalette()
{
    for (int32_t& d : state.dirty)
        d = 1;
    state.changed = 1;
}

void stdPalEffects_ResetState(tPalEffectState* s)
{
    std::memset(s, 0, sizeof *s);
    s->combined.fade = 1.0f;
}

void stdPalEffects_ResetParams(tPalEffect* params)
{
    std::memset(params, 0, sizeof *params);
    params->fade = 1.0f;
}

void stdPalEffects_Update(const uint8_t* palette)
{
    const tPalEffect c = Combine();
    tPalEffect& old = state.combined;
    if (std::memcmp(c.filter, old.filter, sizeof c.filter)) state.dirty[STDPALEFFECTS_FILTER] = 1;
    if (c.tint[0] != old.tint[0] || c.tint[1] != old.tint[1] || c.tint[2] != old.tint[2])
        state.dirty[STDPALEFFECTS_TINT] = 1;
    if (std::memcmp(c.add, old.add, sizeof c.add)) state.dirty[STDPALEFFECTS_ADD] = 1;
    if (c.fade != old.fade) state.dirty[STDPALEFFECTS_FADE] = 1;
    old = c;

    if (!state.dirty[0] && !state.dirty[1] && !state.dirty[2] && !state.dirty[3]) return;

    using tNeutral = bool (*)(const tPalEffect&);
    using tApply = void (*)(const tPalEffect&);
    static constexpr tNeutral neutral[] = {FilterNeutral, TintNeutral, AddNeutral, FadeNeutral};
    static constexpr tApply apply[] = {ApplyFilter, ApplyTint, ApplyAdd, ApplyFade};

    bool modified = false;
    bool restore = false;
    for (int stage = 0; stage < STDPALEFFECTS_NUM_STAGES; ++stage)
    {
        if (!state.enabled[stage]) continue;
        if (neutral[stage](c))
        {
            if (state.changed) restore = true;
        }
        else
        {
            // Later stages work on what the earlier ones made of the given palette.
            if (!modified) std::memcpy(work, palette, sizeof work);
            apply[stage](c);
            modified = true;
            state.changed = 1;
        }
        state.dirty[stage] = 0;
    }

    if (setPaletteCallback)
    {
        if (modified)
            setPaletteCallback(work);
        else if (restore)
            setPaletteCallback(palette);
    }

    if (FilterNeutral(c) && TintNeutral(c) && AddNeutral(c) && FadeNeutral(c)) state.changed = 0;
}

const tPalEffectState* stdPalEffects_GetState()
{
    return &state;
}
