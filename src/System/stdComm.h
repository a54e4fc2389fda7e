#pragma once
// The session wrapper: the thin layer between the game and the network sessions of the platform
// (platNet, UDP). It lists the one service provider, lists the sessions that offer this application
// at an address or on the local network, hosts, joins, renames and closes a session, creates and
// destroys the local player, lists the session's players, sends messages and receives them, turning
// the session's reports about players and the session itself into small result codes.
//
// A "lobby start" is the command line's -host NAME (-port N) or -join ADDRESS[:PORT]: the program
// then hosts or joins as it would after the multiplayer screens.
//
// The session password is kept only as long as the session needs it and is never printed.

#include <cstdint>

constexpr int STDCOMM_MAX_PROVIDERS = 16;
constexpr int STDCOMM_MAX_SESSIONS = 32;
constexpr int STDCOMM_MAX_PLAYERS = 32;
constexpr int STDCOMM_TEXT = 32;
constexpr int STDCOMM_PROVIDER_NAME = 128;
constexpr int STDCOMM_SESSION_NAME = 128; // the packed "name:folder:file" in wide characters
constexpr int STDCOMM_ADDRESS_SIZE = 64;
constexpr uint16_t STDCOMM_DEFAULT_PORT = 27815;

// Error codes handed up (the session layer shows the matching network error screen).
constexpr int32_t STDCOMM_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t STDCOMM_E_NO_SESSION = static_cast<int32_t>(0x88770302u);
constexpr int32_t STDCOMM_E_PASSWORD = static_cast<int32_t>(0x88770303u);
constexpr int32_t STDCOMM_E_FULL = static_cast<int32_t>(0x88770304u);
constexpr int32_t STDCOMM_E_NOT_JOINABLE = static_cast<int32_t>(0x88770305u);
constexpr int32_t STDCOMM_E_TIMEOUT = static_cast<int32_t>(0x88770306u);
constexpr int32_t STDCOMM_E_PORT = static_cast<int32_t>(0x88770307u);

// Results of stdComm_Receive.
constexpr int STDCOMM_NOTHING = -1;
constexpr int STDCOMM_SEARCHING = 1; // a session search still under way
constexpr int STDCOMM_FAILED = -2;
constexpr int STDCOMM_MESSAGE = 0;
constexpr int STDCOMM_SESSION_LOST = 1;
constexpr int STDCOMM_PLAYER_LEFT = 2;
constexpr int STDCOMM_PLAYER_JOINED = 5;

// Session flags the wrapper sets and clears.
constexpr uint32_t STDCOMM_FLAG_0x04 = 0x04;
constexpr uint32_t STDCOMM_FLAG_NO_JOIN = 0x20;
constexpr uint32_t STDCOMM_FLAGS_HOSTED = 0xC0;
constexpr uint32_t STDCOMM_FLAG_0x80 = 0x80;
constexpr uint32_t STDCOMM_FLAG_PASSWORD = 0x400; // a found session that asks for a password to join

struct tCommProvider
{
    char16_t name[STDCOMM_PROVIDER_NAME];
    uint8_t providerId[16];
    void* connection;         // a copy of the connection's address block ("address:port")
    uint32_t connectionSize;
};

struct tCommSession
{
    uint8_t instance[16];
    int32_t maxPlayers;
    int32_t currentPlayers;
    char16_t name[STDCOMM_TEXT];
    char levelFolder[STDCOMM_TEXT];
    char levelFile[STDCOMM_TEXT];
    char16_t password[STDCOMM_TEXT];
    uint32_t sessionFlags;
    int32_t user1;     // the session's random id
    int32_t user3Low;
    int32_t user2;     // the game flags
    int32_t user4;     // the update period in ms
    int32_t user3High;
};

struct tCommPlayer
{
    char16_t shortName[STDCOMM_TEXT];
    char16_t longName[STDCOMM_TEXT];
    int32_t id;
};

extern tCommProvider stdComm_providers[STDCOMM_MAX_PROVIDERS];
extern int stdComm_providerCount;
extern tCommSession stdComm_sessions[STDCOMM_MAX_SESSIONS];
extern int stdComm_sessionCount;
extern tCommPlayer stdComm_players[STDCOMM_MAX_PLAYERS];
extern int stdComm_playerCount;
extern int stdComm_inSession;
extern int stdComm_host;

int stdComm_Startup();
void stdComm_Shutdown();
int stdComm_InitProvider(int n);

// Where sessions are looked for and hosted: "ADDRESS[:PORT]" (empty: a broadcast on the local
// network) and the port a host opens (0: any free port; stdComm_GetHostedPort tells which). 1 when
// the text reads as an address.
int stdComm_SetAddress(const char* addressAndPort);
void stdComm_SetHostPort(uint16_t port);
uint16_t stdComm_GetHostPort();
// The port the open session was hosted on (0 without one).
uint16_t stdComm_GetHostedPort();
// Splits "ADDRESS[:PORT]"; 0 for an empty address or a port that is not 1..65535.
int stdComm_ParseAddress(const char* text, char* address, int addressSize, uint16_t* port);

// The command line's lobby start: 1 host a session named name, 2 join the session at address.
void stdComm_SetLobbyStart(int kind, const char* nameOrAddress);
// The start the command line asked for (0 none, 1 host, 2 join), whether or not it could be made.
int stdComm_GetLobbyStart();
int stdComm_CheckLobbyLaunch(char16_t* sessionName, char16_t* playerName);

int stdComm_HostSession(const tCommSession* session);
int stdComm_UpdateSession(const tCommSession* session);
int stdComm_GetSession(tCommSession* out);
int stdComm_SetJoinable(int allow);
int stdComm_RenameSession(const char* text, int maxPlayers);
int stdComm_JoinSession(int n, const char16_t* password);
int stdComm_CloseSession();
void stdComm_CloseAll();
int stdComm_RejoinAndCreatePlayer(int32_t* idOut, const char16_t* name);
int stdComm_EnumPlayers(int n);
// Looks for sessions where stdComm_SetAddress says. Without async it waits for the answers and fills
// stdComm_sessions; with async it only asks (0 when the question left): stdComm_PollSessions then takes
// the answers, step by step, and leaves stdComm_sessions as it was until the search ends.
int stdComm_EnumSessions(int async, const char16_t* password);
// The running search's answers so far, never waiting. STDCOMM_SEARCHING while it goes on; once an
// address asked directly has answered, or with finish, the search ends and stdComm_sessions holds what
// it found (0).
int stdComm_PollSessions(int finish);
// How long a search is heard out before it ends (ms): shorter for a broadcast.
uint32_t stdComm_SearchWaitMs();
void stdComm_StopEnumSessions();
int32_t stdComm_CreatePlayer(const char16_t* shortName, const char16_t* longName);
int stdComm_DestroyPlayer(int32_t id);
// The player of the machine that hosts the open session (0 when there is none): the one sender whose
// messages may rewrite the game's settings and player table.
int32_t stdComm_GetHostPlayer();
int stdComm_Send(int32_t from, int32_t to, const void* data, uint32_t size);
// Sends the messages queued since the last flush or receive (once a frame).
void stdComm_Flush();
int stdComm_Receive(int32_t* fromOut, void* buffer, uint32_t* sizeInOut);
void stdComm_SendLobbyProperties(const void* data, uint32_t size);

// The session name packed as "name:folder:file" and unpacked again (at the first ':', the second ':'
// and the next line feed).
void stdComm_PackName(const tCommSession* session, char16_t* out, int outChars);
void stdComm_UnpackName(const char16_t* packed, tCommSession* session);
