#pragma once
// The 3-D device: an OpenGL 3.3 core context without a window (EGL on Mesa's surfaceless platform,
// so it works where there is no display), drawing into an off-screen picture of the mode's size
// that the 3-D layer copies back into the display's memory buffers.
//
// The device draws what the 3-D layer's batches say: a run of transformed-and-lit vertices and an
// instruction list of render-state changes and triangle runs over an index list. The render states
// are the 3-D layer's own; this module keeps their current values and turns them into GL state and
// shader switches when a run is drawn.

#include <cstdint>

// A transformed-and-lit vertex: screen position in pixels (x right, y down, pixel centres on whole
// numbers), depth 0..1, reciprocal homogeneous w, colours as 0xAARRGGBB, texture coordinates.
struct tPlatGLVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(tPlatGLVertex) == 32);

// Render states and their values.
enum
{
    PLATGL_STATE_TEXTURE,        // texture name, 0 for none
    PLATGL_STATE_PERSPECTIVE,    // always on here
    PLATGL_STATE_MAG_LINEAR,     // 1 linear, 0 nearest
    PLATGL_STATE_MIN_LINEAR,     // 1 linear, 0 nearest
    PLATGL_STATE_SUBPIXEL,       // kept; the rasteriser is always sub-pixel exact
    PLATGL_STATE_SUBPIXEL_X,     // kept
    PLATGL_STATE_WRAP_U,         // kept; texture coordinates always repeat
    PLATGL_STATE_WRAP_V,         // kept
    PLATGL_STATE_BLEND,          // blending on/off
    PLATGL_STATE_TEXTURE_BLEND,  // PLATGL_TEXBLEND_*
    PLATGL_STATE_SOURCE_BLEND,   // PLATGL_BLEND_*
    PLATGL_STATE_DEST_BLEND,     // PLATGL_BLEND_*
    PLATGL_STATE_ALPHA_TEST,     // on: fragments of alpha 0 are not drawn (the colour key)
    PLATGL_STATE_ALPHA_FUNC,     // PLATGL_CMP_*; against a reference of 0
    PLATGL_STATE_STIPPLED_ALPHA, // kept
    PLATGL_STATE_SHADE_MODE,     // kept; always Gouraud
    PLATGL_STATE_MONO,           // on: the colour is the grey of its blue channel
    PLATGL_STATE_SPECULAR,       // on: the specular colour is added
    PLATGL_STATE_FOG,            // on: linear fog on the depth
    PLATGL_STATE_FILL_MODE,      // kept; always solid
    PLATGL_STATE_DITHER,
    PLATGL_STATE_ANTIALIAS,      // kept
    PLATGL_STATE_DEPTH,          // depth buffer in use
    PLATGL_STATE_DEPTH_WRITE,
    PLATGL_STATE_DEPTH_FUNC,     // PLATGL_CMP_*
    PLATGL_STATE_CULL,           // kept; nothing is culled
    PLATGL_STATE_FOG_COLOUR,     // 0x00RRGGBB
    PLATGL_STATE_FOG_TABLE_MODE, // kept; always linear
    PLATGL_STATE_FOG_START,      // float bit pattern, depth units
    PLATGL_STATE_FOG_END,
    PLATGL_STATE_COUNT
};

// Comparison functions, numbered as the 3-D layer's comparison capability bits are ordered.
constexpr uint32_t PLATGL_CMP_NEVER = 1;
constexpr uint32_t PLATGL_CMP_LESS = 2;
constexpr uint32_t PLATGL_CMP_EQUAL = 3;
constexpr uint32_t PLATGL_CMP_LESS_EQUAL = 4;
constexpr uint32_t PLATGL_CMP_GREATER = 5;
constexpr uint32_t PLATGL_CMP_NOT_EQUAL = 6;
constexpr uint32_t PLATGL_CMP_GREATER_EQUAL = 7;
constexpr uint32_t PLATGL_CMP_ALWAYS = 8;

constexpr uint32_t PLATGL_BLEND_ZERO = 1;
constexpr uint32_t PLATGL_BLEND_ONE = 2;
constexpr uint32_t PLATGL_BLEND_SRC_ALPHA = 5;
constexpr uint32_t PLATGL_BLEND_INV_SRC_ALPHA = 6;

constexpr uint32_t PLATGL_TEXBLEND_MODULATE = 2;       // colour times texel; alpha the texel's when it has one
constexpr uint32_t PLATGL_TEXBLEND_MODULATE_ALPHA = 4; // colour times texel and alpha times texel alpha

// Texture formats the device takes (16-bit texels).
constexpr int PLATGL_TEXTURE_RGB565 = 0;
constexpr int PLATGL_TEXTURE_ARGB1555 = 1;
constexpr int PLATGL_TEXTURE_ARGB4444 = 2;

// One instruction of a batch.
constexpr uint32_t PLATGL_OP_STATE = 1;     // a: state, b: value
constexpr uint32_t PLATGL_OP_TRIANGLES = 2; // a: first index, b: triangle count (3 indices each)
struct tPlatGLInstruction
{
    uint32_t op;
    uint32_t a;
    uint32_t b;
};

// Makes the context and a picture of the given size with a depth buffer. 0 (with the reason in
// platGL_Error) when no OpenGL 3.3 context can be made.
int platGL_Open(int width, int height);
void platGL_Close();
int platGL_IsOpen();
const char* platGL_Error();
const char* platGL_Renderer();
int platGL_MaxTextureSize();

// Uploads rows-packed 16-bit texels. 0 on failure.
int platGL_CreateTexture(int width, int height, int format, const uint16_t* texels, uint32_t* name);
void platGL_ReleaseTexture(uint32_t name);

// Applies the instructions in order; the triangle runs draw from the vertices through the indices.
// 0 when an instruction names a vertex or index outside the arrays (nothing more is drawn).
int platGL_Execute(const tPlatGLVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   const tPlatGLInstruction* instructions, int instructionCount);

// Fill part of the picture's depth buffer (value 0..1) or colour (0x00RRGGBB). y runs down.
int platGL_ClearDepth(int x, int y, int width, int height, float value);
int platGL_ClearColour(int x, int y, int width, int height, uint32_t colour);
// Copies part of the picture out as 0xFFRRGGBB pixels, top row first. Waits for the drawing.
int platGL_ReadPixels(int x, int y, int width, int height, uint32_t* out);
