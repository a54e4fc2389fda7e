/*
 * Checks the sound page in both directions: stored settings to slider positions, and slider
 * positions to settings, the mixer limit and the master volume. The steps write slider values
 * straight into the page's elements and close it with Enter or Escape, so the conversion is tested
 * apart from mouse handling. The last test leaves the page out and follows the settings through
 * the settings file across a shutdown and a new start. The settings live in one global, which the
 * tests fill inside the running menu before they open the page.
 */
#include "setupKit.h"

#include "stdSound.h"
#include "vornSoundMixer.h"

#include <cmath>

using namespace setupKit;

namespace
{
constexpr int BOX_3D = 7, RESOLUTION = 8, MUSIC = 10, SFX = 14, CHANNELS = 18;

class SoundPage : public SetupTest
{
protected:
    static tMenuElement* At(int i) { return &ozGUISound_GetScreen()->elements[i]; }
};

TEST_F(SoundPage, SlidersMapToTheSettings)
{
    struct Case
    {
        int music, sfx, channels;
        float musicVolume, sfxVolume;
        int numChannels;
    };
    // Volumes are the slider value divided by 100. The channel slider starts at 0 for 8 channels,
    // so 16 stands for 24 and 8 for 16.
    const Case cases[] = {{0, 100, 0, 0.0f, 1.0f, 8}, {50, 25, 16, 0.5f, 0.25f, 24}, {100, 0, 8, 1.0f, 0.0f, 16}};
    for (const Case& c : cases)
    {
        Steps({[&]
               {
                   At(MUSIC)->value = c.music;
                   At(SFX)->value = c.sfx;
                   At(CHANNELS)->value = c.channels;
                   Key(KEY_ENTER);
               }});
        RunInMenu([] { ozGUISound_Show(); });
        EXPECT_FLOAT_EQ(ozGUISound_settings.musicVolume, c.musicVolume) << c.music;
        EXPECT_FLOAT_EQ(ozGUISound_settings.sfxVolume, c.sfxVolume) << c.sfx;
        EXPECT_EQ(ozGUISound_settings.numChannels, c.numChannels) << c.channels;
        // OK also applies the settings at once: the mixer takes the channel count and the effects
        // volume becomes the master volume.
        EXPECT_EQ(vornSoundMixer_GetLimit(), c.numChannels);
        EXPECT_FLOAT_EQ(stdSound_masterVolume, c.sfxVolume);
    }
}

TEST_F(SoundPage, ShowsTheSettingsAndCancelKeepsThem)
{
    texts["GUI_LOWRESSOUNDS"] = u"Low";
    Steps({[&]
           {
               EXPECT_EQ(At(MUSIC)->value, 50);
               EXPECT_EQ(At(SFX)->value, 80);
               EXPECT_EQ(At(CHANNELS)->value, 12);
               EXPECT_EQ(Shown(At(RESOLUTION)), u"Low");
               // Without a sound device there is no 3-D sound to offer.
               EXPECT_EQ(At(BOX_3D)->visible, stdSound_IsStarted());
               // A changed slider makes the Cancel check mean something; with it untouched, the
               // music volume would stay 0.5 either way.
               At(MUSIC)->value = 0;
               Key(KEY_ESCAPE);
           }});
    int result = 0;
    RunInMenu(
        [&]
        {
            // The 20 channels show as 12 on the slider, which counts from 8, and the fourth value,
            // 1, makes the resolution read Low.
            ozGUISound_settings = {0.5f, 0.8f, 20, 1, 0};
            result = ozGUISound_Show();
        });
    EXPECT_EQ(result, -1);
    EXPECT_FLOAT_EQ(ozGUISound_settings.musicVolume, 0.5f);
}

// A plain OK keeps the volume a slider made: the page shows the stored float rounded, not cut. The
// values are among those whose stored float lies just under the step (v x 0.01 x 100 < v), and the
// ends.
TEST_F(SoundPage, PlainOkKeepsTheVolumeASliderMade)
{
    for (int v : {0, 5, 23, 49, 80, 99, 100})
    {
        // For 23 the stored float times 100 is a little below 23. Cutting it would show 22, and
        // each plain OK would then turn the volume down by one step.
        const float volume = static_cast<float>(v) * 0.01f;
        Steps({[&]
               {
                   EXPECT_EQ(At(MUSIC)->value, v);
                   EXPECT_EQ(At(SFX)->value, v);
                   Key(KEY_ENTER);
               }});
        RunInMenu(
            [&]
            {
                ozGUISound_settings = {volume, volume, 20, 0, 0};
                ozGUISound_Show();
            });
        EXPECT_FLOAT_EQ(ozGUISound_settings.musicVolume, volume) << v;
        EXPECT_FLOAT_EQ(ozGUISound_settings.sfxVolume, volume) << v;
    }
}

TEST_F(SoundPage, SettingsRoundTripThroughTheSettingsFileWithinRange)
{
    struct Case
    {
        float music, sfx;
        int channels, threeD;
        float musicRead, sfxRead;
        int channelsRead, threeDRead;
    };
    // Channels are held between 8 and 24, so 99 comes back as 24 and -4 as 8, and a 3-D flag of 5
    // becomes 1. NaN compares false with every number, so it is a case of its own; it reads as
    // full volume.
    const Case cases[] = {
        {0.25f, 0.5f, 12, 1, 0.25f, 0.5f, 12, 1},
        // Damaged or hand-edited values come back inside their sliders' ranges.
        {7.0f, -3.0f, 99, 5, 1.0f, 0.0f, 24, 1},
        {NAN, 0.3f, -4, 0, 1.0f, 0.3f, 8, 0},
    };
    for (const Case& c : cases)
    {
        // Runs ahead of the start that reads the settings, so each case begins with these values
        // in the file.
        before = [&]
        {
            stdRegistry_WriteFloat("musicVolume", c.music);
            stdRegistry_WriteFloat("sfxVolume", c.sfx);
            stdRegistry_WriteInt("numChannels", c.channels);
            stdRegistry_WriteInt("b3DSound", c.threeD);
        };
        ozSoundSettings read{};
        Run([&] { read = ozGUISound_settings; });
        EXPECT_FLOAT_EQ(read.musicVolume, c.musicRead) << c.channels;
        EXPECT_FLOAT_EQ(read.sfxVolume, c.sfxRead) << c.channels;
        EXPECT_EQ(read.numChannels, c.channelsRead);
        EXPECT_EQ(read.requested3D, c.threeDRead);
    }
    // What shutdown wrote is what the next start reads.
    before = [] {};
    // With the hook emptied above, the last case's damaged values are not written again over what
    // the first run stores.
    ozSoundSettings read{};
    Run([&] { ozGUISound_settings = {0.75f, 0.125f, 10, 0, 0}; });
    Run([&] { read = ozGUISound_settings; });
    EXPECT_FLOAT_EQ(read.musicVolume, 0.75f);
    EXPECT_FLOAT_EQ(read.sfxVolume, 0.125f);
    EXPECT_EQ(read.numChannels, 10);
}
} // namespace
