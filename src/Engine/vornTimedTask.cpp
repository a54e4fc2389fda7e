#include "vornTimedTask.h"

#include "vornTime.h"

#include <cstring>

namespace
{
vornTimedTaskSlot slots[VORNTIMEDTASK_SLOTS];
vornTimedEvent events[VORNTIMEDTASK_MAX_EVENTS];
// Free event indices; popped from the end, so filled so that 0, 1, 2 ... come out first.
int freeStack[VORNTIMEDTASK_MAX_EVENTS];
int freeCount = 0;
// Marks which events are pending, so a stale pointer can never be freed twice.
bool pending[VORNTIMEDTASK_MAX_EVENTS];
vornTimedEvent* queue = nullptr;
bool started = false;
bool open = false;
// Counts the drops of every event, so a tick can tell that its callback reset or closed the queue.
uint32_t dropCount = 0;

void DropEvents()
{
    ++dropCount;
    std::memset(events, 0, sizeof events);
    std::memset(pending, 0, sizeof pending);
    for (int i = 0; i < VORNTIMEDTASK_MAX_EVENTS; ++i)
        freeStack[i] = VORNTIMEDTASK_MAX_EVENTS - 1 - i;
    freeCount = VORNTIMEDTASK_MAX_EVENTS;
    queue = nullptr;
}

int IndexOf(const vornTimedEvent* event)
{
    if (!event) return -1;
    for (int i = 0; i < VORNTIMEDTASK_MAX_EVENTS; ++i)
        if (&events[i] == event) return i;
    return -1;
}

void Unlink(vornTimedEvent* event)
{
    for (vornTimedEvent** link = &queue; *link; link = &(*link)->next)
        if (*link == event)
        {
            *link = event->next;
            return;
        }
}

void Release(int index)
{
    events[index] = vornTimedEvent{};
    pending[index] = false;
    freeStack[freeCount++] = index;
}

// Signed difference of two game times, so that a clock that wraps still orders them.
int32_t Since(uint32_t now, uint32_t then)
{
    return static_cast<int32_t>(now - then);
}
} // namespace

int vornTimedTask_Startup()
{
    if (started) return 0;
    std::memset(slots, 0, sizeof slots);
    DropEvents();
    started = true;
    return 1;
}

void vornTimedTask_Shutdown()
{
    started = false;
    open = false;
}

void vornTimedTask_Open()
{
    open = true;
}

void vornTimedTask_Close()
{
    if (!open) return;
    DropEvents();
    open = false;
}

void vornTimedTask_Reset()
{
    DropEvents();
}

int vornTimedTask_Set(int slot, vornTimedTaskFn callback, uint32_t periodMs, int32_t enabled)
{
    if (slot < 0 || slot >= VORNTIMEDTASK_SLOTS) return 0;
    slots[slot] = {callback, enabled, periodMs, vornTime_gameTimeMs};
    return 1;
}

int vornTimedTask_Schedule(int slot, const uint32_t* payload, uint32_t delayMs)
{
    if (slot < 0 || slot >= VORNTIMEDTASK_SLOTS || freeCount == 0) return 0;
    const int index = freeStack[--freeCount];
    vornTimedEvent& event = events[index];
    event = vornTimedEvent{};
    event.dueMs = vornTime_gameTimeMs + delayMs;
    event.slot = slot;
    if (payload) std::memcpy(event.payload, payload, sizeof event.payload);
    pending[index] = true;
    // After every event due at the same time or earlier: equal times fire in the order scheduled.
    vornTimedEvent** link = &queue;
    while (*link && Since(event.dueMs, (*link)->dueMs) >= 0)
        link = &(*link)->next;
    event.next = *link;
    *link = &event;
    return 1;
}

void vornTimedTask_FreeEvent(vornTimedEvent* event)
{
    const int index = IndexOf(event);
    if (index < 0 || !pending[index]) return;
    Unlink(event);
    Release(index);
}

int vornTimedTask_RemoveEvents(int slot, int (*match)(const uint32_t* payload, void* context), void* context)
{
    if (!match) return 0;
    int removed = 0;
    for (vornTimedEvent** link = &queue; *link;)
    {
        vornTimedEvent* event = *link;
        if (event->slot == slot && match(event->payload, context))
        {
            *link = event->next;
            Release(IndexOf(event));
            ++removed;
        }
        else
            link = &event->next;
    }
    return removed;
}

void vornTimedTask_Tick()
{
    const uint32_t now = vornTime_gameTimeMs;
    for (int i = 1; i < VORNTIMEDTASK_SLOTS; ++i)
    {
        vornTimedTaskSlot& slot = slots[i];
        if (slot.enabled != VORNTIMEDTASK_PERIODIC || !slot.callback) continue;
        const uint32_t elapsed = now - slot.lastRunMs;
        if (elapsed > slot.periodMs && slot.callback(elapsed, nullptr)) slot.lastRunMs = now;
    }
    // Strictly before now: an event due this very frame waits for the next one.
    while (queue && Since(now, queue->dueMs) > 0)
    {
        vornTimedEvent* event = queue;
        queue = event->next;
        const int index = IndexOf(event);
        // Off the queue and no longer pending while its callback runs: a callback that frees it
        // (or a stale copy of its pointer) cannot put it on the free stack twice.
        pending[index] = false;
        const vornTimedTaskFn callback = slots[event->slot].callback;
        const uint32_t drops = dropCount;
        if (callback) callback(0, event->payload);
        // A callback that reset or closed the queue has put every event, this one too, back already.
        if (drops == dropCount) Release(index);
    }
}

vornTimedEvent* vornTimedTask_GetQueue()
{
    return queue;
}

int vornTimedTask_GetPendingCount()
{
    return VORNTIMEDTASK_MAX_EVENTS - freeCount;
}

const vornTimedTaskSlot* vornTimedTask_GetSlot(int slot)
{
    return slot >= 0 && slot < VORNTIMEDTASK_SLOTS ? &slots[slot] : nullptr;
}
