// The sync messages between two worlds of the same level: state written in world A through the
// loopback pair is applied to a fresh world B and both dumps compare equal; golden bytes pin the
// layouts; a table of damaged messages is refused with world B left exactly as it was.

#include "Engine/engineKit.h"
#include "support/levelKit.h"
#include "support/netKit.h"

#include "vornNetCog.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornPlayer.h"
#include "vornSoundMixer.h"
#include "vornTimedTask.h"
#include "vornValueAnim.h"

#include "vornSector.h"
#include "vornSound.h"
#include "vornSurface.h"
#include "vornMode.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"

#include "stdCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using netKit::Sent;
using netKit::Hex;
// The startup handler stops half-way: it sets count to 7 and spot to (1, 2, 3), then Sleep(5)
// parks it ahead of the line that makes count 8. A dump taken after the startup message thus shows
// a sleeping script with a wait of 5000 and a pc inside the code, rather than one that has run to
// its end. A change to this text moves the pc and symbol values in the golden bytes of message 13.
const char* const SCRIPT = "symbols\nint count\nflex speed=2.5\nvector spot\nmessage startup\nend\ncode\n"
                           "startup:\n    count = 7;\n    spot = VectorSet(1, 2, 3);\n    Sleep(5);\n"
                           "    count = 8;\n    return;\nend\n";

uint32_t timedRuns = 0;
// NewWorld registers this for task slot 2. An event message for slot 2 is taken because a callback
// stands there; the table of damaged messages names slot 3 as one without a callback and expects a
// refusal.
int TimedCallback(uint32_t, const uint32_t*)
{
    ++timedRuns;
    return 1;
}
} // namespace

// The fixture holds one world at a time. A test builds world A with NewWorld, changes it, lets the
// senders put messages on the loopback pair and collects them with Sent(). A second NewWorld
// deletes A and builds an equal level, so A's state can reach world B through the messages alone.
// The pointers to the script instance and the five things are set anew by each NewWorld, and a
// copy of one kept across that call dangles.
class NetSyncTest : public EngineTest
{
protected:
    // No world is built here, because NewWorld uses ASSERT macros, which return from a void
    // function and do not compile in a constructor. Each test calls NewWorld itself. Such an
    // ASSERT ends NewWorld but not the test that called it.
    NetSyncTest()
    {
        StartEngine();
        netKit::OpenLoop(100, 200);
    }
    // This body runs before the destructor of EngineTest, so the world goes while the base part of
    // the fixture still stands. The callback and the player slot are cleared as well because they
    // live outside the world and would carry over into the next test.
    ~NetSyncTest() override
    {
        DropWorld();
        netKit::CloseLoop();
        vornTimedTask_Set(2, nullptr, 0, 0);
        ReleasePlayer();
    }

    // Clears what these tests change in player slot 3: its thing, the two effects and the
    // inventory. The other fields of the record stay as they are. It writes the thing pointer
    // without reading through it, so it may run after the world that held the thing is gone.
    static void ReleasePlayer()
    {
        vornPlayerInfo& p = vornPlayer_slots[PLAYER_SLOT];
        p.thing = nullptr;
        // -1 stands for no effect. In the golden record of the actor the tint effect is 5 and the
        // sector tint effect is still this -1, sent as ffffffff.
        p.tintEffect = p.sectorTintEffect = -1;
        std::fill(std::begin(p.inventory), std::end(p.inventory), vornInvSlot{});
    }

