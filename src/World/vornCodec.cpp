/*
 * Each writer here puts a composite value out field by field, and its reader takes the fields back
 * in the same order, so the two must change together. The readers go straight from the byte reader
 * into the caller's storage; only names and tracks are also checked here.
 */
#include "vornCodec.h"

#include "vornThing.h"
#include "vornWorld.h"

#include "tsPuppet.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

tsVector3 vornCodec_ReadVector(tByteReader* r)
{
    tsVector3 v;
    v.x = stdBytes_ReadF32(r);
    v.y = stdBytes_ReadF32(r);
    v.z = stdBytes_ReadF32(r);
    return v;
}

void vornCodec_WriteVector(tByteWriter* w, const tsVector3& v)
{
    stdBytes_WriteF32(w, v.x);
    stdBytes_WriteF32(w, v.y);
    stdBytes_WriteF32(w, v.z);
}

int vornCodec_ReadName(tByteReader* r, char* dest, size_t size)
{
    if (!dest || !size) return 0;
    // The terminator is looked for once the whole field is in: a 4-byte field holding "abcd" has
    // none, so it is refused and cleared.
    if (stdBytes_ReadBytes(r, dest, size) && std::memchr(dest, 0, size)) return 1;
    std::memset(dest, 0, size);
    return 0;
}

int vornCodec_WriteName(tByteWriter* w, const char* name, size_t size)
{
    return stdBytes_WriteText(w, name, size);
}

void vornCodec_WriteTrack(tByteWriter* w, const tsPuppetTrack& t, int32_t keyframeIndex)
{
    stdBytes_WriteI32(w, keyframeIndex);
    stdBytes_WriteI32(w, t.kept);
    // The cast keeps 16 bits, so a priority must lie within -32768..32767 to come back unchanged.
    stdBytes_WriteI16(w, static_cast<int16_t>(t.lowPriority));
    stdBytes_WriteI16(w, static_cast<int16_t>(t.highPriority));
    stdBytes_WriteF32(w, t.speed);
    stdBytes_WriteF32(w, t.weight);
    stdBytes_WriteF32(w, t.time);
    stdBytes_WriteF32(w, t.prevTime);
}

int vornCodec_ReadTrack(tByteReader* r, tsPuppetTrack* t, int32_t* keyframeIndex)
{
    *keyframeIndex = stdBytes_ReadI32(r);
    t->kept = stdBytes_ReadI32(r);
    t->lowPriority = stdBytes_ReadI16(r);
    t->highPriority = stdBytes_ReadI16(r);
    t->speed = stdBytes_ReadF32(r);
    t->weight = stdBytes_ReadF32(r);
    t->time = stdBytes_ReadF32(r);
    t->prevTime = stdBytes_ReadF32(r);
    // Checked after the last field, so a refused track has still been consumed whole. Zeroes from
    // an exhausted reader are finite and pass; that failure shows only in the reader.
    return std::isfinite(t->speed) && std::isfinite(t->weight) && std::isfinite(t->time) &&
                   std::isfinite(t->prevTime)
               ? 1
               : 0;
}

// The world the static bit chooses on the way back (vornTemplate_GetByIndex) is the one named here.
int32_t vornCodec_TemplateIndex(const vornThing* templ)
{
    if (!templ) return -1;
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
        if (world && world->templates && templ >= world->templates && templ < world->templates + world->templateCount)
        {
            // The difference counts templates, not bytes: the fourth gives 3.
            const auto index = static_cast<int32_t>(templ - world->templates);
            return world == vornWorld_static ? index | VORNTEMPLATE_STATIC_INDEX : index;
        }
    return -1;
}
