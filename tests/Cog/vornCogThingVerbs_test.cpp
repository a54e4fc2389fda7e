// The thing verbs on the generated level: the crate (thing 0, physics, room 0), the door (thing 1,
// path with three frames, room 1) and the actor (thing 2, room 1). Effects and failure values in
// tables of cases; what reaches path moves, animations, puppets, inventory and the network; the sync
// rule; the mended argument checks.

#include "verbWorld.h"

#include "vornLink.h"
#include "vornCogThingVerbs.h"

#include "vornPathMove.h"
#include "vornPuppet.h"
#include "vornValueAnim.h"

#include "tsKeyframe.h"
#include "tsModel3.h"
#include "tsPuppet.h"

#include <cmath>

namespace
{
// Runs scripts against three things of different kinds, so that one verb can be seen working on a
// suitable thing and refusing an unsuitable one. The base fixture records what the verbs hand on:
// Calls lists calls through the bridge, sent holds network messages, and console holds printed
// text. This fixture adds models, a keyframe and a puppet to the actor, and takes the puppet off
// again before the base teardown. Table tests call Reset for each row; elsewhere later scripts
// depend on earlier ones, and syncOn and isHost decide which messages leave.
class ThingVerbTest : public VerbTest
{
protected:
    // Owned by the fixture; the actor merely points at it, so it has to outlive the level's use of
    // the actor.
    vornAnimClass animClass{};
    // Its address alone matters here: it gives the actor a puppet pointer that is not null.
    int puppetState = 0;
    tsPuppet mixer{};

    void SetUp() override
    {
        VerbTest::SetUp();
        // With a single keyframe, index 0 is valid and index 5 serves as the missing one.
        level->keyframes = Array<tsKeyframe>(1);
        level->keyframeCount = level->keyframeCapacity = 1;
        // Two models allow a swap between 0 and 1, while 5 stays out of range.
        level->models = Array<tsModel3>(2);
        level->modelCount = level->modelCapacity = 2;
        // The actor has a puppet: an anim class with one joint, puppet state and a track mixer.
        for (int32_t& joint : animClass.joints)
            joint = -1;
        // Joint 3 leads to node 7 and the others to -1, meaning no node. Cutting joint 3 therefore
        // hides node 7, and cutting joint 4 hides nothing.
        animClass.joints[3] = 7;
        actor->animClass = &animClass;
        actor->puppet = reinterpret_cast<vornPuppetState*>(&puppetState);
        actor->render.puppet = &mixer;
    }

    void TearDown() override
    {
        // The stand-ins above are not the thing's to free.
        if (vornThing* a = vornThing_GetByIndex(2))
        {
            // Looked up by index rather than through the actor pointer, because the lookup copes
            // with a thing that is no longer there. The pointers are cleared before the base
            // teardown, which would otherwise find members of this fixture in the thing.
            a->puppet = nullptr;
            a->render.puppet = nullptr;
        }
        // One test gives the door a mixer too, and another frees the door, hence the check.
        if (vornThing* d = vornThing_GetByIndex(1)) d->render.puppet = nullptr;
        VerbTest::TearDown();
    }

    // Gives a table row a fresh level together with the actor's puppet, which the base setup alone
    // would not attach. Pointers to things or sectors taken before this call must not be used
    // after it.
    void Reset()
    {
        TearDown();
        SetUp();
    }

    uint32_t DepthAfter(const std::string& code)
    {
        vornCogInstance* instance = Make(code);
        Send(instance);
        // The number of values the handler left on its stack; 99 marks a script that gave no
        // instance.
        return instance ? instance->stackDepth : 99;
    }

    // Turns the actor into a player, which the inventory verbs require. Call it after any Reset,
    // since a new level has a new actor. The record is static so that the pointer stays valid for
    // as long as the thing holds it.
    void MakePlayer()
    {
        static int record = 0;
        actor->type = VORNTHING_PLAYER;
        actor->actor.player = reinterpret_cast<vornPlayerInfo*>(&record);
    }
};

// The rows pair a working call with a missing thing (5, 9 or -1) or one of the wrong kind. Two
// names in one row, such as gethealth and getthinghealth or ismoving and isthingmoving, show that
// both reach the same value.
TEST_F(ThingVerbTest, CreationDamagePathMovesAndLight)
{
    // Healing stops at the maximum: the actor goes from 50 to 70 and then to 80, not 90, while
    // sethealth stores 500 without that cap. A new thing takes the next index, 3, and stands in
    // the sector of the thing it was created at. In createthingatpos the angles '0 90 0' turn the
    // look direction from +y to -x.
    const VerbCase cases[] = {
        {"printint(getthingtype(0)); printint(getthingtype(2)); printint(getthingtype(5)); printint(getthingtype(-1));",
         "4 2 -1 -1"},
        {"printint(creatething(1, 2)); printint(getthingtype(3)); printint(getthingsector(3)); "
         "printint(creatething(0, 2)); printint(creatething(1, 9)); printint(createthingnr(3, 0));",
         "3 4 1 -1 -1 4"},
        {"x = createthingatpos(3, 2, '9 2 1', '0 90 0'); printint(x); printint(getthingsector(x)); "
         "printvector(getthingpos(x)); printvector(getthinglvec(x));",
         "3 2 <9.000000 2.000000 1.000000> <-1.000000 0.000000 0.000000>"},
        {"printint(createthingatposnr(3, 7, '9 2 1', '0 0 0')); printint(createthingatpos(-1, 2, '9 2 1', '0 0 0'));",
         "-1 -1"},
        {"printflex(damagething(2, 10, 1, 0)); printint(damagething(2, 0, 1, 0)); printint(damagething(9, 5, 1, 0)); "
         "printflex(damagething(2, 2.5, 1, 9));",
         "10.000000 -1 -1 2.500000"},
        {"healthing(2, 20); printflex(gethealth(2)); healthing(2, 20); printflex(getthinghealth(2)); "
         "healthing(2, -5); printflex(gethealth(2)); printflex(gethealth(0)); healthing(0, 5);",
         "70.000000 80.000000 80.000000 -1.000000"},
        {"sethealth(2, 500); printflex(getthinghealth(2)); setthinghealth(0, 5); printflex(gethealth(0));",
         "500.000000 -1.000000"},
        {"destroything(0); printint(getthingflags(0) & 2); destroything(9);", "2"},
        {"jumptoframe(1, 2, 2); printvector(getthingpos(1)); printint(getthingsector(1)); printvector(getthinglvec(1));",
         "<7.000000 2.000000 2.500000> 2 <-0.336801 0.925225 0.173648>"},
        {"jumptoframe(1, 1, 99); printint(getthingsector(1)); printvector(getthingpos(1)); "
         "jumptoframe(1, 3, 2); jumptoframe(1, -1, 2); jumptoframe(0, 0, 2); printvector(getthingpos(1));",
         "1 <6.000000 2.000000 2.500000> <6.000000 2.000000 2.500000>"},
        {"printflex(getthinglight(0)); setthinglight(0, 0.5, 0); printflex(getthinglight(0)); "
         "printint(getthingflags(0) & 1); thinglight(0, -1, 0); printflex(getthinglight(0)); "
         "thinglight(0, 0.9, 2); printflex(getthinglight(0)); printflex(getthinglight(9));",
         "0.000000 0.500000 1 0.500000 0.500000 -1.000000"},
        {"setthinglight(2, 0, 0); printint(getthingflags(2) & 1); printflex(getthinglight(2));", "0 0.000000"},
        {"printint(thinglightanim(0, 0.2, 0.6, 4)); printflex(getthinglight(0)); printint(thinglightanim(0, 0.7, 0.6, 4)); "
         "printint(thinglightanim(0, 0.2, 0.6, 0)); printint(thinglightanim(9, 0.2, 0.6, 1));",
         "1 0.200000 -1 -1 -1"},
        {"printint(getthingsector(0)); printint(getthingsector(2)); printint(getthingsector(7));", "0 1 -1"},
        {"printint(getcurframe(1)); printint(getgoalframe(1)); printint(getcurframe(0)); printint(getgoalframe(9));",
         "2 1 0 0"},
        {"setthingvel(0, '1 2 3'); printint(isthingmoving(0)); stopthing(0); printint(ismoving(0)); "
         "printvector(getthingvel(0)); printint(ismoving(1)); printint(ismoving(9));",
         "1 0 <0.000000 0.000000 0.000000> 0 0"},
    };
    // The door has frames 0 to 2, so jumps to 3 and -1 leave it where it was, and the crate has no
    // path to jump along. A sector of 99 does not stop a jump: the door still reaches frame 1 and
    // stays in sector 1. A light above 0 sets thing flag 1 and a light of 0 clears it.
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        Reset();
        EXPECT_EQ(Run(c.code), c.printed);
    }
}

