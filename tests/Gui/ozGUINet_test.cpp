// The multiplayer menu and the game list: what a listed session shows (closed, password, team), the
// checks before a session is joined (its version, its episode and level names), the session kept
// selected across refreshes, an empty list, and the join progress the host reports.

#include "guiKit.h"

#include "ozGUINet.h"

#include "stdComm.h"
#include "vornMode.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "platNet.h"
#include "platTest.h"
#include "stdWin95.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>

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

// A datagram socket bound to a free loopback port, its address in *at; -1 when it cannot be made.
int LoopbackSocket(sockaddr_in* at)
{
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return -1;
    *at = sockaddr_in{};
    at->sin_family = AF_INET;
    at->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t atSize = sizeof *at;
    if (bind(sock, reinterpret_cast<sockaddr*>(at), sizeof *at) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(at), &atSize) != 0)
    {
        close(sock);
        return -1;
    }
    return sock;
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

// A list that found nothing says so and cannot be chosen; shown again, before its first search, the
// list takes the focus as it did the first time (not the address box).
TEST_F(NetScreens, TheGameListShownAgainAfterAnEmptySearchFocusesTheListAsAtFirst)
{
    IntoTheGameList();
    Steps({[]
           {
               ASSERT_EQ(stdMenu_GetCurrentScreen(), List());
               EXPECT_TRUE(G(G_LIST)->disabled);
               EXPECT_EQ(List()->focused, G(G_LIST));
               Key(KEY_ESCAPE);
           }});
    IntoTheGameList();
    Steps({[]
           {
               ASSERT_EQ(stdMenu_GetCurrentScreen(), List());
               EXPECT_EQ(List()->focused, G(G_LIST));
           }});
    OutToTheMainMenu();
    EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
    EXPECT_EQ(listings, 2);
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
// The game list asks for sessions without waiting for the answer: the menu goes on while the question
// is out, and an answer that comes a step later is listed. The address asked is a plain socket of the
// test that answers only when the test says, with the words a real host gave.
TEST_F(NetScreens, TheSearchForSessionsNeverHoldsTheMenu)
{
    ozGUINet_SetSessionSource(nullptr);
    uint8_t application[PLATNET_GUID_BYTES] = {};
    if (const uint8_t* guid = stdWin95_GetAppGuid()) std::memcpy(application, guid, sizeof application);
    // A late host: a socket on loopback that holds the question until the test answers it.
    sockaddr_in at{};
    const int late = LoopbackSocket(&at);
    ASSERT_GE(late, 0);
    // The answer a host of this application gives, asked of a real one on another node.
    std::vector<uint8_t> answer;
    {
        platNet_SelectNode(1);
        platNetSession hosted{};
        std::memcpy(hosted.application, application, sizeof application);
        stdWide_SafeCopy(hosted.name, u"Late game", PLATNET_NAME_CHARS);
        hosted.maxPlayers = 4;
        ASSERT_EQ(platNet_Host(&hosted, 0), PLATNET_OK);
        platNetSession session{};
        ASSERT_TRUE(platNet_GetSession(&session));
        platNet_SelectNode(0);
        int found = 0;
        platNetSession listed[2];
        ASSERT_EQ(platNet_FindSessions("127.0.0.1", session.port, application, 5000, listed, 2, &found), PLATNET_OK);
        ASSERT_EQ(found, 1);
        // The same question from the test's socket, answered to it.
        uint8_t query[4 + PLATNET_GUID_BYTES] = {'O', 'Z', 'S', 'Q'};
        std::memcpy(query + 4, application, sizeof application);
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        host.sin_port = htons(session.port);
        ASSERT_EQ(sendto(late, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&host), sizeof host),
                  static_cast<ssize_t>(sizeof query));
        uint8_t bytes[1024];
        ssize_t got = -1;
        while (got <= 0)
        {
            platNet_Service();
            got = recv(late, bytes, sizeof bytes, MSG_DONTWAIT);
        }
        answer.assign(bytes, bytes + got);
        platNet_SelectNode(1);
        platNet_Close();
        platNet_SelectNode(0);
    }
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    ozGUINet_SetAddress(address.c_str());
    IntoTheGameList();
    sockaddr_in asker{};
    Steps({[&]
           {
               // The question is out and the menu goes on with nothing listed yet.
               uint8_t query[64];
               socklen_t askerSize = sizeof asker;
               const ssize_t got =
                   recvfrom(late, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&asker), &askerSize);
               EXPECT_EQ(got, 4 + PLATNET_GUID_BYTES);
               EXPECT_TRUE(platNet_Searching());
               EXPECT_EQ(stdComm_sessionCount, 0);
               sendto(late, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&asker), sizeof asker);
           },
           [] {},
           [&]
           {
               // The answer that came after the question is listed.
               EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"Late game"}));
               EXPECT_FALSE(platNet_Searching());
               // The next search, which nobody answers, is heard out for its time by the game's clock.
               platTest_AdvanceClock(OZGUINET_REFRESH_MS);
           },
           [] { EXPECT_TRUE(platNet_Searching()); },
           [] { platTest_AdvanceClock(vornNetSession_SearchWaitMs()); },
           [&]
           {
               EXPECT_FALSE(platNet_Searching());
               EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"No games"}));
           }});
    OutToTheMainMenu();
    EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
    ozGUINet_SetAddress("");
    close(late);
}

