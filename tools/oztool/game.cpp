// oztool game: builds a game folder from the sample episode's sources, and checks a game folder by
// reading it as the game does: through its GOB archives and loose files, in the resource layer's
// search order.
//
// "build" follows the recipe SOURCES/game.txt, one step a line ('#' starts a comment):
//   each PATTERN VERB ARGS...     runs the oztool verb once for each source file matching PATTERN
//                                 (a folder and "*.ext" under SOURCES), with {src} the file's path and
//                                 {name} its name without the extension, {name16} that name with
//                                 its closing 8 (if any) replaced by 16
//   step VERB ARGS...             runs the verb once
//   copy PATTERN FOLDER           copies the matching files as they stand
// In the arguments $S/ stands for the sources folder, $G/ for the game folder and $T/ for a staging
// folder inside it that is removed when the build ends; the folders a step writes into are made first.
// A failing step stops the build.
//
// "check" reads GAME as the game does: through the game's resource layer (the game folder itself,
// then episode\EPISODE and its GOB, then resource and every GOB in it) it reads the episode file with
// the game's episode reader, decodes the intro and every cutscene of the episode, starts the engine
// from its module table, loads the static world, opens and starts every level of the episode (scripts
// compiled as they load), and compiles each script of the levels on its own. What the engine passes
// over in silence fails the check, each with its file and line (toolCheck.h): a script's misspelt
// label, call of a name that is no verb or undeclared variable; a level's thing of no template, script
// or AI class that does not open, wrong frame count, sealed-off sector or translucent surface without
// a translucency table; an AI class's unknown key or instinct; the episode's SEQ count leaving lines
// out. "build" empties a game folder of an earlier build first. It reads the game layer's tables with their own readers as well: the item list,
// every AI class of the archives, the string tables (menus, scripts, subtitles, credits) and the
// character editor's models and sabers.
//
// "unpack" writes the files of the game folder's archives as loose files into a folder, where the
// world verbs (check, shot) and a modder can read them.

#include "oztool.h"
#include "toolCheck.h"

#include "vornCog.h"
#include "vornMain.h"

#include "ozEpisode.h"
#include "ozGameState.h"
#include "ozMain.h"
#include "ozGUICharEdit.h"
#include "ozHudInv.h"
#include "ozRes.h"
#include "vornAIClass.h"
#include "vornWorld.h"

#include "tsRender.h"

#include "stdCore.h"
#include "stdGob.h"
#include "stdStrTable.h"
#include "stdVideo.h"

