#pragma once
// The saber-fighting instincts the game adds to the AI: "saberfighting" swings the blade at the target
// with one of four attacks chosen by reach and keeps the guard up between attacks, "forcepowers" asks
// the actor's scripts to use one of three force powers (message user0), "sabermove" does nothing and
// "specialattack" lunges at a target within a distance band and strikes the local player on touch.
// The blade they swing is the actor's game record's (ozSaber).

#include "vornAI.h"

#include <cstdint>
#include <span>

constexpr uint32_t OZAISABER_RUN_MASK = VORNAI_MODE_ATTACKING; // the saber instincts run while attacking
constexpr int OZAISABER_ATTACKS = 4;
constexpr uint32_t OZAISABER_THINK_MS = 500;
constexpr float OZAISABER_LUNGE_REACH = 0.3f;
constexpr float OZAISABER_LUNGE_SPEED = 4.0f;
constexpr float OZAISABER_LUNGE_FADE = 0.5f;

// Sound-class modes and puppet submodes.
constexpr int OZAISABER_SND_ATTACK1 = 71; // 71..74 the four attacks
constexpr int OZAISABER_SND_VICTORY = 82;
constexpr int OZAISABER_SND_LUNGE = 88;
constexpr int OZAISABER_SND_LUNGE_HIT = 89;
constexpr int OZAISABER_SUBMODE_VICTORY = 37;
constexpr int OZAISABER_MSG_USER0 = 27;

// Type flags the instincts read.
constexpr uint32_t OZAISABER_TYPE_NO_WALK = 0x40000;
constexpr uint32_t OZAISABER_TYPE_POOR_NOTICE = 0x800;
constexpr uint32_t OZAISABER_TYPE_HARD_TO_NOTICE = 0x80;

// The four, in registration order.
extern const std::span<const vornAIInstinctEntry> ozAISaber_table;

// Adds the four to the AI's instinct table; the number added.
int ozAISaber_Startup();

// The attack "saberfighting" picks for a target distance and a random fraction r: 0..3, or -1 when no
// reach covers the distance. n counts the leading reaches (P1, P4, P7, P10) that reach the distance;
// the attack is n x r cut, so n itself only when r is exactly 1.
int ozAISaber_ChooseAttack(const float reaches[OZAISABER_ATTACKS], float distance, float r);
