/*
 * Holds a fixed queue of alerts and a record array with one slot per sector of the current world.
 * Adding an alert only stores it; the timed task spreads the queue through the adjoins first and
 * tells actors afterwards, so each actor is told from finished records. Records are not wiped
 * between ticks: each carries the period it was written in, and an older one counts as absent
 * until a spread resets it. The array is sized when the module opens, so opening has to follow the
 * change of current world.
 */
#include "vornAIAlert.h"

#include "vornTimedTask.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
vornAIAlertSector* records = nullptr;
uint32_t recordCount = 0;
vornAIAlertEntry queue[VORNAIALERT_QUEUE];
int queued = 0;
// Goes up by one per tick and is not reset by opening or closing. A record can be read from the
// tick that wrote it until the next tick starts.
uint32_t period = 0;

struct tStep
{
    vornSector* sector;
    float level;
    float remaining;
};
tStep stack[VORNAIALERT_STACK];

vornAIAlertSector* RecordOf(const vornSector* sector)
{
    if (!records || !sector || !vornWorld_current || !vornSector_IsValid(sector)) return nullptr;
    // The index is checked against the count taken at opening, which guards the array if the
    // current world has more sectors than it was sized for.
    return sector->index < recordCount ? &records[sector->index] : nullptr;
}

int TickTask(uint32_t, const uint32_t*)
{
    return vornAIAlert_Tick();
}

// A negative or undefined adjoin distance would make the noise grow as it travels: it counts as 0.
float AdjoinDistance(const vornAdjoin* adjoin)
{
    const vornAdjoin* mirror = adjoin->mirror;
    // The distance is read from the adjoin's other side; without one the passage costs nothing.
    if (!mirror) return 0.0f;
    return mirror->distance > 0.0f ? mirror->distance : 0.0f;
}
} // namespace

int vornAIAlert_Open()
{
    vornAIAlert_Close();
    const vornWorld* world = vornWorld_current;
    const uint32_t count = world ? world->sectorCount : 0;
    if (count)
    {
        records = static_cast<vornAIAlertSector*>(vornWorld_AllocArray(count, sizeof(vornAIAlertSector)));
        if (!records) return 0;
    }
    recordCount = count;
    queued = 0;
    return vornTimedTask_Set(VORNAIALERT_TASK_SLOT, TickTask, VORNAIALERT_PERIOD_MS, 1) ? 1 : 0;
}

int vornAIAlert_Close()
{
    if (records) stdCore_host->free(records);
    records = nullptr;
    recordCount = 0;
    queued = 0;
    return vornTimedTask_Set(VORNAIALERT_TASK_SLOT, nullptr, 0, 0);
}

int vornAIAlert_Add(vornSector* sector, const tsVector3* position, int kind, float loudness, vornThing* source)
{
    if (!vornAI_IsOpen() || queued >= VORNAIALERT_QUEUE || !RecordOf(sector) || !position) return 0;
    if (kind < 0 || kind >= VORNAIALERT_KINDS || !std::isfinite(loudness) || !(loudness > 0.0f)) return 0;
    vornAIAlertEntry& entry = queue[queued++];
    entry = vornAIAlertEntry{};
    entry.sector = sector;
    vornAI_SetThing(entry.source, source);
    entry.position = *position;
    entry.kind = kind;
    entry.loudness = loudness;
    return 1;
}

int vornAIAlert_Tick()
{
    // Raised even when nothing is queued, otherwise the last alerts would stay readable through
    // quiet periods.
    ++period;
    if (queued == 0) return 1;
    for (int i = 0; i < queued; ++i)
        vornAIAlert_Spread(&queue[i], queue[i].sector, queue[i].loudness, queue[i].loudness);
    for (int i = 0; i <= vornAI_GetHighestActor(); ++i)
    {
        vornAIActor* actor = vornAI_GetActor(i);
        const vornThing* thing = actor ? actor->thing : nullptr;
        if (!actor || !actor->aiClass || !thing || (thing->flags & (VORNTHING_REMOVE | VORNTHING_DEAD)) || !thing->sector) continue;
        if (vornAIAlert_GetSector(thing->sector)) vornAI_SendEvent(actor, VORNAI_EVENT_ALERTED, 0);
    }
    queued = 0;
    return 1;
}

void vornAIAlert_Spread(const vornAIAlertEntry* entry, vornSector* sector, float level, float remaining)
{
    if (!entry || entry->kind < 0 || entry->kind >= VORNAIALERT_KINDS) return;
    const int k = entry->kind;
    // Depth first in adjoin order, as a recursion would go, on a stack of our own: a sector is written
    // again only by a strictly louder level, so the walk ends even across adjoins of distance 0.
    int depth = 0;
    stack[depth++] = {sector, level, remaining};
    while (depth > 0)
    {
        const tStep step = stack[--depth];
        vornAIAlertSector* rec = RecordOf(step.sector);
        if (!rec) continue;
        if (rec->period != period)
        {
            *rec = vornAIAlertSector{};
            rec->period = period;
        }
        // Equal levels do not replace, so the first of two equally loud alerts keeps its position
        // and source. With loudness 3 and adjoins of distance 2, the first sector gets 3, its
        // neighbour 3 with 1 remaining, and the next sector 1 with -1 remaining, where the walk
        // stops.
        if (rec->loudness[k] >= step.level) continue;
        rec->loudness[k] = step.level;
        rec->position[k] = entry->position;
        rec->source[k] = entry->source;
        if (step.remaining <= 0.0f) continue;
        int adjoins = 0;
        for (const vornAdjoin* a = step.sector->firstAdjoin; a; a = a->next) ++adjoins;
        // The sector itself is already recorded here; only its neighbours are left out when they
        // do not all fit.
        if (depth + adjoins > VORNAIALERT_STACK) continue;
        // Pushed last to first, so the first adjoin's side is walked first.
        int slot = depth + adjoins;
        for (const vornAdjoin* a = step.sector->firstAdjoin; a; a = a->next)
            stack[--slot] = {a->sector, step.remaining, step.remaining - AdjoinDistance(a)};
        depth += adjoins;
    }
}

const vornAIAlertSector* vornAIAlert_GetSector(const vornSector* sector)
{
    const vornAIAlertSector* rec = RecordOf(sector);
    return rec && rec->period == period ? rec : nullptr;
}

vornThing* vornAIAlert_GetSource(const vornSector* sector, int kind)
{
    const vornAIAlertSector* rec = vornAIAlert_GetSector(sector);
    return rec && kind >= 0 && kind < VORNAIALERT_KINDS ? vornAI_GetThing(rec->source[kind]) : nullptr;
}

int vornAIAlert_GetQueueCount()
{
    return queued;
}

void vornAIAlert_SoundNoise(vornSector* sector, const tsVector3* position, float loudness, vornThing* source)
{
    vornAIAlert_Add(sector, position, VORNAIALERT_NOISE, loudness, source);
}
