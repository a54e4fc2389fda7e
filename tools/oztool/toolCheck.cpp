/*
 * Reads a source file's text through the host's file slots and holds it against the engine's
 * tables or what the engine built from it. The four public checkers share one path: ReadLines
 * gives the lines, Words or CodeText cuts them into comparable lower-case text, and each problem
 * goes through Finding, whose 1 is added to the count returned. The script check also swaps the
 * host's error printer while it compiles, keeping the old one and the captured messages in two
 * file-wide variables, so script checks cannot overlap. The world check needs the level's
 * templates loaded, because it looks names up among them.
 */
#include "toolCheck.h"

#include "vornAI.h"
#include "vornAIClass.h"
#include "vornCog.h"
#include "vornCogParse.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"
#include "tsFace.h"

#include "stdCore.h"
#include "stdString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Returns 1 so that callers can add the result straight to their count. A line of 0 means that no
// single line can be named, and the message then carries the file alone.
int Finding(const char* shown, int line, const std::string& what)
{
    if (line > 0)
        std::fprintf(stderr, "oztool: %s(%d): %s\n", shown, line, what.c_str());
    else
        std::fprintf(stderr, "oztool: %s: %s\n", shown, what.c_str());
    return 1;
}

// Works on its own copy, so the caller's text keeps its case. The checkers compare against
// lower-case keywords, which is why both Words and CodeText start here.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = stdString_LowerChar(c);
    return text;
}

// The file's lines through the host's slots (a game folder's archives among them); false when it does
// not open.
bool ReadLines(const char* path, std::vector<std::string>* lines)
{
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file) return false;
    std::string text;
    char buffer[4096];
    // The upper bound catches a read that reports failure as a huge size, such as -1 turned into
    // size_t; without it, append would run past the buffer.
    for (size_t got; (got = stdCore_host->fileRead(file, buffer, sizeof buffer)) > 0 && got <= sizeof buffer;)
        text.append(buffer, got);
    stdCore_host->fileClose(file);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        // The file is opened in binary, so a line ending in CR LF still has its CR here. Left in
        // place, it would show up in names and messages taken from the raw line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool FileOpens(const std::string& path)
{
    const stdFile_t file = stdCore_host->fileOpen(path.c_str(), "rb");
    if (file) stdCore_host->fileClose(file);
    return file != 0;
}

// The words of a line before its comment ('#'; in a script's code also "//"), lower case.
std::vector<std::string> Words(const std::string& line)
{
    // Without a '#', find gives npos and substr keeps the whole line. A blank or comment-only line
    // yields no words, so callers must test for empty before using the first one.
    std::istringstream in(Lower(line.substr(0, line.find('#'))));
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The value of KEY=VALUE among the words, or "" when the key is not there.
std::string KeyValue(const std::vector<std::string>& words, const std::string& key, int* count = nullptr)
{
    std::string value;
    // The '=' is part of the comparison, so the whole key must match: for "frame", the word
    // "frame=(0/0/0)" counts, while "numframes=2" and "frames=2" do not.
    for (const std::string& w : words)
        if (w.size() > key.size() && w.compare(0, key.size() + 1, key + "=") == 0)
        {
            // The first value that is not empty is kept, but the scan goes on so that repeated
            // keys are counted.
            if (value.empty()) value = w.substr(key.size() + 1);
            // Adds to what the caller's counter already holds, so it must start at 0.
            if (count) ++*count;
        }
    return value;
}

// ---- scripts ----

std::vector<std::string> captured;
// The host's printer from before the swap. It must be set before CaptureError is installed, since
// CaptureError forwards to it.
tPrintFn printErrorBefore = nullptr;

// The engine's error messages go out as before; a copy is kept to place a parse error in the file.
int CaptureError(const char* format, ...)
{
    // A longer message is cut at 2047 characters, both in the kept copy and in what is passed on.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    captured.push_back(text);
    // The text is already formatted, so it goes on as an argument of "%s"; used as a format
    // itself, a percent sign in it would be read as a conversion.
    return printErrorBefore ? printErrorBefore("%s", text) : 1;
}

// Decides where a name ends for FindUses: a neighbouring character that passes this test makes the
// match part of a longer name.
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A code line as the scanner sees its names: lower case, comments and string literals blanked.
std::string CodeText(const std::string& line)
{
    // String characters become spaces instead of being removed, so the text on either side cannot
    // join into a new name. For example, print("jump("); keeps its call of print but shows no call
    // of jump.
    std::string text = Lower(line);
    // Starts anew with each line, so an unclosed quote does not blank the lines below it.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Tested only outside a string, so a '#' or "//" between quotes does not cut the line.
        if (!inString && (text[i] == '#' || text.compare(i, 2, "//") == 0))
        {
            text.resize(i);
            break;
        }
        if (text[i] == '"') inString = !inString;
        // The second test is for the closing quote: inString has just been cleared there, yet the
        // quote itself must be blanked too.
        if (inString || text[i] == '"') text[i] = ' ';
    }
    return text;
}

