#include "vornCodec.h"

#include "vornThing.h"
#include "vornWorld.h"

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
    if (stdBytes_ReadBytes(r, dest, size) && std::memchr(dest, 0, size)) return 1;
    std::memset(dest, 0, size);
    return 0;
}

int vornCodec_WriteName(tByteWriter* w, const char* name, size_t size)
{
    return stdBytes_WriteText(w, name, size);
}

// The world the static bit chooses on the way back (vornTemplate_GetByIndex) is the one named here.
int32_t vornCodec_TemplateIndex(const vornThing* templ)
{
    if (!templ) return -1;
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
        if (world && world->templates && templ >= world->templates && templ < world->templates + world->templateCount)
        {
            const auto index = static_cast<int32_t>(templ - world->templates);
            return world == vornWorld_static ? index | VORNTEMPLATE_STATIC_INDEX : index;
        }
    return -1;
}
