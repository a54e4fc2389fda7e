// The session wrapper's own rules: the session name packed as "name:folder:file" and split again at
// the first ':', the second ':' and the next line feed, each part cut to 31 characters; addresses with
// an optional port; a session hosted, found, joined and renamed through the wrapper on loopback, the
// four user words carried (the third as high and low halves), and the reports of players as codes.

#include "stdComm.h"

#include "stdWin95.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
tCommSession Unpacked(const std::u16string& packed)
{
    tCommSession s{};
    stdComm_UnpackName(packed.c_str(), &s);
    return s;
}
} // namespace

TEST(CommNames, PackedAndSplitAgain)
{
    struct tCase
    {
        std::u16string packed;
        std::u16string name;
        std::string folder, file;
    };
    const tCase cases[] = {
        {u"arena:mp:duel.ozl", u"arena", "mp", "duel.ozl"},
        {u"arena:mp:duel.ozl\nrest", u"arena", "mp", "duel.ozl"},
        {u"arena:mp", u"arena", "", ""}, // no second ':': neither folder nor file
        {u"arena", u"arena", "", ""},
        {u":folder:file:with:colons", u"", "folder", "file:with:colons"},
        {std::u16string(40, u'n') + u":" + std::u16string(40, u'f') + u":x", std::u16string(31, u'n'),
         std::string(31, 'f'), "x"},
    };
    for (const tCase& c : cases)
    {
        const tCommSession s = Unpacked(c.packed);
        EXPECT_EQ(std::u16string(s.name), c.name);
        EXPECT_EQ(std::string(s.levelFolder), c.folder);
        EXPECT_EQ(std::string(s.levelFile), c.file);
    }
    tCommSession s{};
    std::u16string(u"host game").copy(s.name, 31);
    std::strcpy(s.levelFolder, "episode");
    std::strcpy(s.levelFile, "arena.ozl");
    char16_t packed[STDCOMM_SESSION_NAME];
    stdComm_PackName(&s, packed, STDCOMM_SESSION_NAME);
    EXPECT_EQ(std::u16string(packed), u"host game:episode:arena.ozl");
    char16_t small[8];
    stdComm_PackName(&s, small, 8);
    EXPECT_EQ(std::u16string(small), u"host ga");
}

