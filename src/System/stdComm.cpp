/*
 * Runs the game's network sessions on top of platNet, translating records, flags and result codes
 * between the two. stdComm_Startup comes first; an optional search address then steers
 * stdComm_EnumSessions or the polled search, which fill the session list that stdComm_JoinSession
 * indexes. Hosting skips the list and publishes a session record directly. The public globals
 * mirror what platNet reports, while the private ones keep the addresses, ports and password
 * needed for later calls. Once a session is open, player and message calls pass almost straight
 * through.
 */
#include "stdComm.h"

#include "stdWin95.h"

#include "stdString.h"
#include "stdWide.h"

#include "platNet.h"

#include <cstdlib>
#include <cstring>

tCommProvider stdComm_providers[STDCOMM_MAX_PROVIDERS];
int stdComm_providerCount;
// Entry i describes the same session as found[i]. Both arrays are filled in step, because
// stdComm_JoinSession takes an index into this list but hands platNet the matching found entry.
tCommSession stdComm_sessions[STDCOMM_MAX_SESSIONS];
int stdComm_sessionCount;
tCommPlayer stdComm_players[STDCOMM_MAX_PLAYERS];
int stdComm_playerCount;
// Set to 1 by a successful host or join and cleared on close or failure. stdComm_host is 1 only
// while this is 1 as well, so a joined client has 1 and 0.
int stdComm_inSession;
int stdComm_host;

// The code below uses only the platform's constant, so this stops the build if the default port
// the header announces ever differs from the one really used.
static_assert(STDCOMM_DEFAULT_PORT == PLATNET_DEFAULT_PORT);

namespace
{
constexpr uint32_t SEARCH_ADDRESS_MS = 1500;  // an address asked directly answers at once
constexpr uint32_t SEARCH_BROADCAST_MS = 400; // a broadcast is heard out this long

// True between a successful stdComm_Startup and stdComm_Shutdown. Hosting, joining and searching
// refuse to run without it.
bool started = false;
// Where sessions are looked for: empty means a broadcast on the local network.
char searchAddress[STDCOMM_ADDRESS_SIZE] = "";
// Port the search questions go to, read from the search address. It is separate from hostPort, so
// looking for a session on one port does not change where this machine hosts.
uint16_t searchPort = PLATNET_DEFAULT_PORT;
uint16_t hostPort = PLATNET_DEFAULT_PORT;
// The sessions as the platform found them (their addresses), beside the game's form of them.
platNetSession found[STDCOMM_MAX_SESSIONS];
// The password of the open session, for a rejoin; wiped when the session closes.
char16_t sessionPassword[STDCOMM_TEXT];
// 0 for no start from the command line, 1 to host a session named by lobbyText, 2 to join the
// first session found at the address in lobbyText.
int lobbyKind = 0;
char lobbyText[STDCOMM_ADDRESS_SIZE] = "";
int lobbyResult = 0;

const uint8_t ZERO_GUID[16] = {};

// Falls back to ZERO_GUID when no identifier is set, so callers can copy 16 bytes without a null
// test.
const uint8_t* AppGuid()
{
    const uint8_t* guid = stdWin95_GetAppGuid();
    return guid ? guid : ZERO_GUID;
}

// Turns a platNet result into the game's code, where 0 means success. A result without a case of
// its own becomes STDCOMM_E_FAIL, so a new platform error still reads as a failure.
int32_t ErrorOf(int platResult)
{
    switch (platResult)
    {
    case PLATNET_OK:
        return 0;
    case PLATNET_ERR_NO_SESSION:
        return STDCOMM_E_NO_SESSION;
    case PLATNET_ERR_PASSWORD:
        return STDCOMM_E_PASSWORD;
    case PLATNET_ERR_FULL:
        return STDCOMM_E_FULL;
    case PLATNET_ERR_NOT_JOINABLE:
        return STDCOMM_E_NOT_JOINABLE;
    case PLATNET_ERR_TIMEOUT:
        return STDCOMM_E_TIMEOUT;
    case PLATNET_ERR_PORT:
        return STDCOMM_E_PORT;
    default:
        return STDCOMM_E_FAIL;
    }
}

void WipePassword()
{
    std::memset(sessionPassword, 0, sizeof sessionPassword);
}

// The game's form of a session into the platform's: the packed name, the four user words.
void ToPlat(const tCommSession* s, platNetSession* out)
{
    std::memcpy(out->application, AppGuid(), 16);
    out->maxPlayers = s->maxPlayers;
    out->flags = s->sessionFlags;
    out->user[0] = s->user1;
    out->user[1] = s->user2;
    // Two 16-bit halves share one word: high 2 and low 5 give 0x00020005. Masking the low half
    // keeps a negative value from overwriting the high one.
    out->user[2] = static_cast<int32_t>((static_cast<uint32_t>(s->user3High) << 16) |
                                        (static_cast<uint32_t>(s->user3Low) & 0xFFFF));
    out->user[3] = s->user4;
    stdComm_PackName(s, out->name, PLATNET_NAME_CHARS);
    // Nothing is written for an empty password, so the caller must pass a zeroed record, as both
    // callers do.
    if (s->password[0]) stdWide_SafeCopy(out->password, s->password, PLATNET_PASSWORD_CHARS);
}

void FromPlat(const platNetSession* s, tCommSession* out)
{
    *out = {};
    std::memcpy(out->instance, s->instance, 16);
    out->maxPlayers = s->maxPlayers;
    out->currentPlayers = s->currentPlayers;
    // The platform says whether a session asks for a password (never the password itself); the game
    // reads that from the session's flags, where it shows the password box for it.
    out->sessionFlags = (s->flags & ~STDCOMM_FLAG_PASSWORD) | (s->hasPassword ? STDCOMM_FLAG_PASSWORD : 0u);
    out->user1 = s->user[0];
    out->user2 = s->user[1];
    out->user3Low = static_cast<int32_t>(static_cast<uint32_t>(s->user[2]) & 0xFFFF);
    // The shift is done unsigned so that a set top bit is not spread: 0x80000001 gives high 0x8000
    // and low 1. Both halves come back as 0 to 65535, whatever sign they had before packing.
    out->user3High = static_cast<int32_t>(static_cast<uint32_t>(s->user[2]) >> 16);
    out->user4 = s->user[3];
    stdComm_UnpackName(s->name, out);
}

bool Wide(const char16_t* text)
{
    return text && text[0];
}
} // namespace