    // A fresh copy of the level: two rooms, a crate in the first, two colormaps, one script instance.
    void NewWorld()
    {
        // On the first call there is no world and DropWorld returns at once. On a later call the
        // old world must go before the colormap vector is refilled below, since its sectors point
        // into that vector.
        DropWorld();
        levelKit::Level level;
        level.rooms = levelKit::Row(2);
        world = level.Build();
        levelKit::MakeCurrent(world);
        // Two colormaps let a sector differ from its fresh state by index: rooms start on 0 and
        // ChangeAndSend moves one to 1. Index 2 is the first one out of range, which the table of
        // damaged messages uses.
        colormaps.assign(2, tsColormap{});
        world->colormaps = colormaps.data();
        world->colormapCount = 2;
        // Dump prints a sector's colormap as a distance from the start of the array, so each
        // sector has to point into it from the outset.
        for (uint32_t i = 0; i < world->sectorCount; ++i)
            world->sectors[i].colormap = &colormaps[0];
        // Room for four scripts and four instances, of which one instance is made. The instance
        // numbers 9 and 999 that the refusal tests write lie past this array.
        world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(4, sizeof(vornCogScript)));
        world->scriptCapacity = 4;
        world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(4, sizeof(vornCogInstance)));
        world->instanceCapacity = 4;
        folder.Write("counter.cog", SCRIPT);
        // The create call takes a path and no world, so the world under construction is named
        // through vornWorld_loading for the length of the call and cleared again straight after
        // it.
        vornWorld_loading = world;
        instance = vornCog_CreateInstanceFromPath(folder.Path("counter.cog").c_str());
        vornWorld_loading = nullptr;
        ASSERT_NE(nullptr, instance);
        // Both copies number their things alike, as a level's things are numbered by the world file.
        vornThing_SetNetSerial(1);
        // With both serials back at 1, the crate gets signature 1 and network id 0x10001 in each
        // copy of the level. Without that, a message from world A would name a thing that world B
        // numbers differently, and the golden bytes would change with the number of worlds built
        // earlier in the run.
        vornThing_SetSignatureSerial(1);
        ReleasePlayer();
        world->templates = static_cast<vornThing*>(vornWorld_AllocArray(TEMPLATE_COUNT, sizeof(vornThing)));
        world->templateCount = world->templateCapacity = TEMPLATE_COUNT;
        vornThing* t = world->templates;
        // Template 0 is left cleared as a placeholder. Create and whole-record messages that name
        // it are refused although the index lies inside the array; TEMPLATE_COUNT itself is the
        // first index outside.
        for (uint32_t i = 0; i < TEMPLATE_COUNT; ++i)
            vornThing_Clear(&t[i]);
        t[1] = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
        t[1].moveType = VORNTHING_MOVE_NONE;
        // The actor starts as the player template with its type changed, so its whole record
        // carries a body: health, head angles, the two lights and a player slot. That makes it the
        // thing whose record the health, player-slot and effect edits damage.
        t[2] = levelKit::Player();
        t[2].type = VORNTHING_ACTOR;
        t[2].physics.flags = 0x1;
        // This is the one template that moves along a path. Its thing carries frames and path
        // state in the whole record, where the actor carries physics.
        t[3] = levelKit::Template(VORNTHING_COG, 0.1f);
        t[3].moveType = VORNTHING_MOVE_PATH;
        t[4] = levelKit::Template(VORNTHING_DEBRIS, 0.05f);
        t[5] = levelKit::Template(VORNTHING_ITEM, 0.1f);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{1, 1, 0.5f};
        // The order of these five calls is part of the test data. The crate gets index 0, the
        // actor 1, the mover 2, the spark 3 and the pack 4, with network ids 0x10001 to 0x10005 in
        // the same order. Golden bytes and edits hold these numbers: 0x10005 in an attach message,
        // for instance, is the pack riding on itself. A thing created in between would shift them.
        crate = vornThing_CreateFromTemplate(&t[1], &at, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, crate);
        const tsVector3 standing{2, 1, 0.5f};
        actor = vornThing_CreateFromTemplate(&t[2], &standing, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, actor);
        const tsVector3 lift{5, 1, 0.25f};
        mover = vornThing_CreateFromTemplate(&t[3], &lift, &identity, &world->sectors[1], nullptr);
        ASSERT_NE(nullptr, mover);
        spark = vornThing_CreateFromTemplate(&t[4], &at, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, spark);
        const tsVector3 corner{0.5f, 0.5f, 0.1f};
        pack = vornThing_CreateFromTemplate(&t[5], &corner, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, pack);
        // The reset comes before the callback is registered, so that a new world starts with slot
        // 2 ready and the event scheduled by ChangeAndSend at the head of the queue.
        vornTimedTask_Reset();
        vornTimedTask_Set(2, TimedCallback, 0, 0);
    }

    // Takes the current world down, and does nothing when there is none. The timed tasks go first,
    // then the scripts, then the world itself. The last comparison only looks at the pointer's
    // value and does not read the deleted world.
    void DropWorld()
    {
        if (!world) return;
        vornTimedTask_Reset();
        // The colormaps belong to the fixture's vector and the world only borrows them. It lets go
        // of them before it is deleted, so that the vector stays their one owner.
        world->colormaps = nullptr;
        world->colormapCount = 0;
        vornCog_FreeWorld(world);
        vornWorld_Delete(world);
        if (vornWorld_current == world) vornWorld_current = nullptr;
        world = nullptr;
    }

    // Everything the messages carry, as text, field by field.
    std::string Dump() const
    {
        // Two worlds live at different addresses, so pointers are turned into indexes before they
        // are printed: a colormap by its distance in the array, a sector, script or carrier by its
        // number. A surface's material is printed as the pointer itself, which compares equal
        // because the surfaces here have none (-1 in the golden bytes). Floats go through %g with
        // six significant digits, so a smaller difference does not show.
        std::string out;
        // snprintf cuts a line that is too long instead of writing past the buffer. A cut line
        // would hide its last fields in both dumps alike, so check the size when adding a field.
        char line[256];
        for (uint32_t i = 0; i < world->sectorCount; ++i)
        {
            const vornSector& s = world->sectors[i];
            std::snprintf(line, sizeof line, "sector %u: %x cmp%td %g %g (%g %g %g) (%g %g %g)\n", i, s.flags,
                          s.colormap - world->colormaps, s.ambientLight, s.extraLight, s.thrust.x, s.thrust.y,
                          s.thrust.z, s.tint.x, s.tint.y, s.tint.z);
            out += line;
        }
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
        {
            const vornSurface& s = world->surfaces[i];
            const tsFace& f = s.face;
            std::snprintf(line, sizeof line, "surface %u: %x %p %d (%g %g) %g %d %d %d %d %x\n", i, s.flags,
                          static_cast<void*>(f.material), f.cel, f.textureOffset.x, f.textureOffset.y, f.extraLight,
                          f.type, f.geometryMode, f.lightingMode, f.textureMode, s.adjoin ? s.adjoin->flags : 0u);
            out += line;
        }
        // highestThing is itself an index in use, hence the <=. An index without a thing prints
        // nothing, so a slot freed in one world and filled in the other shows up as a line that
        // only one dump has.
        for (int32_t i = 0; i <= world->highestThing; ++i)
        {
            const vornThing* t = vornThing_GetByIndex(i);
            if (!t) continue;
            tsVector3 angles;
            // The orientation is compared as angles, the form in which the position message
            // carries it. The crate turned by 90 degrees goes out as 0, 90, 0 after its position.
            tsMatrix_ExtractAngles34(&t->orientation, &angles);
            std::snprintf(line, sizeof line, "thing %d: id %u flags %x sector %u (%g %g %g) (%g %g %g)\n", i,
                          t->netId, t->flags, t->sector ? t->sector->index : 999u, t->position.x, t->position.y,
                          t->position.z, angles.x, angles.y, angles.z);
            out += line;
            out += Record(*t);
        }
        const vornCogInstance* c = instance;
        std::snprintf(line, sizeof line, "cog: exec %d flags %x pc %u wait %d link %d %d/%d %d/%d pulse %d %u timer %u\n",
                      c->execState, c->flags, c->pc, c->waitArg, c->linkId, c->senderIndex, c->senderType,
                      c->sourceIndex, c->sourceType, c->pulsePeriod, c->nextPulse, c->timerDue);
        out += line;
        for (uint32_t i = 0; i < c->symbols->count; ++i)
        {
            // The value words are printed in hex as they lie in memory, so a flex is compared bit
            // for bit: speed 2.5 shows as 40200000.
            const vornCogValue& v = c->symbols->entries[i].value;
            std::snprintf(line, sizeof line, "symbol %u: %d %x %x %x\n", i, v.type, v.data0, v.data1, v.data2);
            out += line;
        }
        // The queue is walked from its head, so the order of the events counts as well as their
        // contents.
        for (const vornTimedEvent* e = vornTimedTask_GetQueue(); e; e = e->next)
        {
            std::snprintf(line, sizeof line, "event slot %d due %u: %x %x %x %x\n", e->slot, e->dueMs, e->payload[0],
                          e->payload[1], e->payload[2], e->payload[3]);
            out += line;
        }
        return out;
    }

    // What the whole-record message carries beyond the position.
    std::string Record(const vornThing& t) const
    {
        // A link that is null or leads nowhere prints as -1, which keeps it apart from index 0.
        // The crate, the first template and the first script all have index 0 or could have it.
        std::string out;
        char line[512];
        const vornThingActor& a = t.actor;
        std::snprintf(line, sizeof line,
                      "  type %u templ %td sig %u life %u timer %u pulse %u/%u user %g geo %d collide %d %g light %g "
                      "game %x cogs %d %d move %d\n  body %x %g/%g %g (%g %g %g) %g %g %u player %td weapon %x %g %u "
                      "explosion %x item %x\n",
                      t.type, t.templ ? t.templ - world->templates : -1, t.signature, t.lifetimeMs, t.timerDueMs,
                      t.pulsePeriodMs, t.nextPulseMs, t.userValue, t.render.geometryMode, t.collideType,
                      t.collideSize, t.light, t.gameFlags, t.classCog ? t.classCog->index : -1,
                      t.captureCog ? t.captureCog->index : -1, t.moveType, a.typeFlags, a.health, a.maxHealth,
                      a.speedBonus, a.headAngles.x, a.headAngles.y, a.headAngles.z, a.lightIntensity,
                      a.light2Intensity, a.voiceBusyUntilMs, a.player ? a.player - vornPlayer_slots : -1,
                      t.weapon.typeFlags, t.weapon.damage, t.weapon.bounceCount,
                      t.explosion.typeFlags, t.item.typeFlags);
        out += line;
        for (uint32_t i = 0; i < t.item.backpackCount; ++i)
        {
            std::snprintf(line, sizeof line, "  bin %d %g\n", t.item.backpack[i].bin, t.item.backpack[i].amount);
            out += line;
        }
        // attachedTo is an untyped pointer and attachFlags says what it leads to: a surface when
        // the on-surface bit is set, a thing for other non-zero flags. The flags must be tested
        // before the cast, since reading one kind as the other would give a meaningless index.
        int attachedTo = -1;
        if (t.attachFlags & VORNTHING_ON_SURFACE)
            attachedTo = static_cast<int>(static_cast<const vornSurface*>(t.attachedTo)->index);
        else if (t.attachFlags)
            attachedTo = static_cast<int>(static_cast<const vornThing*>(t.attachedTo)->index);
        // Both ends of the link are printed, the carrier on the rider's line and the first rider
        // on the carrier's. A receiver that set only one of them would fail the comparison.
        std::snprintf(line, sizeof line, "  attached %x to %d offset (%g %g %g) carries %d\n", t.attachFlags,
                      attachedTo, t.relativeOffset.x, t.relativeOffset.y, t.relativeOffset.z,
                      t.firstAttached ? static_cast<int>(t.firstAttached->index) : -1);
        out += line;
        const vornThingPhysics& ph = t.physics;
        std::snprintf(line, sizeof line, "  physics %x (%g %g %g) (%g %g %g)\n", ph.flags, ph.velocity.x,
                      ph.velocity.y, ph.velocity.z, ph.angularVelocity.x, ph.angularVelocity.y, ph.angularVelocity.z);
        out += line;
        const vornThingPath& p = t.path;
        const tsMatrix34& m = p.startOrientation;
        std::snprintf(line, sizeof line,
                      "  path %x (%g %g %g) %g %g %g (%g %g %g) (%g %g %g) %g %u %d %d %d start (%g %g %g) (%g %g %g) "
                      "(%g %g %g) (%g %g %g) target (%g %g %g) frames %u/%u\n",
                      p.flags, p.direction.x, p.direction.y, p.direction.z, p.remainingTime, p.speed, p.rotationRate,
                      p.pivot.x, p.pivot.y, p.pivot.z, p.rotationAmount.x, p.rotationAmount.y, p.rotationAmount.z,
                      p.rotationProgress, p.blockedCount, p.currentFrame, p.nextFrame, p.goalFrame, m.right.x,
                      m.right.y, m.right.z, m.forward.x, m.forward.y, m.forward.z, m.up.x, m.up.y, m.up.z, m.pos.x,
                      m.pos.y, m.pos.z, p.targetAngles.x, p.targetAngles.y, p.targetAngles.z, p.frameCount,
                      p.frameCapacity);
        out += line;
        // A thing that does not move along a path has no frame array, so the pointer is tested
        // together with the count.
        for (uint32_t i = 0; p.frames && i < p.frameCount; ++i)
        {
            const vornPathFrame& f = p.frames[i];
            std::snprintf(line, sizeof line, "  frame %u (%g %g %g) (%g %g %g)\n", i, f.position.x, f.position.y,
                          f.position.z, f.angles.x, f.angles.y, f.angles.z);
            out += line;
        }
        const vornPlayerInfo& player = vornPlayer_slots[PLAYER_SLOT];
        // Player data is printed only under the thing whose body names slot 3. The line also shows
        // which thing the slot names, so a link that was made in one direction alone is seen.
        if (a.player == &player)
        {
            const vornInvSlot& bin = player.inventory[7];
            std::snprintf(line, sizeof line, "  player thing %d effects %d %d bin 7: %g %x %x %g %g %g\n",
                          player.thing ? static_cast<int>(player.thing->index) : -1, player.tintEffect,
                          player.sectorTintEffect, bin.amount, bin.flags, bin.second, bin.activationTime,
                          bin.repeatInterval, bin.nextFireTime);
            out += line;
        }
        return out;
    }

    // The actor, the path mover and the spark of world A as a saved game holds them.
    void ChangeThings()
    {
        // The flag goes with the script words of the record: setting it in a message without
        // adding those words makes the receiver refuse it, as the table of damaged messages shows.
        // capture script stays unset here and travels as ffff.
        actor->flags |= VORNTHING_HAS_COG | VORNTHING_TIMER;
        actor->classCog = instance;
        actor->lifetimeMs = 9000;
        actor->timerDueMs = 1200;
        actor->pulsePeriodMs = 250;
        actor->nextPulseMs = 1250;
        actor->userValue = 4.5f;
        actor->gameFlags = 0x11;
        actor->light = 0.5f;
        actor->render.geometryMode = 2;
        actor->actor.health = 37.5f;
        actor->actor.maxHealth = 45.0f; // the skill's, not the template's
        actor->actor.light2Intensity = 0.375f; // the blade's light
        actor->actor.speedBonus = 0.25f;
        actor->actor.headAngles = {-10, 0, 0};
        actor->actor.lightIntensity = 0.75f;
        actor->actor.voiceBusyUntilMs = 3300;
        // Body and slot name each other, so both pointers are set. The inventory bin sent later is
        // found through this link.
        actor->actor.player = &vornPlayer_slots[PLAYER_SLOT];
        vornPlayer_slots[PLAYER_SLOT].thing = actor;
        vornPlayer_slots[PLAYER_SLOT].tintEffect = 5;
        actor->physics.velocity = {0.5f, -0.25f, 0};
        actor->physics.angularVelocity = {0, 30, 0};
        vornThingPath& path = mover->path;
        // Count and capacity both match the three frames allocated here. The receiver checks the
        // count against the bytes that are there: 4 asks for more than the message holds, 2 leaves
        // one frame over, and both are refused.
        path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(3 * sizeof(vornPathFrame)));
        ASSERT_NE(nullptr, path.frames);
        path.frameCount = path.frameCapacity = 3;
        // Frame i stands at height 0.25 + i and is turned by 45 * i degrees. Frame 2, the goal
        // below, is at 2.25 and 90 degrees, which agrees with targetAngles.
        for (int i = 0; i < 3; ++i)
            path.frames[i] = {{5, 1, 0.25f + static_cast<float>(i)}, {0, 45.0f * static_cast<float>(i), 0}};
        path.flags = 0x3;
        path.direction = {0, 0, 1};
        path.remainingTime = 0.75f;
        path.speed = 2;
        path.rotationRate = 0.5f;
        path.pivot = {1, 2, 3};
        path.rotationAmount = {0, 45, 0};
        path.rotationProgress = 0.25f;
        path.blockedCount = 1;
        path.currentFrame = 0;
        path.nextFrame = path.goalFrame = 2;
        tsMatrix_Identity34(&path.startOrientation);
        path.startOrientation.pos = {0.5f, 0, 0};
        path.targetAngles = {0, 90, 0};
        // The spark's slot is sent although it is empty. Its record is four bytes, slot 3 and type
        // 0, and it makes the receiver free its own copy of the spark.
        vornThing_FreeNow(spark);
        // Bit 0x4 goes with the backpack bins in the state message. A message that has the bins
        // but not the bit is refused.
        pack->item.typeFlags = 0x4 | 0x1;
        pack->item.backpackCount = 2;
        pack->item.backpack[0] = {4, 30.0f};
        // 199 is the highest bin number used here; the table of damaged messages shows that 200 is
        // refused.
        pack->item.backpack[1] = {199, 1.0f};
        pack->flags |= 0x80000 | VORNTHING_REMOTE; // this machine's mark stays its own
        pack->lifetimeMs = 20000;
        pack->gameFlags = 0x2;
        pack->light = 0.25f;
        pack->physics.flags = 0x40;
        vornThing_SetPosition(pack, {0.75f, 0.5f, 0.1f});
    }

    // Eleven messages leave here, a number two tests check. The four things ahead of the pack send
    // four whole records, and the actor's is followed by its limits, which makes five. Then come
    // the pack's state, two attachments, one inventory bin and two creations. The order matters to
    // the receiver, because a bin needs a thing that already has its player and an attachment
    // needs its carrier.
    void SendThings()
    {
        // The loop goes over array slots rather than living things, so the freed spark is
        // included. The pack is left out because it travels as a state message instead.
        for (uint32_t i = 0; i < pack->index; ++i)
            vornNetThing_SendFull(&world->things[i], 0, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendState(pack, 0, VORNNETMSG_ALL_CHANNELS);
        // The mark is set while the state is sent, to show that it does not travel, and cleared
        // afterwards because the receiver's pack will not have it and the dumps must agree.
        pack->flags &= ~VORNTHING_REMOTE;
        // The crate stands on the far room's floor, the backpack rides on the actor.
        vornThing_AttachToSurface(crate, world->sectors[1].firstSurface, 1);
        vornNetThing_SendAttach(crate, 0, VORNNETMSG_ALL_CHANNELS, 1);
        vornThing_AttachToThing(pack, actor);
        // The offset is put in place before the send, since the message takes it from the thing:
        // 0.25, -0.5, 0.125 are the last twelve bytes of the golden line.
        pack->relativeOffset = {0.25f, -0.5f, 0.125f};
        vornNetThing_SendAttach(pack, 0, VORNNETMSG_ALL_CHANNELS, 1);
        vornInvSlot& bin = vornPlayer_slots[PLAYER_SLOT].inventory[7];
        bin = {25.0f, 0x3, 0x10, 1.5f, 0.25f, 2.0f};
        // This must follow the actor's whole record. In a fresh world no body has a player until
        // that record links slot 3, and a bin for a thing without a player is refused.
        vornNetWorld_SendInventoryBin(actor, 7, 0, VORNNETMSG_ALL_CHANNELS);
        // A shard made at a place in the far room and one made at the crate; the receiver marks its
        // copies as driven from here.
        const tsVector3 at{6, 1.5f, 0.5f}, angles{0, 30, 0};
        tsMatrix34 orientation;
        tsMatrix_BuildRotate34(&orientation, &angles);
        // The shard is built from the same angles the message carries, 30 degrees about the second
        // axis. The receiver makes its matrix from those angles, so another orientation here would
        // let the dumps differ.
        vornThing* shard = vornThing_CreateFromTemplate(&world->templates[4], &at, &orientation, &world->sectors[1], nullptr);
        ASSERT_NE(nullptr, shard);
        // Created at a place, the message holds -1 for the thing, then the sector, the position,
        // the angles and the new network id, 38 bytes in all. Created at a thing, as the chip is
        // below, it holds only the template, that thing's id and the new id, 10 bytes.
        vornNetThing_SendCreate(&world->templates[4], shard, nullptr, &world->sectors[1], &at, &angles,
                                VORNNETMSG_ALL_CHANNELS, 1);
        shard->flags |= VORNTHING_REMOTE;
        vornThing* chip = vornThing_CreateAtThing(&world->templates[4], crate);
        ASSERT_NE(nullptr, chip);
        vornNetThing_SendCreate(&world->templates[4], chip, crate, nullptr, nullptr, nullptr, VORNNETMSG_ALL_CHANNELS, 1);
        chip->flags |= VORNTHING_REMOTE;
    }

    // World A's changes, as the sync messages that carry them.
    void ChangeAndSend()
    {
        // Changes the sectors, surfaces, crate, script and timed events, sends them, and then lets
        // ChangeThings and SendThings do the same for the things. The crate therefore travels
        // twice, first as a position and then as a whole record.
        vornSector* room = &world->sectors[1];
        // The thrust vector is in the message only along with its flag. An edit that clears the
        // flag leaves twelve bytes too many, and the message is refused.
        room->flags |= VORNSECTOR_THRUST | VORNSECTOR_UNDERWATER;
        room->thrust = {0.5f, 0, -1};
        room->tint = {0.2f, 0.3f, 0.9f};
        room->ambientLight = 0.25f;
        room->extraLight = 0.125f;
        room->colormap = &colormaps[1];
        world->sectors[0].flags |= VORNSECTOR_REPORTS;
        vornSurface* wall = &world->surfaces[2];
        wall->flags |= VORNSURFACE_SCROLLING;
        wall->face.textureOffset = {3.5f, -1.25f};
        wall->face.extraLight = 0.75f;
        wall->face.geometryMode = 3;
        vornThing_SetPosition(crate, {5, 2, 0.75f});
        vornThing_MoveToSector(crate, &world->sectors[1], 1);
        tsVector3 angles{0, 90, 0};
        tsMatrix_BuildRotate34(&crate->orientation, &angles);
        // The message runs the script as far as its Sleep, so the state sent below is that of a
        // script stopped in the middle: pc 22 and a wait of 5000.
        vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        const uint32_t payload[4] = {1, 2, 3, 0xDEADBEEF};
        vornTimedTask_Schedule(2, payload, 400);

        vornNetWorld_SendSector(room, 0, VORNNETMSG_ALL_CHANNELS);
        vornNetWorld_SendSectorFlags(&world->sectors[0], 0, VORNNETMSG_ALL_CHANNELS);
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
            vornNetWorld_SendSurface(&world->surfaces[i], 0, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendPosition(crate, 0, 1);
        vornNetCog_SendState(instance, 0, VORNNETMSG_ALL_CHANNELS);
        // The event just scheduled is the only one in the queue, so the head is that event. It
        // travels as the time left, 400 ms, then its four words and its slot.
        vornNetWorld_SendTimedEvent(vornTimedTask_GetQueue(), 0, VORNNETMSG_ALL_CHANNELS);
        ChangeThings();
        SendThings();
    }

    vornWorld* world = nullptr;
    vornCogInstance* instance = nullptr;
    vornThing* crate = nullptr;
    vornThing* actor = nullptr;
    vornThing* mover = nullptr;
    vornThing* spark = nullptr;
    std::vector<tsColormap> colormaps;
    vornThing* pack = nullptr;
    // Index 0 is the placeholder and 1 to 5 are the templates NewWorld fills. The edits use this
    // number as the first template index that does not exist.
    static constexpr uint32_t TEMPLATE_COUNT = 6;
    // The golden record of the actor holds this number, and the player lines of Dump are written
    // for this slot alone.
    static constexpr int PLAYER_SLOT = 3;
};

TEST_F(NetSyncTest, StateWrittenFromWorldAAndAppliedToAFreshWorldBCompareEqual)
{
    // World A is built, changed and written down as text, and its messages are collected before
    // the second NewWorld deletes it. What world B knows of the changes afterwards comes from the
    // messages.
    NewWorld();
    ChangeAndSend();
    const std::string a = Dump();
    const std::vector<vornNetMsg> sent = Sent();
    // One message for the far room, one for the first room's flags, one for each surface, then the
    // crate's position, the script and the timed event: that is 4 + surfaceCount + 1. The 11 are
    // those of SendThings.
    ASSERT_EQ(4u + world->surfaceCount + 1 + 11, sent.size());

    NewWorld();
    const std::string fresh = Dump();
    // If the fresh world already matched, the final comparison would pass without a single message
    // doing its work.
    ASSERT_NE(a, fresh);
    // Each message is copied in the loop because the dispatcher takes a pointer it may write
    // through. The order of sending is kept, since later messages lean on things and links that
    // earlier ones set up.
    for (vornNetMsg m : sent)
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << m.id;
    EXPECT_EQ(a, Dump());
    // The script goes on from where it slept in world A.
    EXPECT_EQ(VORNCOG_EXEC_SLEEPING, instance->execState);
}

// A projectile's bounces go with its whole record (a bouncing shot loaded from a save bounces no more
// often than it would have).
TEST_F(NetSyncTest, AProjectilesBouncesTravelInItsWholeRecord)
{
    NewWorld();
    // The type is changed on the thing alone, and its template stays a debris one. The record is
    // taken all the same, while the same crate turned into an actor is refused in the table of
    // damaged messages.
    crate->type = VORNTHING_WEAPON;
    crate->weapon.bounceCount = 2;
    const uint32_t index = crate->index;
    ASSERT_EQ(1, vornNetThing_SendFull(crate, 0, VORNNETMSG_ALL_CHANNELS));
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    // The type goes back to the one the crate was created with before NewWorld takes the world
    // down. The last line does the same for the copy, which the fixture's destructor deletes.
    crate->type = VORNTHING_DEBRIS;
    NewWorld();
    ASSERT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(VORNTHING_WEAPON, world->things[index].type);
    EXPECT_EQ(2u, world->things[index].weapon.bounceCount);
    world->things[index].type = VORNTHING_DEBRIS;
}

TEST_F(NetSyncTest, TheMessagesKeepTheirBytes)
{
    NewWorld();
    ChangeAndSend();
    const std::vector<vornNetMsg> sent = Sent();
    std::vector<std::string> seen;
    // A message becomes its id, a colon and its payload in hex, so "3:000004000000" is the flags
    // message for sector 0.
    for (const vornNetMsg& m : sent)
        seen.push_back(std::to_string(m.id) + ":" + Hex(m));
    // Our own output for this level, regenerated only on purpose: the room's full state with its thrust,
    // the first room's flags, a scrolling wall, an opening with its adjoin flags, the crate turned to
    // 90 degrees, the script asleep at pc 22 until 5000 ms with count 7, speed 2.5 and spot (1, 2, 3),
    // and the timed event 400 ms ahead.
    const std::vector<std::string> golden = {
        "18:010001000a0000000000803e0000003e0000003f00000000000080bfcdcc4c3e9a99993e6666663f",
        "3:000004000000",
        "14:020004080000ffffffffffff000060400000a0bf0000403f00000000030000000000000000000000",
        "14:050000000000ffffffffffff0000000000000000000000000000000000000000000000000000000003000000",
        "1:01000100000001000000a040000000400000403f000000000000b44200000000",
        "13:000000000200000000000000881300001600000000000000000000000000000000000000000000000302050307000000"
        "000020400000803f000000400000404003000000",
        "23:90010000010000000200000003000000efbeadde0200",
        // The crate's whole record: slot 0, debris of template 1, in the room, under water.
        "12:00000400010001000000010001000000a040000000400000403f000000800000803f00000080000080bf00000080000000000000000"
        "0000000000000803f0100000000020000000000000000000000000000000000000000040100cdcc4c3e0000000000000000",
        // The actor with its script, its body (its blade light 0.375) and player slot 3 with tint effect 5,
        // and its physics.
        "12:0100020002000200000002000100000000400000803f0000003f0000803f0000000000000000000000000000803f0000000000"
        "000000000000000000803f00000004040028230000b0040000fa000000e204000000009040020100cdcc4c3e0000003f1100000000"
        "00ffff01000000000016420000803e000020c100000000000000000000c03e0000403fe40c00000300000005000000ffffffff0100"
        "00000000003f000080be00000000000000000000f04100000000",
        // The actor's limits after its record: slot 1, signature 2, maximum health 45.
        "44:01000200000000003442",
        // The spark's slot, freed.
        "12:03000000",
        // The backpack's state: dormant, 20 s to live, light 0.25, bins 4 and 199, floor-stick physics.
        "11:0500010002000000204e0000000001000000403f0000003fcdcccc3d00010800040000000000803e05000000020004000000f041"
        "c7000000803f40000000",
        // The crate on surface 6; the backpack riding on the actor at (0.25, -0.5, 0.125).
        "22:0100010001000600",
        "22:050001000400020001000000803e000000bf0000003e",
        // Bin 7 of the actor's player: 25, flags 0x10, second word 3, times 1.5, 0.25 and 2.
        "16:010007000000c84110000000030000000000c03f0000803e00000040",
        // The shard at (6, 1.5, 0.5) turned 30 degrees in room 1, and the chip at the crate.
        "29:0400ffffffff010000000000c0400000c03f0000003f000000000000f0410000000006000100",
        "29:04000100010007000100",
    };
    // Each golden line has to be found somewhere among the messages. Their order is not checked
    // here, and a message without a line, such as that of another surface, is not compared. When a
    // layout changes, the line that fails is printed.
    for (const std::string& line : golden)
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), line)) << line;
}