// What FindUses gathers about one name over the whole code section; the two flags are independent,
// and both can be set by different uses.
struct tUse
{
    // The file's line, counted from 1, of the first use as a whole name; 0 when the code has none.
    int firstLine = 0;
    bool label = false; // "name:" somewhere
    bool call = false;  // "name(" somewhere
};

// Searches each row for the name and keeps matches that stand alone. The rows must come from
// CodeText, so the name has to be in lower case to match; firstLine is the file line of code[0].
tUse FindUses(const std::vector<std::string>& code, int firstLine, const std::string& name)
{
    tUse use;
    for (size_t i = 0; i < code.size(); ++i)
    {
        const std::string& text = code[i];
        // The search resumes one character after each hit, so a match rejected as part of a longer
        // name does not hide a later one on the same row.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        {
            const size_t end = at + name.size();
            // Both neighbours are checked: "jump" is not found in "highjump" or in "jump2".
            if ((at > 0 && IsNameChar(text[at - 1])) || (end < text.size() && IsNameChar(text[end]))) continue;
            if (!use.firstLine) use.firstLine = firstLine + static_cast<int>(i);
            // Blanks may stand between the name and its ':' or '(', but a sign on the next row is
            // not seen.
            const size_t next = text.find_first_not_of(" \t", end);
            if (next != std::string::npos && text[next] == ':') use.label = true;
            if (next != std::string::npos && text[next] == '(') use.call = true;
        }
    }
    return use;
}

// ---- worlds ----

// The sector a sector line ("sector N") of the world file starts, by index.
std::vector<int> SectorLines(const std::vector<std::string>& lines)
{
    // The position in this list serves as the sector's index. The N on the line is not read, so
    // the match holds when the sectors stand in index order.
    std::vector<int> at;
    bool inSectors = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> w = Words(lines[i]);
        if (w.size() >= 2 && w[0] == "section:") inSectors = w[1] == "sectors";
        if (inSectors && w.size() == 2 && w[0] == "sector") at.push_back(static_cast<int>(i) + 1);
    }
    return at;
}

// Compares the declared frame count with the number of frame= keys on the same line. A line
// without numframes is passed over, even if it has frame= keys. With numframes=4 and three frame=
// keys there is one finding.
int CheckFrames(const char* shown, int line, const char* what, const std::string& name,
                const std::vector<std::string>& words)
{
    const std::string numframes = KeyValue(words, "numframes");
    if (numframes.empty()) return 0;
    int frames = 0;
    // Called for its count alone; the value it returns is not needed.
    KeyValue(words, "frame", &frames);
    if (std::atoi(numframes.c_str()) == frames) return 0;
    return Finding(shown, line,
                   std::string(what) + " '" + name + "': numframes=" + numframes + " but " +
                       std::to_string(frames) + " frame= keys");
}

