// The sound cache (lengths, the folder search, lazy loading, the budget and its second-chance
// reclaim, the "sounds" section) and sound classes (the .snd reader, the 95 modes, variant choice and
// what a variant plays). The cache needs a device: the loopback device stands in for one.

#include "World/worldTest.h"

#include "support/waveKit.h"

#include "vornSound.h"
#include "vornSoundClass.h"

#include "platAudio.h"

#include "stdConffile.h"

#include <vector>

namespace
{
using namespace waveKit;

class vornSoundCache : public WorldTest
{
protected:
    void SetUp() override
    {
        if (!platAudio_StartupLoopback(22050)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
        ASSERT_EQ(1, vornSound_StartupCache());
        ASSERT_EQ(1, vornSoundClass_Startup());
        world = vornWorld_New();
        vornWorld_current = world;
        vornWorld_loading = world;
        world->sounds = static_cast<vornSound*>(vornWorld_AllocArray(16, sizeof(vornSound)));
        world->soundCapacity = 16;
        world->soundClasses = static_cast<vornSoundClass*>(vornWorld_AllocArray(4, sizeof(vornSoundClass)));
        world->soundClassCapacity = 4;
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        vornWorld_Delete(world);
        vornWorld_loading = nullptr;
        vornSoundClass_SetPlayer(nullptr);
        vornSoundClass_Shutdown();
        vornSound_SetBudget(VORNSOUND_BUDGET);
        vornSound_ShutdownCache();
        platAudio_Shutdown();
    }

    // A mono 16-bit file of `bytes` data bytes.
    void WriteSound(const std::string& relative, uint32_t bytes)
    {
        folder.Write(relative, Wave(std::vector<int16_t>(bytes / 2, 1000)));
    }

    vornWorld* world = nullptr;
};

TEST_F(vornSoundCache, TheLengthDividesByTheRateInKilohertzFirst)
{
    WaveLayout stereo;
    stereo.channels = 2;
    folder.Write("sound/long.wav", Wave(std::vector<int16_t>(44000, 0), stereo));
    vornSound* sound = vornSound_Load("long.wav", 0);
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(88000u, sound->dataBytes);
    EXPECT_EQ(1000u, sound->lengthMs); // 88000 / 22 / 2 / 2, not the 997.7 ms it plays
    EXPECT_EQ(0u, sound->flags);
    EXPECT_EQ(1u, sound->recentlyUsed);
    EXPECT_EQ(0u, sound->index);
    EXPECT_EQ(sound, vornSound_GetByIndex(0));
    EXPECT_EQ(nullptr, vornSound_GetByIndex(1));
    EXPECT_EQ(nullptr, vornSound_GetByIndex(VORNSOUND_STATIC_INDEX));
}

TEST_F(vornSoundCache, TheSoundFolderComesBeforeTheVoiceFolder)
{
    WriteSound("sound/both.wav", 100);
    WriteSound("voice/both.wav", 200);
    WriteSound("voice/line.wav", 300);
    EXPECT_EQ(100u, vornSound_Load("both.wav", 0)->dataBytes);
    EXPECT_EQ(300u, vornSound_Load("line.wav", 0)->dataBytes);
    EXPECT_EQ(vornSound_Load("both.wav", 0), vornSound_Load("both.wav", 0));
    EXPECT_EQ(2u, world->soundCount);
}

TEST_F(vornSoundCache, NamesThatPlayNothingMakeNoEntry)
{
    WriteSound("sound/ok.wav", 100);
    folder.Write("secret.wav", Wave(std::vector<int16_t>(50, 0)));
    WaveLayout slow;
    slow.rate = 999;
    folder.Write("sound/slow.wav", Wave(std::vector<int16_t>(50, 0), slow));
    for (const char* name : {"none", "NONE", "missing.wav", "../secret.wav", "/etc/passwd", "slow.wav", ""})
        EXPECT_EQ(nullptr, vornSound_Load(name, 0)) << name;
    EXPECT_EQ(0u, world->soundCount);
    world->soundCapacity = 0;
    EXPECT_EQ(nullptr, vornSound_Load("ok.wav", 0)); // a full array
}

TEST_F(vornSoundCache, SamplesLoadOnDemandAndAFailedLoadKeepsNothing)
{
    WriteSound("sound/a.wav", 1000);
    vornSound* sound = vornSound_Load("a.wav", 0);
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(0u, vornSound_GetLoadedBytes());
    sound->recentlyUsed = 0;
    tSoundBuffer* copy = vornSound_EnsureLoaded(sound);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(VORNSOUND_LOADED, sound->flags);
    EXPECT_EQ(1u, sound->recentlyUsed);
    EXPECT_EQ(1000u, vornSound_GetLoadedBytes());
    EXPECT_EQ(1000u, platAudio_BufferSize(copy));
    EXPECT_EQ(0, vornSound_LoadData(sound)); // loaded already
    stdSound_BufferRelease(copy);
    EXPECT_EQ(1, vornSound_Unload(sound));
    EXPECT_EQ(0u, vornSound_GetLoadedBytes());

    folder.Write("sound/a.wav", Wave(std::vector<int16_t>(100, 0))); // shorter than its entry says
    EXPECT_EQ(0, vornSound_LoadData(sound));
    EXPECT_EQ(0u, sound->flags);
    EXPECT_EQ(0u, vornSound_GetLoadedBytes());
}

TEST_F(vornSoundCache, TheBudgetUnloadsIdleSoundsAndSparesRecentOnesOnce)
{
    constexpr uint32_t MB = 1048576;
    vornSound* s[5];
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".wav";
        WriteSound("sound/" + name, MB);
        s[i] = vornSound_Load(name.c_str(), 0);
        ASSERT_NE(nullptr, s[i]);
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(1, vornSound_LoadData(s[i]));
    EXPECT_EQ(VORNSOUND_BUDGET, vornSound_GetLoadedBytes()); // exactly the budget: nothing unloaded

    // One more: every sound is still marked from its creation, so the first walk only clears marks
    // and the second unloads a and b (1 MB + 100 KB are needed).
    ASSERT_EQ(1, vornSound_LoadData(s[4]));
    const uint32_t expected1[] = {0, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expected1[i], s[i]->flags & VORNSOUND_LOADED) << i;
    EXPECT_EQ(3 * MB, vornSound_GetLoadedBytes());

    // d is played (recently used again), c is not; a comes back within the budget, then b needs room:
    // the walk goes on from where it stopped, takes c, spares d and e once, and takes a.
    stdSound_BufferRelease(vornSound_EnsureLoaded(s[3]));
    ASSERT_EQ(1, vornSound_LoadData(s[0]));
    s[2]->inUse = 0;
    ASSERT_EQ(1, vornSound_LoadData(s[1]));
    const uint32_t expected2[] = {0, 1, 0, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expected2[i], s[i]->flags & VORNSOUND_LOADED) << i;
    EXPECT_EQ(3 * MB, vornSound_GetLoadedBytes());

    // A sound in use is never taken; with nothing else to take the load goes over the budget.
    for (vornSound* sound : s) sound->inUse = 1;
    tSoundBuffer* again = vornSound_EnsureLoaded(s[2]);
    ASSERT_NE(nullptr, again); // reloads on demand
    stdSound_BufferRelease(again);
    ASSERT_EQ(1, vornSound_LoadData(s[0]));
    EXPECT_EQ(5 * MB, vornSound_GetLoadedBytes());
}

TEST_F(vornSoundCache, TheSectionListsSoundsAndLoadsThoseAskedForAgain)
{
    WriteSound("sound/a.wav", 100);
    WriteSound("sound/b.wav", 100);
    folder.Write("section.txt", "world sounds 4\na.wav\nb.wav load\nmissing.wav\na.wav load\nend\n");
    vornWorld* fresh = vornWorld_New();
    vornWorld_loading = fresh;
    ASSERT_EQ(1, stdConffile_Open("section.txt"));
    EXPECT_EQ(1, vornSound_ReadSection(fresh, 0));
    stdConffile_Close();
    ASSERT_EQ(2u, fresh->soundCount);
    EXPECT_EQ(4u, fresh->soundCapacity);
    EXPECT_EQ(VORNSOUND_LOADED, fresh->sounds[0].flags); // named again with a word: loaded
    EXPECT_EQ(0u, fresh->sounds[1].flags);               // new entries stay lazy
    vornWorld_Delete(fresh);
    EXPECT_EQ(0u, vornSound_GetLoadedBytes());
    EXPECT_EQ(nullptr, vornSound_Load("a.wav", 0)); // the name left the hash with its world
}

// What the class hands to the channels.
struct PlayLog
{
    int atPos = 0, onThing = 0;
    vornSound* sound = nullptr;
    float volume = 0, minDistance = 0, maxDistance = 0;
    uint32_t flags = 0;
    int playing = -1; // what findPlaying answers
};
PlayLog playLog;

const vornSoundClassPlayer logPlayer = {
    [](vornSound* sound, const tsVector3*, vornSector*, float volume, float minD, float maxD, uint32_t flags) {
        ++playLog.atPos;
        playLog = {playLog.atPos, playLog.onThing, sound, volume, minD, maxD, flags, playLog.playing};
        return static_cast<vornSoundChannel*>(nullptr);
    },
    [](vornSound* sound, vornThing*, float volume, float minD, float maxD, uint32_t flags) {
        ++playLog.onThing;
        playLog = {playLog.atPos, playLog.onThing, sound, volume, minD, maxD, flags, playLog.playing};
        return static_cast<vornSoundChannel*>(nullptr);
    },
    [](vornThing*, vornSound*) { return playLog.playing; }, nullptr};

TEST_F(vornSoundCache, AClassFileMapsModesToVariantsInFileOrder)
{
    WriteSound("sound/step1.wav", 100);
    WriteSound("sound/step2.wav", 100);
    WriteSound("sound/step3.wav", 100);
    folder.Write("misc/snd/walker.snd", "# a walker\n"
                                        "create step1.wav 0 1 5 0.8\n"
                                        "hurtimpact none\n"
                                        "hurtimpact step1.wav\n"
                                        "lwalkhard step1.wav\n"
                                        "lwalkhard step2.wav 40\n"
                                        "lwalkhard step3.wav\n"
                                        "moving step2.wav 400\n"
                                        "notamode step1.wav\n"
                                        "death1 missing.wav\n"
                                        "death1\n");
    vornSoundClass* walker = vornSoundClass_Load("walker.snd");
    ASSERT_NE(nullptr, walker);
    EXPECT_EQ(walker, vornSoundClass_Load("walker.snd"));
    EXPECT_EQ(nullptr, vornSoundClass_Load("none"));
    EXPECT_EQ(nullptr, vornSoundClass_Load("absent.snd"));
    EXPECT_EQ(nullptr, vornSoundClass_Load("../misc/snd/walker.snd"));
    EXPECT_EQ(1u, world->soundClassCount);

    const vornSoundVariant* create = walker->modes[1];
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(0u, create->flags);
    EXPECT_FLOAT_EQ(1.0f, create->minDistance);
    EXPECT_FLOAT_EQ(5.0f, create->maxDistance);
    EXPECT_FLOAT_EQ(0.8f, create->volume);
    const int hurt = vornSoundClass_FindMode("hurtimpact");
    ASSERT_EQ(56, hurt);
    ASSERT_NE(nullptr, walker->modes[hurt]);
    EXPECT_EQ(nullptr, walker->modes[hurt]->sound); // silent, yet counted
    EXPECT_EQ(2u, walker->modes[hurt]->variantCount);
    const int walk = vornSoundClass_FindMode("lwalkhard");
    ASSERT_EQ(3u, walker->modes[walk]->variantCount);
    EXPECT_STREQ("step2.wav", vornSoundClass_GetVariant(walker, walk, 1)->sound->name);
    EXPECT_EQ(VORNSOUNDCLASS_DEFAULT_FLAGS, vornSoundClass_GetVariant(walker, walk, 2)->flags);
    EXPECT_FLOAT_EQ(0.5f, vornSoundClass_GetVariant(walker, walk, 2)->minDistance);
    EXPECT_FLOAT_EQ(2.5f, vornSoundClass_GetVariant(walker, walk, 2)->maxDistance);
    EXPECT_EQ(nullptr, walker->modes[vornSoundClass_FindMode("death1")]);
    EXPECT_EQ(1, vornSoundClass_FindMode("create"));
    EXPECT_EQ(87, vornSoundClass_FindMode("surprise"));
    EXPECT_EQ(95, vornSoundClass_FindMode("reserved8"));
    EXPECT_EQ(0, vornSoundClass_FindMode("notamode"));
    EXPECT_STREQ("lrunmetal", vornSoundClass_ModeName(12));

    vornSoundClass_SetPlayer(&logPlayer);
    vornThing thing{};
    thing.soundClass = walker;
    playLog = {};
    vornSoundClass_PlayModeFirst(&thing, 1); // flags word 0: on the thing
    EXPECT_EQ(1, playLog.onThing);
    vornSoundClass_PlayModeVolume(&thing, walk, 0.5f); // default 0x40: at the point
    EXPECT_EQ(1, playLog.atPos);
    EXPECT_FLOAT_EQ(0.5f, playLog.volume);
    const int moving = vornSoundClass_FindMode("moving");
    playLog.playing = 3; // some channel plays it: a 0x400 sound does not start again
    vornSoundClass_PlayModeFirst(&thing, moving);
    EXPECT_EQ(1, playLog.onThing + playLog.atPos - 1);
    playLog.playing = -1;
    vornSoundClass_PlayModeFirst(&thing, moving);
    EXPECT_EQ(2, playLog.onThing);
    EXPECT_EQ(0x400u, playLog.flags);
    // Nothing for a silent variant, a mode out of range, a mode without variants or no class.
    const int before = playLog.onThing + playLog.atPos;
    vornSoundClass_PlayModeFirst(&thing, hurt);
    vornSoundClass_PlayModeFirst(&thing, 96);
    vornSoundClass_PlayModeFirst(&thing, 2);
    thing.soundClass = nullptr;
    vornSoundClass_PlayMode(&thing, walk);
    EXPECT_EQ(before, playLog.onThing + playLog.atPos);
    EXPECT_EQ(1, vornSoundClass_SetForThing(&thing, walker));
    EXPECT_EQ(0, vornSoundClass_SetForThing(&thing, walker));
}

TEST(vornSoundClassChoice, VariantsByRandomNumberAndByFraction)
{
    struct RandomCase { uint32_t n; int r; int k; };
    const RandomCase randoms[] = {{1, 32767, 0}, {3, 0, 0}, {3, 10922, 0}, {3, 10923, 1}, {3, 21844, 1},
                                  {3, 21845, 2}, {3, 32767, 2}, {2, 16383, 0}, {2, 16384, 1}};
    for (const RandomCase& c : randoms)
        EXPECT_EQ(c.k, vornSoundClass_ChooseRandom(c.n, c.r)) << c.n << " " << c.r;
    struct FractionCase { uint32_t n; float f; int k; };
    // The fraction's index is one before its slot from the third slot on: the last variant is never
    // chosen, as documented.
    const FractionCase fractions[] = {{3, 0.2f, 0}, {3, 0.5f, 0}, {3, 0.9f, 1}, {3, 1.0f, 1}, {4, 0.5f, 1},
                                      {4, 0.74f, 1}, {4, 0.75f, 2}, {4, 1.0f, 2}, {1, 0.9f, 0}, {3, -1.0f, 0},
                                      {5, 0.99f, 3}};
    for (const FractionCase& c : fractions)
        EXPECT_EQ(c.k, vornSoundClass_ChooseByFraction(c.n, c.f)) << c.n << " " << c.f;
}
} // namespace