int stdComm_Startup()
{
    if (!platNet_Startup()) return 0;
    std::memset(stdComm_providers, 0, sizeof stdComm_providers);
    stdComm_providerCount = 0;
    // One service provider: UDP. Its connection block is the search address, filled when it is set.
    tCommProvider& udp = stdComm_providers[stdComm_providerCount++];
    stdWide_SafeCopy(udp.name, u"UDP", STDCOMM_PROVIDER_NAME);
    // Exactly 16 characters fill the identifier; the string's terminating zero is not copied, so
    // this field must not be read as text.
    std::memcpy(udp.providerId, "platNet UDP/ENet", 16);
    stdComm_sessionCount = 0;
    stdComm_playerCount = 0;
    stdComm_inSession = stdComm_host = 0;
    started = true;
    return 1;
}

void stdComm_Shutdown()
{
    // Makes a second call, or one without a startup, do nothing. The session is closed before
    // platNet goes down, since closing it still calls platNet.
    if (!started) return;
    stdComm_CloseAll();
    for (int i = 0; i < stdComm_providerCount; ++i)
    {
        std::free(stdComm_providers[i].connection);
        stdComm_providers[i].connection = nullptr;
    }
    stdComm_providerCount = 0;
    platNet_Shutdown();
    started = false;
}

// The index is only checked against the list; choosing a provider closes any open session. Returns
// 0 on success, like the other calls that give STDCOMM_E_ codes.
int stdComm_InitProvider(int n)
{
    if (!started || n < 0 || n >= stdComm_providerCount) return STDCOMM_E_FAIL;
    stdComm_CloseAll();
    return 0;
}

// Splits "host:1234" into "host" and 1234; without a colon the default port is used. The outputs
// are written only after every check has passed, so refused text leaves the caller's address and
// port as they were.
int stdComm_ParseAddress(const char* text, char* address, int addressSize, uint16_t* port)
{
    if (!text || !address || addressSize <= 0) return 0;
    const char* colon = std::strrchr(text, ':');
    const size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (!length || length >= static_cast<size_t>(addressSize)) return 0;
    uint16_t readPort = PLATNET_DEFAULT_PORT;
    if (colon)
    {
        char* end = nullptr;
        const long value = std::strtol(colon + 1, &end, 10);
        // Refuses "host:" with no digits, "host:80x" with trailing text, and ports outside 1 to
        // 65535, which would not survive the narrowing to 16 bits.
        if (!colon[1] || *end || value < 1 || value > 65535) return 0;
        readPort = static_cast<uint16_t>(value);
    }
    std::memcpy(address, text, length);
    address[length] = 0;
    if (port) *port = readPort;
    return 1;
}

