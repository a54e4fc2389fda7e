/*
 * Runs a tool with a game folder as its working folder and answers the render library's requests
 * for materials from there, through a loader hook. A request is looked up in a map of earlier
 * answers, then in the two material folders in order, then under the fallback name. Material paths
 * are relative, so the folder has to be entered before the first request. The map, fallback name
 * and saved hook are shared by the whole file, so each start needs its stop before the next start.
 */
#include "toolGameFolder.h"

#include "oztool.h"

#include "tsRender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* MATERIAL_FOLDERS[] = {"mat", "3do/mat"};

// The materials loaded, once each by name; a missing one may share the fallback's record.
std::map<std::string, tsMaterial*> loaded;
// Empty means no fallback: a missing material is then reported as an error and returned as null.
std::string fallbackName;
tsMaterialLoadHook savedHook;

tsMaterial* LoadFromFolders(const std::string& name)
{
    for (const char* folder : MATERIAL_FOLDERS)
    {
        const std::string path = std::string(folder) + "/" + name;
        auto* material = static_cast<tsMaterial*>(tsRender_Alloc(sizeof(tsMaterial)));
        if (!material) return nullptr;
        // The first folder that has the name wins, so "mat" hides a material of the same name in
        // "3do/mat". Each attempt has its own record, given back before the next folder is tried.
        if (tsMaterial_LoadEntry(path.c_str(), material, 0, 0)) return material;
        tsMaterial_FreeEntry(material);
        tsRender_Free(material);
    }
    return nullptr;
}

tsMaterial* GameMaterial(const char* name, int, int)
{
    const std::string key = name;
    if (const auto hit = loaded.find(key); hit != loaded.end()) return hit->second;
    tsMaterial* material = LoadFromFolders(key);
    if (!material && fallbackName.empty())
        std::fprintf(stderr, "oztool: material '%s' not found under the game folder\n", name);
    else if (!material && key != fallbackName)
    {
        std::fprintf(stderr, "oztool: material '%s' not found under the game folder; using %s\n", name,
                     fallbackName.c_str());
        // Goes one level deep at most, since the nested call has the fallback's own name as its
        // key and cannot enter this branch again.
        material = GameMaterial(fallbackName.c_str(), 0, 0);
    }
    // The requested name is stored even when the record is the fallback's, so the warning comes
    // once per name. A null result is not stored and is searched for again next time.
    if (material) loaded[key] = material;
    return material;
}
} // namespace

bool ozTool_PathAndWord(int argc, char** argv, const char** folder, const char** word)
{
    *folder = ".";
    int i = 0;
    if (argc == 3 && std::strcmp(argv[0], "-path") == 0)
    {
        *folder = argv[1];
        i = 2;
    }
    if (argc - i != 1) return false;
    *word = argv[i];
    return true;
}

bool ozTool_UseGameFolder(const char* folder)
{
    std::error_code error;
    fs::current_path(folder, error);
    if (error) std::fprintf(stderr, "oztool: cannot use '%s' as the game folder\n", folder);
    return !error;
}

int ozTool_EnterGameFolder(int argc, char** argv, std::string* file)
{
    const char* folder;
    const char* word;
    if (!ozTool_PathAndWord(argc, argv, &folder, &word)) return OZTOOL_USAGE;
    std::error_code error;
    // Has to be resolved before the working folder changes, or a relative FILE would be looked for
    // under the game folder.
    const fs::path path = fs::absolute(word, error);
    if (error || !fs::is_regular_file(path, error))
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", word);
        return 1;
    }
    if (!ozTool_UseGameFolder(folder)) return 1;
    *file = path.string();
    return 0;
}

void ozTool_StartGameMaterials(const char* fallback)
{
    fallbackName = fallback ? fallback : "";
    savedHook = tsMaterial_RegisterLoader(GameMaterial);
}

void ozTool_StopGameMaterials()
{
    // Several names can point to one record: with "a" and "b" both missing, their entries and the
    // fallback's hold the same pointer, which must be freed once.
    std::vector<tsMaterial*> unique;
    for (auto& [name, material] : loaded)
        if (std::find(unique.begin(), unique.end(), material) == unique.end()) unique.push_back(material);
    for (tsMaterial* material : unique)
    {
        tsMaterial_FreeEntry(material);
        tsRender_Free(material);
    }
    loaded.clear();
    tsMaterial_RegisterLoader(savedHook);
    savedHook = nullptr;
}