#include "platAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>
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
    // The folder holds what this recipe makes and nothing else: an earlier build's files go first (an
    // archive an older recipe made would still be searched by the game). A folder that holds files but
    // is no game folder is left alone.
    if (fs::exists(game, error) && !fs::is_empty(game, error))
    {
        if (!fs::is_directory(game / "episode", error))
        {
            std::fprintf(stderr, "oztool: '%s' holds files but is no game folder (it has no 'episode' folder)\n",
                         game.c_str());
            return 1;
        }
        for (const auto& entry : fs::directory_iterator(game, error))
            fs::remove_all(entry.path(), error);
        if (error)
        {
            std::fprintf(stderr, "oztool: cannot empty '%s': %s\n", game.c_str(), error.message().c_str());
            return 1;
        }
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
                // The 16-bit twin's name of an 8-bit picture named with a closing 8 (icmedki8: icmedki16).
                std::string twin = files[f].stem().string();
                if (!twin.empty() && twin.back() == '8') twin.pop_back();
                each["{name16}"] = twin + "16";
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

// ---- loading ----

// The game folder as the working folder, read through the game's own resource layer: the slots of the
// host table search the folder, the episode's folder and archive, and the resource folder and its
// archives. False after printing the error when the folder is no game folder.
bool MountGame(const char* gameArg, const char* episode)
{
    std::error_code error;
    fs::current_path(gameArg, error);
    if (error || !fs::is_directory("episode", error))
    {
        std::fprintf(stderr, "oztool: '%s' is no game folder (it has no 'episode' folder)\n", gameArg);
        return false;
    }
    ozRes_Startup(stdCore_host);
    ozRes_Open(stdCore_host);
    ozRes_MountEpisode(episode);
    return true;
}

void UnmountGame()
{
    ozRes_Close();
    ozRes_Shutdown();
}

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

// A video in the game's video folder, every frame decoded as the player decodes it.
bool CheckVideo(const std::string& name)
{
    const std::string path = "video\\" + name;
    tVideo* video = stdVideo_Open(path.c_str());
    bool whole = video != nullptr;
    for (uint32_t n = 0; video && n < video->info.frameCount && whole; ++n)
    {
        whole = stdVideo_DoFrame(video) != 0;
        stdVideo_NextFrame(video);
    }
    if (whole)
        std::printf("video %s: %d x %d, %u frames\n", name.c_str(), video->info.width, video->info.height,
                    video->info.frameCount);
    else
        std::fprintf(stderr, "oztool: video '%s' %s\n", name.c_str(), video ? "is damaged" : "does not open");
    stdVideo_Close(video);
    return whole;
}

// The names of the archives' members under the folder with the extension, each once, sorted.
std::vector<std::string> MembersOf(const char* folder, const char* extension)
{
    std::vector<std::string> names;
    const size_t folderSize = std::strlen(folder), extensionSize = std::strlen(extension);
    for (int list = 0; list < OZRES_NUM_LISTS; ++list)
        for (uint32_t g = 0; g < ozRes_lists[list].gobCount; ++g)
        {
            const tGobArchive* gob = ozRes_lists[list].gobs[g];
            for (int i = 0; i < gob->entryCount; ++i)
            {
                const std::string name = gob->entries[i].name;
                if (name.size() > folderSize + extensionSize && strncasecmp(name.c_str(), folder, folderSize) == 0 &&
                    strcasecmp(name.c_str() + name.size() - extensionSize, extension) == 0 &&
                    name.find('\\', folderSize) == std::string::npos)
                    names.push_back(name.substr(folderSize));
            }
        }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The game layer's tables, each through the reader the game reads it with; the engine has started.
int CheckTables()
{
    int failures = 0;
    if (ozHudInv_LoadItems("misc\\items.dat"))
        std::printf("items items.dat: reads\n");
    else
    {
        std::fprintf(stderr, "oztool: the item list 'misc\\items.dat' does not read\n");
        ++failures;
    }
    for (const std::string& name : MembersOf("misc\\ai\\", ".ai"))
    {
        vornAIClassRecord record{};
        const std::string path = "misc\\ai\\" + name;
        if (vornAIClass_Read(path.c_str(), &record))
        {
            std::printf("ai %s: %d instincts\n", name.c_str(), static_cast<int>(record.instinctCount));
            failures += ozToolCheck_AIClass(path.c_str(), name.c_str());
        }
        else
        {
            std::fprintf(stderr, "oztool: AI class '%s' does not read\n", name.c_str());
            ++failures;
        }
    }
    for (const char* table : {"ui\\ozstrings.uni", "ui\\cutStrings.uni", "ui\\credits.uni", "misc\\vornStrings.uni",
                              "misc\\cogStrings.uni"})
    {
        tStrTable strings{};
        const int whole = stdStrTable_Load(&strings, table);
        if (whole)
            std::printf("strings %s: %d texts\n", table, strings.count);
        else
        {
            std::fprintf(stderr, "oztool: string table '%s' does not read\n", table);
            ++failures;
        }
        stdStrTable_Free(&strings);
    }
    static ozGUICharModel models[OZGUICHAREDIT_MAX_MODELS];
    static ozGUICharSaber sabers[OZGUICHAREDIT_MAX_SABERS];
    const int modelCount = ozGUICharEdit_LoadModels("misc\\models.dat", models, OZGUICHAREDIT_MAX_MODELS);
    const int saberCount = ozGUICharEdit_LoadSabers("misc\\sabers.dat", sabers, OZGUICHAREDIT_MAX_SABERS);
    std::printf("characters models.dat: %d models, sabers.dat: %d sabers\n", modelCount, saberCount);
    if (!modelCount || !saberCount)
    {
        std::fprintf(stderr, "oztool: the character editor's %s does not read\n",
                     modelCount ? "'misc\\sabers.dat'" : "'misc\\models.dat'");
        ++failures;
    }
    return failures;
}

int Check(const char* gameArg, const char* episode)
{
    if (!MountGame(gameArg, episode)) return 1;
    int failures = 0;
    ozEpisodeSeq seq{};
    if (ozEpisode_Load(&seq))
    {
        std::printf("episode %s: type %d, %d entries\n", episode, seq.type, seq.count);
        failures += ozToolCheck_Episode("episode.oz", "episode.oz");
        // Every goto names an entry (the game stops with an error box on one that does not).
        for (int i = 0; i < seq.count; ++i)
            for (int target : {seq.entries[i].gotoA, seq.entries[i].gotoB})
                if (target != -1 &&
                    std::none_of(seq.entries, seq.entries + seq.count,
                                 [&](const ozEpisodeEntry& e) { return e.lineNumber == target; }))
                {
                    std::fprintf(stderr, "oztool: episode.oz: line %d goes to line %d, which no entry has\n",
                                 seq.entries[i].lineNumber, target);
                    ++failures;
                }
    }
    else
    {
        std::fprintf(stderr, "oztool: episode '%s' has no readable 'episode.oz'\n", episode);
        ++failures;
    }
    // Every cutscene of the episode, and the intro the start-up asks for, plays to its end.
    std::vector<std::string> videos = {OZGAMESTATE_INTRO_VIDEO};
    for (int i = 0; i < seq.count; ++i)
        if (seq.entries[i].kind == OZEPISODE_KIND_CUTSCENE) videos.push_back(seq.entries[i].fileName);
    for (const std::string& name : videos)
        if (!CheckVideo(name)) ++failures;

    const tPrintFn printMessage = stdCore_host->printMessage;
    stdCore_host->printMessage = QuietMessage;
    tsRender_Startup(stdCore_host);
    // Sounds load through the sound module, which wants a device: a loopback one plays nowhere.
    const int loopback = platAudio_StartupLoopback(22050);
    vornMain_Startup(stdCore_host);
    // The game's own verbs are verbs of the level scripts as much as the engine's.
    ozMain_StartGameModules();
    vornMain_SetEpisodeName(episode);
    failures += CheckTables();

    if (vornMain_LoadStaticWorld("static.ozl"))
        Report("static.ozl", vornWorld_static);
    else
    {
        std::fprintf(stderr, "oztool: world 'static.ozl' does not load\n");
        ++failures;
    }
    std::vector<std::string> scripts;
    for (int i = 0; i < seq.count; ++i)
    {
        const ozEpisodeEntry& e = seq.entries[i];
        if (e.kind != OZEPISODE_KIND_LEVEL) continue;
        // The level opens and starts as the game starts it: its scripts get their start-up messages.
        if (vornMain_OpenWorld(e.fileName))
        {
            Report(e.fileName, vornWorld_current);
            for (uint32_t k = 0; k < vornWorld_current->scriptCount; ++k)
                if (std::find(scripts.begin(), scripts.end(), vornWorld_current->scripts[k].name) ==
                    scripts.end())
                    scripts.push_back(vornWorld_current->scripts[k].name);
            vornMain_StartLevel();
            // What the loader left out without a word, and what the level made of its sources; the
            // scripts it names (one that did not compile is missing from the loaded level).
            failures += ozToolCheck_World((std::string("ozl\\") + e.fileName).c_str(), e.fileName, vornWorld_current,
                                          &scripts);
            vornMain_CloseWorld();
        }
        else
        {
            std::fprintf(stderr, "oztool: world '%s' does not load\n", e.fileName);
            ++failures;
        }
    }
    stdCore_host->printMessage = printMessage;

    // Each script on its own: what compiles but cannot be meant (a call of a name that is no verb, an
    // undeclared variable, a message without its label) is named with its line.
    std::sort(scripts.begin(), scripts.end());
    for (const std::string& script : scripts)
    {
        const std::string path = "cog\\" + script;
        bool compiles = false;
        const int findings = ozToolCheck_Script(path.c_str(), script.c_str(), &compiles);
        failures += findings;
        if (!compiles)
            std::fprintf(stderr, "oztool: script '%s' does not compile\n", script.c_str());
        else if (findings)
            std::printf("script %s: compiles; %d mistake%s\n", script.c_str(), findings, findings == 1 ? "" : "s");
        else
            std::printf("script %s: compiles\n", script.c_str());
    }

    vornMain_FreeStaticWorld();
    ozMain_StopGameModules();
    vornMain_Shutdown();
    tsRender_Shutdown();
    if (loopback) platAudio_Shutdown();
    ozEpisode_Free(&seq);
    UnmountGame();
    return failures ? 1 : 0;
}

// Every member of the game folder's archives as a loose file under `out`, later archives of the
// resource layer's search order first so that what the game would find wins.
int Unpack(const char* gameArg, const char* episode, const char* outArg)
{
    std::error_code error;
    const fs::path out = fs::absolute(outArg, error);
    if (!MountGame(gameArg, episode)) return 1;
    int files = 0, failed = 0;
    std::vector<char> data;
    for (int list = OZRES_NUM_LISTS - 1; list >= 0; --list)
        for (int g = static_cast<int>(ozRes_lists[list].gobCount) - 1; g >= 0; --g)
        {
            tGobArchive* gob = ozRes_lists[list].gobs[g];
            for (int i = 0; i < gob->entryCount; ++i)
            {
                const tGobEntry& entry = gob->entries[i];
                std::string name = entry.name;
                std::replace(name.begin(), name.end(), '\\', '/');
                const fs::path path = out / name;
                // Member names come from the archive: none may climb out of the folder.
                if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
                {
                    std::fprintf(stderr, "oztool: '%s': member '%s' is left out\n", gob->path, entry.name);
                    ++failed;
                    continue;
                }
                tGobFile* member = stdGob_FileOpen(gob, entry.name);
                data.assign(static_cast<size_t>(std::max(0, entry.size)), 0);
                const bool read = member && stdGob_FileRead(member, data.data(), data.size()) == data.size();
                if (member) stdGob_FileClose(member);
                fs::create_directories(path.parent_path(), error);
                std::ofstream file(path, std::ios::binary);
                file.write(data.data(), static_cast<std::streamsize>(data.size()));
                if (!read || !file)
                {
                    std::fprintf(stderr, "oztool: cannot unpack '%s' to '%s'\n", entry.name, path.c_str());
                    ++failed;
                }
                else
                    ++files;
            }
        }
    UnmountGame();
    std::printf("unpacked %d files into '%s'\n", files, out.c_str());
    return failed ? 1 : 0;
}
} // namespace

int ozTool_GameMain(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[0], "unpack") == 0) return Unpack(argv[1], argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[0], "build") == 0) return Build(argv[1], argv[2]);
    if (argc == 3 && std::strcmp(argv[0], "check") == 0) return Check(argv[1], argv[2]);
    return OZTOOL_USAGE;
}