TEST_F(ThingVerbTest, PositionMotionAttachmentAndFlags)
{
    // A force is divided by the mass: '2 0 0' on the crate, whose mass is 2, gives a velocity of 1
    // 0 0. The door is not a physics thing and keeps 0. Attaching to a surface shows as 1 and to a
    // thing as 4; the extended verb adds its own 8, giving 12. The actor cannot be attached to the
    // crate while the crate hangs on the actor, nor the crate to itself, and refused calls leave
    // the 12 in place.
    const VerbCase cases[] = {
        {"printint(getthingparent(0)); printint(getthingparent(9));", "0 -1"},
        {"printvector(getthingpos(0)); printint(setthingpos(0, '1 1 1')); printvector(getthingpos(0)); "
         "printint(getthingsector(0)); printint(setthingpos(9, '1 1 1')); printvector(getthingpos(9));",
         "<2.000000 2.000000 0.300000> 1 <1.000000 1.000000 1.000000> 0 0 <0.000000 0.000000 0.000000>"},
        {"applyforce(0, '2 0 0'); printvector(getthingvel(0)); addthingvel(0, '0 1 0'); printvector(getthingvel(0)); "
         "setthingvel(1, '1 1 1'); printvector(getthingvel(1)); addthingvel(9, '1 1 1');",
         "<1.000000 0.000000 0.000000> <1.000000 1.000000 0.000000> <0.000000 0.000000 0.000000>"},
        {"printvector(getthinglvec(0)); printvector(getthinguvec(0)); printvector(getthingrvec(0)); "
         "printvector(getthingrvec(9));",
         "<0.000000 1.000000 0.000000> <0.000000 0.000000 1.000000> <1.000000 0.000000 0.000000> "
         "<0.000000 0.000000 0.000000>"},
        {"attachthingtosurf(0, 0); printint(getattachflags(0)); detachthing(0); printint(getthingattachflags(0)); "
         "attachthingtosurf(0, 99); printint(getattachflags(0)); printint(getattachflags(9));",
         "1 0 0 -1"},
        {"attachthingtothing(0, 1); printint(getattachflags(0)); attachthingtothingex(0, 2, 8); "
         "printint(getattachflags(0)); attachthingtothing(2, 0); printint(getattachflags(2)); "
         "attachthingtothing(0, 0); printint(getattachflags(0));",
         "4 12 0 12"},
        {"x = getthingflags(0); setthingflags(0, 0x1000); printint(getthingflags(0) - x); "
         "clearthingflags(0, 0x1000); printint(getthingflags(0) - x); printint(getthingflags(9));",
         "4096 0 -1"},
        {"teleportthing(0, 2); printvector(getthingpos(0)); printint(getthingsector(0)); teleportthing(0, 9); "
         "printint(getthingsector(0));",
         "<5.000000 1.000000 0.200000> 1 1"},
        {"setthingtype(0, 5); printint(getthingtype(0)); setthingtype(0, 0); setthingtype(0, 12); "
         "setthingtype(0, -1); printint(getthingtype(0));",
         "5 5"},
        {"printint(getcollidetype(0)); setcollidetype(0, 3); printint(getcollidetype(0)); setcollidetype(0, 4); "
         "printint(getcollidetype(0)); printint(getcollidetype(9));",
         "1 3 3 -1"},
        {"x = firstthinginsector(1); printint(x); printint(nextthinginsector(x)); printint(prevthinginsector(x)); "
         "printint(prevthinginsector(nextthinginsector(x))); printint(firstthinginsector(2)); "
         "printint(firstthinginsector(9)); printint(nextthinginsector(9));",
         "2 1 -1 2 -1 -1 -1"},
        {"printint(pathmovepause(1)); printint(pathmoveresume(1)); printint(pathmovepause(0)); printint(pathmoveresume(9));",
         "-1 1 -1 -1"},
        {"printflex(setheadlightintensity(2, 0.5)); printflex(getheadlightintensity(2, 9)); "
         "printflex(setheadlightintensity(0, 1)); printflex(getheadlightintensity(0, 1));",
         "0.500000 0.500000 -1.000000 -1.000000"},
        {"printint(isthingvisible(2)); printint(isthingvisible(9));", "0 0"},
    };
    // Type 5 survives the attempts to set 0, 12 and -1, and collide type 3 survives a 4. Sector 1
    // lists the actor before the door, so thing 2 is first, 1 follows it, and -1 ends the list in
    // both directions.
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        Reset();
        EXPECT_EQ(Run(c.code), c.printed);
    }
}

