#pragma once
// Network sessions over UDP (ENet): one machine hosts a session on a port, others find it by asking
// an address or by a broadcast on the local network, join it (with its password when it has one) and
// create players in it. Each player has an id the host gives out; a message goes from one player to
// another or to all of them, and its sender is always the player of the connection it came in on:
// the host names the sender of every message it passes on, and a client takes messages from the host
// alone. The host also reports the system events the session layer turns into its result codes: a
// player created or destroyed, the session lost.
//
// Messages travel unreliably (the message stream above keeps its own acknowledgements); the session's
// own bookkeeping (joining, players, the description) travels reliably. A game message is 4 to 2052
// bytes; anything else that arrives is dropped and counted.
//
// Several machines can live in one process (tests, benchmarks): each is a node, and the calls act on
// the node selected last. While a call waits for an answer (a join, a player's id, a listing) it
// keeps every node of the process going, so a host and its clients can meet in one thread.
//
// A node can be made to lose and reorder the game messages it receives (platNet_SetFaults), as a bad
// link would; the session's own bookkeeping is never lost.

#include <cstddef>
#include <cstdint>

constexpr int PLATNET_NODES = 4;
constexpr int PLATNET_MAX_PLAYERS = 32;
constexpr size_t PLATNET_MIN_MESSAGE = 4;
constexpr size_t PLATNET_MAX_MESSAGE = 2052;
constexpr uint16_t PLATNET_DEFAULT_PORT = 27815;
constexpr int PLATNET_NAME_CHARS = 128;    // the session name
constexpr int PLATNET_PASSWORD_CHARS = 32;
constexpr int PLATNET_PLAYER_NAME_CHARS = 32;
constexpr int PLATNET_ADDRESS_SIZE = 64;
constexpr int PLATNET_GUID_BYTES = 16;

// What one machine may ask of the host. Game messages waiting from one machine are held to a bound
// (more are dropped); a machine that sends faster than any game does (counted over one second) is
// disconnected; a connection that has not joined with its player by the deadline is closed, so idle
// connections cannot hold the host's places. One call takes at most a budget of events off the wire.
constexpr size_t PLATNET_PEER_QUEUE = 512;
constexpr size_t PLATNET_PEER_QUEUE_BYTES = 256 * 1024; // and at most this many bytes of them
// What the transport holds for one peer before it is taken: its largest packet (above any frame the
// session sends) and the bytes that may wait (a peer beyond it has the rest dropped on arrival).
constexpr size_t PLATNET_WIRE_PACKET = 16 * 1024;
constexpr size_t PLATNET_WIRE_WAITING = 256 * 1024;
constexpr uint32_t PLATNET_PEER_RATE = 4000; // game messages a second
constexpr uint32_t PLATNET_PEER_BYTE_RATE = 256 * 1024; // and bytes of them a second
constexpr uint32_t PLATNET_JOIN_DEADLINE_MS = 5000;
constexpr int PLATNET_PUMP_EVENTS = 512;

// Results of the calls that can fail.
constexpr int PLATNET_OK = 0;
constexpr int PLATNET_ERR_GENERIC = 1;
constexpr int PLATNET_ERR_NO_SESSION = 2;   // nobody answered at that address
constexpr int PLATNET_ERR_PASSWORD = 3;     // the host refused the password
constexpr int PLATNET_ERR_FULL = 4;         // the session holds its maximum of players
constexpr int PLATNET_ERR_NOT_JOINABLE = 5; // the host takes no new machines now
constexpr int PLATNET_ERR_TIMEOUT = 6;
constexpr int PLATNET_ERR_PORT = 7;         // the port could not be opened

// What platNet_Receive found.
constexpr int PLATNET_NOTHING = -1;
constexpr int PLATNET_FAILED = -2;         // the buffer is too small for the waiting message
constexpr int PLATNET_MESSAGE = 0;
constexpr int PLATNET_SESSION_LOST = 1;
constexpr int PLATNET_PLAYER_DESTROYED = 2;
constexpr int PLATNET_PLAYER_CREATED = 5;

// Session flag the host honours itself: no new machines may join.
constexpr uint32_t PLATNET_FLAG_NO_JOIN = 0x20;

struct platNetSession
{
    uint8_t instance[PLATNET_GUID_BYTES];
    uint8_t application[PLATNET_GUID_BYTES];
    int32_t maxPlayers;
    int32_t currentPlayers;
    uint32_t flags;
    int32_t user[4];
    char16_t name[PLATNET_NAME_CHARS];
    // On the host, the password itself; it never leaves the host. In a listing it is empty and
    // hasPassword says whether one is needed.
    char16_t password[PLATNET_PASSWORD_CHARS];
    int32_t hasPassword;
    // Where the session was found (listings only): the host's address and port.
    char address[PLATNET_ADDRESS_SIZE];
    uint16_t port;
};

