// oztool game: builds a game folder from the sample episode's sources, and checks a game folder by
// reading it as the game does: through its GOB archives and loose files, in the resource layer's
// search order.
//
// "build" follows the recipe SOURCES/game.txt, one step a line ('#' starts a comment):
//   each PATTERN VERB ARGS...     runs the oztool verb once for each source file matching PATTERN
//                                 (a folder and "*.ext" under SOURCES), with {src} the file's path and
//                                 {name} its name without the extension
//   step VERB ARGS...             runs the verb once
//   copy PATTERN FOLDER           copies the matching files as they stand
// In the arguments $S/ stands for the sources folder, $G/ for the game folder and $T/ for a staging
// folder inside it that is removed when the build ends; the folders a step writes into are made first.
// A failing step stops the build.
//
// "check" mounts GAME like the resource layer (the game folder itself, then episode\EPISODE and its
// GOB, then resource and every GOB in it), reads the episode file, loads the static world and every
// level of the episode with the engine's loaders (scripts compiled as they load), and compiles every
// script of the episode on its own, naming calls to verbs the script language does not have yet.

#include "oztool.h"

#include "vornCog.h"
#include "vornMain.h"
#include "vornCogDump.h"
#include "vornCogParse.h"
#include "vornWorld.h"

#include "tsRender.h"

#include "stdCore.h"
#include "stdGob.h"

#include "platAudio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// ---- build ----

std::string Substitute(std::string word, const std::map<std::string, std::string>& vars)
{
    for (const auto& [key, value] : vars)
        for (size_t at = word.find(key); at != std::string::npos; at = word.find(key, at + value.size()))
            word.replace(at, key.size(), value);
    return word;
}

std::vector<fs::path> Matching(const fs::path& sources, const std::string& pattern)
{
    std::vector<fs::path> files;
    const fs::path p(pattern);
    const std::string glob = p.filename().string();
    const std::string ext = glob.rfind("*", 0) == 0 ? glob.substr(1) : "";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sources / p.parent_path(), error))
    {
        const std::string name = entry.path().filename().string();
        const bool match =
            ext.empty() && glob != "*"
                ? name == glob
                : name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
        if (match && entry.is_regular_file(error)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end()); // one order on every machine
    return files;
}

const tOzToolVerb* FindVerb(const std::string& name)
{
    for (int i = 0; i < ozTool_verbCount; ++i)
        if (name == ozTool_verbs[i].name && std::strcmp(ozTool_verbs[i].name, "game") != 0)
            return &ozTool_verbs[i];
    return nullptr;
}

// Runs one verb in this process; the verbs may change the working folder, which comes back after.
int RunVerb(const std::vector<std::string>& words, const std::string& game, const std::string& where)
{
    const tOzToolVerb* verb = FindVerb(words[0]);
    if (!verb)
    {
        std::fprintf(stderr, "oztool: %s: no verb '%s'\n", where.c_str(), words[0].c_str());
        return 1;
    }
    std::error_code error;
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i].rfind(game, 0) == 0) fs::create_directories(fs::path(words[i]).parent_path(), error);
    std::vector<std::string> args(words.begin() + 1, words.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path here = fs::current_path(error);
    const int result = verb->run(static_cast<int>(args.size()), argv.data());
    fs::current_path(here, error);
    if (result != 0)
    {
        if (result == OZTOOL_USAGE) ozTool_PrintVerbUsage(verb, stderr);
        std::fprintf(stderr, "oztool: %s: '%s' failed\n", where.c_str(), words[0].c_str());
    }
    return result == 0 ? 0 : 1;
}