// Each case takes a good message of world A, spoils it in one way and hands it to a fresh world B.
// The dispatcher must answer 0 and the dump must stay the same, so a handler has to check the
// whole message before it writes its first field.
TEST_F(NetSyncTest, DamagedMessagesAreRefusedAndChangeNothing)
{
    NewWorld();
    ChangeAndSend();
    const std::vector<vornNetMsg> sent = Sent();
    // Finds the first message with this id and, when a slot is given, with this first payload
    // byte. For whole records and limits that byte is the thing's index; for an attachment it is
    // the low byte of the network id, so 5 picks the pack (0x10005). An id that was not sent, such
    // as 35 or 8, yields an empty message, and the edits for those ids set the length themselves.
    auto find = [&](uint16_t id, int slot) {
        for (const vornNetMsg& m : sent)
            if (m.id == id && (slot < 0 || m.payload[0] == slot)) return m;
        return vornNetMsg{};
    };
    NewWorld();
    const std::string before = Dump();
    using Edit = std::function<void(vornNetMsg&)>;
    // The payload is little-endian, so 0x7FFF is written as ff 7f. The top bit matters in several
    // cases: 0xFFFF is read as -1 and 0x8001 as a negative number.
    auto put16 = [](vornNetMsg& m, uint32_t at, uint16_t v) {
        m.payload[at] = static_cast<uint8_t>(v);
        m.payload[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The same for four bytes. 0x7FC00000 is the pattern of a float that is not a number,
    // 0x7F800000 that of infinity, and 0xBF800000 is -1.
    auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // A pc equal to the code length is the first position past the code, so the case built on it
    // tests the very edge of the range.
    const uint32_t codeLength = instance->script->codeLength;
    // One row for each kind of damage. Many values sit just outside what NewWorld builds: sector 2
    // of two rooms, colormap 2 of two, 17 bins where 16 is the limit. When an edit lengthens or
    // shortens a form, the other fields should stay good, so that one reason alone is left for the
    // refusal. The creation at an unknown thing, for instance, also writes the unused id 0x10009.
    struct Case
    {
        const char* what;
        uint16_t id;
        Edit edit;
        int slot = -1; // which thing's whole record
    } cases[] = {
        {"sector short", 18, [](vornNetMsg& m) { --m.length; }},
        {"sector long", 18, [](vornNetMsg& m) { ++m.length; }},
        {"sector index", 18, [&](vornNetMsg& m) { put16(m, 0, 2); }},
        {"sector negative index", 18, [&](vornNetMsg& m) { put16(m, 0, 0xFFFF); }},
        {"sector colormap", 18, [&](vornNetMsg& m) { put16(m, 2, 2); }},
        {"sector colormap negative", 18, [&](vornNetMsg& m) { put16(m, 2, 0x8000); }},
        {"sector thrust flag gone", 18, [&](vornNetMsg& m) { m.payload[4] &= ~VORNSECTOR_THRUST; }},
        {"flags short", 3, [](vornNetMsg& m) { m.length = 5; }},
        {"flags index", 3, [&](vornNetMsg& m) { put16(m, 0, 0x8001); }},
        {"surface short", 14, [](vornNetMsg& m) { m.length = 39; }},
        {"surface index", 14, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }},
        {"surface material", 14, [&](vornNetMsg& m) { put32(m, 6, 5); }},
        {"surface static material", 14, [&](vornNetMsg& m) { put32(m, 6, 0x8000); }},
        {"position short", 1, [](vornNetMsg& m) { --m.length; }},
        {"position long", 1, [](vornNetMsg& m) { m.length += 4; }},
        {"position unknown thing", 1, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"position sector", 1, [&](vornNetMsg& m) { put16(m, 6, 9); }},
        {"position not finite", 1, [&](vornNetMsg& m) { put32(m, 8, 0x7FC00000); }},
        {"cog short", 13, [](vornNetMsg& m) { --m.length; }},
        {"cog long", 13, [](vornNetMsg& m) { ++m.length; }},
        {"cog instance", 13, [&](vornNetMsg& m) { put32(m, 0, 9); }},
        {"cog static instance", 13, [&](vornNetMsg& m) { put32(m, 0, 0x8000); }},
        {"cog state", 13, [&](vornNetMsg& m) { put32(m, 4, 5); }},
        {"cog negative state", 13, [&](vornNetMsg& m) { put32(m, 4, 0xFFFFFFFF); }},
        {"cog pc past the code", 13, [&](vornNetMsg& m) { put32(m, 16, codeLength); }},
        {"cog type change", 13, [&](vornNetMsg& m) { m.payload[40] = VORNCOG_TYPE_STRING; }},
        {"cog unknown type", 13, [&](vornNetMsg& m) { m.payload[40] = 9; }},
        {"cog pulse flag without its words", 13, [&](vornNetMsg& m) { m.payload[8] |= VORNCOG_FLAG_PULSE; }},
        {"cog cut before its symbol types", 13, [](vornNetMsg& m) { m.length = 40; }},
        {"event short", 23, [](vornNetMsg& m) { --m.length; }},
        {"event slot 0", 23, [&](vornNetMsg& m) { put16(m, 20, 0); }},
        {"event slot 5", 23, [&](vornNetMsg& m) { put16(m, 20, 5); }},
        {"event slot without callback", 23, [&](vornNetMsg& m) { put16(m, 20, 3); }},
        {"event negative slot", 23, [&](vornNetMsg& m) { put16(m, 20, 0xFFFF); }},
        {"remove unknown", 35, [&](vornNetMsg& m) { m.length = 4; put32(m, 0, 500); }},
        {"remove short", 35, [&](vornNetMsg& m) { m.length = 3; }},
        {"script message short", 8, [](vornNetMsg& m) { m.length = 33; }},
        {"script message sector", 8, [&](vornNetMsg& m) { m.length = 34; m.payload[6] = 5; put32(m, 8, 40); }},
        // (A script message naming an instance this world lacks goes to every instance: not damage.)
        {"state short", 11, [](vornNetMsg& m) { --m.length; }},
        {"state long", 11, [](vornNetMsg& m) { ++m.length; }},
        {"state unknown thing", 11, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"state sector", 11, [&](vornNetMsg& m) { put16(m, 12, 9); }},
        {"state position not finite", 11, [&](vornNetMsg& m) { put32(m, 16, 0x7F800000); }},
        {"state 17 bins", 11, [&](vornNetMsg& m) { put16(m, 44, 17); }},
        {"state negative bin count", 11, [&](vornNetMsg& m) { put16(m, 44, 0xFFFF); }},
        {"state bin 200", 11, [&](vornNetMsg& m) { put16(m, 46, 200); }},
        {"state negative bin", 11, [&](vornNetMsg& m) { put16(m, 52, 0xFFFF); }},
        {"state amount not finite", 11, [&](vornNetMsg& m) { put32(m, 48, 0x7FC00000); }},
        {"state backpack flag gone", 11, [](vornNetMsg& m) { m.payload[40] &= ~0x4; }},
        {"attach short", 22, [](vornNetMsg& m) { --m.length; }},
        {"attach long", 22, [](vornNetMsg& m) { ++m.length; }},
        {"attach unknown thing", 22, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"attach surface", 22, [&](vornNetMsg& m) { put16(m, 6, 0x7FFF); }},
        {"attach two ways at once", 22, [&](vornNetMsg& m) { put16(m, 4, 0x3); }},
        {"attach unknown bit", 22, [&](vornNetMsg& m) { put16(m, 4, 0x11); }},
        {"attach negative flags", 22, [&](vornNetMsg& m) { put16(m, 4, 0x8001); }},
        {"attach held to nothing", 22, [&](vornNetMsg& m) { m.length = 6; put16(m, 4, 0x8); }},
        {"attach unknown carrier", 22, [&](vornNetMsg& m) { put32(m, 6, 77); }, 5},
        {"attach to itself", 22, [&](vornNetMsg& m) { put32(m, 6, 0x10005); }, 5},
        {"attach offset not finite", 22, [&](vornNetMsg& m) { put32(m, 10, 0x7FC00000); }, 5},
        {"attach face of a carrier without a model", 22,
         [&](vornNetMsg& m) { m.length = 12; put16(m, 4, 0x2); put32(m, 6, 0x10002); put16(m, 10, 0); }, 5},
        {"bin short", 16, [](vornNetMsg& m) { --m.length; }},
        {"bin long", 16, [](vornNetMsg& m) { ++m.length; }},
        {"bin of a thing without a player", 16, [&](vornNetMsg& m) { put16(m, 0, 0); }},
        {"bin of no thing", 16, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }},
        {"bin 200", 16, [&](vornNetMsg& m) { put16(m, 2, 200); }},
        {"bin negative", 16, [&](vornNetMsg& m) { put16(m, 2, 0xFFFF); }},
        {"bin amount not finite", 16, [&](vornNetMsg& m) { put32(m, 4, 0x7FC00000); }},
        {"create short", 29, [](vornNetMsg& m) { --m.length; }},
        {"create long", 29, [](vornNetMsg& m) { ++m.length; }},
        {"create template", 29, [&](vornNetMsg& m) { put16(m, 0, TEMPLATE_COUNT); }},
        {"create placeholder template", 29, [&](vornNetMsg& m) { put16(m, 0, 0); }},
        {"create negative template", 29, [&](vornNetMsg& m) { put16(m, 0, 0xFFFF); }},
        {"create sector", 29, [&](vornNetMsg& m) { put32(m, 6, 2); }},
        {"create position not finite", 29, [&](vornNetMsg& m) { put32(m, 10, 0x7FC00000); }},
        {"create angles not finite", 29, [&](vornNetMsg& m) { put32(m, 26, 0x7F800000); }},
        {"create with a world-file id", 29, [&](vornNetMsg& m) { put32(m, 34, 3); }},
        {"create with an id in use", 29, [&](vornNetMsg& m) { put32(m, 34, 0x10001); }},
        {"create at an unknown thing", 29, [&](vornNetMsg& m) { m.length = 10; put32(m, 2, 77); put32(m, 6, 0x10009); }},
        {"full short", 12, [](vornNetMsg& m) { --m.length; }, 0},
        {"full long", 12, [](vornNetMsg& m) { ++m.length; }, 0},
        {"full free slot long", 12, [](vornNetMsg& m) { ++m.length; }, 3},
        {"full index past the array", 12, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }, 0},
        {"full negative index", 12, [&](vornNetMsg& m) { put16(m, 0, 0xFFFF); }, 3},
        {"full type 12", 12, [&](vornNetMsg& m) { put16(m, 2, 12); }, 0},
        {"full negative type", 12, [&](vornNetMsg& m) { put16(m, 2, 0xFFFF); }, 0},
        {"full type change", 12, [&](vornNetMsg& m) { put16(m, 2, VORNTHING_ACTOR); }, 0},
        {"full template", 12, [&](vornNetMsg& m) { put16(m, 4, TEMPLATE_COUNT); }, 0},
        {"full placeholder template", 12, [&](vornNetMsg& m) { put16(m, 4, 0); }, 0},
        {"full static template", 12, [&](vornNetMsg& m) { put16(m, 4, 0x8001); }, 0},
        {"full signature 0", 12, [&](vornNetMsg& m) { put32(m, 6, 0); }, 0},
        {"full position not finite", 12, [&](vornNetMsg& m) { put32(m, 14, 0x7FC00000); }, 0},
        {"full no sector", 12, [&](vornNetMsg& m) { put16(m, 62, 0xFFFF); }, 0},
        {"full sector", 12, [&](vornNetMsg& m) { put16(m, 62, 2); }, 0},
        {"full script flag without its words", 12, [](vornNetMsg& m) { m.payload[65] |= 0x04; }, 0},
        {"full class script", 12, [&](vornNetMsg& m) { put16(m, 103, 1); }, 1},
        {"full static capture script", 12, [&](vornNetMsg& m) { put16(m, 105, 0x8000); }, 1},
        {"full health not finite", 12, [&](vornNetMsg& m) { put32(m, 111, 0x7F800000); }, 1},
        {"full player slot 32", 12, [&](vornNetMsg& m) { put32(m, 143, 32); }, 1},
        {"full player slot -2", 12, [&](vornNetMsg& m) { put32(m, 143, 0xFFFFFFFE); }, 1},
        {"full palette effect 32", 12, [&](vornNetMsg& m) { put32(m, 147, 32); }, 1},
        {"full palette effect -2", 12, [&](vornNetMsg& m) { put32(m, 151, 0xFFFFFFFE); }, 1},
        {"full frames past the message", 12, [&](vornNetMsg& m) { put16(m, 225, 4); }, 2},
        {"full frames far past the message", 12, [&](vornNetMsg& m) { put16(m, 225, 0x7FFF); }, 2},
        {"full negative frame count", 12, [&](vornNetMsg& m) { put16(m, 225, 0xFFFF); }, 2},
        {"full frames short of the message", 12, [&](vornNetMsg& m) { put16(m, 225, 2); }, 2},
        {"full frame not finite", 12, [&](vornNetMsg& m) { put32(m, 227, 0x7FC00000); }, 2},
        {"full blade light not finite", 12, [&](vornNetMsg& m) { put32(m, 131, 0x7FC00000); }, 1},
        {"limits short", 44, [](vornNetMsg& m) { --m.length; }, 1},
        {"limits long", 44, [](vornNetMsg& m) { ++m.length; }, 1},
        {"limits index past the things", 44, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }, 1},
        {"limits of no body", 44, [&](vornNetMsg& m) { put16(m, 0, 0); }, 1},
        {"limits signature", 44, [&](vornNetMsg& m) { put32(m, 2, 0x12345); }, 1},
        {"limits not finite", 44, [&](vornNetMsg& m) { put32(m, 6, 0x7FC00000); }, 1},
        {"limits below 0", 44, [&](vornNetMsg& m) { put32(m, 6, 0xBF800000); }, 1},
    };
    for (const Case& c : cases)
    {
        vornNetMsg m = find(c.id, c.slot);
        // For an id that was not sent, find returned an empty message with id 0, so the id is set
        // here in either case.
        m.id = c.id;
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
        // The cases share one world B. A case that changed it would spoil the comparison for those
        // after it, so the first difference ends the test.
        ASSERT_EQ(before, Dump()) << c.what;
    }
}