// Sectors that no passable opening reaches from the player's start: a gap between two boxes that
// should have touched seals a room off.
int CheckReach(const char* shown, const vornWorld* world, const std::vector<int>& sectorLines)
{
    // Floods outward from the start sector along the adjoins and reports what was not reached. The
    // local player's sector is preferred; otherwise the first player thing that has a sector gives
    // the start.
    const vornSector* start = world->localPlayer ? world->localPlayer->sector : nullptr;
    for (int i = 0; !start && world->things && i <= world->highestThing; ++i)
        if (world->things[i].type == VORNTHING_PLAYER) start = world->things[i].sector;
    // With no start there is nothing to measure from, so the level gets no findings here rather
    // than one for each sector.
    if (!start || !world->sectors) return 0;
    std::vector<bool> reached(world->sectorCount, false);
    std::vector<const vornSector*> open{start};
    reached[start->index] = true;
    while (!open.empty())
    {
        const vornSector* sector = open.back();
        open.pop_back();
        // Any one of the three flags is enough to go through, so a sector behind an adjoin that is
        // switched off or merely visible still counts as reached.
        for (const vornAdjoin* a = sector->firstAdjoin; a; a = a->next)
            if (a->sector && a->sector->index < world->sectorCount && !reached[a->sector->index] &&
                (a->flags & (VORNADJOIN_PASSABLE | VORNADJOIN_SWITCHED_OFF | VORNADJOIN_VISIBLE)))
            {
                // Marked when it is pushed, not when it is popped, so a sector enters the stack
                // once at most and loops of adjoins come to an end.
                reached[a->sector->index] = true;
                open.push_back(a->sector);
            }
    }
    int findings = 0;
    // The text may list fewer sector lines than the world has sectors; the finding then goes out
    // without a line number.
    for (uint32_t s = 0; s < world->sectorCount; ++s)
        if (!reached[s])
            findings += Finding(shown, s < sectorLines.size() ? sectorLines[s] : 0,
                                "sector " + std::to_string(s) +
                                    " is sealed off: no opening leads to it from the player's start (do its "
                                    "box and its neighbour's touch?)");
    return findings;
}

// Translucent surfaces drawn through a colormap without a translucency table draw solid.
int CheckTranslucency(const char* shown, const vornWorld* world)
{
    // One colormap can serve many surfaces, so it is reported once, with the first surface that
    // shows the problem.
    std::set<const tsColormap*> reported;
    int findings = 0;
    for (uint32_t i = 0; world->surfaces && i < world->surfaceCount; ++i)
    {
        const vornSurface& surface = world->surfaces[i];
        if (!(surface.face.type & TSFACE_TRANSLUCENT) || !surface.sector) continue;
        const tsColormap* colormap = surface.sector->colormap;
        if (!colormap || (colormap->flags & TSCOLORMAP_TRANSLUCENT) || reported.count(colormap)) continue;
        reported.insert(colormap);
        findings += Finding(shown, 0,
                            "surface " + std::to_string(i) + " is translucent but its colormap '" +
                                colormap->name +
                                "' has no translucency table: it draws solid (make the colormap with "
                                "'cmp make ... --translucent ALPHA')");
    }
    return findings;
}
} // namespace

