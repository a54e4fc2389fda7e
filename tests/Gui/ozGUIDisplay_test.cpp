/*
 * Checks how the display settings start out, survive from one run to the next and change through
 * the settings page. The `before` hook puts values into the registry for a run, and Run and
 * RunInMenu then execute a body in which the global ozDisplaySettings can be read or changed.
 * Results are copied out of that body and compared afterwards. The page test instead queues its
 * clicks and edits with Steps, which must be done before RunInMenu opens the page that plays them.
 */
#include "setupKit.h"

#include "ozCommandLine.h"
#include "ozMain.h"

#include "tsSpanBuffer.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

using namespace setupKit;

namespace
{
// Indexes into the elements array of the display screen; they must follow its order, or At returns
// a different element.
constexpr int BOX_3D = 7, MODES = 9, VIEW = 15, TEXDIM = 19, ADVANCED = 21;

class DisplaySettings : public SetupTest
{
protected:
    static tMenuElement* At(int i) { return &ozGUIDisplay_GetScreen()->elements[i]; }
    // A plain copy of the settings, so that values seen inside Run can still be compared after it
    // has returned.
    struct Chosen
    {
        int device, width, height, bits, device3D, accel, viewSize, modeIndex;
        uint8_t guid3D[16];
    };
    static Chosen Read()
    {
        const ozDisplaySettingsRecord& s = ozDisplaySettings;
        // Width, height and bits start at 0 and stay so when the device or mode index lies outside
        // the list, so a bad index fails the comparison instead of reading past the arrays.
        Chosen c{s.deviceIndex, 0, 0, 0, s.device3D, s.b3DAccel, s.viewSize, s.modeIndex, {}};
        std::memcpy(c.guid3D, s.device3DGuid, 16);
        tDisplayEnv* env = stdDisplayEnv_Build();
        if (env && s.deviceIndex < env->numDevices && s.modeIndex < env->devices[s.deviceIndex].numModes)
        {
            const tVideoMode& m = env->devices[s.deviceIndex].modes[s.modeIndex];
            c.width = m.format.width;
            c.height = m.format.height;
            c.bits = m.format.colorFormat.bitsPerPixel;
        }
        // The mode's numbers were copied above because `m` refers into this environment and is
        // dead after the free.
        stdDisplayEnv_Free(env);
        return c;
    }
};

TEST_F(DisplaySettings, AFirstRunTakesSixFortyByFourEightyInSoftwareAtViewSizeFive)
{
    struct Case
    {
        int highRes;
        int width, height;
    };
    for (const Case& c : {Case{1, 640, 480}, Case{0, 320, 200}})
    {
        // Without the settings file each case is a first run; the second would otherwise meet what
        // the first one stored.
        std::filesystem::remove(settings);
        before = [&] { stdRegistry_WriteInt("bHighResGraphicsInstall", c.highRes); };
        Chosen chosen{};
        Run([&] { chosen = Read(); });
        EXPECT_EQ(chosen.width, c.width);
        EXPECT_EQ(chosen.height, c.height);
        EXPECT_EQ(chosen.bits, 8);
        EXPECT_EQ(chosen.device3D, OZGUIDISPLAY_SOFTWARE_3D);
        EXPECT_EQ(chosen.accel, 0);
        EXPECT_EQ(chosen.viewSize, 5);
        EXPECT_EQ(std::memcmp(chosen.guid3D, ozGUIDisplay_softwareGuid, 16), 0);
        // The full view spans the whole mode, 640 or 320 pixels wide.
        EXPECT_EQ(ozDisplaySettings.viewSizes[OZGAME_FULL_VIEW].width, static_cast<uint32_t>(c.width));
    }
}

TEST_F(DisplaySettings, StoredValuesComeBackAndUnknownDevicesFallBackToSoftware)
{
    before = [] {};
    Chosen first{};
    // The first run only changes the settings, the second reads them back, so the values have to
    // pass through the store between the two.
    Run([&]
        {
            ozDisplaySettings.viewSize = 8;
            ozDisplaySettings.gammaLevel = 3;
            ozDisplaySettings.modeIndex = 1;
        });
    Run([&] { first = Read(); });
    EXPECT_EQ(first.viewSize, 8);
    EXPECT_EQ(first.modeIndex, 1);

    // A device that is gone, a 3-D request without hardware and values out of range.
    before = []
    {
        // The remaining 13 bytes are zero.
        const uint8_t gone[16] = {9, 9, 9};
        stdRegistry_WriteBinary("displayDeviceGUID", gone, 16);
        stdRegistry_WriteInt("b3DAccel", 1);
        // 40 is cut to the full view, the gamma level -2 is raised to 0, and mode 999 gives way to
        // 640x480 in 8 bits.
        stdRegistry_WriteInt("viewSize", 40);
        stdRegistry_WriteInt("gammaLevel", -2);
        stdRegistry_WriteInt("displayMode", 999);
    };
    Chosen second{};
    Run([&] { second = Read(); });
    EXPECT_EQ(second.device3D, OZGUIDISPLAY_SOFTWARE_3D);
    EXPECT_EQ(second.width, 640);
    EXPECT_EQ(second.bits, 8);
    EXPECT_EQ(second.viewSize, OZGAME_FULL_VIEW);
    EXPECT_EQ(ozDisplaySettings.gammaLevel, 0);
    // Without 3-D hardware the stored 1 must become 0; with it either value passes.
    EXPECT_EQ(second.accel, ozGUIDisplay_Has3DHardware() ? second.accel : 0);
}

TEST_F(DisplaySettings, ThePageStoresOnOkAndCancelUndoes)
{
    ozCommandLine_options.displayConfig = 0;
    Steps({[&]
           {
               EXPECT_EQ(At(ADVANCED)->visible, 0);
               EXPECT_EQ(At(BOX_3D)->visible, ozGUIDisplay_Has3DHardware());
               // Only 8-bit modes are offered without 3-D hardware.
               // Each size once, and only sizes every renderer draws.
               std::set<std::pair<int, int>> sizes;
               for (const std::u16string& row : Rows(At(MODES)))
               {
                   const std::string text = stdWide_ToUtf8(row.c_str());
                   EXPECT_NE(row.find(u" 8bpp"), std::u16string::npos) << text;
                   int w = 0, h = 0;
                   // ASSERT leaves this step at once, so the key press at its end would not be
                   // reached.
                   ASSERT_EQ(std::sscanf(text.c_str(), "%dx%d", &w, &h), 2) << text;
                   // insert reports false in `second` for a size already in the set.
                   EXPECT_TRUE(sizes.insert({w, h}).second) << text << " listed twice";
                   EXPECT_TRUE(tsSpanBuffer_SizeFits(w, h)) << text;
               }
               EXPECT_TRUE(sizes.count({640, 480}));
               // Changed before Escape so that the cancel has something to undo: the view size
               // must still be 5 afterwards.
               At(VIEW)->value = 2;
               Key(KEY_ESCAPE);
           }});
    int result = 0;
    RunInMenu([&] { result = ozGUIDisplay_Show(); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ozDisplaySettings.viewSize, 5);

    Steps({[&]
           {
               At(VIEW)->value = 2;
               At(MODES)->value = 0;
               stdWide_SafeCopy(At(TEXDIM)->buffer, u"abc", 8);
               Key(KEY_ENTER);
           }});
    RunInMenu([&] { result = ozGUIDisplay_Show(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ozDisplaySettings.viewSize, 2);
    EXPECT_EQ(ozDisplaySettings.minTextureDimension, 0); // not a number stores 0
}
} // namespace