// A value animation of a thing's light is taken only as its starter makes it: the thing it names being
// the right one does not let a kind of two ways of changing, or an option no animation has, through.
TEST_F(NetSyncTest, AThingsLightAnimationIsTakenOnlyInTheFormItsStarterMakes)
{
    NewWorld();
    vornValueAnimSlot* slot = vornValueAnim_ThingLight(crate, 0.5f, 2.0f, 1);
    ASSERT_NE(nullptr, slot);
    // The id is copied out because the reset below empties the animations and the slot can no
    // longer be asked. It is also how the receiver's copy is looked up.
    const uint32_t id = slot->id;
    ASSERT_EQ(1, vornNetWorld_SendAnim(slot, 0, VORNNETMSG_ALL_CHANNELS));
    vornValueAnim_Reset();
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    // The first row adds no bit and must be taken. It shows that the other four are refused for
    // the added bit and not for something else in the message.
    const struct
    {
        const char* what;
        uint32_t extra; // flag bits added
        int taken;
    } cases[] = {
        {"as sent", 0, 1},
        {"an option no animation has", 0x10, 0},
        {"an unknown bit of the low word", 0x8000, 0},
        {"two ways of changing", VORNVALUEANIM_CEL, 0},
        {"a sky beside the thing", VORNVALUEANIM_CEILING_SKY, 0},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh world and no animations, so one left by the accepted case
        // cannot be found by a later lookup. The rebuilt crate has the network id the message
        // names, because the serials start again.
        NewWorld();
        vornValueAnim_Reset();
        vornNetMsg m = sent[0];
        // The flags lie at offset 4, lowest byte first. They are put together, given the extra
        // bits and written back in the same order. The highest byte is widened to unsigned before
        // the shift, which would otherwise run into the sign bit.
        uint32_t flags = m.payload[4] | m.payload[5] << 8 | m.payload[6] << 16 | static_cast<uint32_t>(m.payload[7]) << 24;
        flags |= c.extra;
        for (int i = 0; i < 4; ++i)
            m.payload[4 + i] = static_cast<uint8_t>(flags >> (8 * i));
        EXPECT_EQ(c.taken, vornNetMsg_Dispatch(&m)) << c.what;
        // The answer alone is not enough: an animation with the sent id must exist after an
        // accepted message and must be absent after a refused one.
        EXPECT_EQ(c.taken != 0, vornValueAnim_FindById(id) != nullptr) << c.what;
    }
    vornValueAnim_Reset();
}

