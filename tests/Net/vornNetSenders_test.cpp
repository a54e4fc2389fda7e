// Who may send what, as a table: every message id (0..64) from the host, from the machine whose player
// the message names, from another machine with a slot and from a machine without one, as a client and
// as the host receive it. The thing a message names is found by where each message keeps it; the
// owner of a thing is the slot whose player drives it, never a field of the message.

#include "Engine/engineKit.h"
#include "support/levelKit.h"

#include "vornNetLoop.h"
#include "vornNetMsg.h"

#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBytes.h"

#include "tsMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Slots: 0 the host, 1 the owner of the thing messages name, 2 another client, 3 this machine when it
// is a client. 999 has no slot.
constexpr int32_t HOST = 100, OWNER = 200, OTHER = 300, LOCAL = 400, STRANGER = 999;
bool hostHere = false; // this machine hosts (slot 0 is then its own)

int SlotOf(int32_t id)
{
    switch (id)
    {
    case HOST: return 0;
    case OWNER: return 1;
    case OTHER: return 2;
    case LOCAL: return 3;
    default: return -1;
    }
}

const vornNetMsgHooks HOOKS = {
    .playerOfNetId = SlotOf,
    .netIdOfSlot = [](int slot) { return slot >= 0 && slot < 4 ? (slot + 1) * 100 : 0; },
    .slotInUse = [](int slot) { return slot >= 0 && slot < 4 ? 1 : 0; },
    .playerCount = [] { return 4; },
    .localSlot = [] { return hostHere ? 0 : 3; },
    .heard = nullptr,
    .isHost = [] { return hostHere ? 1 : 0; },
    .synchronising = [] { return 0; },
    .hostNetId = [] { return HOST; },
    .eject = nullptr,
    .now = [] { return 10000u; },
};

// Where each message names the thing or player it is about (the layouts of the messages).
enum Where
{
    NOTHING,
    ID_AT_0,    // a thing's network id at offset 0
    ID_AT_4,    // at offset 4
    INDEX_AT_0, // a thing's index in the array, 16 bits
    SLOT_AT_0,  // a player slot, 32 bits
    SLOT16_AT_0,
    SOUND, // play flags "on a thing", two floats, a sound index, then the thing's id
};

struct Row
{
    int id;
    Where where;
    const char* expect; // host, owner, other client, stranger: 1 taken, 0 refused
};

