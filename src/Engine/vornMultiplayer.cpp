#include "vornMultiplayer.h"

#include "vornMode.h"

int vornMultiplayer_host;
uint32_t vornMultiplayer_gameFlags;
int32_t vornMultiplayer_maxPlayers;
int vornMultiplayer_settingsResend;
int32_t vornMultiplayer_teamScores[VORNMULTIPLAYER_TEAMS_COUNT + 1];
uint32_t vornMultiplayer_timeLimitMs;
int32_t vornMultiplayer_scoreLimit;

int vornMultiplayer_Startup()
{
    vornMultiplayer_host = 0;
    vornMultiplayer_gameFlags = 0;
    vornMultiplayer_maxPlayers = 1;
    vornMultiplayer_settingsResend = 0;
    for (int32_t& score : vornMultiplayer_teamScores)
        score = 0;
    vornMultiplayer_timeLimitMs = 0;
    vornMultiplayer_scoreLimit = 0;
    return 1;
}

void vornMultiplayer_Shutdown()
{
    vornMultiplayer_Startup();
}

int vornMultiplayer_IsMultiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0;
}

int vornMultiplayer_IsHost()
{
    return vornMultiplayer_host ? 1 : 0;
}

int vornMultiplayer_IsClient()
{
    return vornMultiplayer_IsMultiplayer() && !vornMultiplayer_host ? 1 : 0;
}

int vornMultiplayer_IsTeamGame()
{
    return (vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS) ? 1 : 0;
}

void vornMultiplayer_RequestSettingsSend()
{
    vornMultiplayer_settingsResend = 1;
}
