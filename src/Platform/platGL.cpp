/*
 * Draws batches of transformed triangles with OpenGL into an off-screen picture and hands its
 * pixels back as 32-bit words. Opening makes an EGL context, then the framebuffer, then the shader
 * program; the other calls that use GL do so only while the device is open. An EGL context is
 * current on one thread, so those calls belong on the thread that opened it. Execute walks an
 * instruction list: state changes only land in a table of values, and each non-empty triangle run
 * turns that table into GL state and uniforms just before it is drawn. States and textures outlast
 * a batch and are dropped by closing or reopening.
 */
#include "platGL.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The picture's samples lie a little past the pixel centres, so that an edge through a whole pixel
// position (the flush puts every vertex on one) decides coverage the way the software rasterisers
// do, start inclusive and end exclusive, whatever tie rule the GL driver has.
constexpr float PLATGL_SAMPLE_BIAS = 1.0f / 32.0f;

// Positions arrive already projected, in pixels. Multiplying x, y and z by w undoes the division
// GL performs later, so the vertex lands where it was given while colours and texture coordinates
// still interpolate with perspective. A reciprocal w of 0 or less falls back to w = 1, which is
// plain flat interpolation.
const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
uniform vec2 toClip;
uniform float sampleShift;
out vec4 vColour;
out vec4 vSpecular;
out vec2 vUv;
out float vDepth;
void main()
{
    float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
    vec2 ndc = (position.xy + vec2(sampleShift)) * toClip - 1.0;
    gl_Position = vec4(ndc * w, (2.0 * position.z - 1.0) * w, w);
    vColour = colour;
    vSpecular = specular;
    vUv = uv;
    vDepth = position.z;
}
)";

// The order of steps matters: the alpha test sees the texel's alpha but runs before specular and
// fog, which leave alpha alone. Fog takes 1 - depth as the distance, so depth 0 is the farthest.
// With a range of 0.5 to 1.0, a depth of 0.25 is distance 0.75, f is 0.5 and the pixel is half
// fog. An empty range gives f = 1, no fog, instead of dividing by zero.
const char* const FRAGMENT_SHADER = R"(#version 330 core
in vec4 vColour;
in vec4 vSpecular;
in vec2 vUv;
in float vDepth;
uniform sampler2D texels;
uniform int textured;
uniform int textureHasAlpha;
uniform int modulateAlpha;
uniform int mono;
uniform int alphaTest;
uniform int specularOn;
uniform int fogOn;
uniform vec3 fogColour;
uniform vec2 fogRange;
out vec4 result;
void main()
{
    vec4 c = vColour;
    if (mono != 0) c.rgb = vec3(c.b);
    if (textured != 0)
    {
        vec4 t = texture(texels, vUv);
        c.rgb *= t.rgb;
        if (modulateAlpha != 0) c.a *= t.a;
        else if (textureHasAlpha != 0) c.a = t.a;
    }
    if (alphaTest != 0 && c.a <= 0.0) discard;
    if (specularOn != 0) c.rgb = min(c.rgb + vSpecular.rgb, vec3(1.0));
    if (fogOn != 0)
    {
        float span = fogRange.y - fogRange.x;
        float f = span != 0.0 ? clamp((fogRange.y - (1.0 - vDepth)) / span, 0.0, 1.0) : 1.0;
        c.rgb = mix(fogColour, c.rgb, f);
    }
    result = c;
}
)";

// One entry for each live texture made by platGL_CreateTexture; closing deletes the GL textures by
// walking these entries.
struct tTextureInfo
{
    uint32_t name;
    int hasAlpha;
};

// Outlives platGL_Close, unlike the context: a value other than EGL_NO_DISPLAY means the display
// is initialised and is used again.
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
bool isOpen;
// Reason for the last failed open; platGL_Error hands out a pointer into it, which holds only
// until the string next changes.
std::string error;
std::string renderer;
// Picture size in pixels, set by platGL_Open before anything that depends on it is made.
int width, height;
// Zero means not made, which lets platGL_Close clean up after an open that stopped halfway.
GLuint framebuffer, colourBuffer, depthBuffer;
GLuint program, vertexArray, vertexBuffer, indexBuffer;
GLint uToClip, uSampleShift, uTextured, uTextureHasAlpha, uModulateAlpha, uMono, uAlphaTest, uSpecular, uFog,
    uFogColour, uFogRange;
