// A sound class (.snd) with its sound, as a level loads them: the input is the class text, and from
// its first "RIFF" on, the bytes of "sound\fuzz.wav" (a class line may name it, or the fixed
// "sound\tone.wav" beside it). The class is read through the world's sounds and soundclass sections
// into a loading world; the sounds it names are loaded with their data, then freed with the world.
#include "fuzzSections.h"

#include "vornMode.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornWorld.h"

#include "stdSound.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A short 8-bit mono PCM tone.
std::vector<uint8_t> Tone()
{
    std::vector<uint8_t> samples(64);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i % 8 < 4 ? 96 : 160);
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [](std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F'};
    u32(wave, static_cast<uint32_t>(36 + samples.size()));
    for (char c : std::string("WAVEfmt "))
        wave.push_back(static_cast<uint8_t>(c));
    u32(wave, 16);
    u16(wave, 1);
    u16(wave, 1);
    u32(wave, 11025);
    u32(wave, 11025);
    u16(wave, 1);
    u16(wave, 8);
    for (char c : std::string("data"))
        wave.push_back(static_cast<uint8_t>(c));
    u32(wave, static_cast<uint32_t>(samples.size()));
    wave.insert(wave.end(), samples.begin(), samples.end());
    return wave;
}

bool Start()
{
    Fuzz_Host();
    // No sound card here: the sound device opens OpenAL's silent output instead of searching.
    setenv("ALSOFT_DRIVERS", "null", 0);
    Fuzz_UseFolderAsGameFolder();
    vornMode_Clear();
    vornWorld_Startup();
    stdSound_Startup();
    // The device's stream thread must be stopped before the program's own exit ends it.
    std::atexit([] { stdSound_Shutdown(); });
    vornSound_StartupCache();
    vornSoundClass_Startup();
    const std::vector<uint8_t> tone = Tone();
    Fuzz_WriteFile("sound/tone.wav", tone.data(), tone.size());
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    const uint8_t* riff = size >= 4 ? static_cast<const uint8_t*>(memmem(data, size, "RIFF", 4)) : nullptr;
    const size_t classBytes = riff ? static_cast<size_t>(riff - data) : size;
    Fuzz_WriteFile("misc/snd/input.snd", data, classBytes);
    Fuzz_WriteFile("sound/fuzz.wav", data + classBytes, size - classBytes);
    const int before = Fuzz_LiveBlocks();
    vornWorld* world = vornWorld_New();
    if (!world) std::abort();
    vornWorld_loading = world;
    Fuzz_ReadSection(world, vornSound_ReadSection, "world sounds 8", "fuzz.wav load\ntone.wav\n");
    Fuzz_ReadSection(world, vornSoundClass_ReadSection, "world soundclasses 2",
                     "0: input.snd\n1: input.snd\n");
    for (uint32_t i = 0; world->sounds && i < world->soundCount; ++i)
        vornSound_LoadData(&world->sounds[i]);
    vornWorld_Delete(world);
    vornWorld_loading = nullptr;
    Fuzz_CheckBalance(before, "vornSoundClass");
    return 0;
}
