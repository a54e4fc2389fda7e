/*
 * Loads, writes and frees keyframe records kept as sectioned text. A load goes to the load hook
 * when one is set; otherwise a record is allocated, reset and filled by a reader that takes
 * header, optional markers and nodes in that order. Arrays are hung on the record as soon as they
 * are allocated, so a half-finished read can go down the normal free path. The writer must put out
 * the layout the reader expects.
 */
#include "tsKeyframe.h"

#include "tsRender.h"
#include "tsTextLine.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
tsKeyframeLoadHook loadHook;
tsKeyframeFreeHook freeHook;

constexpr const char* TSKEYFRAME_UNKNOWN = "UNKNOWN";
constexpr const char* SECTION_RULE = "###############\n";

// At least one element is allocated even for a count of 0, so the callers can take null to mean
// that memory ran out.
template <typename T> T* AllocZeroed(int32_t count)
{
    auto* block = static_cast<T*>(tsRender_Alloc(sizeof(T) * static_cast<size_t>(std::max(count, 1))));
    if (block) std::fill_n(block, std::max(count, 1), T{});
    return block;
}

// The numbers given to Int, Hex, Float and Vector are token positions in the current line, and a
// vector takes three tokens. A step that fails returns 0, which goes straight up to Read's caller.
class tKeyframeReader : public tsTextLine
{
public:
    tKeyframeReader(const char* path, tsKeyframe* keyframe) : tsTextLine(path, "Keyframe"), kf(keyframe) {}

    int Read()
    {
        if (!Section()) return 0;
        int32_t flags;
        // Flags are read as a decimal number: a hexadecimal "0x0014" reads as 0.
        if (!Next() || !Keyword("flags") || !IntPrefix(1, &flags)) return Refuse("expected \"flags\"");
        kf->flags = static_cast<uint32_t>(flags);
        if (!Next() || !Keyword("type") || !Hex(1, &kf->type)) return Refuse("expected \"type\"");
        // The mixer divides by the frame count and the frame rate.
        if (!Next() || !Keyword("frames") || !Int(1, &kf->frames)) return Refuse("expected \"frames\"");
        if (kf->frames <= 0) return Refuse("frames %d is not above 0", kf->frames);
        if (!Next() || !Keyword("fps") || !Float(1, &kf->fps)) return Refuse("expected \"fps\"");
        // The negated comparison also catches NaN, which fps <= 0 would let through; infinity is
        // above 0 and needs the second test.
        if (!(kf->fps > 0.0f) || !std::isfinite(kf->fps)) return Refuse("fps is not above 0");
        int32_t joints;
        if (!Count("joints", TSKEYFRAME_MAX_JOINTS, &joints)) return 0;
        kf->nodes = AllocZeroed<tsKeyframeNode>(joints);
        if (!kf->nodes) return Refuse("out of memory");
        kf->joints = joints;
        // Set only now that the array exists, because tsKeyframe_FreeEntry walks nodeCount slots.
        kf->nodeCount = joints;

        if (!Section()) return 0;
        // Markers are optional: when the line just read opens them, their body and the next
        // section line are consumed here, so either way the reader now stands before the "nodes"
        // count.
        if (SectionName() && std::strcmp(SectionName(), "markers") == 0)
        {
            if (!Markers() || !Section()) return 0;
        }
        int32_t blocks;
        if (!Count("nodes", joints, &blocks)) return 0;
        std::vector<bool> seen(static_cast<size_t>(std::max(joints, 1)), false);
        for (int32_t b = 0; b < blocks; ++b)
            if (!Block(seen)) return 0;
        return 1;
    }

private:
    tsKeyframe* kf;

    // The name of the "section:" line just read, wherever the blank falls.
    const char* SectionName() const
    {
        // Covers both "section:markers" and "section: markers". The offset of 8 characters is
        // applied unchecked, so call this only after Section() has succeeded.
        const char* glued = tokens[0] + std::strlen("section:");
        if (*glued) return glued;
        return count > 1 ? tokens[1] : nullptr;
    }

    int Markers()
    {
        int32_t n;
        if (!Count("markers", TSKEYFRAME_MAX_MARKERS, &n)) return 0;
        kf->markerCount = n;
        for (int32_t i = 0; i < n; ++i)
        {
            if (!Next() || !Float(0, &kf->markerTimes[i]) || !Int(1, &kf->markerTypes[i]))
                return Refuse("expected marker %d", i);
            // The mixer reports the markers it passes by walking them in order of time.
            if (i > 0 && kf->markerTimes[i] < kf->markerTimes[i - 1])
                return Refuse("marker %d comes before the marker above it", i);
        }
        return 1;
    }

