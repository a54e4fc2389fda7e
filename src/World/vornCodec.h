#pragma once
// The field forms that the network messages and the save records share, through the bounds-checked
// byte reader and writer: a vector is three little-endian floats; a name is a fixed field of bytes
// that holds its own terminator; a template is its index (vornTemplate_GetByIndex reads it back). A
// reader that runs out leaves the reader failed and its result zeroed, as every stdBytes reader does.

#include "stdBytes.h"
#include "tsVector.h"

#include <cstddef>
#include <cstdint>

struct vornThing;
struct tsPuppetTrack;

tsVector3 vornCodec_ReadVector(tByteReader* r);
void vornCodec_WriteVector(tByteWriter* w, const tsVector3& v);

// A name field of `size` bytes: 1 when it was there and its terminator lies inside it; otherwise 0
// with dest (of `size` bytes) emptied, so that a damaged name is never used in part.
int vornCodec_ReadName(tByteReader* r, char* dest, size_t size);
template <size_t N> int vornCodec_ReadName(tByteReader* r, char (&dest)[N])
{
    return vornCodec_ReadName(r, dest, N);
}
// The name cut to size - 1 bytes and zero-filled to the field's size.
int vornCodec_WriteName(tByteWriter* w, const char* name, size_t size);

// A playing track's state as the messages carry it, after its flags (which the caller writes and
// reads, a free track carrying nothing more): its keyframe's index, the kept word, the two priorities
// in 16 bits each, then speed, weight, time and the time before. The reader reads all of it, leaves
// the keyframe to the caller (the index in *keyframeIndex) and gives 0 when a number is not finite.
void vornCodec_WriteTrack(tByteWriter* w, const tsPuppetTrack& t, int32_t keyframeIndex);
int vornCodec_ReadTrack(tByteReader* r, tsPuppetTrack* t, int32_t* keyframeIndex);

// A template's place in its world's array, with VORNTEMPLATE_STATIC_INDEX for the static world's; -1
// for none or for one that is no loaded world's.
int32_t vornCodec_TemplateIndex(const vornThing* templ);