// Current value of each render state, indexed by PLATGL_STATE_*. Values are stored as they come
// and interpreted only in ApplyStates.
uint32_t states[PLATGL_STATE_COUNT];
std::vector<tTextureInfo> textures; // which names carry alpha

// Returns false so that a failing step can record its reason and leave in one statement.
bool Fail(const char* why)
{
    error = why;
    return false;
}

// Values outside the list, 0 included, compare as "always", so an unset function rejects nothing.
GLenum Compare(uint32_t cmp)
{
    switch (cmp)
    {
    case PLATGL_CMP_NEVER: return GL_NEVER;
    case PLATGL_CMP_LESS: return GL_LESS;
    case PLATGL_CMP_EQUAL: return GL_EQUAL;
    case PLATGL_CMP_LESS_EQUAL: return GL_LEQUAL;
    case PLATGL_CMP_GREATER: return GL_GREATER;
    case PLATGL_CMP_NOT_EQUAL: return GL_NOTEQUAL;
    case PLATGL_CMP_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Anything not listed acts as a factor of one. The states start at 0, so blending switched on with
// no factors set adds source and destination.
GLenum BlendFactor(uint32_t factor)
{
    switch (factor)
    {
    case PLATGL_BLEND_ZERO: return GL_ZERO;
    case PLATGL_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case PLATGL_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

// Copies the bits instead of casting the pointer, which would break the aliasing rules. 0x3F000000
// gives 0.5.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Gives 0 on failure with the shader object already deleted, so the caller frees only what is
// non-zero.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool MakeCurrentContext();

bool MakeContext()
{
    // The display stays initialised once it is: see platGL_Close.
    if (display != EGL_NO_DISPLAY) return MakeCurrentContext();
    // Without an EGL library every EGL call would end the process: ask first.
    if (!epoxy_has_egl()) return Fail("no EGL library");
    // Mesa's surfaceless platform needs no display server; elsewhere the default display may do.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The query returns null where EGL has no client extensions, hence the test before the search.
    // Both names are needed: one for the platform, the other for the call that selects it.
    if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") &&
        std::strstr(clientExtensions, "EGL_EXT_platform_base"))
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Also reached when the surfaceless platform is advertised but yields no display.
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) return Fail("no EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        // Without this reset the next open would take the early return above with a display that
        // was never initialised.
        display = EGL_NO_DISPLAY;
        return Fail("EGL does not initialise");
    }
    return MakeCurrentContext();
}

// Runs on every open, since closing destroys the context but keeps the display. On failure a
// context already created stays in the global for platGL_Close to destroy.
bool MakeCurrentContext()
{
    // EGL starts out bound to OpenGL ES; the context creation below makes a context for whichever
    // API is bound.
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail("EGL offers no OpenGL");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no config is not an error yet: creation is still tried without one, which works on
    // drivers that allow contexts with no config.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return Fail("no OpenGL 3.3 core context");
    // Everything is drawn into our own framebuffer object, so the context needs no surface.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return Fail("the OpenGL context cannot be made current");
    // Asks the context itself, so it has to come after the context is made current.
    if (epoxy_gl_version() < 33) return Fail("OpenGL 3.3 is not available");
    return true;
}

// Builds the framebuffer from a colour and a depth renderbuffer of width by height. It stays bound
// afterwards, and the initial clear relies on that.
bool MakePicture()
{
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the off-screen picture cannot be made");
    glViewport(0, 0, width, height);
    // Starts out opaque black with depth 0, the far end by the fog's measure of distance.
    glClearColor(0, 0, 0, 1);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Links the shaders and sets up everything that stays fixed while the device is open: uniform
// locations, vertex layout and constant GL state. Needs width and height for the clip scale.
bool MakeProgram()
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!vs || !fs)
    {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return Fail("the shaders do not compile");
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) return Fail("the shaders do not link");
    // glUniform calls act on the program in use, so this precedes them. No other program is ever
    // selected, which is why ApplyStates can set uniforms directly.
    glUseProgram(program);
    uToClip = glGetUniformLocation(program, "toClip");
    uSampleShift = glGetUniformLocation(program, "sampleShift");
    uTextured = glGetUniformLocation(program, "textured");
    uTextureHasAlpha = glGetUniformLocation(program, "textureHasAlpha");
    uModulateAlpha = glGetUniformLocation(program, "modulateAlpha");
    uMono = glGetUniformLocation(program, "mono");
    uAlphaTest = glGetUniformLocation(program, "alphaTest");
    uSpecular = glGetUniformLocation(program, "specularOn");
    uFog = glGetUniformLocation(program, "fogOn");
    uFogColour = glGetUniformLocation(program, "fogColour");
    uFogRange = glGetUniformLocation(program, "fogRange");
    glUniform1i(glGetUniformLocation(program, "texels"), 0);
    // Screen y runs down and so does the picture's row order: the picture is kept upside down in GL's
    // terms, and rows read back top first without flipping.
    glUniform2f(uToClip, 2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
    // The shift is 0.5 - 0.03125 = 0.46875. A span from x = 2 to x = 5 covers 2.46875 to 5.46875
    // in GL's terms, so the centres 2.5, 3.5 and 4.5 are inside and 5.5 is not: pixels 2, 3 and 4.
    glUniform1f(uSampleShift, 0.5f - PLATGL_SAMPLE_BIAS);

    glGenVertexArrays(1, &vertexArray);
    // The vertex array records the attribute layout and the index buffer binding, so it must be
    // bound before both. It and the two buffers stay bound, and platGL_Execute draws without
    // binding them again.
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The offsets below follow tPlatGLVertex: four floats fill bytes 0 to 15, the colour sits at
    // 16, the specular at 20 and the texture coordinates at 24, 32 bytes in all. A change to the
    // struct has to be matched here.
    const GLsizei stride = sizeof(tPlatGLVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // 0xAARRGGBB in little-endian memory is blue, green, red, alpha.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(20));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    // Transformed vertices are never clipped against the depth range: their depth is clamped.
    glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_CULL_FACE);
    // Texel rows are packed: three 16-bit texels take 6 bytes, and GL's default alignment of 4
    // would look for the next row at byte 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return true;
}

// A linear search by name; a name not in the list counts as having no alpha.
bool TextureHasAlpha(uint32_t name)
{
    for (const tTextureInfo& t : textures)
        if (t.name == name) return t.hasAlpha != 0;
    return false;
}

// The GL state and shader switches for the states as they stand.
void ApplyStates()
{
    // Every switch is set from the table on each call, so no run depends on what the previous one
    // left in GL.
    const uint32_t texture = states[PLATGL_STATE_TEXTURE];
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(uTextured, texture != 0);
    if (texture)
    {
        glUniform1i(uTextureHasAlpha, TextureHasAlpha(texture));
        // GL keeps filters with the texture, not with the context, so they are set again for
        // whichever texture is now bound.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        states[PLATGL_STATE_MAG_LINEAR] ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        states[PLATGL_STATE_MIN_LINEAR] ? GL_LINEAR : GL_NEAREST);
    }
    // When this is off, the shader takes the texel's alpha if the texture has one and otherwise
    // keeps the vertex's.
    glUniform1i(uModulateAlpha, states[PLATGL_STATE_TEXTURE_BLEND] == PLATGL_TEXBLEND_MODULATE_ALPHA);
    glUniform1i(uMono, states[PLATGL_STATE_MONO] != 0);
    // Only the test against alpha 0 is offered: it is what the colour key needs.
    glUniform1i(uAlphaTest,
                states[PLATGL_STATE_ALPHA_TEST] != 0 && states[PLATGL_STATE_ALPHA_FUNC] == PLATGL_CMP_NOT_EQUAL);
    glUniform1i(uSpecular, states[PLATGL_STATE_SPECULAR] != 0);
    glUniform1i(uFog, states[PLATGL_STATE_FOG] != 0);
    const uint32_t fc = states[PLATGL_STATE_FOG_COLOUR];
    // Splits 0x00RRGGBB into fractions: 0x00FF8000 gives red 1.0, green 128/255 (about 0.5) and
    // blue 0.
    glUniform3f(uFogColour, static_cast<float>(fc >> 16 & 255) / 255.0f, static_cast<float>(fc >> 8 & 255) / 255.0f,
                static_cast<float>(fc & 255) / 255.0f);
    glUniform2f(uFogRange, AsFloat(states[PLATGL_STATE_FOG_START]), AsFloat(states[PLATGL_STATE_FOG_END]));

    if (states[PLATGL_STATE_BLEND])
    {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(states[PLATGL_STATE_SOURCE_BLEND]), BlendFactor(states[PLATGL_STATE_DEST_BLEND]));
    }
    else
        glDisable(GL_BLEND);
    if (states[PLATGL_STATE_DITHER])
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);
    // GL neither tests nor writes depth while the test is disabled, so the write and function
    // states count only inside this branch.
    if (states[PLATGL_STATE_DEPTH])
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Compare(states[PLATGL_STATE_DEPTH_FUNC]));
        glDepthMask(states[PLATGL_STATE_DEPTH_WRITE] ? GL_TRUE : GL_FALSE);
    }
    else
        glDisable(GL_DEPTH_TEST);
}