// Finds the sections in the text, compiles the file with the error printer diverted, then takes
// one of two ways: a failed compile has its messages placed on file lines, a good one has its
// handlers and symbols compared with the text.
int ozToolCheck_Script(const char* path, const char* shown, bool* compiles)
{
    if (compiles) *compiles = false;
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return Finding(shown, 0, "the script does not open");
    // The sections as the loader reads them: declarations between "symbols" and "end", then "code".
    struct tDecl
    {
        std::string kind, name;
        int line;
    };
    std::vector<tDecl> decls;
    // Each is 0 until its keyword is found, and they are found in this order, so together they
    // tell which section the loop is in.
    int symbolsLine = 0, endLine = 0, codeLine = 0;
    for (size_t i = 0; i < lines.size() && !codeLine; ++i)
    {
        const std::vector<std::string> w = Words(lines[i]);
        if (w.empty()) continue;
        const int line = static_cast<int>(i) + 1;
        if (!symbolsLine)
            symbolsLine = w[0] == "symbols" ? line : 0;
        else if (!endLine)
        {
            // A declaration needs a kind and a name, and an initial value is cut off: "int
            // count=5" is kept as kind "int", name "count".
            if (w[0] == "end")
                endLine = line;
            else if (w.size() >= 2)
                decls.push_back({w[0], w[1].substr(0, w[1].find('=')), line});
        }
        else if (w[0] == "code")
            codeLine = line;
    }

    // Messages left from an earlier script would otherwise be reported against this one.
    captured.clear();
    printErrorBefore = stdCore_host->printError;
    stdCore_host->printError = CaptureError;
    vornCogScript script{};
    const int compiled = vornCogParse_Load(path, &script, 0);
    // Put back before the result is looked at, so both ways out leave the host with its own
    // printer.
    stdCore_host->printError = printErrorBefore;
    if (!compiled)
    {
        int findings = 0;
        // The parser counts its lines from the one after "code".
        for (const std::string& message : captured)
        {
            const size_t at = message.find("PARSER ");
            const size_t lineAt = message.rfind(": line ");
            if (at == std::string::npos || lineAt == std::string::npos || !codeLine) continue;
            const int codeRow = std::atoi(message.c_str() + lineAt + 7);
            const std::string what = message.substr(at + 7, lineAt - at - 7);
            findings += Finding(shown, codeLine + codeRow,
                                what + " (line " + std::to_string(codeRow) + " of the code)");
        }
        // A failed compile counts as at least one finding, even when none of its messages could be
        // placed.
        return findings ? findings : Finding(shown, 0, "the script does not compile");
    }

    if (compiles) *compiles = true;
    int findings = 0;
    // A message's handler starts at its label; a misspelt label leaves the message without one.
    for (uint32_t i = 0; i < script.handlerCount; ++i)
    {
        // An offset of 0 or more means the handler has a place in the code; a negative one marks a
        // message without a label.
        if (script.handlers[i].codeOffset >= 0) continue;
        const char* name = vornCog_GetMessageName(script.handlers[i].message);
        const std::string message = name ? name : std::to_string(script.handlers[i].message);
        int line = 0;
        for (const tDecl& d : decls)
            if (d.kind == "message" && d.name == message) line = d.line;
        findings += Finding(shown, line, "message '" + message + "' has no label '" + message +
                                             ":' in the code: the script never hears it");
    }
    // A name the code uses that is neither declared nor global was made a script variable of its own:
    // a misspelt verb or an undeclared variable.
    std::vector<std::string> code;
    for (size_t i = codeLine; i < lines.size(); ++i)
        code.push_back(CodeText(lines[i]));
    // Holds names of every declared kind, messages included, so none of them is taken for
    // undeclared.
    std::set<std::string> declared;
    for (const tDecl& d : decls)
        declared.insert(d.name);
    struct tUndeclared
    {
        int line;
        std::string what;
    };
    std::vector<tUndeclared> undeclared;
    for (uint32_t i = 0; script.symbols && i < script.symbols->count; ++i)
    {
        const vornCogSymbol& symbol = script.symbols->entries[i];
        if (!symbol.name || declared.count(symbol.name)) continue;
        const tUse use = FindUses(code, codeLine + 1, symbol.name);
        // A label is defined by its own use in the code and needs no declaration.
        if (use.label) continue;
        undeclared.push_back({use.firstLine, use.call ? "'" + std::string(symbol.name) + "' is no verb"
                                                      : "'" + std::string(symbol.name) +
                                                            "' is not declared (add it to the symbols)"});
    }
    std::sort(undeclared.begin(), undeclared.end(),
              [](const tUndeclared& a, const tUndeclared& b) { return a.line < b.line; });
    for (const tUndeclared& u : undeclared)
        findings += Finding(shown, u.line, u.what);
    // Released after the last look at its symbols; the list printed above holds its own copies of
    // the names.
    vornCogParse_FreeScript(&script);
    return findings;
}

