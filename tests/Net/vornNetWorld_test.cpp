// The AI block (message 15) is one field list that the writer and the reader both walk: every byte of
// an actor's state reaches the message, and a block read back writes the same bytes again.

#include "Ai/aiTest.h"

#include "vornNetMsg.h"
#include "vornNetWorld.h"

#include "stdCore.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class AIBlockTest : public AITest
{
protected:
    AIBlockTest()
    {
        Build(2);
        world->aiClasses = static_cast<vornAIClassRecord*>(vornWorld_AllocArray(1, sizeof(vornAIClassRecord)));
        world->aiClassCapacity = world->aiClassCount = 1;
        world->aiClasses[0] = *Class();
        world->aiClasses[0].instinctCount = 2;
        world->aiClasses[0].index = 0;
        guard = Actor(&world->aiClasses[0], {1, 1, 0.25f});
        other = Actor(&world->aiClasses[0], {1.5f, 1, 0.25f});
    }

    // The block as sent (the stream's buffer keeps it when no channel is on).
    std::vector<uint8_t> Sent(const vornAIActor& actor)
    {
        EXPECT_EQ(1, vornNetWorld_SendAIBlock(&actor, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS));
        return {vornNetMsg_buffer.payload, vornNetMsg_buffer.payload + vornNetMsg_buffer.length};
    }

    vornThing* guard = nullptr;
    vornThing* other = nullptr;
};

// Every field holds a value of its own, finite, and the remembered things name the other actor.
void Fill(vornAIActor& a, vornThing* other)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&a);
    for (size_t at = offsetof(vornAIActor, mode); at < offsetof(vornAIActor, frames); at += 4)
    {
        const float value = 1.0f + static_cast<float>(at) / 8.0f;
        std::memcpy(bytes + at, &value, sizeof value);
    }
    a.instinctCount = 2;
    for (vornAIThingRef* ref : {&a.target, &a.follow, &a.fleeFrom})
        vornAI_SetThing(*ref, other);
}

// The bytes of the actor that the block carries: from the mode to the frames, less the remembered
// things (sent as the thing's index), the instinct count (the class's) and the states past it.
bool Carried(size_t at, const vornAIActor& a)
{
    const auto inside = [at](size_t offset, size_t size) { return at >= offset && at < offset + size; };
    if (at < offsetof(vornAIActor, mode) || at >= offsetof(vornAIActor, frames)) return false;
    if (inside(offsetof(vornAIActor, instinctCount), sizeof a.instinctCount)) return false;
    const size_t usedStates = offsetof(vornAIActor, states) + a.instinctCount * sizeof(vornAIInstinctState);
    if (at >= usedStates && at < offsetof(vornAIActor, states) + sizeof a.states) return false;
    for (size_t ref : {offsetof(vornAIActor, target), offsetof(vornAIActor, follow), offsetof(vornAIActor, fleeFrom)})
        if (inside(ref, sizeof(vornAIThingRef))) return false;
    return true;
}

TEST_F(AIBlockTest, EveryFieldIsWrittenAndReadBack)
{
    vornAIActor& a = *guard->aiActor;
    Fill(a, other);
    a.frames = static_cast<tsVector3*>(stdCore_host->alloc(3 * sizeof(tsVector3)));
    a.frames[0] = {1, 2, 3};
    a.frames[1] = {4, 5, 6};
    a.frames[2] = {7, 8, 9};
    a.frameCount = a.frameCapacity = 3;
    const std::vector<uint8_t> sent = Sent(a);

    // A byte changed anywhere the block carries changes the message.
    std::vector<std::string> unsent;
    for (size_t at = 0; at < sizeof(vornAIActor); ++at)
    {
        if (!Carried(at, a)) continue;
        vornAIActor changed = a;
        reinterpret_cast<uint8_t*>(&changed)[at] ^= 0x5a;
        if (Sent(changed) == sent) unsent.push_back(std::to_string(at));
    }
    EXPECT_TRUE(unsent.empty()) << "bytes of the actor the block does not carry: " << testing::PrintToString(unsent);

    // Read into the other actor's block emptied, it writes the same bytes again.
    vornNetMsg msg{};
    msg.id = VORNNETWORLD_MSG_AI_BLOCK;
    msg.length = static_cast<uint32_t>(sent.size());
    std::memcpy(msg.payload, sent.data(), sent.size());
    const vornAIActor before = a;
    vornAIActor& b = *guard->aiActor;
    b.frames = nullptr; // the block replaces the array; the test keeps the first
    b.frameCount = b.frameCapacity = 0;
    b.mode = b.nextThinkMs = 0;
    b.target = b.follow = b.fleeFrom = vornAIThingRef{};
    b.homePosition = b.moveTarget = {};
    std::fill(std::begin(b.moods), std::end(b.moods), 0);
    ASSERT_EQ(1, vornNetWorld_HandleAIBlock(&msg));
    EXPECT_EQ(Sent(b), sent);
    EXPECT_EQ(other, vornAI_GetThing(b.fleeFrom));
    ASSERT_EQ(3u, b.frameCount);
    EXPECT_EQ(8.0f, b.frames[2].y);
    // A remembered thing that is gone goes as none and comes back as none, never as the first thing.
    a.fleeFrom = vornAIThingRef{};
    const std::vector<uint8_t> none = Sent(a);
    msg.length = static_cast<uint32_t>(none.size());
    std::memcpy(msg.payload, none.data(), none.size());
    vornAI_SetThing(b.fleeFrom, other);
    ASSERT_EQ(1, vornNetWorld_HandleAIBlock(&msg));
    EXPECT_EQ(nullptr, vornAI_GetThing(b.fleeFrom));
    EXPECT_EQ(other, vornAI_GetThing(b.target));
    stdCore_host->free(before.frames);
}
} // namespace