// Compares x with width - w because x + w could overflow. In a picture 640 wide, x = 600 passes
// with w = 40 but not with w = 41, as 640 - 41 is 599. An empty rectangle passes.
bool InsidePicture(int x, int y, int w, int h)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x <= width - w && y <= height - h;
}
} // namespace

// Gives 0 if already open, leaving the running device alone. A failed open releases what it made,
// so it can be tried again.
int platGL_Open(int w, int h)
{
    if (isOpen) return 0;
    error.clear();
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
    {
        error = "the picture size is out of range";
        return 0;
    }
    width = w;
    height = h;
    // The order is fixed: the picture needs a current context, and the program needs the size. The
    // first failure stops the chain with its reason in error.
    if (!MakeContext() || !MakePicture() || !MakeProgram())
    {
        const std::string why = error;
        // platGL_Close returns at once unless the device counts as open, so the flag is raised
        // just for the cleanup.
        isOpen = true;
        platGL_Close();
        error = why;
        return 0;
    }
    const GLubyte* name = glGetString(GL_RENDERER);
    renderer = name ? reinterpret_cast<const char*>(name) : "OpenGL";
    // A new device starts from zeroed states, so neither a texture name nor a switch carries over
    // from the last one.
    for (uint32_t& s : states)
        s = 0;
    states[PLATGL_STATE_DEPTH_FUNC] = PLATGL_CMP_ALWAYS;
    isOpen = true;
    return 1;
}

