#pragma once
// A player at the keyboard, for the whole-game tests of the real program: a plan of steps, each
// taken in turn once per program tick, that hold and let go of keys as a person would while looking
// at the screen (where the player stands and faces is read back from the world, as a person reads
// it from the picture), and so walk, turn, shoot and use things only through the game's bindings.
// Menus are worked the same way, by the window's messages.

#include "programKit.h"

#include "ozGameState.h"

#include "vornInventory.h"
#include "vornSector.h"
#include "vornTime.h"
#include "vornWeapon.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pilotKit
{
using namespace programKit;

// Set-1 scan codes of the default bindings the pilot uses.
constexpr int KEY_W = 0x11, KEY_T = 0x14, KEY_SPACE = 0x39, KEY_LCONTROL = 0x1D, KEY_F5 = 0x3F, KEY_1 = 0x02,
              KEY_2 = 0x03, KEY_TURN_LEFT = 0xCB, KEY_TURN_RIGHT = 0xCD,
              KEY_SLIDE_LEFT = 0x1E, KEY_SLIDE_RIGHT = 0x20,
              KEY_PITCH_UP = 0xD1, KEY_PITCH_DOWN = 0xC9; // the head's pitch: Page Down raises it

inline vornThing* Player()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

inline vornThing* Named(const char* name)
{
    vornWorld* world = vornWorld_current;
    if (!world || !world->things) return nullptr;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != VORNTHING_FREE && std::strcmp(world->things[i].name, name) == 0)
            return &world->things[i];
    return nullptr;
}

inline bool InPlay()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() && stdMenu_loopDepth == 0;
}

// The keys the pilot holds: pressed once when first wanted, let go once no longer wanted.
class Hands
{
public:
    void Hold(std::set<int> keys)
    {
        for (int key : held)
            if (!keys.count(key)) platTest_InjectKey(Window(), key, 0);
        for (int key : keys)
            if (!held.count(key)) platTest_InjectKey(Window(), key, 1);
        held = std::move(keys);
    }
    void LetGo() { Hold({}); }

private:
    std::set<int> held;
};

// The angle in degrees from the player's facing to the point, left (counter-clockwise) positive.
inline float Bearing(const vornThing* player, float x, float y)
{
    const tsVector3& f = player->orientation.forward;
    const float dx = x - player->position.x, dy = y - player->position.y;
    return static_cast<float>(std::atan2(f.x * dy - f.y * dx, f.x * dx + f.y * dy) * 180.0 / 3.14159265358979);
}

inline float Distance(const vornThing* player, float x, float y)
{
    return std::hypot(x - player->position.x, y - player->position.y);
}

struct Step
{
    std::string name;
    // Called once per program tick until it returns true; `ms` is the time since the step began.
    std::function<bool(Hands&, uint32_t ms)> run;
    // Longest it may take: past that the plan fails.
    uint32_t limitMs = 60000;
};

// Turns on the spot toward the point until within the tolerance of it.
inline bool TurnToward(Hands& hands, const vornThing* p, float x, float y, float tolerance)
{
    const float bearing = Bearing(p, x, y);
    if (std::fabs(bearing) <= tolerance)
    {
        hands.LetGo();
        return true;
    }
    hands.Hold({bearing > 0 ? KEY_TURN_LEFT : KEY_TURN_RIGHT});
    return false;
}

// Walks to within `near` of the point: turns on the spot while it is far off to one side, walks on
// while steering once it is roughly ahead.
inline Step WalkTo(const std::string& name, float x, float y, float near = 0.3f)
{
    return {name, [=](Hands& hands, uint32_t)
            {
                const vornThing* p = Player();
                if (!p || !InPlay()) return false;
                if (Distance(p, x, y) <= near)
                {
                    hands.LetGo();
                    return true;
                }
                const float bearing = Bearing(p, x, y);
                if (std::fabs(bearing) > 25.0f)
                    hands.Hold({bearing > 0 ? KEY_TURN_LEFT : KEY_TURN_RIGHT});
                else if (std::fabs(bearing) > 4.0f)
                    hands.Hold({KEY_W, bearing > 0 ? KEY_TURN_LEFT : KEY_TURN_RIGHT});
                else
                    hands.Hold({KEY_W});
                return false;
            }};
}

