/*
 * Keeps this machine's place in a network session: the flags and ids in the unnamed namespace say
 * whether a provider is open, whether a local player exists and whether this machine hosts. A
 * connection is refused until Startup has run; hosting, joining or a lobby launch then creates the
 * local player that messages are sent from. Send turns a message into bytes once and hands them to
 * stdComm per receiver, while Receive polls for one message per call and passes the transport's
 * reports to the multiplayer rules. A joiner still awaiting the game state checks the host's
 * player list against its own and rejoins if a player is missing.
 */
#include "vornNetSession.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornTime.h"

#include "vornMode.h"

#include "stdComm.h"

#include "stdBytes.h"
#include "stdRandom.h"

#include <cstring>

uint32_t vornNetSession_messagesSent;
uint32_t vornNetSession_bytesSent;
uint32_t vornNetSession_dropped;

namespace
{
bool started = false;
bool connectionOpen = false;
bool joined = false;
bool host = false;
// Set once every id in a host's list was found among the players this machine sees; Startup, a
// join and a lobby launch clear it, so each new session is checked again.
bool verified = false;
int32_t localId = 0;
uint32_t sessionId = 0;
// The last lobby check's answer: 0 for no launch, 1 when this machine hosts, another value when it
// joined.
int lobbyResult = 0;
int32_t namedHostId = 0;
vornNetMsg listBuffer;

bool Synchronising()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) != 0;
}

int32_t CreateLocalPlayer()
{
    return stdComm_CreatePlayer(vornPlayer_GetName(0), nullptr);
}

// One transmission: the network form through the byte writer, counted.
int SendTo(const uint8_t* bytes, uint32_t size, int32_t to)
{
    // Counted before the send and whatever its result, so the counters tell attempts and not
    // deliveries.
    ++vornNetSession_messagesSent;
    vornNetSession_bytesSent += size;
    return stdComm_Send(localId, to, bytes, size);
}
} // namespace

int vornNetSession_Startup()
{
    if (started) return 0;
    stdComm_Startup();
    started = true;
    connectionOpen = joined = host = verified = false;
    localId = 0;
    vornNetSession_messagesSent = vornNetSession_bytesSent = vornNetSession_dropped = 0;
    vornNetMsg_SetHandler(VORNNETSESSION_ID_PLAYER_LIST, vornNetSession_HandlePlayerList);
    vornMultiplayer_Register();
    return 1;
}

void vornNetSession_Shutdown()
{
    if (!started) return;
    // The connection goes first, because closing it still calls stdComm to destroy the player and
    // end the session.
    vornNetSession_CloseConnection();
    stdComm_Shutdown();
    started = false;
}

int vornNetSession_OpenConnection(int provider)
{
    if (!started || connectionOpen) return VORNNETSESSION_E_FAIL;
    const int result = stdComm_InitProvider(provider);
    // Any result but 0 goes back to the caller unchanged with the connection still marked closed,
    // so opening can be tried again.
    if (result == 0) connectionOpen = true;
    return result;
}

void vornNetSession_CloseConnection()
{
    if (!connectionOpen) return;
    // The order matters: the player is destroyed while its session is still open and while localId
    // still names it, and only then are the ids and flags cleared.
    if (joined)
    {
        stdComm_DestroyPlayer(localId);
        stdComm_CloseSession();
        joined = host = false;
        localId = 0;
    }
    stdComm_CloseAll();
    connectionOpen = false;
}

int vornNetSession_EnumSessions(int async, const char16_t* password)
{
    return stdComm_EnumSessions(async, password);
}

int vornNetSession_PollSessions(int finish)
{
    return stdComm_PollSessions(finish);
}

uint32_t vornNetSession_SearchWaitMs()
{
    return stdComm_SearchWaitMs();
}

void vornNetSession_StopEnumSessions()
{
    stdComm_StopEnumSessions();
}