    int Block(std::vector<bool>& seen)
    {
        int32_t k;
        if (!Next() || !Keyword("node") || !Int(1, &k)) return Refuse("expected \"node\"");
        if (k < 0 || k >= kf->joints) return Refuse("node %d is not one of the %d joints", k, kf->joints);
        // A second block for one slot would overwrite the first and lose its entries.
        if (seen[static_cast<size_t>(k)]) return Refuse("node %d comes twice", k);
        seen[static_cast<size_t>(k)] = true;
        tsKeyframeNode& node = kf->nodes[k];
        node.nodeIndex = k;
        if (!Next() || !Keyword("mesh", "name")) return Refuse("expected \"mesh name\"");
        // The name may be missing: for an empty name the writer puts out "MESH NAME" with nothing
        // behind it, which reads back as two tokens.
        stdString_SafeCopy(node.meshName, count > 2 ? tokens[2] : "", sizeof node.meshName);
        int32_t n;
        if (!Count("entries", TSKEYFRAME_MAX_ENTRIES, &n)) return 0;
        node.entries = AllocZeroed<tsKeyframeEntry>(n);
        if (!node.entries) return Refuse("out of memory");
        node.entryCount = n;
        for (int32_t i = 0; i < n; ++i)
        {
            tsKeyframeEntry& e = node.entries[i];
            // NextIndexed deals with the leading entry number, so positions count from the frame:
            // 0 is the frame, 1 the flags, 2 to 4 the position, 5 to 7 the rotation. The rates
            // line has no number and takes plain Next.
            if (!NextIndexed() || !Float(0, &e.frame) || !Hex(1, &e.flags) || !Vector(2, &e.pos) || !Vector(5, &e.rot))
                return Refuse("expected entry %d of node %d", i, k);
            if (!Next() || !Vector(0, &e.dpos) || !Vector(3, &e.drot))
                return Refuse("expected the rates of entry %d of node %d", i, k);
        }
        return 1;
    }
};

void FreeRecord(tsKeyframe* keyframe)
{
    tsKeyframe_FreeEntry(keyframe);
    tsRender_Free(keyframe);
}

// Whole frames are written as the integers they are; any other frame with every digit a float needs.
void WriteFrame(float frame)
{
    // 12 goes out as an integer, 12.5 through the second form. The bound keeps the cast inside
    // int32_t; infinity fails the bound and NaN the equality, so neither is cast.
    if (frame == std::trunc(frame) && std::fabs(frame) < 1e9f)
        stdConffile_Printf("%7d", static_cast<int32_t>(frame));
    else
        stdConffile_Printf("%7.9g", frame);
}
} // namespace

tsKeyframeLoadHook tsKeyframe_RegisterLoader(tsKeyframeLoadHook hook)
{
    const tsKeyframeLoadHook previous = loadHook;
    loadHook = hook;
    return previous;
}

// A free hook also receives records allocated here, including one whose load has just failed and
// which may be partly filled.
tsKeyframeFreeHook tsKeyframe_RegisterUnloader(tsKeyframeFreeHook hook)
{
    const tsKeyframeFreeHook previous = freeHook;
    freeHook = hook;
    return previous;
}

tsKeyframe* tsKeyframe_Load(const char* name)
{
    if (loadHook) return loadHook(name);
    auto* keyframe = static_cast<tsKeyframe*>(tsRender_Alloc(sizeof(tsKeyframe)));
    if (!keyframe) return nullptr;
    if (tsKeyframe_LoadEntry(name, keyframe)) return keyframe;
    if (freeHook)
        freeHook(keyframe);
    else
        FreeRecord(keyframe);
    return nullptr;
}

int tsKeyframe_LoadEntry(const char* path, tsKeyframe* keyframe)
{
    if (!keyframe) return 0;
    // Done before the other checks, so the caller can free the record after any failure past this
    // point. Init overwrites without releasing, so a record that still owns nodes has to go
    // through tsKeyframe_FreeEntry first.
    tsKeyframe_Init(keyframe);
    if (!path || !tsRender_host) return 0;
    stdString_SafeCopy(keyframe->name, stdCore_FilePart(path), sizeof keyframe->name);
    if (!stdConffile_Open(path)) return 0;
    tKeyframeReader reader(path, keyframe);
    const int ok = reader.Read();
    stdConffile_Close();
    return ok;
}

void tsKeyframe_Free(tsKeyframe* keyframe)
{
    if (!keyframe) return;
    if (freeHook)
        freeHook(keyframe);
    else
        FreeRecord(keyframe);
}

