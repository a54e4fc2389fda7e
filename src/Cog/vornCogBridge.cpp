/*
 * Carries a script's verb call to its handler and links the verbs to the engine modules.
 * vornCogBridge_Run pops arguments from the VM by the entry's kind letters, turns indices into
 * pointers and passes the filled block on. The static hook table is shared by the verbs and the
 * synchronisation rule, which decides whether messages and change marks go out.
 */
#include "vornCogBridge.h"

#include "vornCogVM.h"

#include "vornMaterial.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdFloat.h"

namespace
{
// Each engine module fills its own slots at its start-up and empties them at its shutdown.
vornCogBridgeHooks bridge{};

// Fills only the arrays that belong to the kind; the rest of slot n stays zero from the caller's
// initialisation.
void PopArg(vornCogInstance* self, char kind, int n, vornCogArgs* args)
{
    switch (kind)
    {
    case 'f': args->f[n] = vornCogVM_PopFloat(self); return;
    case 'v':
    {
        float v[3];
        args->vectorOk[n] = vornCogVM_PopVector(self, v);
        args->v[n] = {v[0], v[1], v[2]};
        return;
    }
    case 's': args->s[n] = vornCogVM_PopString(self); return;
    default: break;
    }
    // Everything else travels as an int; a reference keeps the index it was given.
    const int32_t index = vornCogVM_PopInt(self);
    args->i[n] = index;
    void* object = nullptr;
    const vornCogHooks* hooks = vornCog_GetHooks();
    // Without a getObject hook these references resolve to null, so handlers must expect null even
    // for a good index.
    auto hooked = [&](int32_t hookKind) { return hooks->getObject ? hooks->getObject(hookKind, index) : nullptr; };
    switch (kind)
    {
    case 't': object = hooked(VORNCOG_KIND_THING); break;
    case 'T': object = hooked(VORNCOG_KIND_TEMPLATE); break;
    case 'n': object = hooked(VORNCOG_KIND_SOUND); break;
    case 'M': object = hooked(VORNCOG_KIND_MODEL); break;
    case 'k': object = hooked(VORNCOG_KIND_KEYFRAME); break;
    case 'a': object = hooked(VORNCOG_KIND_AI); break;
    case 'S': object = vornSector_GetByIndex(index); break;
    case 'u': object = vornSurface_GetByIndex(index); break;
    case 'm': object = index < 0 ? nullptr : vornMaterial_GetByIndex(index); break;
    case 'c': object = vornCog_GetInstance(index); break;
    default: break;
    }
    args->p[n] = object;
}
} // namespace

void vornCogBridge_Run(vornCogInstance* self, const vornCogVerbEntry& entry)
{
    vornCogArgs args{};
    int count = 0;
    while (entry.args[count] && count < VORNCOG_MAX_VERB_ARGS)
        ++count;
    args.count = count;
    // The last argument is on top of the stack, so slots fill from the back: for "tffi" the int
    // goes to slot 3 first and the thing to slot 0 last.
    for (int n = count - 1; n >= 0; --n)
        PopArg(self, entry.args[n], n, &args);
    entry.handler(self, args);
}

int32_t vornCogBridge_SecondsToMs(float seconds)
{
    // The product is formed in double so that no float rounding moves it across a whole
    // millisecond before the cut: 0.25 gives 250, and 1.9 ms gives 1.
    return truncToInt(static_cast<double>(seconds) * 1000.0);
}

void vornCogBridge_SetHooks(const vornCogBridgeHooks* hooks)
{
    // The whole table is replaced by a copy, so a module that means to change only its own slots
    // must start from the current contents.
    bridge = hooks ? *hooks : vornCogBridgeHooks{};
}

const vornCogBridgeHooks* vornCogBridge_GetHooks()
{
    return &bridge;
}

int vornCogBridge_SyncAllowed(const vornCogInstance* self)
{
    if (!bridge.syncMode || !bridge.syncMode()) return 0;
    // Without an instance there are no flags or message to look at, so the engine's mode alone
    // decides.
    if (!self) return 1;
    if (self->flags & VORNCOG_FLAG_NOSYNC) return 0;
    return self->messageId != VORNCOG_MSG_STARTUP && self->messageId != VORNCOG_MSG_SHUTDOWN;
}

void vornCogBridge_Send(const vornCogInstance* self, const vornCogNetMessage& message, int force)
{
    // Force overrides the rule but not an empty send slot.
    if (!bridge.send) return;
    if (force || vornCogBridge_SyncAllowed(self)) bridge.send(&message);
}

void vornCogBridge_MarkThing(const vornCogInstance* self, vornThing* thing, uint32_t mask)
{
    if (thing && vornCogBridge_SyncAllowed(self)) vornThing_MarkSync(thing, mask);
}

void vornCogBridge_MarkSector(const vornCogInstance* self, vornSector* sector, uint32_t bits)
{
    if (sector && vornCogBridge_SyncAllowed(self)) vornSector_MarkChanged(sector, bits);
}

void vornCogBridge_MarkSurface(const vornCogInstance* self, vornSurface* surface)
{
    if (surface && vornCogBridge_SyncAllowed(self)) vornSurface_MarkChanged(surface);
}

int vornCogBridge_IsInventoryArg(const vornThing* thing, int32_t bin)
{
    // The type is tested before the player record is read, and the bin range last: bins 0 and 199
    // pass, -1 and 200 do not.
    return thing && thing->type == VORNTHING_PLAYER && thing->actor.player && bin >= 0 &&
           bin < VORNCOG_INVENTORY_BINS;
}