// As a float, 1/32767 is exactly 2^-15 + 2^-30, so each step of r adds 131076: r = 1 gives 131076
// and r = 32767 gives 4294967292, which still fits in 32 bits. The casts through 64-bit integers
// keep the low 32 bits for an r outside that range.
uint32_t vornNetSession_RandomId(int r)
{
    // The scale is the single-precision 1/32767; the products are taken in double precision.
    const float scale = 1.0f / 32767.0f;
    const double x = static_cast<double>(r) * static_cast<double>(scale) * 4294967296.0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

int vornNetSession_HostSession(tCommSession* session)
{
    if (!session) return VORNNETSESSION_E_FAIL;
    // Drawn before hosting so that the id goes out with the session in user1, where Join reads it.
    sessionId = vornNetSession_RandomId(stdRandom_Next());
    session->user1 = static_cast<int32_t>(sessionId);
    session->user3Low = VORNNETSESSION_USER3_LOW;
    const int result = stdComm_HostSession(session);
    if (result != 0) return result;
    const int32_t id = CreateLocalPlayer();
    // An id of 0 means that no player was made; the session just opened is closed so that it does
    // not stay up without one.
    if (!id)
    {
        stdComm_CloseSession();
        return VORNNETSESSION_E_FAIL;
    }
    localId = id;
    host = joined = true;
    return 0;
}

int vornNetSession_UpdateSession(tCommSession* session)
{
    if (!session) return VORNNETSESSION_E_FAIL;
    sessionId = vornNetSession_RandomId(stdRandom_Next());
    session->user1 = static_cast<int32_t>(sessionId);
    session->user3Low = VORNNETSESSION_USER3_LOW;
    // Nonzero is success here, the opposite of stdComm_HostSession, where 0 is.
    if (stdComm_UpdateSession(session)) return 0;
    stdComm_CloseSession();
    return VORNNETSESSION_E_FAIL;
}

int vornNetSession_Join(int n, const char16_t* password)
{
    const int result = stdComm_JoinSession(n, password);
    if (result != 0) return result;
    verified = false;
    joined = true;
    const int32_t id = CreateLocalPlayer();
    if (!id)
    {
        stdComm_CloseSession();
        joined = false;
        return VORNNETSESSION_E_FAIL;
    }
    localId = id;
    host = false;
    // n indexes stdComm_sessions, the same number that stdComm_JoinSession was given.
    sessionId = static_cast<uint32_t>(stdComm_sessions[n].user1);
    return 0;
}

// The provider stays open, so another session can be hosted or joined without a new
// OpenConnection.
void vornNetSession_LeaveSession()
{
    stdComm_DestroyPlayer(localId);
    stdComm_CloseSession();
    joined = host = false;
    localId = 0;
}

int vornNetSession_CheckLobbyLaunch()
{
    char16_t sessionName[STDCOMM_TEXT] = {};
    char16_t lobbyName[STDCOMM_TEXT] = {};
    lobbyResult = stdComm_CheckLobbyLaunch(sessionName, lobbyName);
    if (!lobbyResult) return 0;
    if (lobbyName[0]) vornPlayer_SetNames(vornPlayer_GetName(0), lobbyName);
    // A lobby launch brings its own connection and session, so neither OpenConnection nor Join
    // runs; setting both flags here lets CloseConnection tear both down.
    connectionOpen = joined = true;
    verified = false;
    const int32_t id = CreateLocalPlayer();
    if (!id)
    {
        stdComm_CloseSession();
        joined = false;
        lobbyResult = 0;
        return 0;
    }
    localId = id;
    host = lobbyResult == 1;
    tCommSession session{};
    if (!host && stdComm_GetSession(&session)) sessionId = static_cast<uint32_t>(session.user1);
    return lobbyResult;
}

// For one target the transport's answer comes back as 0 or 1. For VORNNETMSG_TO_EACH the result is
// 1 whatever the single sends returned.
int vornNetSession_Send(const vornNetMsg* msg, int32_t target)
{
    if (!msg) return 0;
    uint8_t bytes[VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE];
    tByteWriter w = stdBytes_Writer(bytes, sizeof bytes);
    if (!vornNetMsg_WriteNetForm(msg, &w)) return 0;
    const uint32_t size = static_cast<uint32_t>(stdBytes_WriterSize(&w));
    if (target != VORNNETMSG_TO_EACH) return SendTo(bytes, size, target) ? 1 : 0;
    const int players = vornPlayer_count < VORNPLAYER_MAX ? vornPlayer_count : VORNPLAYER_MAX;
    for (int i = 0; i < players; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        // Slots without a network id and this machine's own player are passed over, so a message
        // to each does not come back to its sender.
        if ((p.flags & VORNPLAYER_IN_USE) && p.netId && p.netId != localId) SendTo(bytes, size, p.netId);
    }
    return 1;
}

// A malformed datagram is counted and skipped, but a transport report ends the call with 0. A
// result of 0 therefore does not prove that the queue is empty.
int vornNetSession_Receive(vornNetMsg* msg)
{
    if (!msg) return 0;
    uint8_t bytes[VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE];
    for (;;)
    {
        uint32_t size = sizeof bytes;
        int32_t from = 0;
        const int result = stdComm_Receive(&from, bytes, &size);
        if (result == STDCOMM_NOTHING) return 0;
        if (result == STDCOMM_MESSAGE)
        {
            if (!vornNetSession_TakeDatagram(bytes, size, from, msg)) continue;
            return 1;
        }
        // While the game state is awaited, joins and leaves are consumed without telling the
        // multiplayer rules; a lost session is still reported below.
        if (!Synchronising())
        {
            if (result == STDCOMM_PLAYER_LEFT)
                vornMultiplayer_PlayerLeft(from);
            else if (result == STDCOMM_PLAYER_JOINED && vornMultiplayer_IsHost())
                vornMultiplayer_SendSettings(from, 1);
        }
        // A client whose host went away has lost the session: the host is gone as a player leaving
        // would be, so the game ends with the host's message.
        if (result == STDCOMM_SESSION_LOST && joined && !host) vornMultiplayer_HostLost();
        return 0;
    }
}

int vornNetSession_TakeDatagram(const uint8_t* bytes, size_t size, int32_t from, vornNetMsg* msg)
{
    // The payload's length is what arrived less the header: a datagram shorter than the header (or
    // longer than the largest message) is dropped here, never read.
    if (!msg || !vornNetMsg_ReadNetForm(bytes, size, msg))
    {
        ++vornNetSession_dropped;
        return 0;
    }
    msg->sender = from;
    msg->timeStamp = vornTime_gameTimeMs;
    return 1;
}

// Throws away transport reports as well as messages. It stops on a failure too, since a failing
// transport might never answer that nothing is left.
void vornNetSession_Drain()
{
    uint8_t scratch[VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE];
    for (;;)
    {
        uint32_t size = sizeof scratch;
        int32_t from = 0;
        const int result = stdComm_Receive(&from, scratch, &size);
        if (result == STDCOMM_NOTHING || result == STDCOMM_FAILED) return;
    }
}

void vornNetSession_Flush()
{
    if (joined) stdComm_Flush();
}

void vornNetSession_SendPlayerList(int32_t target)
{
    stdComm_EnumPlayers(0);
    tByteWriter w = vornNetMsg_Begin(&listBuffer, VORNNETSESSION_ID_PLAYER_LIST);
    // The cap of 32 keeps the count in its byte and within what the receiver accepts: three
    // players make 1 + 3 * 4 = 13 bytes.
    const int count = stdComm_playerCount < VORNNETSESSION_MAX_LISTED ? stdComm_playerCount : VORNNETSESSION_MAX_LISTED;
    stdBytes_WriteU8(&w, static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i)
        stdBytes_WriteI32(&w, stdComm_players[i].id);
    if (vornNetMsg_End(&listBuffer, &w)) vornNetMsg_Send(&listBuffer, target, VORNNETMSG_NETWORK, 1);
}

// Returns 1 on every path, so a refused list counts as handled.
int vornNetSession_HandlePlayerList(vornNetMsg* msg)
{
    if (host || verified || !Synchronising()) return 1;
    // The list is the host's word about the session: nobody else's is taken.
    if (!msg || msg->sender != vornNetSession_GetHostPlayerId()) return 1;
    tByteReader r = vornNetMsg_Reader(msg);
    const int count = stdBytes_ReadU8(&r);
    int32_t ids[VORNNETSESSION_MAX_LISTED];
    if (count > VORNNETSESSION_MAX_LISTED) return 1;
    for (int i = 0; i < count; ++i)
        ids[i] = stdBytes_ReadI32(&r);
    if (!vornNetMsg_ReadAll(&r)) return 1;
    stdComm_EnumPlayers(0);
    // The check runs one way: each listed player must be known here, while players known here but
    // not listed do not matter.
    for (int i = 0; i < count; ++i)
    {
        bool known = false;
        for (int k = 0; k < stdComm_playerCount && !known; ++k)
            known = stdComm_players[k].id == ids[i];
        if (known) continue;
        // This machine's view of the session is out of date: join it afresh and check the next list.
        int32_t id = 0;
        if (stdComm_RejoinAndCreatePlayer(&id, vornPlayer_GetName(0))) localId = id;
        return 1;
    }
    verified = true;
    return 1;
}

int vornNetSession_IsJoined()
{
    return joined ? 1 : 0;
}

int vornNetSession_IsVerified()
{
    return verified ? 1 : 0;
}

int32_t vornNetSession_GetLocalId()
{
    return localId;
}

uint32_t vornNetSession_GetSessionId()
{
    return sessionId;
}

int vornNetSession_GetLobbyResult()
{
    return lobbyResult;
}

int32_t vornNetSession_GetHostPlayerId()
{
    const int32_t id = stdComm_GetHostPlayer();
    return id ? id : namedHostId;
}

void vornNetSession_SetHostPlayerId(int32_t id)
{
    namedHostId = id;
}