// The global state ends with the music: a flag, the script's volume, and the track range only while
// the music plays. Both forms are taken (a save made while the music played loads); a flag of 2 is not.
TEST_F(NetSyncTest, TheGlobalStateIsTakenWithTheMusicPlayingOrNot)
{
    NewWorld();
    ASSERT_EQ(1, vornNetWorld_SendGlobalState(0, VORNNETMSG_ALL_CHANNELS));
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    // Counting from the end works because nothing plays: no track range follows, so the message
    // closes with the flag and the four volume bytes. The next line confirms that the flag was
    // found.
    const uint32_t flagAt = sent[0].length - 5; // the flag, then the volume's four bytes
    ASSERT_EQ(0, sent[0].payload[flagAt]) << "nothing plays here";
    // Flag and track bytes have to agree. 0 without tracks and 1 with three bytes are taken; 1
    // without them, 0 with them, and 2 are refused.
    const struct
    {
        uint8_t flag;
        uint32_t tracks; // bytes of the track range that follow
        int taken;
    } cases[] = {{0, 0, 1}, {1, 3, 1}, {1, 0, 0}, {0, 3, 0}, {2, 3, 0}};
    for (const auto& c : cases)
    {
        vornNetMsg m = sent[0];
        m.payload[flagAt] = c.flag;
        // The track bytes go after the volume, at the end of the message, and the length grows
        // with each of them. Three bytes are written as 2, 3 and 4.
        for (uint32_t i = 0; i < c.tracks; ++i)
            m.payload[m.length++] = static_cast<uint8_t>(2 + i);
        EXPECT_EQ(c.taken, vornNetMsg_Dispatch(&m)) << int(c.flag) << " with " << c.tracks;
    }
    // The head: no master script (-1) is taken, as above; one that is not there, or a fire start that is
    // not a number, is not.
    ASSERT_EQ(nullptr, vornCog_masterCog);
    const auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    vornNetMsg m = sent[0];
    // The master script is the first field of the message. 999 is past the four instances this
    // world has room for.
    put32(m, 0, 999);
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << "master script 999";
    m = sent[0];
    put32(m, 8, 0x7FC00000);
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << "fire start not a number";
}