// A vector that is not finite is refused by every verb that would keep it: nothing of the thing, the
// sector or the world takes an infinity or a NaN, and a verb with a result answers its failure.
TEST_F(ThingVerbTest, VerbsThatKeepAVectorRefuseOneThatIsNotFinite)
{
    // The @ marks where the bad vector goes; a row may hold several, one for each verb it tries.
    const VerbCase cases[] = {
        {"printint(setthingpos(0, @));", "0"},
        {"setthingvel(0, @); applyforce(0, @); addthingvel(0, @); setthingrotvel(0, @); setthingthrust(0, @);", ""},
        {"setthingfireoffset(2, @); setthinglook(2, @);", ""},
        {"printint(createthingatpos(0, 0, @, '0 0 0')); printint(createthingatpos(0, 0, '1 1 1', @));", "-1 -1"},
        {"setsectortint(0, @); setsectorthrust(0, @, 1);", ""},
        {"sethorizonskyoffset(@); setceilingskyoffset(@);", ""},
    };
    // Checks the three components one by one, since a single infinite or NaN component is enough
    // to spoil a vector.
    auto finite = [](const tsVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // The product 1e30 * 1e30 is beyond the float range and gives infinity, and infinity minus
    // infinity gives NaN. Multiplying by NaN spoils the zero component of the second vector too.
    for (const char* value : {"VectorScale('1 1 1', 1e30 * 1e30)", "VectorScale('1 0 1', 1e30 * 1e30 - 1e30 * 1e30)"})
        for (const VerbCase& c : cases)
        {
            std::string code = c.code;
            // Ends because neither replacement text contains an @ itself.
            for (size_t at; (at = code.find('@')) != std::string::npos;)
                code.replace(at, 1, value);
            SCOPED_TRACE(code);
            Reset();
            // Compared again after the run, so that a refused creation cannot leave a new thing
            // behind.
            const int32_t things = level->highestThing;
            EXPECT_EQ(Run(code), c.printed);
            EXPECT_EQ(level->highestThing, things);
            // Both things are checked after every row, whichever one the script named, so a value
            // written to the wrong thing is noticed as well.
            for (const vornThing* t : {crate, actor})
            {
                EXPECT_TRUE(finite(t->position));
                EXPECT_TRUE(finite(t->physics.velocity));
                EXPECT_TRUE(finite(t->physics.angularVelocity));
                EXPECT_TRUE(finite(t->physics.thrust));
                EXPECT_TRUE(finite(t->actor.fireOffset));
                EXPECT_TRUE(finite(t->orientation.forward));
            }
            const vornSector& room = level->sectors[0];
            EXPECT_TRUE(finite(room.tint));
            EXPECT_TRUE(finite(room.thrust));
            // One component of each offset is enough, because both bad vectors are non-finite in
            // all three.
            EXPECT_TRUE(std::isfinite(level->horizonSkyOffset.x) && std::isfinite(level->ceilingSkyOffset.y));
        }
}

// A teleported physics thing that sticks to floors is put on the floor where it lands; one without
// that physics flag is left where the destination stood.
TEST_F(ThingVerbTest, TeleportingPutsAFloorStickingThingOnTheFloor)
{
    // Runs the same teleport with and without the flag, so that the flag is the one thing that can
    // explain the difference.
    for (const bool sticks : {true, false})
    {
        Reset();
        if (sticks) crate->physics.flags |= VORNPHYS_FLOOR_STICK_0x40;
        Run("teleportthing(0, 2);");
        // The destination is given as a thing, so the crate must end up in the actor's sector in
        // both runs.
        EXPECT_EQ(crate->sector, actor->sector);
        // With the flag the crate has to be attached to a surface on arrival; without it, it must
        // not be.
        EXPECT_EQ(sticks, (crate->attachFlags & VORNTHING_ON_SURFACE) != 0) << sticks;
    }
}

// Many of these setters ignore a bad value instead of storing it, so the rows read the field back
// after each refused call and expect the earlier number.
TEST_F(ThingVerbTest, RenderModesPhysicsParticlesAndSizes)
{
    // A negative life is ignored while 0 is stored. setthinglook normalises, so '0 -2 0' becomes 0
    // -1 0, and a zero vector or a plain number leaves that direction alone. setthingthrust
    // returns the old thrust, hence the zeros before 1 2 3. The particle verbs answer -1 until the
    // crate is given type 11.
    const VerbCase cases[] = {
        {"setthinggeomode(0, 4); setthinglightmode(0, 3); setthingtexmode(0, 1); "
         "printint(getthinggeomode(0)); "
         "printint(getthinglightmode(0)); printint(getthingtexmode(0)); setthingcurgeomode(0, 2); "
         "setthingcurlightmode(0, 1); setthingcurtexmode(0, 0); printint(getthingcurgeomode(0)); "
         "printint(getthingcurlightmode(0)); printint(getthingcurtexmode(0));",
         "4 3 1 2 1 0"},
        {"printint(getthingtemplate(0)); printint(getthingtemplate(1)); printint(getthingtemplate(9));",
         "1 2 -1"},
        {"setlifeleft(0, 2.5); printflex(getlifeleft(0)); setlifeleft(0, -1); printflex(getlifeleft(0)); "
         "setlifeleft(0, 0); printflex(getlifeleft(0));",
         "2.500000 2.500000 0.000000"},
        {"printvector(setthingthrust(0, '1 2 3')); printvector(getthingthrust(0));",
         "<0.000000 0.000000 0.000000> <1.000000 2.000000 3.000000>"},
        {"setactorweapon(2, 1, 1); setactorweapon(2, 2, 3); printint(getactorweapon(2, 1)); "
         "printint(getactorweapon(2, 2)); setactorweapon(2, 2, -1); printint(getactorweapon(2, 2)); "
         "printint(getactorweapon(2, 3)); setactorweapon(0, 1, 1); printint(getactorweapon(0, 1));",
         "1 3 -1 -1 -1"},
        {"setphysicsflags(0, 0x10000); printint(iscrouching(0)); clearphysicsflags(0, 0x10000); "
         "printint(isthingcrouching(0)); printint(getphysicsflags(1)); printint(iscrouching(1)); "
         "printint(iscrouching(9));",
         "1 0 -1 -1 -1"},
        {"parsearg(0, \"light=0.5 collide=2 type=free\"); printflex(getthinglight(0)); "
         "printint(getcollidetype(0)); "
         "printint(getthingtype(0));",
         "0.500000 2 4"},
        // Any other type is taken; a name the reader does not know would free the slot and is dropped.
        {"parsearg(0, \"type=nonsense\"); printint(getthingtype(0)); parsearg(0, \"type=item\"); "
         "printint(getthingtype(0));",
         "4 5"},
        {"setthingrotvel(0, '0 90 0'); printvector(getthingrotvel(0)); setthingrotvel(1, '0 90 0'); "
         "printvector(getthingrotvel(1));",
         "<0.000000 90.000000 0.000000> <0.000000 0.000000 0.000000>"},
        {"setthinglook(0, '0 -2 0'); printvector(getthinglvec(0)); setthinglook(0, '0 0 0'); "
         "printvector(getthinglvec(0)); setthinglook(0, 7); printvector(getthinglvec(0));",
         "<0.000000 -1.000000 0.000000> <0.000000 -1.000000 0.000000> <0.000000 -1.000000 0.000000>"},
        {"printint(getthingsignature(0) > 0); printint(getthingsignature(9));", "1 -1"},
        {"setthingattachflags(0, 8); printint(getattachflags(0)); clearthingattachflags(0, 8); "
         "printint(getattachflags(0));",
         "8 0"},
        {"printflex(getparticlesize(0)); setthingtype(0, 11); setparticlesize(0, 0.25); "
         "printflex(getparticlesize(0)); "
         "setparticlegrowthspeed(0, 2); printflex(getparticlegrowthspeed(0)); setparticletimeoutrate(0, 3); "
         "printflex(getparticletimeoutrate(0)); printflex(getparticlegrowthspeed(2)); setparticlesize(2, 1);",
         "-1.000000 0.250000 2.000000 3.000000 -1.000000"},
        {"settypeflags(2, 0x40); printint(gettypeflags(2)); setactorflags(2, 0x80); "
         "printint(getactorflags(2)); "
         "clearitemflags(2, 0x40); printint(getweaponflags(2)); printint(gettypeflags(1)); "
         "printint(getitemflags(9));",
         "64 192 128 -1 -1"},
        {"takeitem(0, 2); setthingtype(0, 5); takeitem(0, 9); takeitem(0, 2);", ""},
        {"printint(haslos(9, 0)); printint(haslos(2, 9)); printint(haslos(2, 1));", "-1 -1 1"},
        {"setthingfireoffset(0, '1 2 3'); printvector(getthingfireoffset(0)); "
         "printvector(getthingfireoffset(9));",
         "<1.000000 2.000000 3.000000> <0.000000 0.000000 0.000000>"},
        {"printflex(getthinguserdata(0)); setthinguserdata(0, 4.5); printflex(getthinguserdata(0)); "
         "printflex(getthinguserdata(9));",
         "0.000000 4.500000 -1.000000"},
        {"printflex(getthingcollidesize(0)); setthingcollidesize(0, 1); printflex(getthingcollidesize(0)); "
         "printflex(getthingmovesize(0)); setthingmovesize(0, 2); printflex(getthingmovesize(0)); "
         "printflex(getthingmovesize(9)); printflex(getthingcollidesize(9));",
         "0.300000 1.000000 0.300000 2.000000 -1.000000 -1.000000"},
        {"printflex(getthingmass(0)); setthingmass(0, 5); printflex(getthingmass(0)); "
         "printflex(getthingmass(1)); "
         "setthingmass(1, 5); printflex(getthingmass(1));",
         "2.000000 5.000000 0.000000 0.000000"},
        {"setactorextraspeed(0, 1.5); printint(getmajormode(2)); printint(getmajormode(0));", "4 -1"},
    };
    // The type flag verbs for actors, items and weapons share one word: 0x40 is 64, adding 0x80
    // through the actor verb gives 192, and clearing 0x40 through the item verb leaves 128, read
    // through the weapon verb.
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        Reset();
        EXPECT_EQ(Run(c.code), c.printed);
    }
    // Read from the thing itself, since the verb prints nothing. The crate is no actor, yet the
    // bonus is stored.
    EXPECT_EQ(Run("setactorextraspeed(0, 1.5);"), "");
    EXPECT_EQ(vornThing_GetByIndex(0)->actor.speedBonus, 1.5f);
    // The crate is not an item yet, so nothing is taken. Once it has type 5, the taker 9 is
    // dropped for naming no thing, and the call for thing 2 is the one that goes through.
    EXPECT_EQ(Run("takeitem(0, 2);"), "");
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Run("setthingtype(0, 5); takeitem(0, 9); takeitem(0, 2);"), "");
    EXPECT_EQ(Calls(), "taken 0 2");
}

