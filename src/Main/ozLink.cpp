/*
 * Joins the game layer to the menu screens and the engine by filling tables of function pointers
 * and handing them to the modules that call through them. The constant tables hold entry points
 * directly where the signatures fit and small adapters where they don't; the screens' services are
 * built when the link step runs, because they copy command line options. ozLink_Install passes the
 * tables and the single hooks on, and ozLink_ListEmptySlots later asks the modules for their live
 * copies and names what is null. The link step has to follow the parsing of the command line and
 * come before the modules start. The state kept here is the cached lobby check and the services
 * table.
 */
#include "ozLink.h"

#include "ozCommandLine.h"
#include "ozMain.h"

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozDevConsole.h"
#include "ozCog.h"
#include "ozGame.h"
#include "ozGameState.h"
#include "ozHotkeys.h"
#include "ozHud.h"
#include "ozHudInv.h"
#include "ozNetMsg.h"
#include "ozRes.h"
#include "ozAISaber.h"
#include "ozSaber.h"
#include "ozSection.h"
#include "ozStrings.h"
#include "ozWinMain.h"
#include "ozEpisode.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"
#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUIDisplay.h"
#include "ozGUIEsc.h"
#include "ozGUIForce.h"
#include "ozGUIMap.h"
#include "ozGUIObjectives.h"
#include "ozGUITally.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozGUISound.h"
#include "ozGUITitle.h"
#include "ozGUIControlOptions.h"
#include "ozGUIControlSaveLoad.h"
#include "ozGUISaveLoad.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIJoystick.h"
#include "ozGUIKeyboard.h"
#include "ozGUIMouse.h"
#include "ozGUISetup.h"
#include "ozGUINet.h"
#include "ozGUIHost.h"
#include "ozGUIScore.h"
#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"

#include "stdComm.h"
#include "stdControl.h"
#include "stdMenu.h"
#include "stdWide.h"
#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornCog.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornDevCmd.h"
#include "vornActor.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornNetSession.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornMusic.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSaveGame.h"
#include "vornSoundMixer.h"
#include "vornTime.h"
#include "vornThing.h"
#include "vornWeapon.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdConsole.h"
#include "stdDisplay.h"
#include "stdRegistry.h"
#include "stdSmack.h"
#include "stdString.h"
#include "stdWin95.h"
#include "stdWindow.h"
#include "tsColormap.h"
#include "tsRender.h"

#include "platEvents.h"
#include "platConsole.h"
#include "platFile.h"
#include "platMusic.h"
#include "platSystem.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Turns the flag into exactly 1 or 0, whatever bit the flag is. The state machine and the screens'
// services share this function, so both get the same answer about the mode.
int IsMultiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0;
}

// The level end spends the level's stars; a decision shows the path taken (1 light, 0 dark).
int ForceShow(int decision)
{
    // Without a decision the screen's own result goes back to the caller unchanged and no path is
    // asked for.
    if (!decision) return ozGUIForce_Show(1, 0, 0, nullptr, nullptr, 1);
    int path = 1;
    // Two kinds of answer share this value: -1 comes straight from the screen, and any other
    // result is replaced by the path. The path starts at 1, so a screen that returns without
    // writing it counts as light. Callers must test for -1 before they read the value as a side.
    return ozGUIForce_Show(0, 0, 1, nullptr, &path, 1) == -1 ? -1 : path;
}

// The command line's -host or -join, acted on once the engine (and with it the session) has started:
// once a run of the program (the link step starts each run unchecked).
int lobbyChecked = 0;
int lobbyResult = 0;

// May be called at any time and as often as wanted. Until the engine has started it answers 0 and
// leaves the check undone, so an early question does not use up the one check; after the check it
// repeats the stored answer.
int LobbyLaunch()
{
    if (!lobbyChecked && vornMain_IsStarted())
    {
        // Set before the check runs, so a call that came back here from within it would not start
        // a second one.
        lobbyChecked = 1;
        lobbyResult = vornNetSession_CheckLobbyLaunch();
    }
    // The check's result is reduced to 1 or 0; a result of 3, for example, is reported as 1.
    return lobbyResult ? 1 : 0;
}

