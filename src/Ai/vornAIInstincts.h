#pragma once
// The standard instincts: what an AI actor does on its timer and when events reach it. Senses (listen,
// lookfortarget, sensedanger), attack (primaryfire, lobfire, blindfire, turretfire, crouch, talk) and
// movement and escape (follow, circlestrafe, opendoors, jump, randomturn, roam, flee, withdraw,
// hitandrun, retreat, returnhome, dodge). Classes pick them by name with up to 16 parameters each; each
// keeps its own state in the actor's state of it.

#include "vornAI.h"

#include <cstdint>
#include <span>

// Sound-class modes the instincts play.
constexpr int VORNAI_SND_ACTIVATE = 2;
constexpr int VORNAI_SND_FIRE2 = 72;
constexpr int VORNAI_SND_CURIOUS = 75;
constexpr int VORNAI_SND_ALERT = 76;
constexpr int VORNAI_SND_GLOAT = 78;
constexpr int VORNAI_SND_FEAR = 79;
constexpr int VORNAI_SND_BOAST = 80;
constexpr int VORNAI_SND_HAPPY = 81;
constexpr int VORNAI_SND_VICTORY = 82;
constexpr int VORNAI_SND_FLEE = 84;
constexpr int VORNAI_SND_SEARCH = 85;
constexpr int VORNAI_SND_SURPRISE = 87;

// Puppet submodes the instincts play.
constexpr int VORNAI_SUBMODE_FIRE3 = 9;
constexpr int VORNAI_SUBMODE_VICTORY = 37;

// Engine debug bits the instincts honour (console command "notarget").
constexpr uint32_t VORNAI_DEBUG_NO_TARGET = 0x200;
// The damage class of a turret that ends itself.
constexpr uint32_t VORNAI_DAMAGE_SELF = 0x2;

// The standard instincts, in registration order.
extern const std::span<const vornAIInstinctEntry> vornAIInstincts_table;

// Adds every standard instinct to the instinct table in their order; the number added.
int vornAIInstincts_Register();