// Walks toward the point until the condition holds (a sector entered ends the level, say).
inline Step WalkUntil(const std::string& name, float x, float y, std::function<bool()> condition)
{
    Step walk = WalkTo(name, x, y, 0.0f);
    return {name, [=](Hands& hands, uint32_t ms)
            {
                if (condition())
                {
                    hands.LetGo();
                    return true;
                }
                walk.run(hands, ms);
                return false;
            }};
}

inline Step Face(const std::string& name, float x, float y, float tolerance = 2.0f)
{
    return {name, [=](Hands& hands, uint32_t)
            {
                const vornThing* p = Player();
                return p && InPlay() && TurnToward(hands, p, x, y, tolerance);
            }};
}

// Fights the named thing with the weapon in hand: turns toward it, holding fire while it stands
// within the tolerance of the player's facing, until it is dead or gone.
inline bool Fallen(const vornThing* t, uint32_t signature)
{
    return !t || t->signature != signature || t->type == VORNTHING_FREE || t->type == VORNTHING_CORPSE ||
           (t->flags & (VORNTHING_DEAD | VORNTHING_REMOVE)) || t->actor.health <= 0.0f;
}

// While `strafeMs` is not 0 the player slides from side to side as it fights, changing side every
// `strafeMs`, which turns most shots aside and shakes off one that struck.
// How far above the player's centre its weapons' shots start (the sample weapons' fire offset).
constexpr float SHOT_HEIGHT = 0.6f;

inline Step ShootDown(const std::string& name, const char* thing, uint32_t strafeMs = 0, float tolerance = 3.0f)
{
    auto signature = std::make_shared<uint32_t>(0);
    const std::string target = thing;
    return {name, [=](Hands& hands, uint32_t ms)
            {
                const vornThing* p = Player();
                if (!p || !InPlay()) return false;
                const vornThing* t = Named(target.c_str());
                if (t && !*signature) *signature = t->signature;
                if (Fallen(t, *signature))
                {
                    hands.LetGo();
                    return true;
                }
                std::set<int> keys;
                if (strafeMs) keys.insert((ms / strafeMs) % 2 ? KEY_SLIDE_RIGHT : KEY_SLIDE_LEFT);
                const float bearing = Bearing(p, t->position.x, t->position.y);
                // The head is pitched at the target's middle, from the shots' height above the player's.
                const float pitch = static_cast<float>(
                    std::atan2(t->position.z - (p->position.z + SHOT_HEIGHT), Distance(p, t->position.x, t->position.y)) *
                    180.0 / 3.14159265358979);
                const float tilt = pitch - p->actor.headAngles.x;
                if (std::fabs(tilt) > 1.5f) keys.insert(tilt > 0 ? KEY_PITCH_UP : KEY_PITCH_DOWN);
                if (std::fabs(bearing) > tolerance)
                    keys.insert(bearing > 0 ? KEY_TURN_LEFT : KEY_TURN_RIGHT);
                else if ((ms / 105) % 2 == 0)
                    keys.insert(KEY_LCONTROL); // pressed again and again: a weapon firing once a press fires too
                hands.Hold(keys);
                return false;
            }};
}

// Types a line on the keyboard: each character's key goes down, makes its text and comes up.
inline void TypeLine(const char* text)
{
    static constexpr struct
    {
        char c;
        int code;
    } KEYS[] = {{'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}, {'d', 0x20}, {'e', 0x12}, {'f', 0x21}, {'g', 0x22},
                {'h', 0x23}, {'i', 0x17}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'m', 0x32}, {'n', 0x31},
                {'o', 0x18}, {'p', 0x19}, {'q', 0x10}, {'r', 0x13}, {'s', 0x1F}, {'t', 0x14}, {'u', 0x16},
                {'v', 0x2F}, {'w', 0x11}, {'x', 0x2D}, {'y', 0x15}, {'z', 0x2C}, {' ', 0x39}};
    for (const char* c = text; *c; ++c)
        for (const auto& k : KEYS)
            if (k.c == *c)
            {
                const char one[2] = {*c, 0};
                Type(k.code, one);
            }
}

// Holds the keys for a time.
inline Step Hold(const std::string& name, std::set<int> keys, uint32_t ms)
{
    return {name, [=](Hands& hands, uint32_t t)
            {
                if (t >= ms)
                {
                    hands.LetGo();
                    return true;
                }
                hands.Hold(keys);
                return false;
            }};
}