// Designated initialisers must stand in the order the structure declares its members, and a slot
// left out becomes null without an error. A new slot therefore needs its line at the matching
// place here. The lambdas capture nothing, which is what lets them convert to plain function
// pointers.
const tOzGameScreens SCREENS = {
    .menuDepth = [] { return stdMenu_loopDepth; },
    .setMenuAbort = [](int abort) { stdMenu_abortLoops = abort; },
    .titleShowVersion = ozGUITitle_ShowVersion,
    .titleClose = ozGUITitle_Close,
    .titleShowLoading = [] { ozGUITitle_ShowLoading(ozGUI_GetLevelFile(), ozGUI_GetLevelText()); },
    .titleCloseLoading = ozGUITitle_Close,
    .setLevelFile = ozGUI_SetLevelFile,
    .mainShow =
        []
        {
            // The slot has to return a value, so 0 is given once the screen has returned; it says
            // nothing about what the player chose there.
            ozGUIMain_Show();
            return 0;
        },
    .mainShowCutscenes =
        []
        {
            ozGUIMain_ShowCutscenes();
            return 0;
        },
    .openMenuDisplay = [] { ozGUI_OpenDisplay(nullptr); },
    .closeMenuDisplay = ozGUI_CloseDisplay,
    .escShow = ozGUIEsc_Show,
    .tallyShow = ozGUITally_Show,
    .forceShow = ForceShow,
    .okBox =
        [](const char16_t* caption, const char16_t* text)
        {
            // The 1 means only that the box was shown and has returned; it is not an answer from
            // the player.
            ozGUIDialog_Ok(caption, text);
            return 1;
        },
    .netShowSync = ozGUINet_ShowSync,
    // In a multiplayer game the scores count down to the next level.
    .scoreShow = [] { return ozGUIScore_Show(1); },
    .scoreKeep = ozGUIScore_Keep,
    .applyDisplayMode = ozGUIDisplay_ApplyMode,
    .cutsceneStart = ozCutscene_Start,
    .cutsceneUpdate = ozCutscene_Update,
    .cutsceneStop = [] { ozCutscene_Stop(); },
    .cutsceneDrawPaused = ozCutscene_DrawPaused,
    .creditsStart = ozCredits_Start,
    .creditsUpdate = ozCredits_Update,
    .creditsStop = [] { ozCredits_Stop(); },
    .loadItems = ozHudInv_LoadItemList,
    .markVideoSeen = [](int disc, const char* name) { ozPlayer_AddSeenCutscene(disc, name); },
    .setInputActive = stdControl_SetActive,
    .flushInput = stdControl_Flush,
};

// The level's palette for the play display: the first colormap of the current world.
const uint8_t* WorldPalette()
{
    // Null when no world is loaded or the world has no colormap, so the caller needs a palette of
    // its own for that case. Nothing is copied here: the pointer leads to the world's data and
    // should be fetched again after a level change.
    const vornWorld* world = vornWorld_current;
    return world && world->colormapCount > 0 && world->colormaps ? world->colormaps[0].palette : nullptr;
}