struct platNetPlayer
{
    int32_t id;
    char16_t shortName[PLATNET_PLAYER_NAME_CHARS];
    char16_t longName[PLATNET_PLAYER_NAME_CHARS];
    int32_t hostMachine; // created on the host's machine
};

struct platNetStats
{
    uint32_t messagesSent, bytesSent;
    uint32_t messagesReceived;
    uint32_t dropped;  // refused as too short, too long or from nobody
    uint32_t injectedLosses, injectedReorders;
    uint32_t overQueue;    // game messages dropped because their sender had too many waiting
    uint32_t disconnected; // connections the host closed: too fast, or not joined by the deadline
};

int platNet_Startup();
void platNet_Shutdown();

// Sends what this node has queued.
void platNet_Flush();

// Keeps every node of the process going (connections, answers to searches) without taking events.
void platNet_Service();

// The node the following calls act on (0 by default).
int platNet_SelectNode(int node);

// Hosts a session on the port (0: any free port; platNet_GetSession tells which) with the description
// given; PLATNET_OK or an error.
int platNet_Host(const platNetSession* session, uint16_t port);
// Asks the address (null or empty: a broadcast on the local network) for sessions of the application
// and waits up to waitMs for answers; *count gets the number found (at most max).
int platNet_FindSessions(const char* address, uint16_t port, const uint8_t* application, uint32_t waitMs,
                         platNetSession* out, int max, int* count);
// The same search without waiting, for a caller that must go on (a menu): platNet_BeginSearch sends
// the question, platNet_PollSearch takes the answers that have arrived since (never waiting) and gives
// every session found so far, platNet_EndSearch closes the search. One search runs at a time; a new
// one ends the last. At most PLATNET_MAX_SESSIONS_FOUND sessions are kept.
constexpr int PLATNET_MAX_SESSIONS_FOUND = 64;
int platNet_BeginSearch(const char* address, uint16_t port, const uint8_t* application);
// 1 while a search is open (with *count sessions found so far, at most max written), 0 without one.
int platNet_PollSearch(platNetSession* out, int max, int* count);
int platNet_Searching();
void platNet_EndSearch();
// Joins a session found by platNet_FindSessions.
int platNet_Join(const platNetSession* found, const char16_t* password);
// Leaves or ends the session (a host's clients lose it).
void platNet_Close();
int platNet_InSession();
int platNet_IsHost();

// The session's description as the host keeps it; the host may change it (not its instance).
int platNet_GetSession(platNetSession* out);
int platNet_SetSession(const platNetSession* session);

// A player of this machine: its id, or 0 when none was created.
int32_t platNet_CreatePlayer(const char16_t* shortName, const char16_t* longName);
int platNet_DestroyPlayer(int32_t id);
// The session's players as this machine knows them; returns how many there are (at most max written).
int platNet_GetPlayers(platNetPlayer* out, int max);

// The first player of the host's machine, as the host told it (0: none yet, or no session).
int32_t platNet_GetHostPlayer();

// A message from a player of this machine to player to (0: every other player). 1 when it was queued:
// it leaves with the others at the next platNet_Flush or platNet_Receive.
int platNet_Send(int32_t from, int32_t to, const void* data, size_t size);
// The next event into buffer (capacity *size); *size gets the message's length, *from its sender or
// the player the system event names.
int platNet_Receive(int32_t* from, void* buffer, size_t* size);

// Loses lossPercent of the game messages this node receives and holds back reorderPercent of them
// behind the next one; seeded so that a run repeats. (0, 0) is a clean link.
void platNet_SetFaults(int lossPercent, int reorderPercent, uint32_t seed);
// A muted node's game messages are lost on the way out, every one, while its connection stays up: a
// machine that went silent without leaving. 0 unmutes.
void platNet_SetMuted(int muted);
const platNetStats* platNet_GetStats();
// Game messages waiting on this node, from every sender.
size_t platNet_GetWaiting();
// The join deadline of the selected node's connections (tests shorten it); 0 restores the default.
void platNet_SetJoinDeadline(uint32_t ms);

// For the hostile-peer tests: sends these bytes as they are on the game channel (to the host, or from
// a host to every client), whatever they hold and however long; 1 when they left.
int platNet_SendRaw(const void* data, size_t size, int bookkeeping);
