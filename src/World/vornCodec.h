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

// The two plain directions of a field list that a record's writer and its reader both walk (a
// `template <typename Io> bool Fields(Io& io, Record& r)`, so that no field is written and not read):
// each field kind is one call that writes the field, or reads it into its place. A list's own kinds
// (and a reader's checks) are added by deriving; a call gives false only where a check failed.
struct vornCodecWriteIo
{
    tByteWriter* w;
    bool U8(uint8_t& v) { return stdBytes_WriteU8(w, v), true; }
    bool I16(int16_t& v) { return stdBytes_WriteI16(w, v), true; }
    bool U32(uint32_t& v) { return stdBytes_WriteU32(w, v), true; }
    bool I32(int32_t& v) { return stdBytes_WriteI32(w, v), true; }
    bool F32(float& v) { return stdBytes_WriteF32(w, v), true; }
    bool Vector(tsVector3& v) { return vornCodec_WriteVector(w, v), true; }
};

struct vornCodecReadIo
{
    tByteReader* r;
    bool U8(uint8_t& v) { return v = stdBytes_ReadU8(r), true; }
    bool I16(int16_t& v) { return v = stdBytes_ReadI16(r), true; }
    bool U32(uint32_t& v) { return v = stdBytes_ReadU32(r), true; }
    bool I32(int32_t& v) { return v = stdBytes_ReadI32(r), true; }
    bool F32(float& v) { return v = stdBytes_ReadF32(r), true; }
    bool Vector(tsVector3& v) { return v = vornCodec_ReadVector(r), true; }
};

// A playing track's state as the messages carry it, after its flags (which the caller writes and
// reads, a free track carrying nothing more): its keyframe's index, the kept word, the two priorities
// in 16 bits each, then speed, weight, time and the time before. The reader reads all of it, leaves
// the keyframe to the caller (the index in *keyframeIndex) and gives 0 when a number is not finite.
void vornCodec_WriteTrack(tByteWriter* w, const tsPuppetTrack& t, int32_t keyframeIndex);
int vornCodec_ReadTrack(tByteReader* r, tsPuppetTrack* t, int32_t* keyframeIndex);

// A template's place in its world's array, with VORNTEMPLATE_STATIC_INDEX for the static world's; -1
// for none or for one that is no loaded world's.
int32_t vornCodec_TemplateIndex(const vornThing* templ);