int Build(const char* sourceArg, const char* gameArg)
{
    std::error_code error;
    const fs::path sources = fs::absolute(sourceArg, error), game = fs::absolute(gameArg, error);
    const fs::path recipe = sources / "game.txt";
    std::ifstream in(recipe);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", recipe.c_str());
        return 1;
    }
    const fs::path stage = game / ".stage";
    fs::remove_all(stage, error);
    fs::create_directories(stage, error);
    if (error)
    {
        std::fprintf(stderr, "oztool: cannot make '%s': %s\n", stage.c_str(), error.message().c_str());
        return 1;
    }
    const std::map<std::string, std::string> vars{
        {"$S/", sources.string() + "/"}, {"$G/", game.string() + "/"}, {"$T/", stage.string() + "/"}};
    std::string text;
    int result = 0, steps = 0;
    for (int line = 1; result == 0 && std::getline(in, text); ++line)
    {
        std::istringstream words(text.substr(0, text.find('#')));
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const std::string where = recipe.string() + "(" + std::to_string(line) + ")";
        if (w[0] == "step" && w.size() >= 2)
        {
            std::vector<std::string> step;
            for (size_t i = 1; i < w.size(); ++i)
                step.push_back(Substitute(w[i], vars));
            result = RunVerb(step, game.string(), where);
            ++steps;
        }
        else if (w[0] == "each" && w.size() >= 3)
        {
            const std::vector<fs::path> files = Matching(sources, w[1]);
            if (files.empty())
            {
                std::fprintf(stderr, "oztool: %s: nothing matches '%s'\n", where.c_str(), w[1].c_str());
                result = 1;
            }
            for (size_t f = 0; result == 0 && f < files.size(); ++f)
            {
                std::map<std::string, std::string> each = vars;
                each["{src}"] = files[f].string();
                each["{name}"] = files[f].stem().string();
                std::vector<std::string> step;
                for (size_t i = 2; i < w.size(); ++i)
                    step.push_back(Substitute(w[i], each));
                result = RunVerb(step, game.string(), where + ": " + files[f].filename().string());
                ++steps;
            }
        }
        else if (w[0] == "copy" && w.size() == 3)
        {
            const std::vector<fs::path> files = Matching(sources, w[1]);
            const fs::path folder = Substitute(w[2], vars);
            fs::create_directories(folder, error);
            for (const fs::path& file : files)
                if (!error)
                    fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing,
                                  error);
            if (files.empty() || error)
            {
                std::fprintf(stderr, "oztool: %s: cannot copy '%s' to '%s'%s%s\n", where.c_str(),
                             w[1].c_str(), folder.c_str(), error ? ": " : "",
                             error ? error.message().c_str() : "");
                result = 1;
            }
            ++steps;
        }
        else
        {
            std::fprintf(
                stderr,
                "oztool: %s: a step is 'each PATTERN VERB ...', 'step VERB ...' or 'copy PATTERN FOLDER'\n",
                where.c_str());
            result = 1;
        }
    }
    fs::remove_all(stage, error);
    if (result == 0) std::printf("built '%s' from '%s' in %d steps\n", game.c_str(), sources.c_str(), steps);
    return result;
}

// ---- the game folder as the resource layer shows it ----

struct tMountSlot
{
    bool used = false;
    stdFile_t plain = 0;
    tGobFile* member = nullptr;
};

struct tMountList
{
    std::string folder;
    std::vector<tGobArchive*> gobs;
};

tHostServices plainHost;
std::vector<tMountList> mounts;
tMountSlot slots[64];

tMountSlot* SlotOf(stdFile_t file)
{
    return file >= 1 && file <= 64 && slots[file - 1].used ? &slots[file - 1] : nullptr;
}

stdFile_t MountOpen(const char* name, const char* mode)
{
    int free = 0;
    while (free < 64 && slots[free].used)
        ++free;
    if (free == 64 || !name) return 0;
    tMountSlot& slot = slots[free];
    slot = {};
    if (stdFile_t f = plainHost.fileOpen(name, mode); f > 0)
        slot.plain = f;
    else
        for (const tMountList& list : mounts)
        {
            if (slot.plain || slot.member) break;
            const std::string path = list.folder + "\\" + name;
            if (stdFile_t g = plainHost.fileOpen(path.c_str(), mode); g > 0)
            {
                slot.plain = g;
                break;
            }
            for (tGobArchive* gob : list.gobs)
                if ((slot.member = stdGob_FileOpen(gob, name)) != nullptr) break;
        }
    if (!slot.plain && !slot.member) return 0;
    slot.used = true;
    return free + 1;
}

