// oztool key: builds .key keyframes from a description of node tracks through the keyframe module's
// own writer, and shows what its loader makes of a .key file.
//
// A description is a text file of lines ('#' starts a comment):
//   frames N | fps F | flags N | type HEX | joints N   the header (joints: the highest node + 1 by default)
//   marker FRAME TYPE                                  up to eight, in frame order
//   node SLOT [MESHNAME]                               the entries after it drive hierarchy node SLOT
//   entry FRAME X Y Z PITCH YAW ROLL [hold]            the node's placement from FRAME on
// Entries move at a steady rate towards the next entry of their node (the last one towards the first,
// at the end of the animation, so loops run smoothly); "hold" keeps an entry still until the next.

#include "oztool.h"
#include "toolDescription.h"

#include "tsKeyframe.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdString.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* KEY_USAGE = "usage: oztool key make DESCRIPTION OUT.key\n"
                                  "       oztool key dump FILE.key\n";

// One placement as the description gives it. Angles are in degrees, with pitch, yaw and roll in
// rot.x, rot.y and rot.z; the movement rates are worked out later, in Build.
struct tEntryDesc
{
    float frame;
    tsVector3 pos, rot;
    bool hold;
};

struct tNodeDesc
{
    std::string meshName;
    std::vector<tEntryDesc> entries;
};

// The parsed description. The defaults mark what was not given: zero frames or fps is refused
// after reading, and joints at -1 is replaced by the highest slot plus one.
struct tKeyDesc
{
    int frames = 0;
    float fps = 0.0f;
    int flags = 0;
    uint32_t type = 0;
    int joints = -1;
    std::vector<std::pair<float, int>> markers;
    // Ordered by slot, so the last key is the highest node in use. Adding a node does not move the
    // others, which keeps pointers to them valid.
    std::map<int, tNodeDesc> nodes;
};

