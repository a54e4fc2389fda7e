#include "ozDevConsole.h"

#include "ozGame.h"
#include "ozMain.h"

#include "vornConsole.h"
#include "vornMultiplayer.h"

#include "stdBitmap.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include "platConsole.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace
{
ozDevConsoleHooks hooks;
bool started;
bool terminalWindow; // the terminal stands in for the console window
std::deque<std::string> list;

ozDevConsoleLine lines[OZDEVCONSOLE_MAX_LINES];
int lineCount;
bool changed;
bool messagesOpen;
tFont* font;

uint32_t Now()
{
    return stdCore_host ? stdCore_host->getTimeMs() : 0;
}

void Widen(char16_t* out, const char* text)
{
    int n = 0;
    for (; text && text[n] && n < OZDEVCONSOLE_TEXT_SIZE - 1; ++n)
        out[n] = static_cast<unsigned char>(text[n]);
    out[n] = u'\0';
}

void MarkRedraw(ozDevConsoleLine& line)
{
    line.redraw[0] = line.redraw[1] = 2;
}

// Drops the lines whose time has come (a line exactly at its expiry among them) and closes the gaps.
void Compact()
{
    const uint32_t now = Now();
    int kept = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        if (lines[i].expiry <= now)
        {
            MarkRedraw(lines[i]);
            continue;
        }
        if (kept != i)
        {
            lines[kept] = lines[i];
            MarkRedraw(lines[kept]);
            MarkRedraw(lines[i]);
            changed = true;
        }
        ++kept;
    }
    lineCount = kept;
}

int LineHeight()
{
    if (!font || !font->strip || !font->strip->frames || !font->strip->frames[0]) return 0;
    return static_cast<int>(font->strip->frames[0]->format.height);
}

int Version(vornConsoleCommand*, const char*)
{
    vornConsole_Printf("Oriel Zenith v%d.%d%c %s %s\n", ozProgramVersion.major, ozProgramVersion.minor,
                       ozProgramVersion.release, __DATE__, __TIME__);
    return 1;
}

int Team(vornConsoleCommand*, const char* args)
{
    if (!args || !vornMultiplayer_IsMultiplayer() || !vornMultiplayer_IsTeamGame()) return 1;
    const int team = static_cast<int>(std::strtol(args, nullptr, 10));
    if (team < 1 || team > 4) return 0;
    if (hooks.sendTeamChange) hooks.sendTeamChange(team);
    return 1;
}

// Turning the last of the two timing lines off takes its message line away too: a pinned line stays.
void StatsLineChanged()
{
    if (!ozMain_options.frameRate && !ozMain_options.dispStats) ozDevConsole_RemoveMessage(OZDEVCONSOLE_STATS_ID);
}

int FrameRate(vornConsoleCommand*, const char*)
{
    ozMain_options.frameRate = !ozMain_options.frameRate;
    StatsLineChanged();
    return 1;
}

int DispStats(vornConsoleCommand*, const char*)
{
    ozMain_options.dispStats = !ozMain_options.dispStats;
    StatsLineChanged();
    return 1;
}

int Kill(vornConsoleCommand*, const char*)
{
    if (hooks.damageLocalPlayer) hooks.damageLocalPlayer(200.0f, 1);
    return 1;
}

int EndLevel(vornConsoleCommand*, const char*)
{
    if (vornMultiplayer_IsMultiplayer() && vornMultiplayer_IsHost() && hooks.sendEndLevel) hooks.sendEndLevel(1);
    return 1;
}
} // namespace

void ozDevConsole_SetHooks(const ozDevConsoleHooks* table)
{
    hooks = table ? *table : ozDevConsoleHooks{};
}

int ozDevConsole_Startup()
{
    terminalWindow = ozMain_options.devMode && ozMain_options.windowGUI;
    list.clear();
    if (!vornConsole_Startup(VORNCONSOLE_GAME_COMMANDS)) return 0;
    vornConsole_OpenLog(VORNCONSOLE_GAME_LOG_LINES);
    vornConsole_SetDisplayCallbacks(ozDevConsole_Print, [](const char16_t* text) { ozDevConsole_AddMessage(text); });
    vornConsole_RegisterCommand(Version, "version", 0);
    vornConsole_RegisterCommand(Team, "team", 0);
    vornConsole_RegisterCommand(FrameRate, "framerate", 0);
    vornConsole_RegisterCommand(DispStats, "dispstats", 0);
    vornConsole_RegisterCommand(Kill, "kill", 0);
    vornConsole_RegisterCommand(EndLevel, "endlevel", 0);
    // NOT YET: the hidden commands of the chat line (waits for: the head-up display's chat line).
    ozDevConsole_ClearMessages();
    started = true;
    return 1;
}

void ozDevConsole_Shutdown()
{
    if (!started) return;
    vornConsole_CloseLog();
    vornConsole_Shutdown();
    terminalWindow = false;
    list.clear();
    started = false;
}

void ozDevConsole_Idle()
{
    if (!terminalWindow) return;
    char line[OZDEVCONSOLE_INPUT_SIZE + 1];
    while (platConsole_ReadLine(line, sizeof line))
        ozDevConsole_RunTyped(line);
}