int MountClose(stdFile_t file)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return -1;
    if (s->plain)
        plainHost.fileClose(s->plain);
    else
        stdGob_FileClose(s->member);
    *s = {};
    return 0;
}

size_t MountRead(stdFile_t file, void* buffer, size_t count)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return 0;
    return s->plain ? plainHost.fileRead(s->plain, buffer, count) : stdGob_FileRead(s->member, buffer, count);
}

char* MountGets(stdFile_t file, char* buffer, int size)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return nullptr;
    return s->plain ? plainHost.fileGets(s->plain, buffer, size) : stdGob_FileGets(s->member, buffer, size);
}

char16_t* MountGetws(stdFile_t file, char16_t* buffer, int size)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return nullptr;
    return s->plain ? plainHost.fileGetws(s->plain, buffer, size) : stdGob_FileGetws(s->member, buffer, size);
}

size_t MountWrite(stdFile_t file, const void* buffer, size_t count)
{
    tMountSlot* s = SlotOf(file);
    return s && s->plain ? plainHost.fileWrite(s->plain, buffer, count) : 0;
}

int MountEof(stdFile_t file)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return 1;
    return s->plain ? plainHost.fileEof(s->plain) : stdGob_FileEof(s->member);
}

long MountTell(stdFile_t file)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return -1;
    return s->plain ? plainHost.fileTell(s->plain) : stdGob_FileTell(s->member);
}

int MountSeek(stdFile_t file, long offset, int origin)
{
    tMountSlot* s = SlotOf(file);
    if (!s) return -1;
    if (s->plain) return plainHost.fileSeek(s->plain, offset, origin);
    return stdGob_FileSeek(s->member, offset, origin) ? 0 : -1;
}

int MountPrintf(stdFile_t file, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MountWrite(file, text, std::strlen(text));
    return 0;
}

