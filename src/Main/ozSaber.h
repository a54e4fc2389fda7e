#pragma once
// Light blades and the game record of a thing. Every player and every saber-carrying actor of a level
// has an ozPlayerInfo (the records live in ozPlayer): the weapon mesh in its hand, the first-person
// model, the blade (a beam from the hand joint that grows when lit, shrinks when put out and throws a
// light at its tip) with its hit sweep, the spark templates, the persuasion twinkles and the local
// player's head-up display super flags. The engine calls ozSaber_ThingTick for every thing with game
// flags each frame; the blade's light is the actor's second light, at the blade's tip.
//
// The hit lists remember things across frames, so they keep index and signature: a thing that went
// away and whose slot was reused is a new thing, never the old one struck again.

#include "tsBeam.h"
#include "tsMatrix.h"
#include "tsThing.h"
#include "tsVector.h"

#include <cstdint>

struct tsPuppet;
struct vornSurface;
struct vornThing;

// Game flags of a thing.
constexpr uint32_t OZSABER_LIT = 0x1;
constexpr uint32_t OZSABER_MAY_HIT = 0x2;
constexpr uint32_t OZSABER_GROWING = 0x4;
constexpr uint32_t OZSABER_SHRINKING = 0x8;
constexpr uint32_t OZSABER_SECOND_BLADE = 0x10;
constexpr uint32_t OZSABER_PERSUASION = 0x20;
constexpr uint32_t OZSABER_RESET_HITS = 0x40;
constexpr uint32_t OZSABER_FULL_AT_ONCE = 0x80;

constexpr float OZSABER_GROW_SPEED = 0.3f; // units per second, growing and shrinking
constexpr float OZSABER_FULL_LIGHT = 0.6f;
constexpr uint32_t OZSABER_SPARK_MS = 200;
constexpr uint32_t OZSABER_DAMAGE_CLASS = 16;
constexpr int OZSABER_MAX_HITS = 6;
constexpr int OZSABER_POV_JOINT = 5; // the first-person model's node that holds the blade
// The anim-class joints that carry the weapon mesh and the blades.
constexpr int OZSABER_JOINT_WEAPON_HAND = 3;
constexpr int OZSABER_JOINT_SECOND_HAND = 4;

// Sounds and puppet submodes of a parry.
constexpr int OZSABER_SND_PARRY = 49;
constexpr int OZSABER_SUBMODE_BLOCK = 29;
constexpr int OZSABER_SUBMODE_BLOCK2 = 30;
constexpr int OZSABER_MSG_BLOCKED = 5;

// Thing type flags the blade reads.
constexpr uint32_t OZSABER_TYPE_SPARKS_ONLY = 0x100; // struck things that only throw wall sparks
constexpr uint32_t OZSABER_TYPE_NO_PARRY = 0x80;     // an attacker whose blows are never parried
constexpr uint32_t OZSABER_TYPE_GUARD = 0x2000;      // guard up
constexpr uint32_t OZSABER_TYPE_ARMED = 0x200;       // an actor that carries a blade

// A thing remembered across frames.
struct ozSaberThingRef
{
    int32_t index;
    uint32_t signature;
};

struct ozPlayerInfo
{
    tsThing weaponMesh;
    tsThing povModel;
    tsPuppet* povMixer; // the first-person model's four tracks (owned by povModel)
    float fullLength;
    tsBeam bladeBeam;
    tsThing blade;
    int sweepOn;
    float damage;
    float range;
    float extra;
    uint32_t thingHitCount;
    ozSaberThingRef thingsHit[OZSABER_MAX_HITS];
    uint32_t surfaceHitCount;
    vornSurface* surfacesHit[OZSABER_MAX_HITS]; // surfaces live as long as the level
    uint32_t lastSparkMs;
    vornThing* wallSparks; // templates; null: none
    vornThing* bloodSparks;
    vornThing* saberSparks;
    vornThing* owner;
    int twinkleMin;
    int twinkleMax;
    int twinkling;
    uint32_t nextBurstMs;
    uint32_t nextTwinkleMs;
    int twinklesLeft;
    int superFlags[3]; // flags 1, 2 and 4
};

// The record of a thing (null when it has none).
ozPlayerInfo* ozSaber_GetRecord(const vornThing* thing);
// 1 when the blade render thing shows a beam.
int ozSaber_HasBlade(const ozPlayerInfo* rec);
// The blade's current length (kept also when its materials are missing and it is not drawn).
float ozSaber_GetLength(const ozPlayerInfo* rec);
// The tip light for a length: length / full x 0.6; a full length of 0 (or no number) gives no light
// rather than a division by it.
float ozSaber_LightFor(float length, float fullLength);

// Nothing to prepare: the link step gives the things ozSaber_ThingTick. 1.
int ozSaber_Startup();

void ozSaber_Setup(vornThing* thing, const char* sideMaterial, const char* tipMaterial, float baseWidth,
                   float tipWidth, float length, vornThing* wallSparks, vornThing* bloodSparks,
                   vornThing* saberSparks);
void ozSaber_EnableSweep(vornThing* thing, float damage, float range, float extra);
void ozSaber_DisableSweep(vornThing* thing);
void ozSaber_Update(vornThing* thing);
void ozSaber_Sweep(vornThing* thing, int joint);
void ozSaber_DrawPovBlade(const tsMatrix34* placement);
void ozSaber_ThingTick(vornThing* thing);

// Releases the blade's render data and beam faces.
void ozSaber_FreeBlade(ozPlayerInfo* rec);
