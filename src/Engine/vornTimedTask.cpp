#include "vornTimedTask.h"

#include "vornTime.h"

namespace
{
struct tSlot
{
    vornTimedTaskFn callback;
    int32_t enabled;
    uint32_t periodMs;
    uint32_t lastRunMs;
};

tSlot slots[VORNTIMEDTASK_SLOTS];
vornTimedEvent events[VORNTIMEDTASK_MAX_EVENTS];
int freeStack[VORNTIMEDTASK_MAX_EVENTS]; // indices of free events, the next one on top
int freeCount = 0;
vornTimedEvent* queue = nullptr;
bool started = false;
bool open = false;

void DropAll()
{
    for (vornTimedEvent& event : events)
        event = vornTimedEvent{};
    // Filled so that event 0 is taken first, then 1, 2, ...
    freeCount = VORNTIMEDTASK_MAX_EVENTS;
    for (int i = 0; i < VORNTIMEDTASK_MAX_EVENTS; ++i)
        freeStack[i] = VORNTIMEDTASK_MAX_EVENTS - 1 - i;
    queue = nullptr;
}

void FreeEvent(vornTimedEvent* event)
{
    *event = vornTimedEvent{};
    freeStack[freeCount++] = static_cast<int>(event - events);
}
} // namespace

int vornTimedTask_Startup()
{
    if (started) return 0;
    for (tSlot& slot : slots)
        slot = tSlot{};
    DropAll();
    started = true;
    return 1;
}

void vornTimedTask_Shutdown()
{
    started = false;
}

void vornTimedTask_Open()
{
    open = true;
}

void vornTimedTask_Close()
{
    if (!open) return;
    DropAll();
    open = false;
}

void vornTimedTask_Reset()
{
    DropAll();
}

int vornTimedTask_Set(int slot, vornTimedTaskFn callback, uint32_t periodMs, int32_t enabled)
{
    if (slot < 0 || slot >= VORNTIMEDTASK_SLOTS) return 0;
    slots[slot] = {callback, enabled, periodMs, vornTime_gameTimeMs};
    return 1;
}

int vornTimedTask_Schedule(int slot, const uint32_t payload[4], uint32_t delayMs)
{
    if (slot < 0 || slot >= VORNTIMEDTASK_SLOTS || freeCount == 0) return 0;
    vornTimedEvent* event = &events[freeStack[--freeCount]];
    event->dueMs = vornTime_gameTimeMs + delayMs;
    event->slot = slot;
    for (int i = 0; i < 4; ++i)
        event->payload[i] = payload ? payload[i] : 0;
    vornTimedEvent** link = &queue;
    while (*link && (*link)->dueMs <= event->dueMs)
        link = &(*link)->next;
    event->next = *link;
    *link = event;
    return 1;
}

int vornTimedTask_RemoveEvents(int slot, int (*match)(const uint32_t* payload, void* context), void* context)
{
    int removed = 0;
    for (vornTimedEvent** link = &queue; *link;)
    {
        vornTimedEvent* event = *link;
        if (event->slot == slot && match && match(event->payload, context))
        {
            *link = event->next;
            FreeEvent(event);
            ++removed;
        }
        else
            link = &event->next;
    }
    return removed;
}

const vornTimedEvent* vornTimedTask_GetQueue()
{
    return queue;
}

int vornTimedTask_GetPendingCount()
{
    return VORNTIMEDTASK_MAX_EVENTS - freeCount;
}

void vornTimedTask_Tick()
{
    const uint32_t now = vornTime_gameTimeMs;
    for (int i = 1; i < VORNTIMEDTASK_SLOTS; ++i)
    {
        tSlot& slot = slots[i];
        if (slot.enabled != 1 || !slot.callback || now - slot.lastRunMs <= slot.periodMs) continue;
        if (slot.callback(now - slot.lastRunMs, nullptr)) slot.lastRunMs = now;
    }
    // Events due at exactly this time wait for the next frame. The event leaves the queue before its
    // callback runs, so a callback may schedule or remove events freely.
    while (queue && static_cast<int32_t>(queue->dueMs - now) < 0)
    {
        vornTimedEvent* event = queue;
        queue = event->next;
        uint32_t payload[4];
        for (int i = 0; i < 4; ++i)
            payload[i] = event->payload[i];
        const int32_t slot = event->slot;
        FreeEvent(event);
        if (slots[slot].callback) slots[slot].callback(0, payload);
    }
}