void Mount(const std::string& episode)
{
    plainHost = *stdCore_host;
    stdGob_Startup(stdCore_host);
    auto gobsIn = [](const std::string& folder, const std::string& only)
    {
        std::vector<tGobArchive*> gobs;
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
        {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (ext == ".gob" && (only.empty() || entry.path().stem().string() == only))
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            if (tGobArchive* gob = stdGob_Load(f.string().c_str(), STDGOB_DEFAULT_FILES, 0))
                gobs.push_back(gob);
        return gobs;
    };
    mounts.clear();
    mounts.push_back({"episode\\" + episode, gobsIn("episode", episode)});
    mounts.push_back({"resource", gobsIn("resource", "")});
    stdCore_host->fileOpen = MountOpen;
    stdCore_host->fileClose = MountClose;
    stdCore_host->fileRead = MountRead;
    stdCore_host->fileGets = MountGets;
    stdCore_host->fileWrite = MountWrite;
    stdCore_host->fileEof = MountEof;
    stdCore_host->fileTell = MountTell;
    stdCore_host->fileSeek = MountSeek;
    stdCore_host->filePrintf = MountPrintf;
    stdCore_host->fileGetws = MountGetws;
}

void Unmount()
{
    for (tMountSlot& s : slots)
        if (s.used) MountClose(static_cast<stdFile_t>(&s - slots + 1));
    *stdCore_host = plainHost;
    for (tMountList& list : mounts)
        for (tGobArchive* gob : list.gobs)
            stdGob_Free(gob);
    mounts.clear();
    stdGob_Shutdown();
}

// Every member name under a folder prefix ("cog\"), from the archives and the loose folders.
std::vector<std::string> Listed(const std::string& prefix, const std::string& ext)
{
    std::vector<std::string> names;
    auto add = [&](std::string name)
    {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const tMountList& list : mounts)
    {
        for (tGobArchive* gob : list.gobs)
            for (int i = 0; i < gob->entryCount; ++i)
                if (std::strncmp(gob->entries[i].name, prefix.c_str(), prefix.size()) == 0)
                    add(gob->entries[i].name + prefix.size());
        std::string folder = list.folder + "/" + prefix;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            add(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the episode file ----

struct tEpisodeEntry
{
    int line, disc, level;
    char kind;
    std::string file;
    int light, dark, gotoA, gotoB;
};

bool Skipped(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == '#' || *line == '\r' || *line == '\n' || *line == '\0';
}

// "episode.oz" read line by line through the host slots, as the game's episode reader takes it.
int ReadEpisode(std::string* title, int* type, std::vector<tEpisodeEntry>* entries)
{
    stdFile_t file = stdCore_host->fileOpen("episode.oz", "rt");
    if (!file)
    {
        std::fprintf(stderr, "oztool: the episode has no 'episode.oz'\n");
        return 0;
    }
    char line[128];
    auto next = [&]() -> bool
    {
        while (stdCore_host->fileGets(file, line, sizeof line))
            if (!Skipped(line)) return true;
        return false;
    };
    int ok = 0, count = -1;
    if (next())
    {
        const char* open = std::strchr(line, '"');
        const char* close = open ? std::strchr(open + 1, '"') : nullptr;
        if (close) *title = std::string(open + 1, close);
        if (next() && std::sscanf(line, "TYPE %d", type) == 1 && next() &&
            std::sscanf(line, "SEQ %d", &count) == 1 && count >= 0 && count <= 1000)
        {
            ok = 1;
            for (int i = 0; ok && i < count; ++i)
            {
                tEpisodeEntry e{};
                char kind[64] = {}, name[64] = {};
                if (!next() || std::sscanf(line, " %d: %d %d %63s %63s %d %d %d %d", &e.line, &e.disc,
                                           &e.level, kind, name, &e.light, &e.dark, &e.gotoA, &e.gotoB) != 9)
                {
                    std::fprintf(stderr, "oztool: episode.oz: entry %d does not read\n", i + 1);
                    ok = 0;
                    break;
                }
                e.kind = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
                e.file = name;
                entries->push_back(e);
            }
            char word[16] = {};
            if (ok && (!next() || std::sscanf(line, "%15s", word) != 1 || strcasecmp(word, "end") != 0))
            {
                std::fprintf(stderr, "oztool: episode.oz: no 'end' after %d entries\n", count);
                ok = 0;
            }
        }
        else
            std::fprintf(stderr, "oztool: episode.oz: expected the title, 'TYPE n' and 'SEQ n' lines\n");
    }
    stdCore_host->fileClose(file);
    // Every goto names an entry.
    for (const tEpisodeEntry& e : *entries)
        for (int target : {e.gotoA, e.gotoB})
            if (target != -1 && std::none_of(entries->begin(), entries->end(),
                                             [&](const tEpisodeEntry& o) { return o.line == target; }))
            {
                std::fprintf(stderr, "oztool: episode.oz: line %d goes to line %d, which no entry has\n",
                             e.line, target);
                ok = 0;
            }
    return ok;
}

// ---- loading ----

int QuietMessage(const char*, ...)
{
    return 1;
}

void Report(const char* name, const vornWorld* world)
{
    std::printf("world %s: %u sectors, %u surfaces, %u materials, %u models, %u sounds, %u templates, %u "
                "scripts, %u cogs\n",
                name, world->sectorCount, world->surfaceCount, world->materialCount, world->modelCount,
                world->soundCount, world->templateCount, world->scriptCount, world->instanceCount);
}

struct tDumpScan
{
    std::string previous;
    std::vector<std::string> unknown;
};

// A call of a name that is no verb shows as a call through one of the script's own symbols (ids below
// the global table's base).
void ScanDumpLine(void* user, const char* line)
{
    tDumpScan* scan = static_cast<tDumpScan*>(user);
    if (std::strstr(line, "callverb"))
    {
        int id = 0;
        char name[64] = {};
        const char* push = std::strstr(scan->previous.c_str(), "pushsymbol");
        if (push && std::sscanf(push, "pushsymbol %d (%63[^)])", &id, name) == 2 && id < 256 &&
            std::find(scan->unknown.begin(), scan->unknown.end(), name) == scan->unknown.end())
            scan->unknown.push_back(name);
    }
    scan->previous = line;
}

int Check(const char* gameArg, const char* episode)
{
    std::error_code error;
    fs::current_path(gameArg, error);
    if (error || !fs::is_directory("episode", error))
    {
        std::fprintf(stderr, "oztool: '%s' is no game folder (it has no 'episode' folder)\n", gameArg);
        return 1;
    }
    Mount(episode);
    int failures = 0;
    std::string title;
    int type = 0;
    std::vector<tEpisodeEntry> entries;
    if (ReadEpisode(&title, &type, &entries))
        std::printf("episode %s: \"%s\", type %d, %d entries\n", episode, title.c_str(), type,
                    static_cast<int>(entries.size()));
    else
        ++failures;

    const tPrintFn printMessage = stdCore_host->printMessage;
    stdCore_host->printMessage = QuietMessage;
    tsRender_Startup(stdCore_host);
    // Sounds load through the sound module, which wants a device: a loopback one plays nowhere.
    const int loopback = platAudio_StartupLoopback(22050);
    vornMain_Startup(stdCore_host);
    vornMain_SetEpisodeName(episode);

    if (vornMain_LoadStaticWorld("static.ozl"))
        Report("static.ozl", vornWorld_static);
    else
    {
        std::fprintf(stderr, "oztool: world 'static.ozl' does not load\n");
        ++failures;
    }
    for (const tEpisodeEntry& e : entries)
    {
        if (e.kind != 'l') continue;
        // The level opens and starts as the game starts it: its scripts get their start-up messages.
        if (vornMain_OpenWorld(e.file.c_str()))
        {
            Report(e.file.c_str(), vornWorld_current);
            vornMain_StartLevel();
            vornMain_CloseWorld();
        }
        else
        {
            std::fprintf(stderr, "oztool: world '%s' does not load\n", e.file.c_str());
            ++failures;
        }
    }
    stdCore_host->printMessage = printMessage;

    for (const std::string& script : Listed("cog\\", ".cog"))
    {
        vornCogScript compiled{};
        const std::string path = "cog\\" + script;
        if (!vornCogParse_Load(path.c_str(), &compiled, 0))
        {
            std::fprintf(stderr, "oztool: script '%s' does not compile\n", script.c_str());
            ++failures;
            continue;
        }
        tDumpScan scan;
        vornCogDump_Script(&compiled, ScanDumpLine, &scan);
        vornCogParse_FreeScript(&compiled);
        std::string calls;
        for (const std::string& name : scan.unknown)
            calls += " " + name;
        std::printf("script %s: compiles%s%s\n", script.c_str(),
                    calls.empty() ? "" : "; not verbs yet:", calls.c_str());
    }

    vornMain_FreeStaticWorld();
    vornMain_Shutdown();
    tsRender_Shutdown();
    if (loopback) platAudio_Shutdown();
    Unmount();
    return failures ? 1 : 0;
}
} // namespace

int ozTool_GameMain(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[0], "build") == 0) return Build(argv[1], argv[2]);
    if (argc == 3 && std::strcmp(argv[0], "check") == 0) return Check(argv[1], argv[2]);
    return OZTOOL_USAGE;
}