// Verbs that answer with nothing for a thing that does not resolve (or is not of their kind).
TEST_F(ThingVerbTest, SomeGettersPushNothing)
{
    // The verbs run in one handler, so their results would add up; a depth of 0 shows that not one
    // of them pushed a value.
    EXPECT_EQ(DepthAfter("getthinggeomode(9); getthingcurtexmode(-1); getlifeleft(9); getthingthrust(1); "
                         "getthingthrust(9); getthingrespawn(0); getthingmass(9); setthingthrust(1, '1 1 1'); "
                         "setthingthrust(0, 5);"),
              0u);
    EXPECT_EQ(DepthAfter("getthinggeomode(0);"), 1u);
    // The respawn getter needs an item, and type 5 makes the crate one.
    EXPECT_EQ(DepthAfter("setthingtype(0, 5); getthingrespawn(0);"), 1u);
}

// A handler that starts on an idle instance starts on an empty stack: what an earlier run left there
// does not pile up from one message to the next.
TEST_F(ThingVerbTest, AnIdleInstanceStartsEachHandlerOnAnEmptyStack)
{
    vornCogInstance* instance = Make("getthinggeomode(0);");
    ASSERT_NE(instance, nullptr);
    // A stack that was carried over would show depths of 1, 2 and 3 instead of 1 after each run.
    for (int run = 0; run < 3; ++run)
    {
        Send(instance);
        EXPECT_EQ(instance->stackDepth, 1u) << "after run " << run;
    }
}