// Ids without a row have no message: refused from everyone.
const Row ROWS[] = {
    {1, ID_AT_0, "1100"},      // position
    {2, NOTHING, "1110"},      // chat: spoken by the slot the transport names
    {3, NOTHING, "1000"},      // sector flags
    {4, ID_AT_0, "1100"},      // fire: the firing thing
    {5, ID_AT_0, "1100"},      // death
    {6, NOTHING, "1000"},      // damage
    {7, ID_AT_0, "1100"},      // model
    {8, NOTHING, "1110"},      // script message: its handler checks the source
    {9, ID_AT_0, "1100"},      // keyframe
    {10, SOUND, "1100"},       // sound on a thing
    {11, ID_AT_0, "1100"},     // thing state
    {12, NOTHING, "1000"},     // full thing
    {13, NOTHING, "1000"},     // script state
    {14, NOTHING, "1000"},     // surface
    {15, NOTHING, "1000"},     // AI block
    {16, NOTHING, "1000"},     // inventory bin
    {17, NOTHING, "1000"},     // value animation
    {18, NOTHING, "1000"},     // sector
    {19, ID_AT_0, "1100"},     // submode
    {20, NOTHING, "1000"},     // path move
    {21, NOTHING, "1000"},     // puppet tracks
    {22, NOTHING, "1000"},     // attach
    {23, NOTHING, "1000"},     // timed event
    {24, NOTHING, "1000"},     // camera
    {25, ID_AT_4, "1100"},     // take request: the taker
    {26, NOTHING, "1000"},     // taken
    {27, ID_AT_0, "1100"},     // stop keyframe
    {28, NOTHING, "1110"},     // stop sound
    {29, NOTHING, "1000"},     // create
    {30, NOTHING, "1000"},     // palette effects
    {31, NOTHING, "1000"},     // global state
    {32, NOTHING, "1000"},     // settings
    {33, NOTHING, "1000"},     // player information
    {34, NOTHING, "1111"},     // join request
    {35, NOTHING, "1000"},     // remove
    {36, NOTHING, "1000"},     // join status
    {37, ID_AT_0, "1100"},     // sound mode
    {38, NOTHING, "1110"},     // ping
    {39, NOTHING, "1110"},     // ping reply
    {40, NOTHING, "1111"},     // acknowledgement
    {41, NOTHING, "1000"},     // player list
    {42, NOTHING, "1000"},     // eject
    {43, NOTHING, "1000"},     // a loop's volume
    {44, NOTHING, "1000"},     // an actor's limits
    {48, INDEX_AT_0, "1100"},  // saber state
    {49, ID_AT_4, "1100"},     // saber information
    {50, SLOT_AT_0, "1100"},   // first-person state
    {51, NOTHING, "0000"},     // first-person keyframe: nothing sends it
    {53, NOTHING, "0000"},     // target marker: saves only
    {54, NOTHING, "0000"},     // waggle: saves only
    {55, NOTHING, "1000"},     // script text
    {56, NOTHING, "1000"},     // end of level
    {57, ID_AT_0, "1100"},     // character request
    {58, NOTHING, "1000"},     // character
    {59, ID_AT_0, "1100"},     // weapon mesh
    {60, SLOT16_AT_0, "1100"}, // team change
};

class NetSendersTest : public EngineTest
{
protected:
    NetSendersTest()
    {
        StartEngine();
        saved = *vornNetMsg_GetHooks();
        vornNetMsg_SetHooks(&HOOKS);
        levelKit::Level level;
        level.rooms = levelKit::Row(1);
        world = level.Build();
        levelKit::MakeCurrent(world);
        vornThing_SetNetSerial(1);
        templ = levelKit::Player();
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{0.5f, 0.5f, 0.5f};
        for (vornThing*& t : things)
        {
            t = vornThing_CreateFromTemplate(&templ, &at, &identity, &world->sectors[0], nullptr);
            EXPECT_NE(nullptr, t);
        }
        door = vornThing_CreateFromTemplate(&templ, &at, &identity, &world->sectors[0], nullptr);
        door->type = VORNTHING_COG;
        for (int i = 0; i < 4; ++i)
        {
            savedSlots[i] = vornPlayer_slots[i];
            vornPlayer_slots[i].flags = VORNPLAYER_IN_USE;
            vornPlayer_slots[i].netId = (i + 1) * 100;
            vornPlayer_slots[i].thing = things[i];
        }
    }
    ~NetSendersTest() override
    {
        for (int i = 0; i < 4; ++i)
            vornPlayer_slots[i] = savedSlots[i];
        vornNetMsg_SetHooks(&saved);
        hostHere = false;
        vornWorld_Delete(world);
        if (vornWorld_current == world) vornWorld_current = nullptr;
    }