inline Step Wait(const std::string& name, uint32_t ms)
{
    return Hold(name, {}, ms);
}

// A key tapped as a finger taps it: down for a few frames, then let go (keys held before are let go
// first). A hot key is read as held at the engine's tick, so a press let go before it is not seen.
constexpr uint32_t TAP_MS = 84;

inline Step Press(const std::string& name, int key)
{
    auto down = std::make_shared<bool>(false);
    auto since = std::make_shared<uint32_t>(0);
    return {name, [=](Hands& hands, uint32_t ms)
            {
                if (!*down)
                {
                    if (!InPlay()) return false;
                    hands.LetGo();
                    platTest_InjectKey(Window(), key, 1);
                    *down = true;
                    *since = ms;
                    return false;
                }
                if (ms - *since < TAP_MS) return false;
                platTest_InjectKey(Window(), key, 0);
                *down = false;
                return true;
            }};
}

// Waits for the condition; nothing held.
inline Step Until(const std::string& name, std::function<bool()> condition, uint32_t limitMs = 60000)
{
    return {name, [=](Hands& hands, uint32_t)
            {
                hands.LetGo();
                return condition();
            },
            limitMs};
}

// Something done once (a check, a key typed in a menu), when the condition holds.
inline Step Do(const std::string& name, std::function<bool()> when, std::function<void()> act)
{
    return {name, [=](Hands& hands, uint32_t)
            {
                if (!when()) return false;
                hands.LetGo();
                act();
                return true;
            }};
}

// Runs a plan on the program's ticks: Run::everyTick drives it, the steps done are listed in order,
// and a step past its limit ends the run from the menus (a failure).
class Plan
{
public:
    explicit Plan(std::vector<Step> plan) : steps(std::move(plan)) {}

    void Tick()
    {
        if (next >= steps.size()) return;
        const uint32_t now = platTest_TimeMs();
        if (!begun)
        {
            begun = true;
            startedAt = now;
        }
        Step& step = steps[next];
        if (now - startedAt > step.limitMs)
        {
            ADD_FAILURE() << "step \"" << step.name << "\" did not end in " << step.limitMs << " ms" << Where();
            hands.LetGo();
            next = steps.size();
            Run::GiveUp();
            return;
        }
        if (std::getenv("OZ_TRACE_PLAY") && (now - startedAt) % 525 == 0)
            std::printf("%-28s %s\n", step.name.c_str(), Where().c_str());
        if (step.run(hands, now - startedAt))
        {
            done.push_back(step.name);
            if (std::getenv("OZ_TRACE_PLAY")) std::printf("done: %s at %" PRIu32 "%s\n", step.name.c_str(), now, Where().c_str());
            ++next;
            begun = false;
        }
    }
    bool Finished() const { return next >= steps.size(); }
    const std::vector<std::string>& Done() const { return done; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Step& s : steps)
            names.push_back(s.name);
        return names;
    }

    static std::string Where()
    {
        const vornThing* p = Player();
        if (!p) return " (no player)";
        char text[160];
        std::snprintf(text, sizeof text, " at %.2f %.2f %.2f sector %d health %.0f", static_cast<double>(p->position.x),
                      static_cast<double>(p->position.y), static_cast<double>(p->position.z),
                      p->sector ? static_cast<int>(p->sector->index) : -1, static_cast<double>(p->actor.health));
        std::string where = text;
        if (std::getenv("OZ_TRACE_PLAY"))
        {
            vornWeaponSyncState st{};
            vornWeapon_GetSyncState(&st);
            std::snprintf(text, sizeof text, " weapon %d (%.0f %.0f) now %.2f mount %.2f pending %d mode %d", vornInventory_GetCurWeapon(p),
                          static_cast<double>(vornInventory_GetAmount(p, 11)), static_cast<double>(vornInventory_GetAmount(p, 12)),
                          (double)vornTime_gameTimeSeconds, (double)st.mountWait, st.pendingBin, st.currentMode);
            where += text;
        }
        if (std::getenv("OZ_TRACE_PLAY"))
            for (const char* name : {"sentry1", "guard", "duelist"})
                if (const vornThing* t = Named(name))
                {
                    std::snprintf(text, sizeof text, " | %s %.1f %.1f h%.0f f%x", name, static_cast<double>(t->position.x),
                                  static_cast<double>(t->position.y), static_cast<double>(t->actor.health), t->flags);
                    where += text;
                }
        return where;
    }

