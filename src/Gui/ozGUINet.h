#pragma once
// From the main menu's Multiplayer button to a running multiplayer level: the one service provider
// (UDP), then joining a session found at an address (ADDRESS:PORT typed on the game list; an empty
// address asks the local network) or hosting one through the host settings, a character chosen, and
// the level started. The game list asks for sessions every five seconds and looks for the answers
// once a menu step, so the menu never waits on the network. Also the joining player's waiting screens (the host's settings when started with
// -join, synchronising while the level loads) and the join progress the host reports (message 36).
//
// What arrives from the network is checked before it is used: a session of another version cannot be
// joined, and its episode and level names (cut and terminated inside their fields by the session
// layer) must pass the safe-name rule before anything mounts or opens them.

#include "stdMenu.h"

#include <cstdint>

struct tCommSession;
struct vornNetMsg;

constexpr int OZGUINET_JOIN = 100;
constexpr int OZGUINET_START = 101;
constexpr int OZGUINET_CHARACTERS = 102;
constexpr int32_t OZGUINET_SESSION_VERSION = 10;
constexpr uint32_t OZGUINET_REFRESH_MS = 5000;
constexpr uint32_t OZGUINET_WAIT_STEP_MS = 2000;
constexpr int OZGUINET_JOIN_TRIES = 5; // join requests in a row that fail to leave before the join gives up
constexpr int OZGUINET_INFO_SIZE = 128;
constexpr int OZGUINET_ADDRESS_SIZE = 64;
constexpr int32_t OZGUINET_ERR_UNAVAILABLE = static_cast<int32_t>(0x887700FAu);
constexpr int32_t OZGUINET_ERR_USERCANCEL = static_cast<int32_t>(0x88770118u);

void ozGUINet_Startup();
void ozGUINet_Shutdown();

// 1 when a multiplayer level has been started, -1 when the user left.
int ozGUINet_ShowMultiplayer();
// The command line's -host or -join: 1 when a level has been started, else -1.
int ozGUINet_StartFromLobby();
// While a joining player's level loads: 1 synchronised, -2 a join error, -1 cancelled.
int ozGUINet_ShowSync();
// Message 36, from the host only; always 1.
int ozGUINet_JoinProgress(vornNetMsg* msg);

// Whether a listed session may be joined: its version, and episode and level names that are safe to
// mount and open. 0 with the key of the text that says why.
int ozGUINet_CheckSession(const tCommSession* session, const char** whyKey);
// Where the game list looks for sessions ("ADDRESS[:PORT]", empty for the local network).
void ozGUINet_SetAddress(const char* address);

// What the game list asks for sessions (it fills stdComm_sessions; 0 or an error code). Null: the
// session layer's search. Tests list sessions of their own through it.
using ozGUINetEnumFn = int (*)(const char16_t* password);
void ozGUINet_SetSessionSource(ozGUINetEnumFn enumerate);

tMenuScreen* ozGUINet_GetMenuScreen();
tMenuScreen* ozGUINet_GetProviderScreen();
tMenuScreen* ozGUINet_GetGameListScreen();
tMenuScreen* ozGUINet_GetWaitScreen();