TEST_F(ThingVerbTest, PathMovesAnimationsAndPuppetsThroughTheBridge)
{
    // Speeds are scaled by a tenth, so 20 becomes 2 and 5 becomes 0.5; a speed of 0 is replaced,
    // also giving 0.5. Calls with frame 3 or -1, the crate or a missing thing never reach the
    // bridge.
    Run("movetoframe(1, 2, 0); movetoframe(1, 1, 20); skiptoframe(1, 0, 5); movetoframe(1, 3, 1); "
        "movetoframe(0, 1, 1); skiptoframe(1, -1, 1); movetoframe(9, 0, 1);");
    EXPECT_EQ(Calls(), "steps 1 2 0.5; steps 1 1 2; straight 1 0 0.5");
    // The pivot is the position of the named frame and the rotation is that frame's angles. A
    // negative time turns the rotation round and is passed on as positive: -3 gives -10,-20,-30
    // over 3. A time of 0 becomes 1.
    Run("rotatepivot(1, 1, 2); rotatepivot(1, 2, -3); rotatepivot(1, 1, 0); rotatepivot(1, 3, 1); rotatepivot(0, 1, 1);");
    EXPECT_EQ(Calls(), "pivot 1 6,2,2.5 0,90,0 2; pivot 1 7,2,2.5 -10,-20,-30 3; pivot 1 6,2,2.5 0,90,0 1");
    // The crate does not follow a path, so it is not spun, and stopping the actor makes no path
    // call.
    Run("rotate(1, '0 90 0'); rotate(0, '0 90 0'); stopthing(1); stopthing(2);");
    EXPECT_EQ(Calls(), "spin 1 0,90,0; stop 1");
    // A plain light change passes its target and full time. The animation passes its upper value
    // 0.6 with half its time, 2 of 4, and a last number of 1.
    Run("thinglight(0, 0.9, 2); thinglightanim(2, 0.2, 0.6, 4); setthinglight(0, -1, 2);");
    EXPECT_EQ(Calls(), "thinglight 0 0.9 2 0; thinglight 2 0.6 2 1");

    // Mode 7 does reach the puppet module, as the recorded call below shows, but the module's -1
    // is handed back to the script. Modes 43 and -1 are stopped before the bridge.
    EXPECT_EQ(Run("printint(playmode(2, 3)); printint(playmode(2, 43)); printint(playmode(2, -1)); "
                  "printint(playmode(2, 7)); printint(playmode(0, 3));"),
              "1 -1 -1 -1 -1");
    EXPECT_EQ(Calls(), "submode 2 3; submode 2 7");
    // The recorded call holds the given priority 3, a second one that is 2 higher, and the flags
    // 0x14 as 20. Keyframe 5 does not exist and the crate has no puppet.
    EXPECT_EQ(Run("printint(playkey(2, 0, 3, 0x14)); printint(playkey(2, 5, 3, 0)); printint(playkey(0, 0, 3, 0));"),
              "2 -1 -1");
    EXPECT_EQ(Calls(), "key 2 3 5 20");
    // Tracks 4 and -1, a negative fade time and a missing thing are dropped; tracks 2 and 1 go
    // through.
    Run("stopkey(2, 2, 0.5); stopkey(2, 1, 0); stopkey(2, 4, 0); stopkey(2, -1, 0); stopkey(2, 2, -1); stopkey(9, 2, 0);");
    EXPECT_EQ(Calls(), "stopkey 2 2 0.5; stopkey 2 1 0");
    // Armed modes 3 and -1 are refused. Of the joints only 3 leads to a node, the 7 set up by the
    // fixture.
    Run("setarmedmode(2, 2); setarmedmode(2, 3); setarmedmode(2, -1); amputatejoint(2, 3); amputatejoint(2, 4); "
        "amputatejoint(2, 10); amputatejoint(0, 3);");
    EXPECT_EQ(Calls(), "armed 2 2; hide 2 7");

    // A keyframe on a moving path thing stops its move and moves its keyframes from where it stands.
    static tsPuppet doorMixer{};
    // The mixer is static, so the door's pointer stays good until TearDown detaches it. Path flag
    // 0x1 makes the door count as moving, and the new position is one that lies on none of its
    // frames.
    door->render.puppet = &doorMixer;
    door->path.flags = 0x1;
    vornThing_SetPosition(door, {6, 3, 1});
    EXPECT_EQ(Run("printint(playkey(1, 0, 1, 0));"), "2");
    EXPECT_EQ(Calls(), "key 1 1 3 0; stop 1");
    // The origin of the keyframe must be the place where the door stood when it was stopped, 6 3
    // 1, not a frame of its path.
    EXPECT_EQ(door->path.startOrientation.pos.x, 6.0f);
    EXPECT_EQ(door->path.startOrientation.pos.y, 3.0f);

    // Without the modules behind the bridge every one answers its failure value.
    NoModules();
    // The final 1 comes from path flag 0x1, still set from above: ismoving reads the thing and
    // needs no module, while the move itself has no effect.
    EXPECT_EQ(Run("printint(playmode(2, 3)); printint(playkey(2, 0, 3, 0)); printint(getcurframe(1)); "
                  "printint(getmajormode(2)); printint(thinglightanim(0, 0.2, 0.6, 4)); printint(pathmovepause(1)); "
                  "movetoframe(1, 1, 1); printint(ismoving(1));"),
              "-1 -1 0 -1 -1 -1 1");
}