// The state machine reaches the engine through this table. Values that change during play, such as
// the mode word, the game flags and the world's file name, are read by functions at each call,
// since a value stored here would be fixed when the table is built.
const tOzGameEngine ENGINE = {
    .openWorld = vornMain_OpenWorld,
    .openWorldMultiplayer = vornMain_OpenWorldMultiplayer,
    .loadSave = vornSaveGame_Load,
    // The head-up display's target belongs to the level: it goes with it.
    .closeWorld =
        []
        {
            // This comes before the world is closed, while the things the display may still refer
            // to exist.
            ozHud_LevelClosed();
            vornMain_CloseWorld();
        },
    .startLevel = vornMain_StartLevel,
    .loadStaticWorld = vornMain_LoadStaticWorld,
    .tick = vornMain_Tick,
    .modeWord = [] { return static_cast<int>(vornMode_block.engineMode); },
    .takeEndLevel =
        []
        {
            // Reading the request also clears it, so one request ends one level. If it holds 2,
            // the first call returns 2 and the next returns 0; a caller must keep the value, since
            // asking twice loses it.
            const int ended = vornMain_endLevelRequest;
            vornMain_endLevelRequest = 0;
            return ended;
        },
    .takeEndLevelMessage =
        []
        {
            // Taken in the same way as the end request: the first call gets the value, later calls
            // get 0 until it is set again.
            const int over = vornMultiplayer_levelOver;
            vornMultiplayer_levelOver = 0;
            return over;
        },
    .isMultiplayer = IsMultiplayer,
    .isHost = vornMultiplayer_IsHost,
    .multiplayerGameFlags = [] { return static_cast<int>(vornMultiplayer_gameFlags); },
    .multiplayerLeave = vornMultiplayer_Leave,
    .multiplayerEndLevel = vornMultiplayer_EndLevel,
    .pauseTime = [] { vornTime_Pause(); },
    .resumeTime = vornTime_Resume,
    .pauseSound = vornSoundMixer_PauseAll,
    .resumeSound = vornSoundMixer_ResumeAll,
    .setNewGame = vornInventory_SetNewGame,
    .getBin = vornPlayer_GetBinAmount,
    .setBinNew = [](int bin) { vornPlayer_SetBinNew(bin, 1); },
    .worldPalette = WorldPalette,
    .worldFileName = [] { return vornWorld_current ? static_cast<const char*>(vornWorld_current->fileName) : ""; },
    .cameraResetForLevel = vornCamera_ResetForLevel,
    .levelPlayersSetup = ozPlayer_OpenLevel,
    .levelPlayersDefaults = ozPlayer_SetupDefaultSabers,
    .levelPlayersFree = ozPlayer_FreeRecords,
    .controlIsOpen = vornControl_IsOpen,
    .controlClose = [] { vornControl_Close(); },
    .controlOpen = [] { vornControl_Open(); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
};

// The message lines, the head-up display and the inventory bar clear behind themselves before the
// world is drawn and draw after it.
const tOzFrameHooks FRAME = {
    .drawWorld = vornMain_DrawFrame,
    // The world has unlocked the draw buffer by now: in software the weapon needs it locked again.
    .drawWeapon =
        []
        {
            // Null stands for "no locking needed": in hardware, or when there is no draw buffer.
            // The weapon is drawn in either case. The pointer is kept so that the unlock goes to
            // the same buffer that was locked, even if drawing the weapon changed the current one.
            tVBuffer* buffer = ozGame_IsHardware() ? nullptr : ozGame_GetDrawBuffer();
            if (buffer) stdDisplay_VBufferLock(buffer);
            ozPlayer_DrawWeaponView();
            if (buffer) stdDisplay_VBufferUnlock(buffer);
        },
    .updateOverlays =
        []
        {
            ozDevConsole_DrawMessages();
            ozHud_ClearBehind();
            ozHudInv_ClearBehind();
        },
    .drawOverlays =
        []
        {
            // Keep the inventory bar last: its header asks for it to be drawn after the head-up
            // display.
            ozHud_Draw();
            ozDevConsole_BlitMessages();
            ozHudInv_Draw();
        },
    .setStatsLine = [](const char* text) { ozDevConsole_SetMessageAscii(OZDEVCONSOLE_STATS_ID, text); },
    .open =
        []
        {
            ozHudInv_Open();
            ozHud_Open();
            ozDevConsole_OpenMessages();
        },
    .close =
        []
        {
            // Closes in the reverse of the order used by the open slot: messages, head-up display,
            // inventory bar. A new overlay should be added to both lists, at mirrored places.
            ozDevConsole_CloseMessages();
            ozHud_Close();
            ozHudInv_Close();
        },
};

// The actor data is read only for actors and players, because the type decides whether it means
// anything. Null and other types give 0, which a caller cannot tell from an actor with no flags
// set.
int ThingTypeFlags(vornThing* thing)
{
    const bool actor = thing && (thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER);
    return actor ? static_cast<int>(thing->actor.typeFlags) : 0;
}

// The title is looked up in the script strings by the world's file name. Without a world the name
// is empty, so the lookup is still made with a valid string instead of a null pointer.
const char16_t* LevelTitle()
{
    return ozGUITitle_GetLevelText(ozCog_GetStrings(), vornWorld_current ? vornWorld_current->fileName : "");
}

// Several slots fold engine state into small numbers. saveResult gives -1 while a save is still
// pending, so the caller has to ask again later, and afterwards gives the engine's result of the
// last save. externalCamera ignores the two lowest bits of the camera's kind: kinds 1 and 2 give
// 0, kind 4 gives 1, and no camera gives 0. quickSave uses one fixed file name for each quick
// save.
const tOzHotkeyHooks HOTKEYS = {
    .readKeys = vornControl_ReadKeys,
    .thingTypeFlags = ThingTypeFlags,
    .thingFlags = [](vornThing* thing) { return thing ? static_cast<int>(thing->flags) : 0; },
    .submodeFlags = [] { return static_cast<int>(vornMode_block.submodeFlags); },
    .quickSave = [](const char16_t* description) { return vornSaveGame_Save("quicksave.ozs", 1, 0, description); },
    .saveResult = [] { return vornSaveGame_GetPending() == VORNSAVEGAME_SAVE ? -1 : vornSaveGame_LastSaveWritten(); },
    .showMessage = vornConsole_ShowMessage,
    .addMessage = [](const char16_t* text) { ozDevConsole_AddMessage(text); },
    .chatIsOpen = ozHud_ChatIsOpen,
    .chatOpen = ozHud_OpenChat,
    .overlayMapShown = vornAutomap_IsShown,
    .cycleExternalCamera = vornCamera_CycleExternal,
    .externalCamera = [] { return vornCamera_current && (vornCamera_current->kind & 0xFC) ? 1 : 0; },
    .stepScore = ozHud_StepScores,
    .levelTitle = LevelTitle,
};

// The engine's blocks of a player profile: the weapon options, the control bindings, the rank and
// side bins. Without the bindings a new player would have no keys bound.
const ozPlayerEngineHooks PLAYER_ENGINE = {
    .writeWeaponConfig = vornWeapon_WriteConfig,
    .readWeaponConfig = vornWeapon_ReadConfig,
    .writeBindings = vornControl_WriteBindings,
    .readBindings = vornControl_ReadBindings,
    .setDefaultBindings = vornControl_SetDefaultBindings,
    .setDefaultWeapons = vornWeapon_SetDefaults,
    .bindForceKeys = ozHudInv_BindForceKeys,
    .clearRankAndSide =
        []
        {
            vornPlayer_SetBinAmount(OZPLAYER_BIN_RANK, 0.0f);
            vornPlayer_SetBinAmount(OZPLAYER_BIN_SIDE, 0.0f);
        },
    .setDifficulty = [](int difficulty) { vornMode_block.difficulty = difficulty; },
    .controlIsOpen = vornControl_IsOpen,
    .controlClose = [] { vornControl_Close(); },
    .controlOpen = [] { vornControl_Open(); },
    .setPlayerName = [](const char16_t* name) { vornPlayer_SetNames(name, vornPlayer_GetName(1)); },
};

// The open test is the same function the hot keys use, so the window's key handling and the hot
// keys agree on whether a typed key belongs to the chat line.
const tOzChatHooks CHAT = {
    .isOpen = ozHud_ChatIsOpen,
    .close = ozHud_CloseChat,
    .key = ozHud_ChatKey,
};

// Scans again at each call, then copies at most capacity episodes into the caller's array and
// returns how many were written. With five episodes found and room for three it returns 3; the
// caller is not told that two were left out.
int ScanEpisodes(ozGUIEpisode* episodes, int capacity)
{
    // The scan must come first: the problem text and the episode list read below are its results.
    ozRes_ScanEpisodes();
    // An episode that cannot be read would only be missing from the list: the player hears why in a
    // box (the log heard it from the loader).
    if (const char* problem = ozRes_ScanProblem(); *problem)
    {
        char16_t text[512];
        // At most 511 characters are converted, which leaves the last of the 512 places for the
        // terminator. A longer message is cut.
        stdString_CharToWide(text, problem, 511);
        // Ends the text even when the message filled the whole buffer, so the box never reads past
        // it.
        text[511] = 0;
        ozWinMain_ErrorBoxText(text);
    }
    // A reported problem does not stop the listing: the episodes that could be read are still
    // offered.
    int count = 0;
    for (; count < ozRes_numEpisodes && count < capacity; ++count)
    {
        // sizeof gives the room for the name only while that field is an array inside the
        // structure. The title is wide text and takes its limit from the named constant instead.
        stdString_SafeCopy(episodes[count].name, ozRes_episodes[count].name, sizeof episodes[count].name);
        stdWide_SafeCopy(episodes[count].title, ozRes_episodes[count].title, OZGUI_EPISODE_TITLE_SIZE);
        episodes[count].type = ozRes_episodes[count].type;
    }
    return count;
}

// The level entries of the episode in sequence order.
const ozEpisodeEntry* LevelEntry(int index)
{
    // The index counts levels only. It is lowered only when an entry is a level, because && skips
    // the right side for other kinds. With the entries cutscene, level, level and index 1, the
    // first level lowers it to 0 and the second level is returned.
    for (int i = 0; i < ozEpisode_current.count; ++i)
        if (ozEpisode_current.entries[i].kind == OZEPISODE_KIND_LEVEL && index-- == 0)
            return &ozEpisode_current.entries[i];
    // Null means there are no more levels, and sequenceLevelCount relies on it to stop. A negative
    // index also ends here, as lowering it never reaches 0.
    return nullptr;
}

// Filled by the link step, unlike the constant tables above. It lives as long as the program, so
// the address given to the screens stays valid.
ozGUIGameServices services;

// The option and version fields at the end are values copied at the time of the call, while the
// other slots are functions that look at the state when they are called. A change of the command
// line options after this is not seen by the screens until the link step runs again.
ozGUIGameServices Services()
{
    return {
        .getText = ozStrings_GetText,
        .findText = ozStrings_FindText,
        .errorBox = ozWinMain_ErrorBoxText,
        .fatalError = ozWinMain_FatalErrorText,
        .newGame = ozGameState_NewGame,
        .startLevelFile = ozGameState_StartLevelFile,
        .requestCutsceneViewer = ozGameState_RequestCutsceneViewer,
        .requestCredits = ozGameState_RequestCredits,
        .requestMainMenu = ozGameState_RequestMainMenu,
        .requestPlay = ozGameState_RequestPlay,
        .restartLevel = ozGameState_RestartLevel,
        .playViewerCutscene = ozGameState_PlayViewerCutscene,
        .scanEpisodes = ScanEpisodes,
        .mountEpisode =
            [](const char* name)
            {
                ozRes_MountEpisode(name);
                return 1;
            },
        .loadEpisode =
            []
            {
                // The old episode is released before the new one is read into the same structure.
                // File names handed out by sequenceLevel belong to the old entries, so they must
                // not be kept across this call.
                ozEpisode_Free(&ozEpisode_current);
                return ozEpisode_Load(&ozEpisode_current);
            },
        .sequenceLevelCount =
            []
            {
                // Asks for level 0, 1, 2 and so on until there is none: with two levels, index 2
                // gives null and the count is 2. Each question walks the entries from the start,
                // which suits a short episode list but not a call in every frame.
                int count = 0;
                while (LevelEntry(count))
                    ++count;
                return count;
            },
        .sequenceLevel =
            [](int index)
            {
                // Gives null for an index past the last level, so a caller can test the result
                // instead of asking for the count first.
                const ozEpisodeEntry* entry = LevelEntry(index);
                return entry ? static_cast<const char*>(entry->fileName) : nullptr;
            },
        .scriptStrings = ozCog_GetStrings,
        .lobbyMode = LobbyLaunch,
        .lobbyAsked = stdComm_GetLobbyStart,
        .showMultiplayer = ozGUINet_ShowMultiplayer,
        .startFromLobby = ozGUINet_StartFromLobby,
        .showSetup = ozGUISetup_Show,
        .showControlSets = [](int saveMode) { ozGUIControlSaveLoad_Show(saveMode); },
        .showSaveLoad = ozGUISaveLoad_Show,
        .loadSave = ozGameState_LoadSave,
        .startSavedGame = ozGameState_StartSavedGame,
        .showObjectives = ozGUIObjectives_Show,
        .showMap = ozGUIMap_Show,
        // From the escape menu only to look at: nothing to spend, no quitting.
        .showForcePowers = [] { return ozGUIForce_Show(0, 0, 0, nullptr, nullptr, 0); },
        .isMultiplayer = IsMultiplayer,
        // A dead local player cannot save.
        .saveForbidden =
            []
            {
                // Looks only at the local player's death. With no world or no local player the
                // answer is 0, so this does not tell whether there is a game to save.
                const vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
                return local && (local->flags & VORNTHING_DEAD) ? 1 : 0;
            },
        .devMode = ozCommandLine_options.devMode,
        .windowGUI = ozCommandLine_options.windowGUI,
        .versionMajor = ozProgramVersion.major,
        .versionMinor = ozProgramVersion.minor,
        .versionRelease = ozProgramVersion.release,
    };
}

// Every table of the game layer, with the getter of its live copy.
const stdHookLive TABLES[] = {
    {&ozGameState_screensTable, stdHooks_Live<ozGameState_GetScreens>},
    {&ozGameState_engineTable, stdHooks_Live<ozGameState_GetEngine>},
    {&ozGameState_displayTable, stdHooks_Live<ozGameState_GetPlayDisplay>},
    {&ozGame_frameTable, stdHooks_Live<ozGame_GetFrameHooks>},
    {&ozHotkeys_hookTable, stdHooks_Live<ozHotkeys_GetHooks>},
    {&ozPlayer_engineTable, stdHooks_Live<ozPlayer_GetEngineHooks>},
    {&ozCog_netTable, stdHooks_Live<ozCog_GetNetHooks>},
    {&ozWinMain_chatTable, stdHooks_Live<ozWinMain_GetChatHooks>},
    {&ozNetMsg_hookTable, stdHooks_Live<ozNetMsg_GetHooks>},
    {&ozGUI_serviceTable, stdHooks_Live<ozGUI_GetGameServices>},
    {&ozDevConsole_hookTable, stdHooks_Live<ozDevConsole_GetHooks>},
    {&vornSaveGame_hookTable, stdHooks_Live<vornSaveGame_GetHooks>},
};

// Gives the loader the plain shape the episode's hook expects, so the episode code can have the
// strings read again without knowing the script module.
void ReloadScriptStrings()
{
    ozCog_LoadStrings();
}

// The console's "kill": the local player hurts itself past any health it has.
void DamageLocalPlayer(float amount, int damageClass)
{
    // Without a world or a local player the command does nothing, so it can be typed in the menus
    // too.
    vornThing* thing = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    if (thing) vornActor_Damage(thing, thing, amount, static_cast<uint32_t>(damageClass));
}

// The game's messages the script verbs send.
const ozCogNetHooks COG_NET = {
    .sendSaberState = [](vornThing* thing) { ozNetMsg_SendSaberFlags(thing); },
    .sendSaberInfo = [](vornThing* thing) { ozNetMsg_SendSaberInfo(thing); },
    .sendCharacter = [](vornThing* thing) { ozNetMsg_SendCharacter(thing); },
    .sendWeaponMesh = [](vornThing* thing) { ozNetMsg_SendWeaponMesh(thing); },
    .sendText = [](int destination, int text) { ozNetMsg_SendText(text, destination); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
    .sendChat = ozNetMsg_SendChat,
};

// The number given to sendEndLevel is dropped here, as it is in the engine table and the script
// verbs' table: all three send the same message.
const ozDevConsoleHooks DEV_CONSOLE = {
    .damageLocalPlayer = DamageLocalPlayer,
    .sendTeamChange = [](int team) { ozNetMsg_SendTeamChange(team); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
};

// A saved game carries the game's block beside the engine's, and its players are the game's records.
const vornSaveGameHooks SAVE_GAME = {
    .afterSave = ozNetMsg_SaveGameState,
    .loadBeforeWorldState = ozNetMsg_LoadResetPlayers,
    .loadDone = ozNetMsg_LoadDone,
    .writeGameData = ozNetMsg_WriteSaveData,
    .readGameData = ozNetMsg_ReadSaveData,
};

// What the multiplayer screens give the game's messages.
const ozNetMsgHooks NET_MSG = {
    .joinProgress = ozGUINet_JoinProgress,
    .gameCharacter =
        [](ozNetMsgCharacter* out)
        {
            return ozPlayer_GetCharacter(nullptr, out->model, out->soundClass, out->sideMaterial, out->tipMaterial);
        },
};
} // namespace

void ozLink_Install()
{
    // Both are cleared together. In a second run within the same process, an old result left here
    // would be returned before the new engine had started.
    lobbyChecked = lobbyResult = 0;
    ozMain_lobbyLaunch = LobbyLaunch;
    ozGameState_SetScreens(&SCREENS);
    ozGameState_SetEngine(&ENGINE);
    // This table is the one not defined here: the game module owns its play display and hands it
    // over.
    ozGameState_SetPlayDisplay(ozGame_PlayDisplay());
    ozGame_SetFrameHooks(&FRAME);
    ozHotkeys_SetHooks(&HOTKEYS);
    ozDevConsole_SetHooks(&DEV_CONSOLE);
    ozPlayer_SetEngineHooks(&PLAYER_ENGINE);
    ozCog_SetNetHooks(&COG_NET);
    ozNetMsg_SetHooks(&NET_MSG);
    vornSaveGame_SetHooks(&SAVE_GAME);
    vornMultiplayer_SetJoinHook(ozNetMsg_OnPlayerJoined);
    // The per-frame blade and the blade's drawing in the engine's thing pass.
    vornThing_SetGameTickHook(ozSaber_ThingTick);
    vornRender_SetDrawThingHook(ozPlayer_DrawThingHook);
    // The console's lines and messages go to the game's console.
    vornConsole_SetDisplayCallbacks(ozDevConsole_Print, [](const char16_t* text) { ozDevConsole_AddMessage(text); });
    ozWinMain_SetChatHooks(&CHAT);
    ozRes_SetEpisodeNameHook(vornMain_SetEpisodeName);
    ozEpisode_SetReloadStringsHook(ReloadScriptStrings);
    // Copies the command line options, so the link step must come after the parsing, as it does in
    // ozMain_Startup. The table has to be filled before its address is passed on.
    services = Services();
    ozGUI_SetGameServices(&services);
}

// Reads the present state and changes no hook. Called before the link step, it would name slots
// that are simply not filled yet.
void ozLink_ListEmptySlots(std::vector<std::string>* out)
{
    if (!out) return;
    // The tables are checked through the modules' getters, not through the constants above, so a
    // table that was filled here but never handed to its module shows up as well.
    stdHooks_ListEmpty(TABLES, out);
    // The single hooks: the lobby's launch check is the network session's.
    if (!ozMain_lobbyLaunch) out->push_back("ozMain.lobbyLaunch");
    // These hooks are kept by the engine, so the engine is asked what it holds now.
    if (!vornRender_GetDrawThingHook()) out->push_back("vornRender.drawThing");
    if (!vornThing_GetGameTickHook()) out->push_back("vornThing.gameTick");
    if (!vornConsole_HasDisplay()) out->push_back("vornConsole.display");
    // Only the start-up table is walked, which is what the argument 0 selects. The start-up loops
    // skip a row without a function and say nothing, so naming such rows here is what makes them
    // visible.
    for (int i = 0; i < ozMain_GetModuleCount(0); ++i)
        if (const tOzMainModule* module = ozMain_GetModule(0, i); !module->run)
            out->push_back(std::string("start-up.") + module->name);
}