// Returns 1 with a checked description, or 0 after an error. Line-level rules are tested in the
// callback as each line arrives; rules that need the whole file, such as the joint count, are
// tested after it.
int ReadDescription(const char* path, tKeyDesc* desc)
{
    // The node that entry lines belong to; it stays null until the first node line, so an earlier
    // entry is refused.
    tNodeDesc* current = nullptr;
    auto each = [&](int line, std::string word, std::istringstream& words)
    {
        bool ok = true;
        if (word == "frames")
            ok = static_cast<bool>(words >> desc->frames) && desc->frames > 0;
        else if (word == "fps")
            ok = static_cast<bool>(words >> desc->fps) && desc->fps > 0.0f;
        else if (word == "flags")
            ok = static_cast<bool>(words >> desc->flags);
        else if (word == "type")
            ok = static_cast<bool>(words >> std::hex >> desc->type);
        else if (word == "joints")
            ok = static_cast<bool>(words >> desc->joints) && desc->joints >= 0 && desc->joints <= TSKEYFRAME_MAX_JOINTS;
        else if (word == "marker")
        {
            float frame;
            int type;
            ok = static_cast<bool>(words >> frame >> type);
            if (ok && desc->markers.size() >= TSKEYFRAME_MAX_MARKERS)
                return ozTool_DescError(path, line, "a keyframe has at most 8 markers");
            if (ok) desc->markers.emplace_back(frame, type);
        }
        else if (word == "node")
        {
            int slot;
            ok = static_cast<bool>(words >> slot) && slot >= 0 && slot < TSKEYFRAME_MAX_JOINTS;
            if (!ok) return ozTool_DescError(path, line, "node needs a slot from 0 to 255");
            if (desc->nodes.count(slot))
                return ozTool_DescError(path, line, "node " + std::to_string(slot) + " comes twice");
            current = &desc->nodes[slot];
            // The mesh name is optional: if the line ends after the slot, the failed read is
            // ignored and the name stays empty.
            words >> current->meshName;
        }
        else if (word == "entry")
        {
            if (!current) return ozTool_DescError(path, line, "an entry belongs to a node");
            tEntryDesc e{};
            ok = static_cast<bool>(words >> e.frame >> e.pos.x >> e.pos.y >> e.pos.z >> e.rot.x >> e.rot.y >> e.rot.z);
            std::string hold;
            // A seventh word, if there is one, must be exactly "hold"; another word makes the line
            // malformed, and the entry is not stored.
            if (ok && words >> hold)
            {
                ok = hold == "hold";
                e.hold = true;
            }
            // Equal frames are refused too, so the span between neighbouring entries is above zero
            // when Build divides by it.
            if (ok && !current->entries.empty() && e.frame <= current->entries.back().frame)
                return ozTool_DescError(path, line, "a node's entries run in increasing frame order");
            if (ok && current->entries.size() >= TSKEYFRAME_MAX_ENTRIES)
                return ozTool_DescError(path, line, "too many entries");
            if (ok) current->entries.push_back(e);
        }
        else
            return ozTool_DescError(path, line, "unknown line '" + word + "'");
        if (!ok) return ozTool_DescError(path, line, "malformed '" + word + "' line");
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    if (desc->frames <= 0 || desc->fps <= 0.0f)
    {
        std::fprintf(stderr, "oztool: %s: a keyframe needs frames and fps above 0\n", path);
        return 0;
    }
    // Slots count from 0, so slots 0 and 5 need 6 joints. An explicit "joints 4" would then be
    // refused, because node 5 lies beyond it.
    const int needed = desc->nodes.empty() ? 0 : desc->nodes.rbegin()->first + 1;
    if (desc->joints < 0) desc->joints = needed;
    if (desc->joints < needed)
    {
        std::fprintf(stderr, "oztool: %s: node %d is beyond the %d joints\n", path, needed - 1, desc->joints);
        return 0;
    }
    // Markers may share a frame; only a step backwards is an error.
    for (size_t i = 1; i < desc->markers.size(); ++i)
        if (desc->markers[i].first < desc->markers[i - 1].first)
        {
            std::fprintf(stderr, "oztool: %s: markers run in frame order\n", path);
            return 0;
        }
    return 1;
}

// Fills kf from a description that ReadDescription has already checked; the marker and slot limits
// are not tested again here. If an allocation fails it returns 0 and leaves what was built so far
// in kf, for Make to free.
int Build(const tKeyDesc& desc, const char* out, tsKeyframe* kf)
{
    tsKeyframe_Init(kf);
    stdString_SafeCopy(kf->name, fs::path(out).filename().string().c_str(), sizeof kf->name);
    kf->flags = static_cast<uint32_t>(desc.flags);
    kf->type = desc.type;
    kf->frames = desc.frames;
    kf->fps = desc.fps;
    kf->joints = desc.joints;
    kf->markerCount = static_cast<int32_t>(desc.markers.size());
    for (size_t i = 0; i < desc.markers.size(); ++i)
    {
        kf->markerTimes[i] = desc.markers[i].first;
        kf->markerTypes[i] = desc.markers[i].second;
    }
    // At least one node is allocated, so a description without joints does not ask for zero bytes
    // and mistake a null result for lack of memory. nodeCount still says 0 in that case.
    kf->nodes = static_cast<tsKeyframeNode*>(tsRender_Alloc(sizeof(tsKeyframeNode) * static_cast<size_t>(std::max(desc.joints, 1))));
    if (!kf->nodes) return 0;
    // The allocation is raw memory. Filling all of it first gives slots that the description
    // skips, or that are not reached when a later allocation fails, defined contents.
    std::fill_n(kf->nodes, std::max(desc.joints, 1), tsKeyframeNode{});
    kf->nodeCount = desc.joints;
    for (const auto& [slot, node] : desc.nodes)
    {
        tsKeyframeNode& kn = kf->nodes[slot];
        kn.nodeIndex = slot;
        stdString_SafeCopy(kn.meshName, node.meshName.c_str(), sizeof kn.meshName);
        if (node.entries.empty()) continue;
        kn.entries = static_cast<tsKeyframeEntry*>(tsRender_Alloc(sizeof(tsKeyframeEntry) * node.entries.size()));
        if (!kn.entries) return 0;
        kn.entryCount = static_cast<int32_t>(node.entries.size());
        for (size_t i = 0; i < node.entries.size(); ++i)
        {
            const tEntryDesc& d = node.entries[i];
            tsKeyframeEntry& e = kn.entries[i];
            e = tsKeyframeEntry{};
            e.frame = d.frame;
            e.pos = d.pos;
            e.rot = d.rot;
            const bool last = i + 1 == node.entries.size();
            const tEntryDesc& next = last ? node.entries[0] : node.entries[i + 1];
            // The last entry heads for the first one of the next round. With 30 frames and entries
            // at 0 and 20, the first span is 20 and the last is 30 + 0 - 20 = 10.
            const float span = (last ? static_cast<float>(desc.frames) + next.frame : next.frame) - d.frame;
            // These entries keep zero rates and no flags. A lone entry would only move towards
            // itself, and a last entry at frame 30 of 30, with the first at 0, has a span of 0
            // that must not be divided by.
            if (d.hold || span <= 0.0f || (last && node.entries.size() == 1)) continue;
            tsVector_Sub3(&e.dpos, &next.pos, &d.pos);
            tsVector_Divide3InPlace(&e.dpos, span);
            tsVector3 turn;
            tsVector_Sub3(&turn, &next.rot, &d.rot);
            // The short way round.
            for (float* a : {&turn.x, &turn.y, &turn.z})
            {
                // Brings each angle into the range above -180 up to 180. Going from yaw 170 to
                // -170 gives -340, which becomes 20; over 10 frames that is 2 degrees a frame
                // instead of -34.
                while (*a > 180.0f)
                    *a -= 360.0f;
                while (*a <= -180.0f)
                    *a += 360.0f;
            }
            // Rates are per frame, not per second, since the span is counted in frames; fps plays
            // no part in them.
            tsVector_Divide3(&e.drot, &turn, span);
            // The flags follow the computed rates, so an entry whose successor has the same
            // placement gets neither flag.
            if (e.dpos.x != 0 || e.dpos.y != 0 || e.dpos.z != 0) e.flags |= TSKEYFRAME_ENTRY_MOVES;
            if (e.drot.x != 0 || e.drot.y != 0 || e.drot.z != 0) e.flags |= TSKEYFRAME_ENTRY_TURNS;
        }
    }
    return 1;
}

// Build initialises kf before anything else, so the single release at the end serves success, a
// failed build and a failed write alike.
int Make(const char* descriptionPath, const char* out)
{
    tKeyDesc desc;
    if (!ReadDescription(descriptionPath, &desc)) return 1;
    tsKeyframe kf;
    int result = 0;
    if (!Build(desc, out, &kf))
    {
        std::fprintf(stderr, "oztool: out of memory building '%s'\n", out);
        result = 1;
    }
    else if (!tsKeyframe_Write(out, &kf, fs::path(descriptionPath).filename().string().c_str()))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        result = 1;
    }
    tsKeyframe_FreeEntry(&kf);
    return result;
}