TEST_F(NetSyncTest, SectorFlagsSwitchTheAdjoinsOnlyWhenTheBitChanges)
{
    NewWorld();
    vornSector* room = &world->sectors[0];
    vornAdjoin* adjoin = room->firstAdjoin;
    ASSERT_NE(nullptr, adjoin);
    // The bit is set just long enough to be sent and then cleared again. The same world can then
    // act as the receiver, and the message brings a change to it.
    room->flags |= VORNSECTOR_ADJOINS_OFF;
    vornNetWorld_SendSectorFlags(room, 0, VORNNETMSG_ALL_CHANNELS);
    room->flags &= ~VORNSECTOR_ADJOINS_OFF;
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].sequence); // switching off goes plain
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_FALSE(adjoin->flags & VORNADJOIN_VISIBLE);
    const uint32_t off = adjoin->flags;
    // The second time the bit is already set in the sector, so the adjoin flags must stay as the
    // first message left them. Switching them on each message, rather than on a change of the bit,
    // would show here.
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(off, adjoin->flags);
    // A surface whose material has no such cel takes the current one.
    vornSurface* wall = &world->surfaces[1];
    // The walls of this level have no material, so cel 3 cannot exist and the receiver stores -1,
    // the mark for the current cel.
    wall->face.cel = 3;
    vornNetWorld_SendSurface(wall, 0, VORNNETMSG_ALL_CHANNELS);
    sent = Sent();
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(-1, wall->face.cel);
}

TEST_F(NetSyncTest, AWholeRecordIsTakenOnlyOutsideAMultiplayerGameOrDuringAJoin)
{
    NewWorld();
    ChangeThings();
    SendThings();
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(11u, sent.size());
    NewWorld();
    // The second message of SendThings is the actor's whole record. It names a class script that
    // the fresh actor does not have, so the script pointer tells whether the record was applied.
    vornNetMsg m = sent[1];
    const uint32_t submodes = vornMode_block.submodeFlags;
    // The flag and the hooks are global and are put back at the end. Between here and there stand
    // only EXPECTs; an ASSERT would leave the test early and pass the changed values on to the
    // next one.
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    const vornNetMsgHooks saved = *vornNetMsg_GetHooks();
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(nullptr, actor->classCog);
    vornNetMsgHooks joining = saved;
    // One hook differs from the saved set, the one that says a join is going on. The same message
    // that was refused above is now taken.
    joining.synchronising = [] { return 1; };
    vornNetMsg_SetHooks(&joining);
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(instance, actor->classCog);
    vornNetMsg_SetHooks(&saved);
    vornMode_block.submodeFlags = submodes;
}

TEST_F(NetSyncTest, DamageIsTakenFromTheHostAloneAndChecked)
{
    NewWorld();
    // The hook is a plain function pointer, so its lambda can capture nothing; a static local can
    // be used without a capture. It outlives the test, hence the clear when the test is repeated.
    static std::vector<std::string> dealt;
    dealt.clear();
    const vornWorldHooks saved = *vornWorld_GetHooks();
    vornWorldHooks hooks = saved;
    // Logs a hit as thing<source:amount/class, with the amount in six decimals, so 12.5 from the
    // crate on the actor reads "1<0:12.500000/3". The source is read without a test for null,
    // because the receiver puts the thing itself there when none is named.
    hooks.things.actorDamage = [](vornThing* thing, vornThing* source, float amount, uint32_t damageClass) {
        dealt.push_back(std::to_string(thing->index) + "<" + std::to_string(source->index) + ":" +
                        std::to_string(amount) + "/" + std::to_string(damageClass));
        return amount;
    };
    vornWorld_SetHooks(&hooks);
    vornNetThing_SendDamage(actor, crate, 12.5f, 3, 0, VORNNETMSG_ALL_CHANNELS);
    vornNetThing_SendDamage(actor, nullptr, 2.0f, 1, 0, VORNNETMSG_ALL_CHANNELS);
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(2u, sent.size());
    // The first twelve bytes are the actor's id 0x10002, the crate's id 0x10001 and 12.5 as a
    // float. The damage class follows in two bytes, which makes 14.
    EXPECT_EQ("020001000100010000004841", Hex(sent[0]).substr(0, 24));
    EXPECT_EQ(14u, sent[0].length);
    for (vornNetMsg m : sent)
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    // An attacker unknown here leaves the thing hurting itself.
    EXPECT_EQ((std::vector<std::string>{"1<0:12.500000/3", "1<1:2.000000/1"}), dealt);

    dealt.clear();
    auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The class takes the last two bytes, at 12 and 13. Setting the upper one to 0x80 turns 3 into
    // a negative number.
    const struct
    {
        const char* what;
        std::function<void(vornNetMsg&)> edit;
    } damaged[] = {
        {"short", [](vornNetMsg& m) { --m.length; }},
        {"long", [](vornNetMsg& m) { ++m.length; }},
        {"unknown thing", [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"amount not finite", [&](vornNetMsg& m) { put32(m, 8, 0x7FC00000); }},
        {"negative class", [](vornNetMsg& m) { m.payload[13] = 0x80; }},
    };
    for (const auto& c : damaged)
    {
        vornNetMsg m = sent[0];
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
    }
    // In a multiplayer game only the host deals damage.
    const uint32_t submodes = vornMode_block.submodeFlags;
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    const vornNetMsgHooks savedNet = *vornNetMsg_GetHooks();
    vornNetMsgHooks net = savedNet;
    // Network id 7 is slot 0, the host, and any other id is slot 2. The same message is therefore
    // refused from sender 9 and taken from sender 7.
    net.playerOfNetId = [](int32_t netId) { return netId == 7 ? 0 : 2; };
    vornNetMsg_SetHooks(&net);
    vornNetMsg m = sent[0];
    m.sender = 9;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m));
    m.sender = 7;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    vornNetMsg_SetHooks(&savedNet);
    vornMode_block.submodeFlags = submodes;
    vornWorld_SetHooks(&saved);
    // The list was emptied before the damaged messages, so a single entry shows that neither they
    // nor the message from sender 9 reached the hook.
    EXPECT_EQ(std::vector<std::string>{"1<0:12.500000/3"}, dealt);
}

TEST_F(NetSyncTest, AThingMayNotRideOnWhatItCarries)
{
    NewWorld();
    // The pack rides on the crate and the crate on the actor. A message that puts the actor on the
    // pack would close a ring, and the receiver has to follow the chain beyond the first carrier
    // to see it.
    vornThing_AttachToThing(pack, crate);
    vornThing_AttachToThing(crate, actor);
    vornNetMsg m{};
    // The message is written by hand in the layout of an attachment to a thing: the rider's id,
    // the flags in 16 bits, the carrier's id and three floats of offset. No local attachment is
    // needed for that, so the ring never has to exist in the world.
    tByteWriter w = vornNetMsg_Begin(&m, VORNNETTHING_MSG_ATTACH);
    stdBytes_WriteI32(&w, static_cast<int32_t>(actor->netId));
    stdBytes_WriteI16(&w, VORNTHING_ON_THING);
    stdBytes_WriteI32(&w, static_cast<int32_t>(pack->netId));
    for (int i = 0; i < 3; ++i)
        stdBytes_WriteF32(&w, 0.0f);
    ASSERT_EQ(1, vornNetMsg_End(&m, &w));
    const std::string before = Dump();
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(before, Dump());
    // Riding on a thing outside the chain is taken.
    vornThing_Detach(pack);
    // With the pack off the crate, the very message that was refused is taken: the crate rides on
    // the actor and the actor on the pack, with no ring. Both links are then undone before the
    // world goes.
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(pack, actor->attachedTo);
    vornThing_Detach(actor);
    vornThing_Detach(crate);
}

TEST_F(NetSyncTest, TheThingSyncListGoesOutThroughTheStream)
{
    NewWorld();
    // One other machine in the game, so that a reliable message waits for its acknowledgement.
    vornNetMsgHooks twoPlayers{};
    twoPlayers.slotInUse = [](int) { return 1; };
    twoPlayers.playerCount = [] { return 2; };
    vornNetMsg_SetHooks(&twoPlayers);
    // The marks are set in the order crate, pack, actor, which is not the order of their indexes
    // (0, 4, 1). The messages come out in the order of marking.
    vornThing_MarkSync(crate, VORNTHING_SYNC_POSITION);
    vornThing_MarkSync(pack, VORNTHING_SYNC_STATE | VORNTHING_SYNC_POSITION);
    vornThing_MarkSync(actor, VORNTHING_SYNC_FULL | VORNTHING_SYNC_STATE);
    vornThing_SendSync();
    vornNetMsg_SetHooks(nullptr);
    std::vector<std::string> seen;
    // A sequence number other than 0 marks a message that waits for its acknowledgement; a plain
    // one has 0.
    for (const vornNetMsg& m : Sent())
        seen.push_back(std::to_string(m.id) + (m.sequence ? " reliable" : ""));
    // A full record stands for the state as well (an actor's with its limits); a state goes before the
    // position, which alone goes plain.
    EXPECT_EQ((std::vector<std::string>{"1", "11 reliable", "1", "12 reliable", "44 reliable"}), seen);
}

