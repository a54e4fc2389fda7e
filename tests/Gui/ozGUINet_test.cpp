// The multiplayer menu and the game list: what a listed session shows (closed, password, team), the
// checks before a session is joined (its version, its episode and level names), the session kept
// selected across refreshes, an empty list, and the join progress the host reports.

#include "guiKit.h"

#include "ozGUINet.h"

#include "stdComm.h"
#include "vornMode.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "platTest.h"

#include <cstring>

using namespace guiKit;

namespace
{
enum : int
{
    G_LIST = 3,
    G_PASSWORD = 5,
    G_LINE1 = 6,
    G_LINE2 = 7,
    G_OK = 9,
};

tCommSession Session(uint8_t id, const char16_t* name, int32_t version, uint32_t flags = 0, int32_t gameFlags = 0)
{
    tCommSession s{};
    s.instance[0] = id;
    s.maxPlayers = 4;
    s.currentPlayers = 1;
    stdWide_SafeCopy(s.name, name, STDCOMM_TEXT);
    std::strcpy(s.levelFolder, "sample");
    std::strcpy(s.levelFile, "arena.ozl");
    s.user3Low = version;
    s.user3High = 3;
    s.sessionFlags = flags;
    s.user2 = gameFlags;
    s.user4 = 180;
    return s;
}

std::vector<tCommSession> listed;
int listings;
int ListSessions(const char16_t*)
{
    ++listings;
    stdComm_sessionCount = 0;
    for (const tCommSession& s : listed)
        stdComm_sessions[stdComm_sessionCount++] = s;
    return 0;
}

class NetScreens : public GuiTest
{
protected:
    int result = 0;
    void SetUp() override
    {
        GuiTest::SetUp();
        texts["GUI_LEVEL"] = u"%ls in %s/%s";
        texts["GUI_NUM_PLAYERS"] = u"%d of %d, up to %ls (%d)";
        texts["RANK_3_L"] = u"Adept";
        texts["GUINET_GAMECLOSED"] = u"Closed";
        texts["GUINET_GAMEPASSWORD"] = u" +password";
        texts["GUINET_GAMETEAM"] = u" +teams";
        texts["GUINET_WRONGVERSION"] = u"Wrong version";
        texts["GUINET_WRONGLEVEL"] = u"Wrong level";
        texts["GUI_NOGAMESTOJOIN"] = u"No games";
        texts["GUINET_JOININGOK"] = u"Joining";
        texts["GUINET_GAMEFULL"] = u"Full";
        listed.clear();
        listings = 0;
        ozGUINet_SetSessionSource(ListSessions);
        ASSERT_EQ(vornNetSession_Startup(), 1);
    }
    void TearDown() override
    {
        vornNetSession_Shutdown();
        ozGUINet_SetSessionSource(nullptr);
        vornMode_block.submodeFlags = 0;
        GuiTest::TearDown();
    }
    static tMenuScreen* List() { return ozGUINet_GetGameListScreen(); }
    static tMenuElement* G(int i) { return El(List(), i); }
    // The list's row chosen as a click would choose it.
    static void Choose(int row)
    {
        G(G_LIST)->value = row;
        stdMenu_ActivateElement(G(G_LIST), List(), G(G_LIST)->rect.x + 1, G(G_LIST)->rect.y + 1, 0);
    }
    // Into the game list: Join, then OK on the one provider.
    void IntoTheGameList()
    {
        // The last step gives the list's first refresh a turn.
        Steps({[] { Centre(El(ozGUINet_GetMenuScreen(), 1)); }, [] { Key(KEY_ENTER); }, [] {}});
    }
    void OutToTheMainMenu()
    {
        Steps({[] { Key(KEY_ESCAPE); }, [] { Key(KEY_ESCAPE); }});
    }
};

TEST(SessionCheck, OnlyASessionOfVersionTenWithPlainNamesCanBeJoined)
{
    struct
    {
        int32_t version;
        const char* folder;
        const char* file;
        const char* why;
    } cases[] = {
        {10, "sample", "arena.ozl", nullptr},
        {9, "sample", "arena.ozl", "GUINET_WRONGVERSION"},
        {11, "sample", "arena.ozl", "GUINET_WRONGVERSION"},
        {10, "..", "arena.ozl", "GUINET_WRONGLEVEL"},
        {10, "sample", "..\\..\\x.ozl", "GUINET_WRONGLEVEL"},
        {10, "sample", "/etc/passwd", "GUINET_WRONGLEVEL"},
        {10, "a/b", "arena.ozl", "GUINET_WRONGLEVEL"},
        {10, "sample", "", "GUINET_WRONGLEVEL"},
        {10, "c:", "arena.ozl", "GUINET_WRONGLEVEL"},
    };
    for (const auto& c : cases)
    {
        tCommSession s = Session(1, u"s", c.version);
        std::strcpy(s.levelFolder, c.folder);
        std::strcpy(s.levelFile, c.file);
        const char* why = "unset";
        EXPECT_EQ(ozGUINet_CheckSession(&s, &why), c.why ? 0 : 1) << c.folder << " " << c.file;
        if (c.why)
            EXPECT_STREQ(why, c.why);
        else
            EXPECT_EQ(why, nullptr);
    }
}

TEST_F(NetScreens, AClosedSessionHasNoOkAndAnOpenOneShowsItsPasswordAndTeams)
{
    listed = {Session(1, u"Shut", 10, STDCOMM_FLAG_NO_JOIN), Session(2, u"Open", 10, 0x400, 1)};
    IntoTheGameList();
    Steps({[&]
           {
               ASSERT_EQ(stdMenu_GetCurrentScreen(), List());
               EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"Shut", u"Open"}));
               EXPECT_FALSE(G(G_OK)->visible); // nothing chosen yet
               Choose(0);
               EXPECT_FALSE(G(G_OK)->visible);
               EXPECT_EQ(Shown(G(G_LINE2)), u"Closed");
               EXPECT_FALSE(G(G_PASSWORD)->visible);
               Choose(1);
               EXPECT_TRUE(G(G_OK)->visible);
               EXPECT_TRUE(G(G_PASSWORD)->visible);
               EXPECT_EQ(Shown(G(G_LINE1)), u"Open in sample/arena.ozl");
               EXPECT_EQ(Shown(G(G_LINE2)), u"1 of 4, up to Adept (3) +password +teams");
           }});
    OutToTheMainMenu();
    EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
    EXPECT_EQ(result, -1);
}