int Dump(const char* path)
{
    tsKeyframe kf;
    if (!tsKeyframe_LoadEntry(path, &kf))
    {
        // The keyframe is released after a failed load as well, so whatever the loader had filled
        // in by then is not kept.
        tsKeyframe_FreeEntry(&kf);
        if (!fs::exists(path)) std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    // Only nodes with entries are counted and listed, so the "nodes" figure can be lower than
    // "joints".
    int used = 0, entries = 0;
    for (int k = 0; k < kf.nodeCount; ++k)
        if (kf.nodes[k].entryCount > 0)
        {
            ++used;
            entries += kf.nodes[k].entryCount;
        }
    std::printf("flags: %u\nframes: %d\nfps: %.3f\njoints: %d\nmarkers: %d\nnodes: %d\nentries: %d\n", kf.flags,
                kf.frames, kf.fps, kf.joints, kf.markerCount, used, entries);
    std::printf("type: 0x%x\n", kf.type);
    for (int i = 0; i < kf.markerCount; ++i)
        std::printf("marker %d: frame %.3f type %d\n", i, kf.markerTimes[i], kf.markerTypes[i]);
    for (int k = 0; k < kf.nodeCount; ++k)
    {
        const tsKeyframeNode& node = kf.nodes[k];
        if (node.entryCount <= 0) continue;
        std::printf("node %d '%s': entries %d\n", k, node.meshName, node.entryCount);
        for (int i = 0; i < node.entryCount; ++i)
        {
            const tsKeyframeEntry& e = node.entries[i];
            std::printf("  entry %d: frame %.3f flags 0x%x pos %.4f %.4f %.4f rot %.4f %.4f %.4f rates %.4f %.4f %.4f"
                        " %.4f %.4f %.4f\n",
                        i, e.frame, e.flags, e.pos.x, e.pos.y, e.pos.z, e.rot.x, e.rot.y, e.rot.z, e.dpos.x, e.dpos.y,
                        e.dpos.z, e.drot.x, e.drot.y, e.drot.z);
        }
    }
    tsKeyframe_FreeEntry(&kf);
    return 0;
}
} // namespace

int ozTool_KeyMain(int argc, char** argv)
{
    int result = 1;
    // Build takes its memory from tsRender_Alloc, so the module is started before either command
    // runs. It is shut down only after Make or Dump has released its keyframe.
    tsRender_Startup(stdCore_host);
    if (argc == 3 && std::strcmp(argv[0], "make") == 0)
        result = Make(argv[1], argv[2]);
    else if (argc == 2 && std::strcmp(argv[0], "dump") == 0)
        result = Dump(argv[1]);
    else
        std::fputs(KEY_USAGE, stderr);
    tsRender_Shutdown();
    return result;
}