// Also the cleanup for a half-finished open, so each name is tested before it is deleted. Does
// nothing when already closed.
void platGL_Close()
{
    if (!isOpen) return;
    // GL deletions act on whatever context is current, so they run only if that is ours. Otherwise
    // the objects go when the context is destroyed.
    if (context != EGL_NO_CONTEXT && eglGetCurrentContext() == context)
    {
        for (const tTextureInfo& t : textures)
            glDeleteTextures(1, &t.name);
        if (program) glDeleteProgram(program);
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        if (colourBuffer) glDeleteRenderbuffers(1, &colourBuffer);
        if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    }
    if (context != EGL_NO_CONTEXT)
    {
        // Released first, because EGL puts off destroying a context for as long as it is current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    // The display is not terminated: that would unload the driver with what it keeps for the
    // process (its compiled shaders), and the next open would only load it again.
    textures.clear();
    // Old names must not survive: if the next open failed early, closing would delete objects it
    // never made.
    program = vertexBuffer = indexBuffer = vertexArray = colourBuffer = depthBuffer = framebuffer = 0;
    context = EGL_NO_CONTEXT;
    isOpen = false;
}

int platGL_IsOpen()
{
    return isOpen;
}

const char* platGL_Error()
{
    return error.c_str();
}

// Set by a successful open and left standing after closing.
const char* platGL_Renderer()
{
    return renderer.c_str();
}

int platGL_MaxTextureSize()
{
    if (!isOpen) return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Uploads the texels and records whether the format carries alpha. Returns 0 with *name untouched
// on bad arguments, an unknown format or a GL error.
int platGL_CreateTexture(int w, int h, int format, const uint16_t* texels, uint32_t* name)
{
    if (!isOpen || !texels || !name || w < 1 || h < 1 || w > platGL_MaxTextureSize() || h > platGL_MaxTextureSize())
        return 0;
    // These defaults describe RGB565; the two alpha formats replace them.
    GLenum layout = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
    GLint internal = GL_RGB8;
    int hasAlpha = 1;
    switch (format)
    {
    case PLATGL_TEXTURE_RGB565:
        hasAlpha = 0;
        break;
    case PLATGL_TEXTURE_ARGB1555:
        layout = GL_BGRA;
        // The REV layouts put alpha in the top bits, matching ARGB words: in 1555, 0xFC00 is
        // opaque red and 0x7C00 the same red with alpha 0.
        type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        internal = GL_RGBA8;
        break;
    case PLATGL_TEXTURE_ARGB4444:
        layout = GL_BGRA;
        type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        internal = GL_RGBA8;
        break;
    default:
        return 0;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, layout, type, texels);
    // Only level 0 is uploaded; naming it the last level makes the texture complete without
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &t);
        return 0;
    }
    textures.push_back({t, hasAlpha});
    // The state may still name the texture bound before.
    glBindTexture(GL_TEXTURE_2D, states[PLATGL_STATE_TEXTURE]);
    *name = t;
    return 1;
}