TEST_F(NetScreens, ASessionOfAnotherVersionIsRefusedWithItsReason)
{
    listed = {Session(1, u"Old", 9)};
    IntoTheGameList();
    Steps({[] {
               Choose(0);
               Key(KEY_ENTER);
           },
           [] {
               EXPECT_EQ(Shown(El(stdMenu_GetCurrentScreen(), 1)), u"Wrong version");
               Key(KEY_ENTER);
           },
           [] { EXPECT_EQ(stdMenu_GetCurrentScreen(), List()); }});
    OutToTheMainMenu();
    EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(vornNetSession_IsJoined());
}

TEST_F(NetScreens, TheChosenSessionStaysSelectedWhenARefreshMovesItsRow)
{
    listed = {Session(1, u"A", 10), Session(2, u"B", 10)};
    IntoTheGameList();
    Steps({[] { Choose(1); },
           [&]
           {
               listed = {Session(3, u"C", 10), Session(1, u"A", 10), Session(2, u"B", 10)};
               platTest_AdvanceClock(OZGUINET_REFRESH_MS);
           },
           [&]
           {
               EXPECT_EQ(listings, 2);
               EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"C", u"A", u"B"}));
               EXPECT_EQ(G(G_LIST)->value, 2);
               EXPECT_TRUE(G(G_OK)->visible);
               listed.clear();
               platTest_AdvanceClock(OZGUINET_REFRESH_MS);
           },
           [&]
           {
               // With no session the one row says so and cannot be chosen.
               EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"No games"}));
               EXPECT_TRUE(G(G_LIST)->disabled);
               EXPECT_FALSE(G(G_OK)->visible);
           }});
    OutToTheMainMenu();
    EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
}

TEST_F(NetScreens, JoinProgressChangesTheWaitingTextOrEndsTheWaitWithItsError)
{
    vornNetMsg msg{};
    auto Status = [&](int32_t status)
    {
        msg = {};
        msg.length = 8;
        std::memcpy(msg.payload, &status, 4);
        return ozGUINet_JoinProgress(&msg);
    };
    Steps({[] {
        EXPECT_EQ(Shown(El(stdMenu_GetCurrentScreen(), 1)), u"Full");
        Key(KEY_ENTER);
    }});
    EXPECT_EQ(RunInMenu(
                  [&]
                  {
                      tMenuElement* text = El(ozGUINet_GetWaitScreen(), 1);
                      text->text = u"waiting";
                      EXPECT_EQ(Status(0), 1); // not joining: ignored
                      EXPECT_EQ(Shown(text), u"waiting");
                      vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
                      EXPECT_EQ(Status(2), 1); // a status 2 changes nothing
                      EXPECT_EQ(Shown(text), u"waiting");
                      msg.length = 2; // too short to hold a status
                      EXPECT_EQ(ozGUINet_JoinProgress(&msg), 1);
                      EXPECT_EQ(Status(0), 1);
                      EXPECT_EQ(Shown(text), u"Joining");
                      ozGUINet_GetWaitScreen()->result = 0;
                      EXPECT_EQ(Status(5), 1);
                      EXPECT_EQ(ozGUINet_GetWaitScreen()->result, -2);
                  }),
              0);
}
} // namespace
