#pragma once
// Work on the engine's game time for other modules: five task slots, each a callback that may run
// periodically, and a queue of up to 256 timed events, each carrying a 16-byte payload to the callback
// of a task slot when it falls due. The AI alerts, the scripts' timer events and the multiplayer rules
// use them. The tick runs once per engine frame.

#include <cstdint>

constexpr int VORNTIMEDTASK_SLOTS = 5;
constexpr int VORNTIMEDTASK_MAX_EVENTS = 256;
constexpr int VORNTIMEDTASK_PAYLOAD_WORDS = 4;
// A slot runs periodically only while its enabled word is exactly this; the scripts' timer slot is
// set with 2 so that it only ever receives events.
constexpr int32_t VORNTIMEDTASK_PERIODIC = 1;

// Called with the milliseconds since the slot's last run and no payload (a periodic run), or with 0
// and an event's payload. A periodic run that returns 0 is tried again next frame.
using vornTimedTaskFn = int (*)(uint32_t elapsedMs, const uint32_t* payload);

struct vornTimedTaskSlot
{
    vornTimedTaskFn callback;
    int32_t enabled;
    uint32_t periodMs;
    uint32_t lastRunMs; // game time of the last periodic run
};

struct vornTimedEvent
{
    uint32_t dueMs;
    int32_t slot;
    uint32_t payload[VORNTIMEDTASK_PAYLOAD_WORDS];
    vornTimedEvent* next; // the queue, sorted by due time
};

int vornTimedTask_Startup();
void vornTimedTask_Shutdown();
void vornTimedTask_Open();
// Drops every pending event.
void vornTimedTask_Close();
void vornTimedTask_Reset();

// 1, or 0 for a slot outside 0..4.
int vornTimedTask_Set(int slot, vornTimedTaskFn callback, uint32_t periodMs, int32_t enabled);
// Queues the payload (four words, or zeros for null) for the slot, due delay milliseconds from the
// current game time, after every event due at the same time or earlier. 0 when the slot is outside
// 0..4 (a saved game's damaged event among them) or all 256 events are pending.
int vornTimedTask_Schedule(int slot, const uint32_t* payload, uint32_t delayMs);
// Takes an event out of the queue (when it is there) and returns it to the free events; a pointer
// that is not one of the table's events, or an event already free, is ignored.
void vornTimedTask_FreeEvent(vornTimedEvent* event);
// Takes out of the queue and frees every event of the slot for which match returns non-zero (a
// script's killed timers); returns how many went.
int vornTimedTask_RemoveEvents(int slot, int (*match)(const uint32_t* payload, void* context), void* context);
void vornTimedTask_Tick();

// The queue's first event (null when empty) and the number pending, for saves and tests.
vornTimedEvent* vornTimedTask_GetQueue();
int vornTimedTask_GetPendingCount();
const vornTimedTaskSlot* vornTimedTask_GetSlot(int slot);
