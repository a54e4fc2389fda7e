#pragma once
// Shared by the damage, weapon and explosion tests: the collision and physics world of PhysicsTest with
// the actors, weapons and explosions started, the scripts' messages left out, and an "ear": a sound
// class whose every mode has many variants, each a sound of its own, so that a test reads back which
// mode played and which variant the fraction picked.

#include "physicsTest.h"

#include "vornActor.h"
#include "vornExplosion.h"
#include "vornWeapon.h"

#include "vornSoundClass.h"
#include "vornSound.h"

#include <memory>
#include <string>
#include <vector>

namespace combatKit
{
constexpr int VARIANTS = 100;

struct Played
{
    vornThing* thing;
    int mode;
    int variant;
};
inline std::vector<Played> played;

// One sound per (mode, variant); a sound's index says which.
struct Ear
{
    vornSoundClass soundClass{};
    std::vector<vornSound> sounds = std::vector<vornSound>(VORNSOUNDCLASS_MODES * VARIANTS);
    std::vector<vornSoundVariant> variants = std::vector<vornSoundVariant>(VORNSOUNDCLASS_MODES * VARIANTS);

    Ear()
    {
        for (int mode = 1; mode < VORNSOUNDCLASS_MODES; ++mode)
        {
            for (int v = 0; v < VARIANTS; ++v)
            {
                const int i = mode * VARIANTS + v;
                sounds[i].index = static_cast<uint32_t>(i);
                vornSoundVariant& variant = variants[i];
                variant.sound = &sounds[i];
                variant.volume = 1.0f;
                variant.next = v + 1 < VARIANTS ? &variants[i + 1] : nullptr;
            }
            variants[mode * VARIANTS].variantCount = VARIANTS;
            soundClass.modes[mode] = &variants[mode * VARIANTS];
        }
        vornSoundClassPlayer player{};
        player.playOnThing = [](vornSound* sound, vornThing* thing, float, float, float, uint32_t) -> vornSoundChannel*
        {
            const int i = static_cast<int>(sound->index);
            played.push_back({thing, i / VARIANTS, i % VARIANTS});
            return nullptr;
        };
        vornSoundClass_SetPlayer(&player);
    }
    ~Ear() { vornSoundClass_SetPlayer(nullptr); }
};

inline int Count(int mode)
{
    int n = 0;
    for (const Played& p : played)
        n += p.mode == mode;
    return n;
}
} // namespace combatKit

class CombatTest : public PhysicsTest
{
protected:
    CombatTest()
    {
        combatKit::played.clear();
        vornActor_Startup();
        vornWeapon_Startup();
        vornExplosion_Startup();
        // The scripts are not running: a thing's script hears nothing and changes no damage.
        vornWorldHooks hooks = *vornWorld_GetHooks();
        hooks.things.thingMessage = nullptr;
        vornWorld_SetHooks(&hooks);
    }
    ~CombatTest() override
    {
        vornExplosion_Shutdown();
        vornWeapon_Shutdown();
        vornActor_Shutdown();
    }

    // An actor of the given health standing in room 0.
    vornThing* Actor(float health, tsVector3 at = {2, 2, 1.5f}, uint32_t type = VORNTHING_ACTOR)
    {
        vornThing body = Body(type);
        body.actor.health = body.actor.maxHealth = health;
        body.soundClass = &ear.soundClass;
        vornThing* t = Make(body, at, 0);
        return t;
    }

    combatKit::Ear ear;
};