TEST_F(ThingVerbTest, ModelsSwap)
{
    // The setter returns the model it replaces. From no model, setting 1 gives -1; setting 1 again
    // also gives -1, as nothing is swapped; setting 0 then gives 1. Model 5 is past the two that
    // exist, so it fails.
    EXPECT_EQ(Run("printint(getthingmodel(0)); printint(setthingmodel(0, 1)); printint(getthingmodel(0)); "
                  "printint(setthingmodel(0, 1)); printint(setthingmodel(0, 0)); printint(getthingmodel(0)); "
                  "printint(setthingmodel(0, 5)); printint(setthingmodel(9, 0)); printint(getthingmodel(9));"),
              "-1 -1 1 -1 1 0 -1 -1 -1");
}

TEST_F(ThingVerbTest, PulseTimerAndCapture)
{
    // The script captures the crate for the very instance that runs it, which is why captureCog is
    // compared with self.
    vornCogInstance* self = Make("setthingpulse(0, 0.5); setthingtimer(2, 1.25); capturething(0);");
    Send(self);
    const vornThing* t = vornThing_GetByIndex(0);
    EXPECT_TRUE(t->flags & VORNTHING_PULSE);
    // Seconds become milliseconds: 0.5 is a period of 500. The game clock stands at 1000, so the
    // first pulse is due at 1500, and the timer of 1.25 is due at 2250.
    EXPECT_EQ(t->pulsePeriodMs, 500u);
    EXPECT_EQ(t->nextPulseMs, 1500u);
    EXPECT_TRUE(actor->flags & VORNTHING_TIMER);
    EXPECT_EQ(actor->timerDueMs, 2250u);
    EXPECT_EQ(t->captureCog, self);
    EXPECT_TRUE(t->flags & VORNTHING_HAS_COG);

    // 0.0004 seconds is less than a millisecond and is stored as 0, yet the pulse stays on. It is
    // the argument 0, not a stored period of 0, that switches it off.
    Run("setthingpulse(0, 0.0004);");
    EXPECT_TRUE(t->flags & VORNTHING_PULSE);
    EXPECT_EQ(t->pulsePeriodMs, 0u);
    Run("setthingpulse(0, 0); setthingtimer(2, 0); releasething(0);");
    EXPECT_FALSE(t->flags & VORNTHING_PULSE);
    EXPECT_EQ(t->pulsePeriodMs, 0u);
    EXPECT_EQ(t->nextPulseMs, 0u);
    EXPECT_FALSE(actor->flags & VORNTHING_TIMER);
    EXPECT_EQ(t->captureCog, nullptr);
    EXPECT_FALSE(t->flags & VORNTHING_HAS_COG);

    // A thing with a class cog keeps its script flag when released.
    actor->classCog = self;
    // Releasing clears the script flag only if no class cog is left, because that cog still has to
    // hear the thing's messages.
    Run("capturething(2); releasething(2);");
    EXPECT_TRUE(actor->flags & VORNTHING_HAS_COG);
    // Index 99 names no cog, so the class cog stays as it was and still equals the capture cog.
    EXPECT_EQ(Run("printint(getthingclasscog(2) == " + std::to_string(self->index) +
                  "); printint(getthingcapturecog(2)); setthingcapturecog(2, " + std::to_string(self->index) +
                  "); printint(getthingcapturecog(2) == getthingclasscog(2)); setthingclasscog(2, 99); "
                  "printint(getthingclasscog(2) == getthingcapturecog(2)); printint(getthingclasscog(9));"),
              "1 -1 1 1 -1");
}

// The pulse and timer the verbs set reach the thing's scripts through the per-thing tick.
TEST_F(ThingVerbTest, APulsedThingHearsItsPulses)
{
    vornCogInstance* pulsed =
        Make("setthingpulse(0, 0.1); setthingtimer(0, 0.25); capturething(0);");
    Send(pulsed);
    // A separate cog does the listening, so its printed words show which message arrived and in
    // what order.
    vornCogInstance* heard = vornCog_CreateInstanceFromPath(
        WriteFile("heard.cog", "symbols\nmessage pulse\nmessage timer\nend\ncode\npulse: print(\"pulse\"); stop;\n"
                               "timer: print(\"timer\"); stop;\nend\n")
            .c_str());
    ASSERT_NE(heard, nullptr);
    // Replaces the cog that captured the crate, so the pulses and the timer go to the printing one
    // from here on.
    vornThing_GetByIndex(0)->captureCog = heard;
    console.clear();
    // Thirty frames of 10 ms cover 300 ms. Pulses fall due at 100, 200 and 300 and the timer at
    // 250, which puts the timer between the second and third pulse.
    for (int frame = 0; frame < 30; ++frame)
    {
        // The clock has to advance before the tick, as the tick compares the due times with it.
        vornTime_Set(vornTime_gameTimeMs + 10);
        vornCog_TickThing(vornThing_GetByIndex(0));
    }
    EXPECT_EQ(console, "pulse pulse timer pulse");
}

TEST_F(ThingVerbTest, WaitForStopWaitsForThePathMove)
{
    // The two prints stand on either side of the wait, so the console shows how far the handler
    // has come.
    vornCogInstance* waiter = Make("print(\"before\"); waitforstop(1); print(\"after\");");
    ASSERT_NE(waiter, nullptr);
    // Not moving: no wait.
    EXPECT_EQ(Send(waiter), "before after");
    EXPECT_EQ(waiter->execState, VORNCOG_EXEC_STOPPED);
    door->path.flags = 0x1;
    waiter->flags |= VORNCOG_FLAG_TRACE;
    // The trace flag is on for this one run, to show the waiting line and the thing it names.
    EXPECT_NE(Send(waiter).find("Cog v0.cog: Waiting for stop on object 1.\n"), std::string::npos) << console;
    waiter->flags &= ~VORNCOG_FLAG_TRACE;
    // The trace line is dropped from the console, leaving what the script itself printed before it
    // began to wait.
    console = "before";
    EXPECT_EQ(waiter->execState, VORNCOG_EXEC_WAITING);
    EXPECT_EQ(waiter->waitArg, 1);
    // The door is still moving, so this tick must leave the script waiting.
    vornCog_Tick();
    EXPECT_EQ(console, "before");
    door->path.flags = 0;
    vornCog_Tick();
    EXPECT_EQ(console, "before after");
    // A thing freed while a script waits for it ends the wait too.
    door->path.flags = 0x2;
    // Flag 0x2 counts as moving just as 0x1 does, so the script waits again. Freeing the door
    // leaves nothing to wait for, and the next tick lets the handler finish.
    Send(waiter);
    vornThing_FreeNow(door);
    vornCog_Tick();
    EXPECT_EQ(console, "before after");
}