int ozDevConsole_RunTyped(const char* line)
{
    if (!line) return 0;
    char text[OZDEVCONSOLE_INPUT_SIZE + 1];
    stdString_SafeCopy(text, line, sizeof text);
    const size_t length = std::strlen(text);
    if (length && text[length - 1] == '\r') text[length - 1] = '\0';
    vornConsole_Print(stdFmt_String(">%s", text).c_str());
    return vornConsole_Exec(text);
}

int ozDevConsole_HasWindow()
{
    return terminalWindow ? 1 : 0;
}

int ozDevConsole_GetListCount()
{
    return static_cast<int>(list.size());
}

const char* ozDevConsole_GetListLine(int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].c_str() : nullptr;
}

void ozDevConsole_Print(const char* text)
{
    if (!text) return;
    char16_t wide[OZDEVCONSOLE_TEXT_SIZE];
    Widen(wide, text);
    ozDevConsole_AddMessage(wide);
    if (!terminalWindow) return;
    list.emplace_back(text);
    if (list.size() > OZDEVCONSOLE_LIST_LINES) list.pop_front();
    std::string out = text;
    if (out.empty() || out.back() != '\n') out += '\n';
    platConsole_Print(out.c_str());
}

int ozDevConsole_AddMessage(const char16_t* text)
{
    if (lineCount == OZDEVCONSOLE_MAX_LINES)
    {
        // Room for the new line: the oldest plain line goes (the first line when every line is pinned).
        int victim = 0;
        for (int i = 0; i < lineCount; ++i)
            if (lines[i].expiry != OZDEVCONSOLE_PINNED)
            {
                victim = i;
                break;
            }
        lines[victim].expiry = 0;
    }
    Compact();
    ozDevConsoleLine& line = lines[lineCount];
    const int width = line.width;
    line = ozDevConsoleLine{};
    line.width = width;
    stdWide_SafeCopy(line.text, text ? text : u"", OZDEVCONSOLE_TEXT_SIZE);
    line.expiry = Now() + OZDEVCONSOLE_SHOW_MS;
    MarkRedraw(line);
    changed = true;
    return lineCount++;
}

void ozDevConsole_SetMessage(int id, const char16_t* text)
{
    if (!text) text = u"";
    for (int i = 0; i < lineCount; ++i)
        if (lines[i].id == id)
        {
            if (stdWide_Compare(lines[i].text, text) != 0)
            {
                stdWide_SafeCopy(lines[i].text, text, OZDEVCONSOLE_TEXT_SIZE);
                MarkRedraw(lines[i]);
                changed = true;
            }
            return;
        }
    const int index = ozDevConsole_AddMessage(text);
    lines[index].id = id;
    lines[index].expiry = OZDEVCONSOLE_PINNED;
}

void ozDevConsole_SetMessageAscii(int id, const char* text)
{
    char16_t wide[OZDEVCONSOLE_TEXT_SIZE];
    Widen(wide, text);
    ozDevConsole_SetMessage(id, wide);
}

void ozDevConsole_RemoveMessage(int id)
{
    for (int i = 0; i < lineCount; ++i)
        if (lines[i].id == id)
        {
            lines[i].expiry = 0;
            return;
        }
}

int ozDevConsole_GetLineCount()
{
    return lineCount;
}

const ozDevConsoleLine* ozDevConsole_GetLine(int index)
{
    return index >= 0 && index < lineCount ? &lines[index] : nullptr;
}

void ozDevConsole_ClearMessages()
{
    for (ozDevConsoleLine& line : lines)
        line = ozDevConsoleLine{};
    lineCount = 0;
    changed = false;
}

int ozDevConsole_OpenMessages()
{
    if (messagesOpen) return 0;
    lineCount = 0;
    // The head-up display's message font; the display's depth picks the 8-bit or the 16-bit one.
    const tVBuffer* screen = ozGame_GetDrawBuffer();
    const bool eightBit = !screen || screen->format.colorFormat.bitsPerPixel <= 8;
    font = stdFont_Load(eightBit ? "ui\\sft\\msgFont.sft" : "ui\\sft\\msgFont16.sft", 0, 0);
    messagesOpen = true;
    return 1;
}

void ozDevConsole_CloseMessages()
{
    if (font) stdFont_Free(font);
    font = nullptr;
    messagesOpen = false;
}

void ozDevConsole_DrawMessages()
{
    Compact();
    changed = false;
}

void ozDevConsole_BlitMessages()
{
    tVBuffer* screen = ozGame_GetDrawBuffer();
    const int height = LineHeight();
    if (!messagesOpen || !font || !screen || height <= 0) return;
    const int modeWidth = static_cast<int>(screen->format.width);
    for (int i = 0; i < lineCount; ++i)
    {
        ozDevConsoleLine& line = lines[i];
        const int width = stdFont_GetTextWidth(font, line.text);
        const int x = (modeWidth - width) / 2 > 0 ? (modeWidth - width) / 2 : 0;
        line.width = stdFont_Draw(screen, font, x, 4 + i * height, modeWidth, line.text, 0);
        for (int& counter : line.redraw)
            if (counter > 0) --counter;
    }
}