// Null or empty text switches back to a broadcast on the default port. Text that cannot be parsed
// returns 0 and keeps the former address.
int stdComm_SetAddress(const char* addressAndPort)
{
    if (!addressAndPort || !*addressAndPort)
    {
        searchAddress[0] = 0;
        searchPort = PLATNET_DEFAULT_PORT;
    }
    else if (!stdComm_ParseAddress(addressAndPort, searchAddress, sizeof searchAddress, &searchPort))
        return 0;
    if (stdComm_providerCount > 0)
    {
        tCommProvider& udp = stdComm_providers[0];
        std::free(udp.connection);
        // The provider keeps the whole text, port included, with its terminator: "host:1234" gives
        // a size of 10. If the allocation fails, the size becomes 0 to match the null pointer,
        // while the search address itself still applies.
        const size_t size = std::strlen(addressAndPort ? addressAndPort : "") + 1;
        udp.connection = std::malloc(size);
        if (udp.connection) std::memcpy(udp.connection, addressAndPort ? addressAndPort : "", size);
        udp.connectionSize = udp.connection ? static_cast<uint32_t>(size) : 0;
    }
    return 1;
}

void stdComm_SetHostPort(uint16_t port)
{
    hostPort = port;
}

uint16_t stdComm_GetHostPort()
{
    return hostPort;
}

// Asks the platform for the port of the session being hosted, whereas stdComm_GetHostPort returns
// the one set for the next hosting. 0 when not hosting.
uint16_t stdComm_GetHostedPort()
{
    platNetSession plat{};
    if (!stdComm_host || !platNet_GetSession(&plat)) return 0;
    std::memset(plat.password, 0, sizeof plat.password);
    return plat.port;
}

// Joins the three parts as "name:folder:file", for example "Duel:maps:a.jkl". Characters beyond
// outChars - 1 are dropped, so the result is terminated even when it is cut. Folder and file
// characters go through unsigned char, because a negative char would otherwise widen to a code
// such as 0xFFE9 instead of 0xE9.
void stdComm_PackName(const tCommSession* session, char16_t* out, int outChars)
{
    if (!out || outChars <= 0) return;
    out[0] = 0;
    if (!session) return;
    int n = 0;
    auto put = [&](char16_t c) {
        if (n < outChars - 1) out[n++] = c;
    };
    for (int i = 0; i < STDCOMM_TEXT && session->name[i]; ++i)
        put(session->name[i]);
    put(u':');
    for (int i = 0; i < STDCOMM_TEXT && session->levelFolder[i]; ++i)
        put(static_cast<unsigned char>(session->levelFolder[i]));
    put(u':');
    for (int i = 0; i < STDCOMM_TEXT && session->levelFile[i]; ++i)
        put(static_cast<unsigned char>(session->levelFile[i]));
    out[n] = 0;
}

// Reverses stdComm_PackName. The three parts are cleared first, so the early returns leave the
// missing ones empty. Characters above 255 in the folder or file become '?', as those fields hold
// single bytes.
void stdComm_UnpackName(const char16_t* packed, tCommSession* session)
{
    if (!session) return;
    std::memset(session->name, 0, sizeof session->name);
    std::memset(session->levelFolder, 0, sizeof session->levelFolder);
    std::memset(session->levelFile, 0, sizeof session->levelFile);
    if (!packed) return;
    int i = 0;
    // Each part keeps at most 31 characters; the rest of an over-long part is passed over.
    for (int n = 0; i < STDCOMM_SESSION_NAME && packed[i] && packed[i] != u':'; ++i)
        if (n < STDCOMM_TEXT - 1) session->name[n++] = packed[i];
    if (i >= STDCOMM_SESSION_NAME || packed[i] != u':') return;
    ++i;
    const int folderStart = i;
    while (i < STDCOMM_SESSION_NAME && packed[i] && packed[i] != u':')
        ++i;
    // Without a second ':' there is neither folder nor file.
    if (i >= STDCOMM_SESSION_NAME || packed[i] != u':') return;
    for (int k = folderStart, n = 0; k < i; ++k)
        if (n < STDCOMM_TEXT - 1) session->levelFolder[n++] = packed[k] > 255 ? '?' : static_cast<char>(packed[k]);
    ++i;
    // The file part runs to the end or to a line break; a further ':' does not end it.
    for (int n = 0; i < STDCOMM_SESSION_NAME && packed[i] && packed[i] != u'\n'; ++i)
        if (n < STDCOMM_TEXT - 1) session->levelFile[n++] = packed[i] > 255 ? '?' : static_cast<char>(packed[i]);
}