    // Message id from sender, naming `subject` (a thing, and its slot for the slot kinds) where the
    // message keeps it; the rest of the payload is zero.
    static vornNetMsg Make(const Row& row, int32_t sender, const vornThing* subject, int slot)
    {
        vornNetMsg msg{};
        msg.id = static_cast<uint16_t>(row.id);
        msg.sender = sender;
        tByteWriter w = stdBytes_Writer(msg.payload, VORNNETMSG_PAYLOAD_SIZE);
        switch (row.where)
        {
        case NOTHING: stdBytes_WriteI32(&w, 0); break;
        case ID_AT_0: stdBytes_WriteI32(&w, static_cast<int32_t>(subject->netId)); break;
        case ID_AT_4:
            stdBytes_WriteI32(&w, 0);
            stdBytes_WriteI32(&w, static_cast<int32_t>(subject->netId));
            break;
        case INDEX_AT_0: stdBytes_WriteU16(&w, static_cast<uint16_t>(subject->index)); break;
        case SLOT_AT_0: stdBytes_WriteI32(&w, slot); break;
        case SLOT16_AT_0: stdBytes_WriteI16(&w, static_cast<int16_t>(slot)); break;
        case SOUND:
            stdBytes_WriteU32(&w, 0x80);
            stdBytes_WriteF32(&w, 1.0f);
            stdBytes_WriteF32(&w, 2.0f);
            stdBytes_WriteU16(&w, 0);
            stdBytes_WriteI32(&w, static_cast<int32_t>(subject->netId));
            break;
        }
        for (int i = 0; i < 40; ++i)
            stdBytes_WriteU8(&w, 0);
        msg.length = static_cast<uint32_t>(stdBytes_WriterSize(&w));
        return msg;
    }

    // The four answers for one id, as "1100".
    std::string Answers(const Row& row)
    {
        const vornThing* owned = things[1];
        std::string out;
        for (int32_t sender : {HOST, OWNER, OTHER, STRANGER})
        {
            const vornNetMsg msg = Make(row, sender, owned, 1);
            out += vornNetMsg_MayApply(&msg) ? '1' : '0';
        }
        return out;
    }

    std::string Expected(int id)
    {
        for (const Row& row : ROWS)
            if (row.id == id) return row.expect;
        return "0000";
    }

    const Row& RowOf(int id)
    {
        static Row none{0, NOTHING, "0000"};
        for (const Row& row : ROWS)
            if (row.id == id) return row;
        none.id = id;
        return none;
    }

    vornNetMsgHooks saved{};
    vornPlayerInfo savedSlots[4]{};
    vornWorld* world = nullptr;
    vornThing templ{};
    vornThing* things[4]{};
    vornThing* door = nullptr;
};
} // namespace

TEST_F(NetSendersTest, EveryIdFromTheHostTheOwnerAnotherClientAndAStrangerOnAClient)
{
    for (int id = 0; id <= VORNNETMSG_MAX_ID; ++id)
        EXPECT_EQ(Expected(id), Answers(RowOf(id))) << "id " << id << " " << vornNetMsg_GetRow(id)->name;
    EXPECT_EQ(nullptr, vornNetMsg_GetRow(VORNNETMSG_MAX_ID + 1));
}

TEST_F(NetSendersTest, TheHostTakesFromItsClientsWhatAClientTakesFromThem)
{
    hostHere = true;
    for (int id = 0; id <= VORNNETMSG_MAX_ID; ++id)
    {
        // The host never hears itself: its column is a client's question alone.
        const std::string expected = Expected(id).substr(1);
        EXPECT_EQ(expected, Answers(RowOf(id)).substr(1)) << "id " << id;
    }
}

TEST_F(NetSendersTest, AThingNoPlayerDrivesAnswersToTheHostAloneAndAThingOfAnotherPlayerToNoClient)
{
    for (const Row& row : ROWS)
    {
        if (row.where != ID_AT_0 && row.where != ID_AT_4 && row.where != INDEX_AT_0 && row.where != SOUND) continue;
        for (const vornThing* subject : {door, things[0], things[2]})
        {
            // A sound may be played on a thing no player drives (a shot of the sender's own) by anyone.
            const bool open = subject == door && row.where == SOUND;
            const vornNetMsg fromOwner = Make(row, OWNER, subject, 1);
            EXPECT_EQ(open, vornNetMsg_MayApply(&fromOwner) != 0) << "id " << row.id << " thing " << subject->index;
            const vornNetMsg fromHost = Make(row, HOST, subject, 1);
            EXPECT_TRUE(vornNetMsg_MayApply(&fromHost)) << "id " << row.id;
        }
    }
    // A sound played where no thing is may come from any machine with a slot.
    vornNetMsg sound = Make(RowOf(10), OWNER, door, 1);
    sound.payload[0] = 0x40;
    EXPECT_TRUE(vornNetMsg_MayApply(&sound));
    // A thing id that names nothing, or a payload too short to name anything, is refused.
    vornNetMsg nothing = Make(RowOf(1), OWNER, things[1], 1);
    nothing.payload[0] ^= 0x55;
    EXPECT_FALSE(vornNetMsg_MayApply(&nothing));
    nothing.length = 3;
    EXPECT_FALSE(vornNetMsg_MayApply(&nothing));
}

