// The weapon option lines of a player profile.

#include "vornWeapon.h"

#include "stdConffile.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
class vornWeaponTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;

    int Read(const std::string& text)
    {
        const std::string path = folder.Path("options.plr");
        std::ofstream(path) << text;
        EXPECT_EQ(1, stdConffile_Open(path.c_str()));
        const int result = vornWeapon_ReadConfig();
        stdConffile_Close();
        return result;
    }
};

TEST_F(vornWeaponTest, TheSevenLinesRoundTripInTheirOrder)
{
    vornWeapon_options = {1, 2, 3, 4, 5, 6, 7};
    const std::string path = folder.Path("written.plr");
    ASSERT_EQ(1, stdConffile_OpenWrite(path.c_str()));
    EXPECT_EQ(1, vornWeapon_WriteConfig());
    stdConffile_CloseWrite();
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "autoPickup 1\nautoSwitch 2\nautoReload 3\nmultiAutoPickup 4\nmultiAutoSwitch 5\n"
                          "multiAutoReload 6\nautoAim 7\n");
    vornWeapon_SetDefaults();
    EXPECT_EQ(1, Read(text.str()));
    EXPECT_EQ(vornWeapon_options.autoReload, 3);
    EXPECT_EQ(vornWeapon_options.autoAim, 7);
}

TEST_F(vornWeaponTest, TheFirstWrongLineEndsTheReadKeepingWhatCameBefore)
{
    struct Case
    {
        const char* text;
        int autoPickup, autoSwitch;
    };
    const Case cases[] = {
        {"autoPickup 9\nautoReload 4\n", 9, 3},            // out of order
        {"autoPickup 9\nautoSwitch x\n", 9, 3},            // not a number
        {"autoPickup 9\nautoSwitch 99999999999\n", 9, 3}, // too large for the word
        {"autoPickup 9\n", 9, 3},                          // cut short
        {"flags=24\n", 1, 3},                              // another block
    };
    for (const Case& c : cases)
    {
        vornWeapon_SetDefaults();
        EXPECT_EQ(0, Read(c.text)) << c.text;
        EXPECT_EQ(vornWeapon_options.autoPickup, c.autoPickup) << c.text;
        EXPECT_EQ(vornWeapon_options.autoSwitch, c.autoSwitch) << c.text;
    }
}
} // namespace