// The first line that has words is taken as the class's KEY=VALUE settings, and each later one as
// an instinct's name followed by its numbers.
int ozToolCheck_AIClass(const char* path, const char* shown)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return Finding(shown, 0, "the AI class does not open");
    int findings = 0;
    bool first = true;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> w = Words(lines[i]);
        if (w.empty()) continue;
        const int line = static_cast<int>(i) + 1;
        if (first)
        {
            first = false;
            for (const std::string& word : w)
            {
                // A word without '=' is kept whole here and is reported below even if it spells a
                // known key.
                const std::string key = word.substr(0, word.find('='));
                bool known = false;
                std::string keys;
                // The key names end at the first null. The same pass builds the list shown in the
                // message.
                for (int k = 0; vornAIClass_GetKeyName(k); ++k)
                {
                    known = known || key == vornAIClass_GetKeyName(k);
                    keys += std::string(k ? ", " : "") + vornAIClass_GetKeyName(k);
                }
                if (word.find('=') == std::string::npos || !known)
                    findings += Finding(shown, line, "'" + word + "' sets no key of a class (" + keys + ")");
            }
            continue;
        }
        if (!vornAI_FindInstinct(w[0].c_str()))
        {
            // The parameters of an unknown instinct are not looked at, so the line gives one
            // finding.
            findings += Finding(shown, line, "'" + w[0] + "' is no instinct");
            continue;
        }
        if (static_cast<int>(w.size()) - 1 > VORNAICLASS_PARAMS)
            findings += Finding(shown, line,
                                "instinct '" + w[0] + "' has more than " + std::to_string(VORNAICLASS_PARAMS) +
                                    " parameters");
        for (size_t k = 1; k < w.size(); ++k)
        {
            // The whole word must be used up: "1.5" passes, while "1.5x" leaves "x" over and "x"
            // gives no number at all. Parameters are numbered from 0 in the message, so the first
            // word after the name is parameter 0.
            char* end = nullptr;
            std::strtod(w[k].c_str(), &end);
            if (end == w[k].c_str() || *end)
                findings += Finding(shown, line,
                                    "instinct '" + w[0] + "': parameter " + std::to_string(k - 1) + " '" + w[k] +
                                        "' is no number");
        }
    }
    return findings;
}