TEST_F(NetSendersTest, AJoinerKnowsItsHostFromTheSessionBeforeThePlayerTable)
{
    vornNetMsgHooks joining = HOOKS;
    joining.playerOfNetId = [](int32_t) { return -1; };
    vornNetMsg_SetHooks(&joining);
    for (int id : {32, 33, 36, 41, 12, 14})
    {
        vornNetMsg msg = Make(RowOf(id), HOST, things[1], 1);
        EXPECT_TRUE(vornNetMsg_MayApply(&msg)) << id;
        msg.sender = STRANGER;
        EXPECT_FALSE(vornNetMsg_MayApply(&msg)) << id;
    }
}

// Through the receive loop: what the rule refuses never reaches its handler; it is still acknowledged
// (a refused repeat must not come back for ever).
TEST_F(NetSendersTest, ARefusedMessageIsAcknowledgedButNeverHandled)
{
    static int applied = 0;
    applied = 0;
    const vornNetMsgHandler previous = vornNetMsg_GetHandler(35);
    vornNetMsg_SetHandler(35, [](vornNetMsg*) { return ++applied, 1; });
    vornNetLoop_Open(LOCAL, OTHER);
    vornNetMsg_SetTransport(vornNetLoop_Transport());
    vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    for (int32_t sender : {OWNER, HOST})
    {
        vornNetLoopDatagram d{sender, LOCAL, {}};
        tByteWriter w = stdBytes_Writer(&d.bytes);
        stdBytes_WriteU16(&w, 35);
        stdBytes_WriteU16(&w, 77);
        stdBytes_WriteI32(&w, static_cast<int32_t>(things[0]->netId));
        vornNetLoop_Queue(0)->push_back(d);
    }
    EXPECT_EQ(2, vornNetMsg_ReceiveAll());
    EXPECT_EQ(1, applied); // the host's removal alone
    EXPECT_EQ(2u, vornNetLoop_Queue(1)->size());
    vornNetMsg_receiveEnabled = 0;
    vornNetMsg_SetTransport(nullptr);
    vornNetLoop_Close();
    vornNetMsg_SetHandler(35, previous);
}

// A thing freed (a removal from the host, a script's) is no player's any more: the slot a later thing
// takes is never played as the player.
TEST_F(NetSendersTest, AFreedThingIsUnlinkedFromEveryPlayerRecordAndTheLocalPlayer)
{
    vornPlayer_localThing = things[3];
    world->localPlayer = things[3];
    vornPlayer_slots[2].thing = things[3]; // a stale second record naming it
    const uint32_t index = things[3]->index;
    vornThing_FreeNow(things[3]);
    EXPECT_EQ(nullptr, vornPlayer_slots[3].thing);
    EXPECT_EQ(nullptr, vornPlayer_slots[2].thing);
    EXPECT_EQ(nullptr, vornPlayer_localThing);
    EXPECT_EQ(nullptr, world->localPlayer);
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    const tsVector3 at{0.5f, 0.5f, 0.5f};
    const vornThing* lamp = vornThing_CreateFromTemplate(&templ, &at, &identity, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, lamp);
    EXPECT_EQ(index, lamp->index);
    EXPECT_EQ(nullptr, vornPlayer_slots[3].thing);
    EXPECT_EQ(vornThing_GetByIndex(static_cast<int32_t>(things[1]->index)), vornPlayer_slots[1].thing);
}
