/*
 * Creates, resets and releases face records; tsFace_Free releases the index arrays through
 * tsFace_FreeEntry before the record that points to them.
 */
#include "tsFace.h"

#include "tsRender.h"

tsFace* tsFace_New()
{
    auto* face = static_cast<tsFace*>(tsRender_Alloc(sizeof(tsFace)));
    if (!face) return nullptr;
    tsFace_Init(face);
    return face;
}

int tsFace_Init(tsFace* face)
{
    if (!face) return 0;
    *face = tsFace{};
    face->cel = -1;
    return 1;
}

void tsFace_Free(tsFace* face)
{
    if (!face) return;
    tsFace_FreeEntry(face);
    tsRender_Free(face);
}

void tsFace_FreeEntry(tsFace* face)
{
    if (!face) return;
    if (face->vertexIndices) tsRender_Free(face->vertexIndices);
    if (face->texVertexIndices) tsRender_Free(face->texVertexIndices);
    // With the pointers cleared, a repeated call finds nothing to free.
    face->vertexIndices = nullptr;
    face->texVertexIndices = nullptr;
}
