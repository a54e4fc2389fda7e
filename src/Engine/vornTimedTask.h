#pragma once
// Timed tasks and timed events on the engine's game time: five task slots, each a callback that may
// run periodically, and a queue of up to 256 events, each carrying a 16-byte payload to the callback
// of a slot at a due time. The AI alerts, the scripts' timer events and the multiplayer rules use it.

#include <cstdint>

constexpr int VORNTIMEDTASK_SLOTS = 5;
constexpr int VORNTIMEDTASK_MAX_EVENTS = 256;

// Called with (elapsed ms, null) for a periodic run and (0, payload) for an event. A periodic run that
// returns 0 is tried again next frame.
using vornTimedTaskFn = int (*)(uint32_t elapsedMs, const uint32_t* payload);

struct vornTimedEvent
{
    uint32_t dueMs;
    int32_t slot;
    uint32_t payload[4];
    vornTimedEvent* next; // the queue, sorted by due time
};

int vornTimedTask_Startup();
void vornTimedTask_Shutdown();
void vornTimedTask_Open();
// Drops every event.
void vornTimedTask_Close();
void vornTimedTask_Reset();

// A slot runs periodically only while enabled is exactly 1 (slot 0 never does). 0 for a bad slot.
int vornTimedTask_Set(int slot, vornTimedTaskFn callback, uint32_t periodMs, int32_t enabled);
// Queues an event due at game time + delayMs, after every event due at the same time or earlier.
// 0 when all 256 events are pending or the slot is bad.
int vornTimedTask_Schedule(int slot, const uint32_t payload[4], uint32_t delayMs);

// Takes out of the queue and frees every event of the slot for which match returns non-zero; returns
// how many went.
int vornTimedTask_RemoveEvents(int slot, int (*match)(const uint32_t* payload, void* context), void* context);
// The first pending event (the queue's head), for saving the queue.
const vornTimedEvent* vornTimedTask_GetQueue();
int vornTimedTask_GetPendingCount();

// Periodic slots 1 to 4, then every event due strictly before the current game time.
void vornTimedTask_Tick();