void tsKeyframe_FreeEntry(tsKeyframe* keyframe)
{
    if (!keyframe) return;
    if (keyframe->nodes)
        for (int32_t i = 0; i < keyframe->nodeCount; ++i)
            tsRender_Free(keyframe->nodes[i].entries);
    tsRender_Free(keyframe->nodes);
    keyframe->nodes = nullptr;
    keyframe->nodeCount = 0;
}

void tsKeyframe_Init(tsKeyframe* keyframe)
{
    *keyframe = tsKeyframe{};
    stdString_SafeCopy(keyframe->name, TSKEYFRAME_UNKNOWN, sizeof keyframe->name);
}

int tsKeyframe_Write(const char* path, const tsKeyframe* kf, const char* sourceName)
{
    if (!path || !kf) return 0;
    // A record without a node array is written as having no slots, whatever nodeCount says. JOINTS
    // gets the larger of joints and slots, because the reader refuses a node number that is not
    // below it.
    const int32_t slots = kf->nodes ? kf->nodeCount : 0;
    const int32_t markers = std::clamp(kf->markerCount, 0, TSKEYFRAME_MAX_MARKERS);
    if (!stdConffile_OpenWrite(path)) return 0;
    stdConffile_Printf("# KEYFRAME '%s' created from '%s'\n\n", kf->name, sourceName ? sourceName : "");
    stdConffile_Printf("%sSECTION: HEADER\n\n", SECTION_RULE);
    // Flags go out as the decimal number the reader takes: a hexadecimal form would read back as 0.
    stdConffile_Printf("FLAGS  %d\nTYPE   0x%X\nFRAMES %d\nFPS    %.3f\nJOINTS %d\n\n", static_cast<int32_t>(kf->flags),
                       kf->type, kf->frames, kf->fps, std::max(kf->joints, slots));
    if (markers > 0)
    {
        stdConffile_Printf("%sSECTION: MARKERS\n\nMARKERS %d\n\n", SECTION_RULE, markers);
        for (int32_t i = 0; i < markers; ++i)
            stdConffile_Printf("%f %d\n", kf->markerTimes[i], kf->markerTypes[i]);
        stdConffile_WriteString("\n");
    }
    // The count stands ahead of the blocks in the file, so it takes a pass of its own, and its
    // test must match the one that skips slots below. With 10 slots of which 3 have entries, NODES
    // is 3.
    int32_t used = 0;
    for (int32_t k = 0; k < slots; ++k)
        if (kf->nodes[k].entryCount > 0 && kf->nodes[k].entries) ++used;
    stdConffile_Printf("%sSECTION: KEYFRAME NODES\n\nNODES %d\n", SECTION_RULE, used);
    int ok = 1;
    for (int32_t k = 0; k < slots; ++k)
    {
        const tsKeyframeNode& node = kf->nodes[k];
        if (node.entryCount <= 0 || !node.entries) continue;
        stdConffile_Printf("\nNODE    %d\nMESH NAME %s\nENTRIES %d\n\n", k, node.meshName, node.entryCount);
        stdConffile_WriteString("# num:   frame:   flags:           x:           y:           z:           p:"
                                "           y:           r:\n");
        stdConffile_WriteString("#                                 dx:          dy:          dz:          dp:"
                                "          dy:          dr:\n");
        for (int32_t i = 0; i < node.entryCount; ++i)
        {
            const tsKeyframeEntry& e = node.entries[i];
            stdConffile_Printf(" %3d:  ", i);
            WriteFrame(e.frame);
            stdConffile_Printf("   0x%04x", e.flags);
            const float values[6] = {e.pos.x, e.pos.y, e.pos.z, e.rot.x, e.rot.y, e.rot.z};
            // Every number gets a blank of its own: a wide one (a yaw of -180) would run into the one
            // before it and the line would read back wrong.
            for (float v : values)
                stdConffile_Printf(" %12.8f", v);
            // The width puts dx under x: 7 characters of number, 7 of frame, 9 of flags and 13 of
            // x end at column 36, as do the blank and 35 here.
            stdConffile_Printf("\n %35.8f", e.dpos.x);
            const float rates[5] = {e.dpos.y, e.dpos.z, e.drot.x, e.drot.y, e.drot.z};
            for (float v : rates)
                stdConffile_Printf(" %12.8f", v);
            // The call stands left of && so that the line break is written even after an earlier
            // write has failed.
            ok = stdConffile_WriteString("\n") && ok;
        }
    }
    stdConffile_CloseWrite();
    return ok;
}