// Names that are 0 or not in the list are ignored, so a second release of the same name does
// nothing.
void platGL_ReleaseTexture(uint32_t name)
{
    if (!isOpen || !name) return;
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].name == name)
        {
            glDeleteTextures(1, &name);
            // Fills the gap with the last entry rather than shifting the rest; lookups go by name,
            // so the order is free to change.
            textures[i] = textures.back();
            textures.pop_back();
            // Later runs then draw untextured instead of binding a deleted name.
            if (states[PLATGL_STATE_TEXTURE] == name) states[PLATGL_STATE_TEXTURE] = 0;
            return;
        }
}

// Checks and carries out one instruction at a time. When one is refused, the state changes and
// runs before it have already taken effect, and the state changes stay for the next batch.
int platGL_Execute(const tPlatGLVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   const tPlatGLInstruction* instructions, int instructionCount)
{
    if (!isOpen || vertexCount < 0 || indexCount < 0 || instructionCount < 0) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The upload waits for the first run that draws, so a batch of state changes alone sends no
    // data.
    bool uploaded = false;
    for (int i = 0; i < instructionCount; ++i)
    {
        const tPlatGLInstruction& in = instructions[i];
        if (in.op == PLATGL_OP_STATE)
        {
            // A state number beyond the table is skipped without failing the batch.
            if (in.a < PLATGL_STATE_COUNT) states[in.a] = in.b;
            continue;
        }
        if (in.op != PLATGL_OP_TRIANGLES) return 0;
        // Summed in 64 bits: a count of 0x55555556 times 3 would wrap to 2 in 32 bits and pass the
        // range test.
        const uint64_t end = uint64_t{in.a} + uint64_t{in.b} * 3;
        if (end > static_cast<uint64_t>(indexCount)) return 0;
        // Each index of the run is checked before drawing, as GL would otherwise fetch vertices
        // from outside the buffer.
        for (uint64_t k = in.a; k < end; ++k)
            if (indices[k] >= vertexCount) return 0;
        if (in.b == 0) continue;
        if (!uploaded)
        {
            // Each batch orphans the buffers it last used, so the driver never waits for earlier
            // drawing to finish with them.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * sizeof(tPlatGLVertex), vertices,
                         GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * sizeof(uint16_t), indices,
                         GL_STREAM_DRAW);
            uploaded = true;
        }
        ApplyStates();
        // With an index buffer bound, the pointer argument is a byte offset into it: first index 6
        // becomes 12. The count fits, since the run's end is no larger than indexCount.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(in.b * 3), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(in.a) * sizeof(uint16_t)));
    }
    return 1;
}

// The rectangle goes to GL unflipped, because the picture's top row is GL's row 0. Returns 0 if
// any part lies outside.
int platGL_ClearDepth(int x, int y, int w, int h, float value)
{
    if (!isOpen || !InsidePicture(x, y, w, h)) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    // glClear obeys the depth mask, and the last run may have turned writing off. ApplyStates sets
    // the mask again before the next run that uses depth.
    glDepthMask(GL_TRUE);
    glClearDepth(value);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return 1;
}

// The scissor confines the clear and is switched off afterwards, since drawing would be cut by it
// too. The top byte of the colour is ignored and alpha is stored as 1.
int platGL_ClearColour(int x, int y, int w, int h, uint32_t colour)
{
    if (!isOpen || !InsidePicture(x, y, w, h)) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(static_cast<float>(colour >> 16 & 255) / 255.0f, static_cast<float>(colour >> 8 & 255) / 255.0f,
                 static_cast<float>(colour & 255) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return 1;
}

// Writes w * h words without gaps between rows, so the caller's array must hold that many.
int platGL_ReadPixels(int x, int y, int w, int h, uint32_t* out)
{
    if (!isOpen || !out || !InsidePicture(x, y, w, h)) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // BGRA bytes in little-endian memory read as 0xAARRGGBB words.
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
    // Drawing stores whatever alpha the fragments and blending produce, so it is forced to 255
    // here.
    for (int i = 0; i < w * h; ++i)
        out[i] |= 0xFF000000u;
    return glGetError() == GL_NO_ERROR;
}