void stdComm_SetLobbyStart(int kind, const char* nameOrAddress)
{
    lobbyKind = kind == 1 || kind == 2 ? kind : 0;
    stdString_SafeCopy(lobbyText, nameOrAddress ? nameOrAddress : "", sizeof lobbyText);
}

int stdComm_GetLobbyStart()
{
    return lobbyKind;
}

// Carries out the start stored by stdComm_SetLobbyStart and returns 1 when hosting, 2 when joined,
// 0 when there was nothing to do or it failed. Joining uses the waiting form of the search, so
// this call can block for the whole search time.
int stdComm_CheckLobbyLaunch(char16_t* sessionName, char16_t* playerName)
{
    (void)playerName; // the command line names no player: the profile's name stays
    lobbyResult = 0;
    if (!started || !lobbyKind) return 0;
    if (lobbyKind == 1)
    {
        tCommSession session{};
        stdString_CharToWide(session.name, lobbyText, STDCOMM_TEXT - 1);
        session.maxPlayers = STDCOMM_MAX_PLAYERS;
        if (stdComm_HostSession(&session) != 0) return 0;
        if (sessionName) stdWide_SafeCopy(sessionName, session.name, STDCOMM_TEXT);
        lobbyResult = 1;
        return 1;
    }
    if (!stdComm_SetAddress(lobbyText) || stdComm_EnumSessions(0, nullptr) != 0 || stdComm_sessionCount < 1) return 0;
    if (stdComm_JoinSession(0, nullptr) != 0) return 0;
    if (sessionName) stdWide_SafeCopy(sessionName, stdComm_sessions[0].name, STDCOMM_TEXT);
    lobbyResult = 2;
    return 2;
}

// Returns 0 on success and an STDCOMM_E_ code otherwise, unlike the update calls below, where 1 is
// success. The flags ToPlat copied are replaced, so a hosted session carries STDCOMM_FLAGS_HOSTED
// whatever the caller set.
int stdComm_HostSession(const tCommSession* session)
{
    if (!started || !session) return STDCOMM_E_FAIL;
    platNetSession plat{};
    ToPlat(session, &plat);
    plat.flags = (session->sessionFlags & ~STDCOMM_FLAG_0x04) | STDCOMM_FLAGS_HOSTED;
    const int result = platNet_Host(&plat, hostPort);
    std::memset(plat.password, 0, sizeof plat.password);
    if (result != PLATNET_OK)
    {
        platNet_Close();
        stdComm_inSession = stdComm_host = 0;
        return ErrorOf(result);
    }
    stdComm_inSession = stdComm_host = 1;
    return 0;
}

// Starts from the platform's current record and replaces only the player limit, name, user words
// and a non-empty password. The instance and the flags other than the two changed here therefore
// survive, and an empty password keeps the present one.
int stdComm_UpdateSession(const tCommSession* session)
{
    platNetSession plat{};
    if (!session || !platNet_GetSession(&plat)) return 0;
    platNetSession update{};
    ToPlat(session, &update);
    plat.maxPlayers = update.maxPlayers;
    std::memcpy(plat.name, update.name, sizeof plat.name);
    if (update.password[0]) std::memcpy(plat.password, update.password, sizeof plat.password);
    std::memcpy(plat.user, update.user, sizeof plat.user);
    plat.flags = (plat.flags & ~STDCOMM_FLAG_0x04) | STDCOMM_FLAG_0x80;
    const int ok = platNet_SetSession(&plat);
    std::memset(plat.password, 0, sizeof plat.password);
    std::memset(update.password, 0, sizeof update.password);
    return ok;
}

int stdComm_GetSession(tCommSession* out)
{
    platNetSession plat{};
    if (!out || !platNet_GetSession(&plat)) return 0;
    FromPlat(&plat, out);
    std::memset(plat.password, 0, sizeof plat.password);
    return 1;
}

int stdComm_SetJoinable(int allow)
{
    platNetSession plat{};
    if (!platNet_GetSession(&plat)) return 0;
    const uint32_t flags = allow ? plat.flags & ~STDCOMM_FLAG_NO_JOIN : plat.flags | STDCOMM_FLAG_NO_JOIN;
    int ok = 1;
    // The session is set again only when the flag really changes; asking for the present state
    // succeeds without doing so.
    if (flags != plat.flags)
    {
        plat.flags = flags;
        ok = platNet_SetSession(&plat);
    }
    std::memset(plat.password, 0, sizeof plat.password);
    return ok;
}