TEST_F(ThingVerbTest, InventoryThroughTheBridgeWithBinsChecked)
{
    // The same script runs twice, before and after the actor becomes a player. Bins 200, -1 and
    // 999 are out of range, and so is weapon 250, while bin 5 is an ordinary one.
    const char* code = "setinv(2, 5, 30); printflex(getinv(2, 5)); printflex(changeinv(2, 5, 100)); "
                       "printflex(getinvmin(2, 5)); printflex(getinvmax(2, 5)); printint(getcurinvweapon(2)); "
                       "setcurinvweapon(2, 4); "
                       "printflex(getinv(2, 200)); printflex(getinv(2, -1)); setinv(2, 200, 5); "
                       "printflex(changeinv(2, 200, 1)); printflex(getinvmin(2, 200)); printflex(getinvmax(2, -1)); "
                       "printint(getinvcog(2, 5)); printint(getinvcog(2, 999)); setcurinvweapon(2, 250);";
    // Not a player: every one fails.
    EXPECT_EQ(Run(code), "0.000000 0.000000 -1.000000 -1.000000 -1 0.000000 0.000000 0.000000 -1.000000 -1.000000 -1 -1");
    EXPECT_EQ(Calls(), "");
    MakePlayer();
    // The bin holds 30, and adding 100 is capped at the maximum, so changeinv returns 100 instead
    // of 130. The bad bins answer just as they did for a thing that is no player.
    EXPECT_EQ(Run(code), "30.000000 100.000000 0.000000 100.000000 3 0.000000 0.000000 0.000000 -1.000000 -1.000000 -1 -1");
    EXPECT_EQ(Calls(), "weapon 2 4");
    // Bins past the end never reach the inventory module.
    for (float amount : inventory)
        EXPECT_TRUE(amount == 0.0f || amount == 100.0f);
}

TEST_F(ThingVerbTest, SkillTargetAsksTheClassCog)
{
    // The answer encodes its inputs: the first parameter times ten plus the source. Parameter 3
    // and source thing 0 give 30, so swapped arguments would show in the number.
    vornCogInstance* skill = vornCog_CreateInstanceFromPath(
        WriteFile("skill.cog", "symbols\nmessage skill\nend\ncode\nskill: returnex(getparam(0) * 10 + "
                               "getsourceref()); stop;\nend\n")
            .c_str());
    ASSERT_NE(skill, nullptr);
    actor->classCog = skill;
    // The crate has no class cog to ask, and thing 9 does not exist; both cases give -1.
    EXPECT_EQ(Run("printflex(skilltarget(2, 0, 3, 4)); printflex(skilltarget(0, 2, 3, 4)); "
                  "printflex(skilltarget(2, 9, 3, 4));"),
              "30.000000 -1.000000 -1.000000");
}

// What goes to the other machines, and when.
TEST_F(ThingVerbTest, MessagesFollowTheSyncRule)
{
    // Nine verbs in a row, each with a message of its own, so the ids can be checked as one
    // string. The thing created first gets index 3 on the fresh level, which is what the last verb
    // destroys.
    const std::string code = "x = creatething(1, 2); x = createthingatposnr(1, 0, '1 1 1', '0 0 0'); "
                             "movetoframe(1, 1, 1); skiptoframe(1, 0, 1); stopthing(1); setthingpos(0, '1 1 1'); "
                             "attachthingtothing(0, 2); detachthing(0); destroything(3);";
    // With sync off the verbs still act on the local level but send nothing.
    Run(code);
    EXPECT_TRUE(sent.empty());
    syncOn = 1;
    Run(code);
    std::string ids;
    for (const vornCogNetMessage& m : sent)
        ids += std::to_string(m.id) + (m.reliable ? "r " : "u ");
    // The letter tells reliable from unreliable: the nr form of creation sends the same message 29
    // unreliably. The three path verbs share message 20, and attaching and detaching share 22.
    EXPECT_EQ(ids, "29r 29u 20r 20r 20r 1r 22r 22r 35r ");
    ASSERT_GE(sent.size(), 5u);
    // Message 20 says in ints[0] what happened: 0 for a move through the frames, 1 for a straight
    // skip and 2 for a stop.
    EXPECT_EQ(sent[2].ints[0], 0);
    EXPECT_EQ(sent[3].ints[0], 1);
    EXPECT_EQ(sent[4].ints[0], 2);

    // The damage message only from the host; an instance with flag 0x200 sends nothing.
    sent.clear();
    // Sync is still on here, so it is the missing host role alone that keeps the message back.
    Run("damagething(2, 5, 1, 0);");
    EXPECT_TRUE(sent.empty());
    isHost = 1;
    Run("damagething(2, 5, 1, 0);");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 6);
    EXPECT_TRUE(sent[0].hostChannelOnly);
    EXPECT_EQ(sent[0].other, vornThing_GetByIndex(0));
    // A source that names no thing is the target itself.
    for (const char* code : {"damagething(2, 5, 1, -1);", "damagething(2, 5, 1, 9);"})
    {
        sent.clear();
        Run(code);
        ASSERT_EQ(sent.size(), 1u) << code;
        EXPECT_EQ(sent[0].other, actor) << code;
    }
    sent.clear();
    // Host role and sync are both on at this point, so the silence is due to the instance's flag.
    vornCogInstance* quiet = Make(code);
    quiet->flags |= VORNCOG_FLAG_NOSYNC;
    Send(quiet);
    EXPECT_TRUE(sent.empty());

    // The explicit sync verbs act whatever the rule says.
    syncOn = 0;
    // The attachment goes out at once as an unreliable message. Position and state are just
    // marked, on two different things, which makes a count of 2.
    Run("syncthingattachment(0); syncthingpos(2); syncthingstate(0);");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 22);
    EXPECT_FALSE(sent[0].reliable);
    EXPECT_EQ(vornThing_GetSyncCount(), 2);
}