// Nothing found at a typed address: the first line says why, an address that does not read as
// ADDRESS:PORT (asked of nobody) apart from one where no game answers (asked, and heard out).
TEST_F(NetScreens, NothingFoundAtATypedAddressSaysWhyOnTheFirstLine)
{
    ozGUINet_SetSessionSource(nullptr);
    texts["GUINET_BADADDRESS"] = u"Unreadable";
    texts["GUINET_NOANSWER"] = u"No answer";
    // A loopback port that nobody holds: a socket's, given back.
    sockaddr_in at{};
    const int probe = LoopbackSocket(&at);
    ASSERT_GE(probe, 0);
    close(probe);
    const std::pair<std::string, std::u16string> cases[] = {
        {"nowhere:port", u"Unreadable"},
        {"127.0.0.1:0", u"Unreadable"},
        {"127.0.0.1:" + std::to_string(ntohs(at.sin_port)), u"No answer"},
    };
    for (const auto& [address, why] : cases)
    {
        SCOPED_TRACE(address);
        ozGUINet_SetAddress(address.c_str());
        IntoTheGameList();
        Steps({[] { platTest_AdvanceClock(vornNetSession_SearchWaitMs()); }, [] {},
               [&]
               {
                   EXPECT_FALSE(platNet_Searching());
                   EXPECT_EQ(Rows(G(G_LIST)), (std::vector<std::u16string>{u"No games"}));
                   EXPECT_EQ(Shown(G(G_LINE1)), why);
                   EXPECT_FALSE(G(G_OK)->visible);
               }});
        OutToTheMainMenu();
        EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowMultiplayer(); }), 0);
        EXPECT_EQ(result, -1);
    }
    ozGUINet_SetAddress("");
}

// The join requests of the wait for the host's state go out through a link whose sends fail as a
// script says: a run of four failures (or any run a success breaks) is waited through, and the fifth
// failure in a row ends the wait with the box, as a host busy loading must not cost the join.
std::deque<int> sendOutcomes;
int sendsTried;
int ScriptedSend(const vornNetMsg*, int32_t)
{
    ++sendsTried;
    if (sendOutcomes.empty()) return 1;
    const int ok = sendOutcomes.front();
    sendOutcomes.pop_front();
    return ok;
}
bool hostAnswers; // the host's player information arrives: the wait is over
int NothingArrives(vornNetMsg*)
{
    if (hostAnswers) vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;
    return 0;
}

TEST_F(NetScreens, AJoinGivesUpOnlyAfterFiveFailedSendsInARow)
{
    texts["GUINET_NOGAMECONNECT"] = u"Cannot reach";
    const vornNetMsgTransport link = {ScriptedSend, NothingArrives};
    vornNetMsg_SetTransport(&link);
    vornNetMsg_syncMode = VORNNETMSG_NETWORK;
    vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    stdComm_inSession = 1;
    struct Case
    {
        std::deque<int> outcomes;
        int sendsAtTheEnd; // when the wait gave up; 0: it never did
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 10},
        {{0, 0, 0, 0, 0}, 5},
    };
    for (const Case& c : cases)
    {
        sendOutcomes = c.outcomes;
        sendsTried = 0;
        hostAnswers = false;
        const int steps = static_cast<int>(c.outcomes.size()) + 3;
        for (int i = 0; i < steps; ++i)
            Steps({[] { platTest_AdvanceClock(OZGUINET_WAIT_STEP_MS); }});
        if (c.sendsAtTheEnd)
            Steps({[&]
                   {
                       EXPECT_EQ(sendsTried, c.sendsAtTheEnd);
                       EXPECT_EQ(Shown(El(stdMenu_GetCurrentScreen(), 1)), u"Cannot reach");
                       Key(KEY_ENTER);
                   }});
        else
            Steps({[&]
                   {
                       // Still waiting after every send the script holds: the host's state ends the wait.
                       EXPECT_GE(sendsTried, static_cast<int>(c.outcomes.size()));
                       EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUINet_GetWaitScreen());
                       hostAnswers = true;
                   }});
        EXPECT_EQ(RunInMenu([&] { result = ozGUINet_ShowSync(); }), 0);
        EXPECT_EQ(result, c.sendsAtTheEnd ? -2 : 1);
    }
    stdComm_inSession = 0;
    vornNetMsg_receiveEnabled = 0;
    vornNetMsg_syncMode = 0;
    vornNetMsg_SetTransport(nullptr);
}
} // namespace