// Despite its name, keeps the session name and replaces everything after the first ':' along with
// the player limit. On "Duel:maps:a.jkl", the text "maps:b.jkl" gives "Duel:maps:b.jkl". A packed
// name without a ':' is left alone and 0 is returned.
int stdComm_RenameSession(const char* text, int maxPlayers)
{
    platNetSession plat{};
    if (!platNet_GetSession(&plat)) return 0;
    int colon = 0;
    while (colon < PLATNET_NAME_CHARS && plat.name[colon] && plat.name[colon] != u':')
        ++colon;
    int ok = 0;
    if (colon < PLATNET_NAME_CHARS && plat.name[colon] == u':')
    {
        int n = colon + 1;
        for (int i = 0; text && text[i] && i < STDCOMM_TEXT && n < PLATNET_NAME_CHARS - 1; ++i)
            plat.name[n++] = static_cast<unsigned char>(text[i]);
        // Clears the rest of the buffer, which also terminates the name and removes the tail of a
        // longer former text.
        for (; n < PLATNET_NAME_CHARS; ++n)
            plat.name[n] = 0;
        plat.maxPlayers = maxPlayers;
        ok = platNet_SetSession(&plat);
    }
    std::memset(plat.password, 0, sizeof plat.password);
    return ok;
}

int stdComm_JoinSession(int n, const char16_t* password)
{
    if (!started || n < 0 || n >= stdComm_sessionCount) return STDCOMM_E_FAIL;
    platNet_EndSearch(); // a search still under way is of no more use
    const int result = platNet_Join(&found[n], Wide(password) ? password : nullptr);
    if (result != PLATNET_OK)
    {
        stdComm_inSession = stdComm_host = 0;
        return ErrorOf(result);
    }
    // The password is remembered only once the join has succeeded; wiping first keeps an earlier
    // session's password from being reused when this one has none.
    WipePassword();
    if (Wide(password)) stdWide_SafeCopy(sessionPassword, password, STDCOMM_TEXT);
    stdComm_inSession = 1;
    stdComm_host = 0;
    return 0;
}

int stdComm_CloseSession()
{
    platNet_Close();
    WipePassword();
    stdComm_inSession = stdComm_host = 0;
    return 1;
}

void stdComm_CloseAll()
{
    if (stdComm_inSession) stdComm_CloseSession();
    stdComm_inSession = stdComm_host = 0;
}

// Leaves and joins the same session again, then creates the player. The session record and
// password are taken before the close because the join needs both. A host is refused, since
// closing would end its own session. The remembered password is kept after a successful join, so
// this can be repeated.
int stdComm_RejoinAndCreatePlayer(int32_t* idOut, const char16_t* name)
{
    platNetSession plat{};
    if (!platNet_GetSession(&plat) || platNet_IsHost()) return 0;
    char16_t password[STDCOMM_TEXT];
    stdWide_SafeCopy(password, sessionPassword, STDCOMM_TEXT);
    platNet_Close();
    const int result = platNet_Join(&plat, password[0] ? password : nullptr);
    std::memset(password, 0, sizeof password);
    if (result != PLATNET_OK)
    {
        stdComm_inSession = stdComm_host = 0;
        WipePassword();
        return 0;
    }
    const int32_t id = platNet_CreatePlayer(name, nullptr);
    if (idOut) *idOut = id;
    return id ? 1 : 0;
}

// Rebuilds the player list. Inside a session n is ignored; outside one the list is empty and the
// result only tells whether n is a listed session.
int stdComm_EnumPlayers(int n)
{
    stdComm_playerCount = 0;
    std::memset(stdComm_players, 0, sizeof stdComm_players);
    // A session's players are known only from inside it: a listed session shows none.
    if (!stdComm_inSession) return n >= 0 && n < stdComm_sessionCount ? 1 : 0;
    platNetPlayer players[PLATNET_MAX_PLAYERS];
    const int count = platNet_GetPlayers(players, PLATNET_MAX_PLAYERS);
    for (int i = 0; i < count && i < STDCOMM_MAX_PLAYERS; ++i)
    {
        tCommPlayer& p = stdComm_players[stdComm_playerCount++];
        stdWide_SafeCopy(p.shortName, players[i].shortName, STDCOMM_TEXT);
        stdWide_SafeCopy(p.longName, players[i].longName, STDCOMM_TEXT);
        p.id = players[i].id;
    }
    return 1;
}