// Follows the section headers through the text and tests each entry by its section's rules, then
// turns to the loaded world for what the text alone cannot show. A null world skips that second
// part.
int ozToolCheck_World(const char* path, const char* shown, const vornWorld* world, std::vector<std::string>* scripts)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return Finding(shown, 0, "the world file does not open");
    int findings = 0;
    std::string section;
    // An AI class is looked for at its first mention only, so a missing one is reported once, at
    // the first template that names it.
    std::set<std::string> classesSeen;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> w = Words(lines[i]);
        const int line = static_cast<int>(i) + 1;
        if (w.size() >= 2 && w[0] == "section:")
        {
            section = w[1];
            continue;
        }
        if (w.empty() || w[0] == "world" || w[0] == "end") continue;
        // Numbered lines ("N: ...") of the lists; the word after the number is the entry.
        const size_t first = !w[0].empty() && w[0].back() == ':' ? 1 : 0;
        if (section == "cogscripts" && w.size() > first)
        {
            // Names that open are added to the caller's list once, however often the level repeats
            // them.
            if (!FileOpens("cog\\" + w[first]))
                findings += Finding(shown, line, "script '" + w[first] + "' does not open: the level runs without it");
            else if (scripts && std::find(scripts->begin(), scripts->end(), w[first]) == scripts->end())
                scripts->push_back(w[first]);
        }
        else if (section == "materials" && w.size() > first && first)
        {
            // The engine draws a material it cannot open as a checker, without a word.
            bool opens = false;
            // Two folders are tried in turn, and the second is not touched once the first has the
            // file.
            for (const char* folder : {"mat\\", "3do\\mat\\"})
                opens = opens || FileOpens(folder + w[first]);
            if (!opens)
                findings += Finding(shown, line,
                                    "material '" + w[first] +
                                        "' does not open (mat or 3do\\mat): what uses it draws as a checker");
        }
        else if (section == "templates" && w.size() >= 2)
        {
            const std::string& name = w[0];
            const std::string& base = w[1];
            // "none" marks a template that builds on no other, so it is not looked up.
            if (base != "none" && !vornTemplate_GetByName(base.c_str()))
                findings += Finding(shown, line, "template '" + name + "': no template '" + base + "' to build on");
            const std::string aiClass = KeyValue(w, "aiclass");
            if (!aiClass.empty() && classesSeen.insert(aiClass).second &&
                !FileOpens(std::string(VORNAICLASS_FOLDER) + "\\" + aiClass))
                findings += Finding(shown, line,
                                    "template '" + name + "': AI class '" + aiClass + "' does not open: its actors take " +
                                        VORNAICLASS_DEFAULT);
            findings += CheckFrames(shown, line, "template", name, w);
        }
        else if (section == "things" && w.size() >= 3 && first)
        {
            // The words here are the number, the template and the thing's name, in that order.
            const std::string& templ = w[1];
            const std::string& name = w[2];
            if (!vornTemplate_GetByName(templ.c_str()))
                findings += Finding(shown, line,
                                    "thing '" + name + "': no template '" + templ + "': the thing is left out");
            findings += CheckFrames(shown, line, "thing", name, w);
        }
    }
    if (world)
    {
        findings += CheckReach(shown, world, SectorLines(lines));
        findings += CheckTranslucency(shown, world);
    }
    return findings;
}

// Gathers the numbered lines after the first SEQ line and compares how many there are with its
// count. The result is 0 or 1, since all left-out lines share one finding.
int ozToolCheck_Episode(const char* path, const char* shown)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return Finding(shown, 0, "the episode file does not open");
    int seq = -1, seqLine = 0;
    std::vector<std::pair<int, std::string>> entries; // file line, entry number
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> w = Words(lines[i]);
        if (w.empty()) continue;
        if (w[0] == "seq" && w.size() >= 2 && seq < 0)
        {
            // A count that is no number reads as 0, so each numbered line after it is reported as
            // left out.
            seq = std::atoi(w[1].c_str());
            seqLine = static_cast<int>(i) + 1;
        }
        else if (seq >= 0 && w[0].size() > 1 && w[0].back() == ':' && std::isdigit(static_cast<unsigned char>(w[0][0])))
            entries.emplace_back(static_cast<int>(i) + 1, w[0].substr(0, w[0].size() - 1));
        else if (seq >= 0 && w[0] == "end")
            break;
    }
    // A count equal to or above the number of lines leaves nothing out and gives no finding.
    if (seq < 0 || static_cast<int>(entries.size()) <= seq) return 0;
    std::string left;
    for (size_t e = static_cast<size_t>(seq); e < entries.size(); ++e)
        left += std::string(left.empty() ? "" : ", ") + entries[e].second + " (line " +
                std::to_string(entries[e].first) + ")";
    return Finding(shown, seqLine,
                   "SEQ " + std::to_string(seq) + " counts " + std::to_string(seq) + " of its " +
                       std::to_string(entries.size()) + " lines: it leaves out " + left);
}
