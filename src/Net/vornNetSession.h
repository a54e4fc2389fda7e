#pragma once
// The engine's session layer over the session wrapper (stdComm): opens the connection through the
// one service provider, hosts, joins and leaves a session with the local player, carries the message
// stream's messages to one player or to all, receives one message at a time and turns the wrapper's
// player-joined and player-left reports into calls of the multiplayer rules. It keeps the session's
// random id, counts what it sends, and carries message 41, with which the host tells a joiner which
// players the session holds.
//
// Its send and receive are the message stream's network transport, as the engine's link step joins them.

#include "vornNetMsg.h"

#include <cstddef>
#include <cstdint>

struct tCommSession;

constexpr int32_t VORNNETSESSION_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr uint16_t VORNNETSESSION_ID_PLAYER_LIST = 41;
constexpr int VORNNETSESSION_MAX_LISTED = 32;
constexpr int32_t VORNNETSESSION_USER3_LOW = 10;

extern uint32_t vornNetSession_messagesSent;
extern uint32_t vornNetSession_bytesSent;
// Datagrams refused before they reached the stream (under 4 or over 2052 bytes).
extern uint32_t vornNetSession_dropped;

int vornNetSession_Startup();
void vornNetSession_Shutdown();

int vornNetSession_OpenConnection(int provider);
void vornNetSession_CloseConnection();
int vornNetSession_EnumSessions(int async, const char16_t* password);
// An asynchronous search's answers so far (stdComm_PollSessions): STDCOMM_SEARCHING while it goes on.
int vornNetSession_PollSessions(int finish);
uint32_t vornNetSession_SearchWaitMs();
void vornNetSession_StopEnumSessions();
int vornNetSession_HostSession(tCommSession* session);
int vornNetSession_UpdateSession(tCommSession* session);
int vornNetSession_Join(int n, const char16_t* password);
void vornNetSession_LeaveSession();
int vornNetSession_CheckLobbyLaunch();

int vornNetSession_Send(const vornNetMsg* msg, int32_t target);
int vornNetSession_Receive(vornNetMsg* msg);
// One datagram as it came from the transport into msg, its sender the transport's: 0 (and counted as
// dropped) when it is under 4 or over 2052 bytes.
int vornNetSession_TakeDatagram(const uint8_t* bytes, size_t size, int32_t from, vornNetMsg* msg);
void vornNetSession_Drain();
// Sends the frame's messages together (the end of the multiplayer rules' tick).
void vornNetSession_Flush();
void vornNetSession_SendPlayerList(int32_t target);
int vornNetSession_HandlePlayerList(vornNetMsg* msg);

int vornNetSession_IsJoined();
int vornNetSession_IsVerified();
int32_t vornNetSession_GetLocalId();
uint32_t vornNetSession_GetSessionId();
int vornNetSession_GetLobbyResult();
// The player of the hosting machine as the transport knows it: the only sender of the messages that
// rewrite the game's settings and player table. Without a session, the one a test named.
int32_t vornNetSession_GetHostPlayerId();
void vornNetSession_SetHostPlayerId(int32_t id);

// The session id drawn from a 15-bit random number r: r / 32767 as a float times 2^32, low 32 bits.
uint32_t vornNetSession_RandomId(int r);