TEST(CommNames, AddressesWithAndWithoutAPort)
{
    struct tCase
    {
        const char* text;
        int ok;
        const char* address;
        uint16_t port;
    };
    const tCase cases[] = {
        {"127.0.0.1", 1, "127.0.0.1", STDCOMM_DEFAULT_PORT},
        {"127.0.0.1:4000", 1, "127.0.0.1", 4000},
        {"localhost:65535", 1, "localhost", 65535},
        {"host:0", 0, "", 0},
        {"host:65536", 0, "", 0},
        {"host:", 0, "", 0},
        {"host:12x", 0, "", 0},
        {":4000", 0, "", 0},
        {"", 0, "", 0},
    };
    for (const tCase& c : cases)
    {
        char address[STDCOMM_ADDRESS_SIZE] = "";
        uint16_t port = 0;
        EXPECT_EQ(stdComm_ParseAddress(c.text, address, sizeof address, &port), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_STREQ(address, c.address);
        EXPECT_EQ(port, c.port);
    }
    char tiny[4];
    EXPECT_EQ(stdComm_ParseAddress("longname:1", tiny, sizeof tiny, nullptr), 0) << "an address that does not fit";
}

TEST(CommSessions, HostedFoundJoinedAndRenamed)
{
    const uint8_t guid[16] = {9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    stdWin95_SetAppGuid(guid);
    ASSERT_EQ(stdComm_Startup(), 1);
    EXPECT_EQ(stdComm_providerCount, 1);
    EXPECT_EQ(std::u16string(stdComm_providers[0].name), u"UDP");
    EXPECT_EQ(stdComm_InitProvider(0), 0);
    EXPECT_NE(stdComm_InitProvider(1), 0);

    stdComm_SetHostPort(0);
    tCommSession s{};
    std::u16string(u"duel").copy(s.name, 31);
    std::strcpy(s.levelFolder, "ep");
    std::strcpy(s.levelFile, "arena.ozl");
    s.maxPlayers = 4;
    s.sessionFlags = 0x04;
    s.user1 = 0x12345678;
    s.user2 = 0x9;
    s.user3Low = 10;
    s.user3High = 0x7777;
    s.user4 = 180;
    ASSERT_EQ(stdComm_HostSession(&s), 0);
    EXPECT_EQ(stdComm_host, 1);
    const int32_t hostPlayer = stdComm_CreatePlayer(u"anna", nullptr);
    ASSERT_NE(hostPlayer, 0);
    tCommSession mine{};
    ASSERT_EQ(stdComm_GetSession(&mine), 1);
    EXPECT_EQ(mine.sessionFlags & 0xC4u, 0xC0u) << "hosted with 0x04 cleared and 0xC0 set";
    EXPECT_EQ(mine.user3High, 0x7777);
    EXPECT_EQ(mine.user3Low, 10);
    EXPECT_EQ(std::string(mine.levelFile), "arena.ozl");

    // Renaming keeps the part before the first ':'.
    EXPECT_EQ(stdComm_RenameSession("other:map.ozl", 6), 1);
    ASSERT_EQ(stdComm_GetSession(&mine), 1);
    EXPECT_EQ(std::u16string(mine.name), u"duel");
    EXPECT_EQ(std::string(mine.levelFolder), "other");
    EXPECT_EQ(mine.maxPlayers, 6);
    EXPECT_EQ(stdComm_SetJoinable(1), 1) << "already joinable";

    // Another machine of this process finds it by address (the wrapper is one per process: the
    // platform's second node stands in for it).
    const uint16_t port = stdComm_GetHostedPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(stdComm_SetAddress(("127.0.0.1:" + std::to_string(port)).c_str()), 1);
    EXPECT_STREQ(static_cast<const char*>(stdComm_providers[0].connection), ("127.0.0.1:" + std::to_string(port)).c_str());
    EXPECT_EQ(stdComm_EnumSessions(0, nullptr), 0);
    ASSERT_EQ(stdComm_sessionCount, 1);
    EXPECT_EQ(stdComm_sessions[0].user1, 0x12345678);
    EXPECT_EQ(stdComm_sessions[0].user2, 9);
    EXPECT_EQ(stdComm_sessions[0].user4, 180);
    EXPECT_EQ(stdComm_sessions[0].password[0], 0);

    EXPECT_EQ(stdComm_EnumPlayers(0), 1);
    EXPECT_EQ(stdComm_playerCount, 1);
    EXPECT_EQ(stdComm_players[0].id, hostPlayer);
    EXPECT_EQ(stdComm_GetHostPlayer(), hostPlayer);

    int32_t from = 0;
    uint8_t buffer[8];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(stdComm_Receive(&from, buffer, &size), STDCOMM_NOTHING);
    EXPECT_EQ(stdComm_CloseSession(), 1);
    EXPECT_EQ(stdComm_inSession, 0);
    EXPECT_EQ(stdComm_RenameSession("x", 2), 0) << "no session to rename";
    stdComm_SetAddress("");
    stdComm_SetHostPort(STDCOMM_DEFAULT_PORT);
    stdComm_Shutdown();
}

// A session hosted with a password is found marked as asking for one (flag 0x400, which the game list
// reads to show its password box), one without is not, whatever flags its host gave it; the password
// itself never comes with the listing.
TEST(CommSessions, AFoundSessionSaysWhetherItAsksForAPassword)
{
    const uint8_t guid[16] = {9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    stdWin95_SetAppGuid(guid);
    struct tCase
    {
        const char16_t* password;
        uint32_t hostFlags;
        uint32_t found;
    } cases[] = {
        {u"secret", 0, STDCOMM_FLAG_PASSWORD},
        {u"", 0, 0},
        {u"", STDCOMM_FLAG_PASSWORD, 0},
    };
    for (const tCase& c : cases)
    {
        SCOPED_TRACE(std::string("password of ") + std::to_string(std::u16string(c.password).size()) + " characters");
        ASSERT_EQ(stdComm_Startup(), 1);
        ASSERT_EQ(stdComm_InitProvider(0), 0);
        stdComm_SetHostPort(0);
        tCommSession s{};
        std::u16string(u"locked").copy(s.name, 31);
        std::strcpy(s.levelFolder, "ep");
        std::strcpy(s.levelFile, "arena.ozl");
        std::u16string(c.password).copy(s.password, 31);
        s.maxPlayers = 4;
        s.sessionFlags = c.hostFlags;
        s.user3Low = 10;
        ASSERT_EQ(stdComm_HostSession(&s), 0);
        ASSERT_NE(stdComm_CreatePlayer(u"anna", nullptr), 0);
        const uint16_t port = stdComm_GetHostedPort();
        ASSERT_NE(port, 0);
        EXPECT_EQ(stdComm_SetAddress(("127.0.0.1:" + std::to_string(port)).c_str()), 1);
        EXPECT_EQ(stdComm_EnumSessions(0, nullptr), 0);
        ASSERT_EQ(stdComm_sessionCount, 1);
        EXPECT_EQ(stdComm_sessions[0].sessionFlags & STDCOMM_FLAG_PASSWORD, c.found);
        EXPECT_EQ(stdComm_sessions[0].password[0], 0);
        EXPECT_EQ(stdComm_CloseSession(), 1);
        stdComm_SetAddress("");
        stdComm_SetHostPort(STDCOMM_DEFAULT_PORT);
        stdComm_Shutdown();
    }
}