TEST_F(NetSyncTest, ChangedSectorsGoAsTheirStateOrTheirFlagsAndOnlyAdjoinsSwitchedOffGoPlain)
{
    NewWorld();
    vornNetMsgHooks twoPlayers{};
    twoPlayers.slotInUse = [](int) { return 1; };
    twoPlayers.playerCount = [] { return 2; };
    vornNetMsg_SetHooks(&twoPlayers);
    vornNetWorld_SetSync(1);
    // Room 0 is marked for its full state and goes as message 18. Room 1 has another mark, 0x2,
    // and goes as its flags in message 3.
    vornSector_MarkChanged(&world->sectors[0], VORNSECTOR_SYNC_FULL);
    vornSector_MarkChanged(&world->sectors[1], 0x2);
    vornSector_SyncChanged();
    // The first pass has used up the marks, so the second sends room 1 alone. Its flags now switch
    // the adjoins off, and that message goes plain where the one before was reliable.
    world->sectors[1].flags |= VORNSECTOR_ADJOINS_OFF;
    vornSector_MarkChanged(&world->sectors[1], 0x2);
    vornSector_SyncChanged();
    vornNetWorld_SetSync(0);
    vornNetMsg_SetHooks(nullptr);
    std::vector<std::string> seen;
    for (const vornNetMsg& m : Sent())
        seen.push_back(std::to_string(m.id) + (m.sequence ? " reliable" : ""));
    EXPECT_EQ((std::vector<std::string>{"18 reliable", "3 reliable", "3"}), seen);
}

TEST_F(NetSyncTest, AWholeRecordSetsDownWhatTheSlotsOldThingCarried)
{
    NewWorld();
    vornThing_AttachToThing(pack, crate);
    vornNetThing_SendFull(crate, 0, VORNNETMSG_ALL_CHANNELS);
    vornNetThing_SendFull(&world->things[actor->index], 0, VORNNETMSG_ALL_CHANNELS);
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(3u, sent.size()); // the actor's record is followed by its limits (message 44)
    EXPECT_EQ(VORNNETTHING_MSG_ACTOR_LIMITS, sent[2].id);
    // The record goes back into the world it came from, where it replaces the thing in slot 0. It
    // says nothing of riders, so the pack must be set down with both ends of the link cleared.
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(0u, pack->attachFlags);
    EXPECT_EQ(nullptr, pack->attachedTo);
    EXPECT_EQ(nullptr, crate->firstAttached);
    // A player record no longer names a thing its slot lost.
    actor->actor.player = &vornPlayer_slots[PLAYER_SLOT];
    vornPlayer_slots[PLAYER_SLOT].thing = actor;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[1]));
    EXPECT_EQ(nullptr, vornPlayer_slots[PLAYER_SLOT].thing);
}

TEST_F(NetSyncTest, SoundsPlayedAndStoppedKeepTheirBytesAndRefuseDamage)
{
    NewWorld();
    // The sender reads only the sound's index; whether the receiver has the sound is its own business.
    vornSound sound{};
    // The index goes out in two bytes, low one first, and appears as 0380 in each of the three
    // messages.
    sound.index = 0x8003;
    const tsVector3 at{1.5f, 2.0f, 0.25f};
    // Runs one send and returns a copy of the shared buffer. The copy is needed because the next
    // send builds its message in the same place.
    auto built = [](auto send)
    {
        send();
        return vornNetMsg_buffer;
    };
    // Nothing goes out on no channel, but the message is built in the shared buffer.
    const vornNetMsg onThing = built([&] {
        vornNetThing_SendSound(crate, nullptr, &sound, 0.5f, 4.0f, VORNSOUNDMIXER_ON_THING | VORNSOUNDMIXER_LOOP |
                               VORNSOUNDMIXER_PLAYING, 77, 0, 0);
    });
    const vornNetMsg atPlace = built([&] {
        vornNetThing_SendSound(nullptr, &at, &sound, 1.0f, 8.0f, VORNSOUNDMIXER_AT_POSITION, 78, 0, 0);
    });
    const vornNetMsg everywhere = built([&] { vornNetThing_SendSound(nullptr, nullptr, &sound, 0.75f, -0.5f, 0, 79, 0, 0); });
    // The literals join into one string, one piece per field: flags, two floats, sound index,
    // thing id and play handle 77 (4d). Played at a place, the message has three floats instead of
    // the id; played everywhere, it has nothing between the index and the handle.
    EXPECT_EQ("10:81000000" "0000003f" "00008040" "0380" "01000100" "4d000000", std::to_string(onThing.id) + ":" + Hex(onThing));
    EXPECT_EQ("10:40000000" "0000803f" "00000041" "0380" "0000c03f" "00000040" "0000803e" "4e000000",
              std::to_string(atPlace.id) + ":" + Hex(atPlace));
    EXPECT_EQ("10:00000000" "0000403f" "000000bf" "0380" "4f000000", std::to_string(everywhere.id) + ":" + Hex(everywhere));
    // A sound this machine does not have, a thing it does not have, a flag no sender asks for: refused.
    vornNetMsg m = onThing;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m));
    // Three base messages are used because the field to spoil lies at offset 14 in a different
    // form in each: the thing's id in one, the first float of the position in another. Bytes C0
    // and 7F at the top of a float make it 0x7FC00000, not a number.
    const struct
    {
        const char* what;
        vornNetMsg base;
        std::function<void(vornNetMsg&)> edit;
    } damaged[] = {
        {"short", everywhere, [](vornNetMsg& x) { --x.length; }},
        {"long", everywhere, [](vornNetMsg& x) { ++x.length; }},
        {"state bit", everywhere, [](vornNetMsg& x) { x.payload[2] = 0x02; }},
        {"volume not finite", everywhere, [](vornNetMsg& x) { x.payload[7] = 0x7F; x.payload[6] = 0xC0; }},
        {"position not finite", atPlace, [](vornNetMsg& x) { x.payload[17] = 0x7F; x.payload[16] = 0xC0; }},
        {"unknown thing", onThing, [](vornNetMsg& x) { x.payload[14] = 0x55; }},
    };
    const std::string before = Dump();
    for (const auto& c : damaged)
    {
        vornNetMsg x = c.base;
        c.edit(x);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&x)) << c.what;
    }
    // A stop names a play handle: one no channel has is no fault; a damaged stop is refused.
    vornNetMsg stop{};
    // A stop is eight bytes, the play handle and a float. 4242 belongs to no sound played here,
    // and the message still counts as taken.
    tByteWriter w = vornNetMsg_Begin(&stop, VORNNETTHING_MSG_STOP_SOUND);
    stdBytes_WriteU32(&w, 4242);
    stdBytes_WriteF32(&w, 0.5f);
    ASSERT_EQ(1, vornNetMsg_End(&stop, &w));
    EXPECT_EQ(1, vornNetMsg_Dispatch(&stop));
    vornNetMsg bad = stop;
    --bad.length;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&bad));
    bad = stop;
    bad.payload[7] = 0x7F;
    bad.payload[6] = 0xC0;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&bad));
    EXPECT_EQ(before, Dump());
}

namespace
{
using tChange = std::function<void(vornThing&)>;

// The fields of a thing that its whole record (12) carries, one change each, for the common part,
// a body with a player slot and scripts, a path mover with frames, a shot and an explosion.
std::vector<std::pair<const char*, tChange>> CommonChanges()
{
    // Each change must leave its field with another value than the one the thing has, or the field
    // would be reported as not carried. The two script changes set null and so rely on withScripts
    // having set both; the sector change swaps room 0 and room 1 by flipping the index's lowest
    // bit.
    return {
        {"position", [](vornThing& t) { t.position.y += 0.5f; }},
        {"right", [](vornThing& t) { t.orientation.right.z = 0.25f; }},
        {"forward", [](vornThing& t) { t.orientation.forward.x = 0.25f; }},
        {"up", [](vornThing& t) { t.orientation.up.y = 0.25f; }},
        {"sector", [](vornThing& t) { t.sector = &vornWorld_current->sectors[t.sector->index ^ 1]; }},
        {"template", [](vornThing& t) { t.templ = &vornWorld_current->templates[5]; }},
        {"signature", [](vornThing& t) { t.signature += 7; }},
        {"net id", [](vornThing& t) { t.netId += 9; }},
        {"flags", [](vornThing& t) { t.flags ^= 0x400000; }},
        {"lifetime", [](vornThing& t) { t.lifetimeMs += 11; }},
        {"timer", [](vornThing& t) { t.timerDueMs += 13; }},
        {"pulse period", [](vornThing& t) { t.pulsePeriodMs += 17; }},
        {"next pulse", [](vornThing& t) { t.nextPulseMs += 19; }},
        {"user value", [](vornThing& t) { t.userValue += 2.5f; }},
        {"geometry mode", [](vornThing& t) { t.render.geometryMode ^= 1; }},
        {"collide type", [](vornThing& t) { t.collideType ^= 2; }},
        {"collide size", [](vornThing& t) { t.collideSize += 0.125f; }},
        {"light", [](vornThing& t) { t.light += 0.375f; }},
        {"game flags", [](vornThing& t) { t.gameFlags ^= 0x20; }},
        {"class script", [](vornThing& t) { t.classCog = nullptr; }},
        {"capture script", [](vornThing& t) { t.captureCog = nullptr; }},
    };
}

std::vector<std::pair<const char*, tChange>> BodyChanges()
{
    // The two effect changes do not touch the thing but the player record it names. They need a
    // body with a player and are the reason why the test also keeps a copy of slot 3. The
    // player-slot change points the body at slot 5 without telling that slot.
    return {
        {"type flags", [](vornThing& t) { t.actor.typeFlags ^= 0x8; }},
        {"health", [](vornThing& t) { t.actor.health += 3; }},
        {"speed bonus", [](vornThing& t) { t.actor.speedBonus += 0.5f; }},
        {"head pitch", [](vornThing& t) { t.actor.headAngles.x += 5; }},
        {"head yaw", [](vornThing& t) { t.actor.headAngles.y += 5; }},
        {"head roll", [](vornThing& t) { t.actor.headAngles.z += 5; }},
        {"blade light", [](vornThing& t) { t.actor.light2Intensity += 0.25f; }},
        {"light intensity", [](vornThing& t) { t.actor.lightIntensity += 0.25f; }},
        {"voice busy", [](vornThing& t) { t.actor.voiceBusyUntilMs += 23; }},
        {"player slot", [](vornThing& t) { t.actor.player = &vornPlayer_slots[5]; }},
        {"tint effect", [](vornThing& t) { ++t.actor.player->tintEffect; }},
        {"sector tint effect", [](vornThing& t) { ++t.actor.player->sectorTintEffect; }},
        {"physics flags", [](vornThing& t) { t.physics.flags ^= 0x40; }},
        {"velocity", [](vornThing& t) { t.physics.velocity.z += 1; }},
        {"turning", [](vornThing& t) { t.physics.angularVelocity.x += 1; }},
    };
}

std::vector<std::pair<const char*, tChange>> PathChanges()
{
    // These need a thing with at least two frames, since the last two entries write to frame 1.
    // The frame count goes down rather than up, so the writer does not read past the array.
    return {
        {"path flags", [](vornThing& t) { t.path.flags ^= 0x4; }},
        {"direction", [](vornThing& t) { t.path.direction.y += 1; }},
        {"remaining time", [](vornThing& t) { t.path.remainingTime += 1; }},
        {"speed", [](vornThing& t) { t.path.speed += 1; }},
        {"rotation rate", [](vornThing& t) { t.path.rotationRate += 1; }},
        {"pivot", [](vornThing& t) { t.path.pivot.z += 1; }},
        {"rotation amount", [](vornThing& t) { t.path.rotationAmount.x += 1; }},
        {"rotation progress", [](vornThing& t) { t.path.rotationProgress += 0.25f; }},
        {"blocked count", [](vornThing& t) { ++t.path.blockedCount; }},
        {"current frame", [](vornThing& t) { ++t.path.currentFrame; }},
        {"next frame", [](vornThing& t) { ++t.path.nextFrame; }},
        {"goal frame", [](vornThing& t) { ++t.path.goalFrame; }},
        {"start right", [](vornThing& t) { t.path.startOrientation.right.y += 1; }},
        {"start forward", [](vornThing& t) { t.path.startOrientation.forward.z += 1; }},
        {"start up", [](vornThing& t) { t.path.startOrientation.up.x += 1; }},
        {"start position", [](vornThing& t) { t.path.startOrientation.pos.x += 1; }},
        {"target angles", [](vornThing& t) { t.path.targetAngles.y += 1; }},
        {"frame count", [](vornThing& t) { --t.path.frameCount; }},
        {"frame position", [](vornThing& t) { t.path.frames[1].position.z += 1; }},
        {"frame angles", [](vornThing& t) { t.path.frames[1].angles.x += 1; }},
    };
}
} // namespace