private:
    std::vector<Step> steps;
    size_t next = 0;
    bool begun = false;
    uint32_t startedAt = 0;
    Hands hands;
    std::vector<std::string> done;
};

// The sample episode's way, in the stretches that every whole-episode plan walks (each plan adds its
// own steps between them).

// The first level: from the start room's health pack and key card, the switch that opens the door,
// into the corridor.
inline std::vector<Step> StartRoomToTheCorridor()
{
    return {
        WalkTo("to the health pack", 3.0f, 1.5f, 0.25f),
        WalkTo("to the key card", 6.0f, 1.5f, 0.25f),
        WalkTo("before the switch", 7.0f, 4.9f, 0.15f),
        Face("face the switch", 9.0f, 4.9f),
        Hold("up to the wall", {KEY_W}, 1000),
        Press("press the switch", KEY_SPACE),
        Wait("the door opens", 1200),
        WalkTo("before the door", 7.3f, 4.0f, 0.15f),
        WalkTo("into the corridor", 12.0f, 4.0f),
    };
}

// The first level: up the stairs, round the pool to the lift, and up into the room before the yard.
inline std::vector<Step> CorridorToTheUpperRoom()
{
    return {
        WalkTo("up the stairs", 22.0f, 4.0f),
        WalkTo("into the pool hall", 28.0f, 4.0f),
        WalkTo("round the pool", 28.0f, 1.0f),
        WalkTo("along the south wall", 34.0f, 1.0f),
        WalkTo("before the shaft", 34.0f, 4.0f),
        WalkTo("onto the lift", 37.0f, 4.0f, 0.2f),
        Face("face the lift's button", 39.0f, 4.0f),
        Hold("up to the button", {KEY_W}, 600),
        Press("ride up", KEY_SPACE),
        Wait("the lift rises", 2000),
        WalkTo("into the upper room", 41.0f, 4.0f),
    };
}

// The vaults: the gate's switch, the hall's sentry, the hidden vault's energy cell and health pack
// (the secret), and back into the hall.
inline std::vector<Step> VaultsGateToTheHiddenVaultAndBack()
{
    return {
        WalkTo("before the gate's switch", 5.0f, 3.9f, 0.15f),
        Face("face the gate's switch", 8.0f, 3.9f),
        Hold("up to the gate's wall", {KEY_W}, 1000),
        Press("press the gate's switch", KEY_SPACE),
        Wait("the gate opens", 1200),
        WalkTo("in line with the gate", 5.2f, 3.0f, 0.15f),
        WalkTo("into the hall", 8.0f, 3.0f),
        ShootDown("shoot the hall's sentry", "sentry1", 700),
        WalkTo("to the slit", 12.5f, 5.3f, 0.2f),
        WalkTo("into the hidden vault", 12.5f, 8.0f, 0.2f),
        WalkTo("take the energy cell", 12.0f, 8.9f, 0.2f),
        WalkTo("take the vault's health pack", 13.0f, 8.9f, 0.2f),
        WalkTo("back to the slit", 12.5f, 7.5f, 0.2f),
        WalkTo("back into the hall", 12.5f, 4.0f),
    };
}

// The vaults: up the stairs into the crypt, its guard shot down and its health pack taken, through
// the arch into the sanctum.
inline std::vector<Step> VaultsHallToTheSanctum()
{
    return {
        WalkTo("before the stairs", 16.3f, 3.0f),
        WalkTo("up into the crypt", 20.0f, 3.0f),
        ShootDown("shoot the crypt's guard", "guard", 700),
        WalkTo("take the crypt's health pack", 20.0f, 5.0f, 0.25f),
        WalkTo("to the arch", 26.3f, 3.0f),
        WalkTo("into the sanctum", 29.0f, 3.0f),
    };
}

// The steps of all the stretches, in turn.
inline std::vector<Step> Joined(std::initializer_list<std::vector<Step>> stretches)
{
    std::vector<Step> all;
    for (const std::vector<Step>& stretch : stretches)
        all.insert(all.end(), stretch.begin(), stretch.end());
    return all;
}
} // namespace pilotKit