// With async set, this only starts the search, and the present list stays until
// stdComm_PollSessions replaces it. Otherwise it blocks for stdComm_SearchWaitMs and fills the
// list before returning. Finding no session still returns 0, so callers must look at
// stdComm_sessionCount.
int stdComm_EnumSessions(int async, const char16_t* password)
{
    (void)password; // the password is asked for at the join, never sent with a search
    if (!started)
    {
        stdComm_sessionCount = 0;
        return STDCOMM_E_FAIL;
    }
    if (async)
    {
        // A question that cannot leave (an address that does not resolve) finds nothing at once.
        if (platNet_BeginSearch(searchAddress, searchPort, AppGuid()) != PLATNET_OK) stdComm_sessionCount = 0;
        return 0;
    }
    // Ends any search under way and resets the count to 0, which makes the loop below put found[i]
    // at index i of the game's list.
    stdComm_StopEnumSessions();
    int count = 0;
    platNet_FindSessions(searchAddress, searchPort, AppGuid(), stdComm_SearchWaitMs(), found, STDCOMM_MAX_SESSIONS,
                         &count);
    for (int i = 0; i < count && i < STDCOMM_MAX_SESSIONS; ++i)
        FromPlat(&found[i], &stdComm_sessions[stdComm_sessionCount++]);
    return 0;
}

int stdComm_PollSessions(int finish)
{
    int count = 0;
    // Answers are gathered apart from found, so the old list can still be joined by index while
    // the search goes on.
    platNetSession answers[STDCOMM_MAX_SESSIONS];
    if (!platNet_PollSearch(answers, STDCOMM_MAX_SESSIONS, &count)) return 0; // no search: what was found stays
    // An address asked directly answers once; a broadcast is heard out for the whole wait.
    if (!finish && (!searchAddress[0] || count == 0)) return STDCOMM_SEARCHING;
    // Reached with finish set, or once a directly asked address has answered. From here found and
    // the game's list are replaced together.
    platNet_EndSearch();
    stdComm_sessionCount = 0;
    for (int i = 0; i < count && i < STDCOMM_MAX_SESSIONS; ++i)
    {
        found[i] = answers[i];
        FromPlat(&found[i], &stdComm_sessions[stdComm_sessionCount++]);
    }
    return 0;
}

uint32_t stdComm_SearchWaitMs()
{
    return searchAddress[0] ? SEARCH_ADDRESS_MS : SEARCH_BROADCAST_MS;
}

void stdComm_StopEnumSessions()
{
    platNet_EndSearch();
    stdComm_sessionCount = 0;
}

int32_t stdComm_CreatePlayer(const char16_t* shortName, const char16_t* longName)
{
    return platNet_CreatePlayer(shortName, longName);
}

int stdComm_DestroyPlayer(int32_t id)
{
    return platNet_DestroyPlayer(id);
}

int32_t stdComm_GetHostPlayer()
{
    return stdComm_inSession ? platNet_GetHostPlayer() : 0;
}

int stdComm_Send(int32_t from, int32_t to, const void* data, uint32_t size)
{
    return platNet_Send(from, to, data, size);
}

void stdComm_Flush()
{
    platNet_Flush();
}

// sizeInOut carries the buffer's capacity in and the size platNet reports out; a null pointer
// counts as a capacity of 0. Results without a case of their own become STDCOMM_FAILED.
int stdComm_Receive(int32_t* fromOut, void* buffer, uint32_t* sizeInOut)
{
    size_t size = sizeInOut ? *sizeInOut : 0;
    int32_t from = 0;
    const int result = platNet_Receive(&from, buffer, &size);
    if (fromOut) *fromOut = from;
    if (sizeInOut) *sizeInOut = static_cast<uint32_t>(size);
    switch (result)
    {
    case PLATNET_NOTHING:
        return STDCOMM_NOTHING;
    case PLATNET_MESSAGE:
        return STDCOMM_MESSAGE;
    case PLATNET_SESSION_LOST:
        return STDCOMM_SESSION_LOST;
    case PLATNET_PLAYER_DESTROYED:
        return STDCOMM_PLAYER_LEFT;
    case PLATNET_PLAYER_CREATED:
        return STDCOMM_PLAYER_JOINED;
    default:
        return STDCOMM_FAILED;
    }
}

void stdComm_SendLobbyProperties(const void* data, uint32_t size)
{
    // A start from the command line has no lobby to report to.
    (void)data;
    (void)size;
}