// Message 12 is one field list walked by the writer and the reader: every field of the thing it
// carries changes the record, and a record read into a fresh world writes the same bytes again.
TEST_F(NetSyncTest, AWholeRecordCarriesEveryFieldBothWays)
{
    struct tKind
    {
        const char* what;
        // Called after NewWorld, once for each kind. The functions read the fixture's crate, actor
        // and mover at that moment; a thing picked while the table is built would belong to a
        // world already deleted.
        std::function<vornThing*()> make;
        std::vector<std::pair<const char*, tChange>> changes;
    };
    // Gives the thing both scripts and the flag that puts them in the record. Lifetime, user value
    // and game flags get values of their own, so that the copy in the fresh world has something to
    // bring back.
    auto withScripts = [this](vornThing* thing) {
        thing->flags |= VORNTHING_HAS_COG;
        thing->classCog = thing->captureCog = instance;
        thing->lifetimeMs = 100;
        thing->userValue = 1.5f;
        thing->gameFlags = 0x3;
        return thing;
    };
    std::vector<std::pair<const char*, tChange>> body = CommonChanges(), path = CommonChanges();
    for (auto& c : BodyChanges())
        body.push_back(c);
    for (auto& c : PathChanges())
        path.push_back(c);
    path.erase(std::remove_if(path.begin(), path.end(), [](const auto& c) { return std::string(c.first) == "template"; }),
               path.end()); // the template chooses the movement block
    // The body's list drops the template change as well: template 5 is an item, while the actor
    // comes from template 2.
    body.erase(std::remove_if(body.begin(), body.end(), [](const auto& c) { return std::string(c.first) == "template"; }),
               body.end());
    const tKind kinds[] = {
        {"a body",
         [&] {
             vornThing* a = withScripts(actor);
             a->actor.player = &vornPlayer_slots[PLAYER_SLOT];
             vornPlayer_slots[PLAYER_SLOT].thing = a;
             vornPlayer_slots[PLAYER_SLOT].tintEffect = 2;
             vornPlayer_slots[PLAYER_SLOT].sectorTintEffect = 4;
             a->actor.health = 30;
             a->actor.headAngles = {1, 2, 3};
             a->physics.velocity = {0.5f, 0.25f, 0};
             return a;
         },
         body},
        {"a path mover",
         [&] {
             vornThing* m = withScripts(mover);
             m->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(3 * sizeof(vornPathFrame)));
             m->path.frameCount = m->path.frameCapacity = 3;
             for (uint32_t i = 0; i < 3; ++i)
                 m->path.frames[i] = {{5, 1.0f + static_cast<float>(i), 0.25f}, {0, 10.0f * static_cast<float>(i), 0}};
             m->path.speed = 2;
             m->path.currentFrame = 1;
             m->path.nextFrame = m->path.goalFrame = 2;
             m->path.startOrientation.right = {1, 0, 0};
             return m;
         },
         path},
        {"a shot",
         [&] {
             withScripts(crate);
             crate->type = VORNTHING_WEAPON;
             crate->weapon.typeFlags = 0x21;
             crate->weapon.damage = 12;
             crate->weapon.bounceCount = 2;
             return crate;
         },
         CommonChanges()},
        {"an explosion",
         [&] {
             withScripts(crate);
             crate->type = VORNTHING_EXPLOSION;
             crate->explosion.typeFlags = 0x14; // none that the explosion's set-up changes (animation, roll)
             return crate;
         },
         CommonChanges()},
    };
    // The first Sent() throws away whatever is still waiting, so the result belongs to this thing
    // alone. The whole record is the first message; for an actor its limits follow and are left
    // aside. If nothing went out, an empty message is returned and the check above has already
    // reported it.
    auto record = [this](vornThing* thing) {
        Sent();
        EXPECT_EQ(1, vornNetThing_SendFull(thing, 0, VORNNETMSG_ALL_CHANNELS));
        const std::vector<vornNetMsg> sent = Sent();
        EXPECT_FALSE(sent.empty());
        return sent.empty() ? vornNetMsg{} : sent[0];
    };
    for (const tKind& kind : kinds)
    {
        NewWorld();
        vornThing* thing = kind.make();
        const vornNetMsg whole = record(thing);
        const std::string bytes = Hex(whole);
        // The names are gathered instead of failing at the first one, so a single run lists the
        // fields that the record does not carry.
        std::vector<std::string> unsent;
        for (const auto& [name, change] : kind.changes)
        {
            // The thing and player slot 3 are copied as they are and written back after the
            // change, so the next record is compared with the same starting values. The copy is a
            // plain one: pointers are kept, not what they point to.
            const vornThing kept = *thing;
            const vornPlayerInfo keptPlayer = vornPlayer_slots[PLAYER_SLOT];
            change(*thing);
            // A record that still has the same bytes after the change means that the writer does
            // not send the field.
            if (Hex(record(thing)) == bytes) unsent.push_back(name);
            *thing = kept;
            vornPlayer_slots[PLAYER_SLOT] = keptPlayer;
        }
        std::vector<std::string> kindChanges;
        // These three fields matter to a shot only, so they are not in the common list, which the
        // explosion uses as well.
        if (thing->type == VORNTHING_WEAPON)
            for (const auto& [name, change] : std::vector<std::pair<const char*, tChange>>{
                     {"shot flags", [](vornThing& t) { t.weapon.typeFlags ^= 0x2; }},
                     {"damage", [](vornThing& t) { t.weapon.damage += 1; }},
                     {"bounces", [](vornThing& t) { ++t.weapon.bounceCount; }}})
            {
                const vornThing kept = *thing;
                change(*thing);
                if (Hex(record(thing)) == bytes) unsent.push_back(name);
                *thing = kept;
            }
        if (thing->type == VORNTHING_EXPLOSION)
        {
            // Flipping the same bit twice brings the old value back, so no copy of the thing is
            // needed here.
            thing->explosion.typeFlags ^= 0x4;
            if (Hex(record(thing)) == bytes) unsent.push_back("explosion flags");
            thing->explosion.typeFlags ^= 0x4;
        }
        EXPECT_TRUE(unsent.empty()) << kind.what << ": fields the record does not carry: " << testing::PrintToString(unsent);

        // Read into a fresh copy of the level, the thing writes the same record again.
        const uint32_t index = thing->index;
        // Index and type are noted while the thing still exists; NewWorld deletes it a few lines
        // below.
        const uint32_t type = thing->type;
        // A shot or an explosion here is the debris crate with another type. It gets its own type
        // back before its world is taken down, and so does the copy at the end of the loop.
        if (type == VORNTHING_WEAPON || type == VORNTHING_EXPLOSION) thing->type = VORNTHING_DEBRIS;
        // The slot lets go of the actor before the world that holds it is deleted. NewWorld clears
        // the slot as well, but only after the old world is gone.
        ReleasePlayer();
        NewWorld();
        vornNetMsg copy = whole;
        ASSERT_EQ(1, vornNetMsg_Dispatch(&copy)) << kind.what;
        vornThing* read = &world->things[index];
        // The copy is sent again and compared byte by byte with the first record. This is stricter
        // than comparing dumps, which round their floats, and it catches a reader that puts a
        // value into the wrong field.
        EXPECT_EQ(Hex(record(read)), bytes) << kind.what;
        if (type == VORNTHING_WEAPON || type == VORNTHING_EXPLOSION) read->type = VORNTHING_DEBRIS;
        ReleasePlayer();
    }
}