TEST_F(ThingVerbTest, SyncMarks)
{
    // Flushes marks left by the setup, so that the counts below start from zero.
    vornThing_SendSync();
    syncOn = 1;
    Run("settypeflags(1, 0x10);"); // no type flags of its own, still marked
    EXPECT_EQ(vornThing_GetSyncCount(), 1);
    vornThing_SendSync();
    // The velocity on the path-moving door and the negative life are refused and mark nothing, and
    // the crate's changes make up one entry.
    Run("setthingvel(0, '1 0 0'); setthingvel(1, '1 0 0'); setlifeleft(2, -1); clearphysicsflags(0, 1);");
    EXPECT_EQ(vornThing_GetSyncCount(), 1);
    vornThing_SendSync();
    syncOn = 0;
    // With the rule off the same kinds of change leave no mark, though they still alter the crate.
    Run("setthingvel(0, '1 0 0'); setthingflags(0, 1); setcollidetype(0, 2);");
    EXPECT_EQ(vornThing_GetSyncCount(), 0);
}

TEST_F(ThingVerbTest, NamesInRegistrationOrder)
{
    // Spot checks of the 156 names: the first and last of each third, and the shared handlers' names.
    const struct
    {
        int position;
        const char* name;
    } spots[] = {{0, "getthingtype"},       {27, "ismoving"},          {28, "setthingpulse"},
                 {76, "getcurinvweapon"},   {77, "setthinggeomode"},   {122, "gettypeflags"},
                 {127, "getparticleflags"}, {140, "takeitem"},         {155, "getmajormode"}};
    for (const auto& spot : spots)
        EXPECT_STREQ(vornCogThingVerbs_GetName(spot.position), spot.name);
    // Names run from 0 to 155, so 156 is the first position past the end and gives null.
    EXPECT_EQ(vornCogThingVerbs_GetName(156), nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < VORNCOG_THING_VERB_COUNT; ++i)
        names.push_back(vornCogThingVerbs_GetName(i));
    // adjacent_find compares neighbours only, so the names are sorted first to bring duplicates
    // together.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}
} // namespace

namespace
{
// The verbs over the engine's own path moves and value animations.
class ThingVerbEngineTest : public VerbTest
{
protected:
    // The base setup installs recording hooks, so the engine's bridge has to replace them
    // afterwards. The path and animation modules start next, before any script can call into them.
    void SetUp() override
    {
        VerbTest::SetUp();
        // The engine's own bridge, as its link step fills it.
        vornCogBridge_SetHooks(vornLink_GetBridge());
        vornPathMove_Startup();
        vornValueAnim_Startup();
        vornValueAnim_Open();
    }

    void TearDown() override
    {
        // Closes the modules in reverse order while the level still stands, since running
        // animations and moves refer to its things, surfaces and sectors.
        vornValueAnim_Close();
        vornValueAnim_Shutdown();
        vornPathMove_Shutdown();
        VerbTest::TearDown();
    }

    // Advances the game by steps of 20 ms, so 50 calls make one second. The clock is set first,
    // then the things move, then the value animations run; the step is given as 0.02 s and as 20
    // ms, and the two must agree if it is changed.
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            vornTime_Set(vornTime_gameTimeMs + 20);
            vornThing_TickAll(0.02f, 20);
            vornValueAnim_Tick(0.02f);
        }
    }
};

// skiptoframe goes straight for its frame, movetoframe passes every frame on the way.
TEST_F(ThingVerbEngineTest, StraightAndSteppingMoves)
{
    // From frame 0 at 6,2,0.5 to frame 2 at 7,2,2.5 is the square root of 1 + 4, about 2.24 units.
    // Speed 10 is 1 unit a second, so after one second x is near 6.45 and z near 1.39; a move by
    // way of frame 1 would still have x at 6.
    Run("skiptoframe(1, 2, 10);");
    Frames(50); // half of the 2.24 units at 1 unit a second
    EXPECT_GT(door->position.x, 6.3f);
    EXPECT_GT(door->position.z, 1.0f);
    // Three seconds in all, more than the 2.24 the way takes, so the door has arrived and stopped.
    Frames(100);
    EXPECT_EQ(Run("printint(getcurframe(1)); printint(ismoving(1));"), "2 0");
    EXPECT_NEAR(door->position.x, 7.0f, 0.001f);
    EXPECT_NEAR(door->position.z, 2.5f, 0.001f);
    Run("movetoframe(1, 0, 10);"); // back through frame 1: up there first, then down
    // One second covers the one unit back to frame 1 along x. The height must still be 2.5, since
    // the way down starts there.
    Frames(50);
    EXPECT_NEAR(door->position.z, 2.5f, 0.001f);
    EXPECT_LT(door->position.x, 6.6f);
    // Six more seconds leave ample time for the remaining 2 units down.
    Frames(300);
    EXPECT_EQ(Run("printint(getcurframe(1)); printint(getgoalframe(1));"), "0 0");
    EXPECT_NEAR(door->position.x, 6.0f, 0.001f);
    EXPECT_NEAR(door->position.z, 0.5f, 0.001f);
}

TEST_F(ThingVerbEngineTest, LightRampsAreValueAnimations)
{
    // Animations split their time between the two directions: the crate takes 1 second each way
    // and the surface half a second. The plain light verbs use the whole time for a single ramp.
    EXPECT_EQ(Run("printint(thinglightanim(0, 0.2, 0.6, 2) >= 0); setthinglight(2, 1, 1); "
                  "printint(surfacelightanim(1, 0, 1, 1) >= 0); sectorlight(2, 0.5, 1);"),
              "1 1");
    Frames(25); // half a second
    // After half a second the crate is midway between 0.2 and 0.6, the actor midway from 0 to 1,
    // the surface at its top, and the sector at half of 0.5.
    EXPECT_NEAR(crate->light, 0.4f, 0.01f);
    EXPECT_NEAR(actor->light, 0.5f, 0.01f);
    EXPECT_NEAR(level->surfaces[1].face.extraLight, 1.0f, 0.01f);
    EXPECT_NEAR(level->sectors[2].extraLight, 0.25f, 0.01f);
    Frames(50);
    EXPECT_NEAR(crate->light, 0.4f, 0.02f);                      // back down from the top, half way
    EXPECT_NEAR(level->surfaces[1].face.extraLight, 1.0f, 0.02f); // down to 0 and up again
    // Compared exactly, because a finished one-way ramp ends on its target value and not merely
    // close to it.
    EXPECT_EQ(actor->light, 1.0f);
    EXPECT_EQ(level->sectors[2].extraLight, 0.5f);
}
} // namespace
