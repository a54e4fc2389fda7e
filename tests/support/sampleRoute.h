#pragma once
// The route through the sample level (data/sample/level/sample.txt) that the play tests walk: from the
// player start to the switch beside the door, the switch pressed, back in line with the opened door,
// through it, along the corridor and up the stairs to the landing, across the pool hall and into the
// pool, and down under its surface. One table for every test that plays it, the engine's and the
// program's, so that they walk the same way with the same keys.
//
// Steps run one after another on a virtual clock advanced FRAME_MS per frame. At the start of a step,
// the keys held by the step before that this one does not hold are let go and its own keys not yet
// down are pressed (a key held by two steps in a row stays down, the player keeps walking); the step
// then lasts its milliseconds (a whole number of frames). After it the local player stands in the
// sector given. The last step leaves no key held; a test lets go of everything after it.
//
// The keys are set-1 scan codes (the system's key codes), each with the control function the default
// bindings give it.

#include <cstdint>

namespace sampleRoute
{
// The frame time the route was measured with.
constexpr uint32_t FRAME_MS = 20;

// The level's sectors, in the order the description lists them (their indices in the world).
enum eSector : int
{
    START,
    DOORWAY,
    CORRIDOR,
    STEP1,
    STEP2,
    STEP3,
    STEP4,
    STEP5,
    STEP6,
    STEP7,
    STEP8,
    LANDING,
    POOLHALL,
    POOL,
    SHAFT,
    UPPER,
    YARD,
    COURT,
    PASSAGE,
    NOOKGAP,
    NOOK,
    SECTOR_COUNT
};
inline constexpr const char* SECTOR_NAMES[SECTOR_COUNT] = {
    "start", "doorway", "corridor", "step1", "step2", "step3", "step4",   "step5",   "step6", "step7",
    "step8", "landing", "poolhall", "pool",  "shaft", "upper", "yard",    "court",   "passage", "nookgap", "nook"};

// The keys the route presses.
constexpr int KEY_W = 0x11;     // FORWARD
constexpr int KEY_A = 0x1E;     // SLIDE, to the left
constexpr int KEY_D = 0x20;     // SLIDE, to the right
constexpr int KEY_SPACE = 0x39; // ACTIVATE
constexpr int KEY_C = 0x2E;     // DUCK: swims down under water

constexpr int MAX_KEYS = 2;

struct Step
{
    const char* what;
    int keys[MAX_KEYS]; // held through the step; 0 ends the list
    uint32_t ms;        // virtual time, a multiple of FRAME_MS
    int sector;         // eSector where the player stands after the step
};

// The times are the player's walking pace, 1.3 units a second (its thrust over its surface drag, which
// builds up over about a third of a second): the slides and the walks up to the switch and through the
// door cover what they covered when the player walked at 2 units a second, in times scaled by 2 / 1.3;
// the walk along the corridor and up the stairs ends in the middle of the landing (x 21..27) at
// about x 24.4.
//
// The player starts at (2, 4) in the start room facing east, towards the door (x 8.5, y 3.5..4.5); the
// switch is on the same wall to its left (y 4.7..5.1, at eye height).
inline constexpr Step STEPS[] = {
    {"stand at the start (the controls' first reads after the level opened)", {}, 200, START},
    {"slide left, in line with the switch", {KEY_A}, 1020, START},
    {"come to a stop", {}, 500, START},
    {"walk up to the switch, to the wall", {KEY_W}, 6160, START},
    {"press the switch: the door slides open", {KEY_SPACE}, 20, START},
    {"wait for the door", {}, 1000, START},
    {"slide right, in line with the doorway", {KEY_D}, 1020, START},
    {"come to a stop", {}, 500, START},
    {"walk through the door into the corridor", {KEY_W}, 2140, CORRIDOR},
    {"walk along the corridor and up the stairs to the landing", {KEY_W}, 12000, LANDING},
    {"walk on across the pool hall and into the pool", {KEY_W}, 6160, POOL},
    {"let go of Forward and dive, eyes and all (the player floats: Crouch held takes it down)", {KEY_C}, 4000, POOL},
};
constexpr int STEP_COUNT = static_cast<int>(sizeof STEPS / sizeof STEPS[0]);

// Every sector the player enters along the whole route, in order, each once.
inline constexpr int PASSES[] = {START, DOORWAY, CORRIDOR, STEP1, STEP2,   STEP3,    STEP4, STEP5,
                                 STEP6, STEP7,   STEP8,    LANDING, POOLHALL, POOL};
constexpr int PASS_COUNT = static_cast<int>(sizeof PASSES / sizeof PASSES[0]);

// The virtual time the whole route takes.
constexpr uint32_t TotalMs()
{
    uint32_t ms = 0;
    for (const Step& step : STEPS)
        ms += step.ms;
    return ms;
}
} // namespace sampleRoute
