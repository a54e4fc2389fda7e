#include "platSurface.h"

#include "platTest.h"
#include "platWindow.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace
{
struct tChannel
{
    int shift;
    uint32_t max;
    uint8_t expand[256]; // channel value to 0..255, for channels of up to 8 bits
};

bool isOpen;
tPlatWindow* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
int width, height, bitsPerPixel;
tChannel channels[3];
const uint8_t* visible;
int visiblePitch;
uint8_t palette[768];
std::vector<uint32_t> rgb;
bool dirty;

void MakeChannel(tChannel* c, uint32_t mask)
{
    *c = {};
    if (!mask) return;
    c->shift = std::countr_zero(mask);
    const int bits = std::countr_one(mask >> c->shift);
    // Wider channels keep their top 8 bits.
    if (bits > 8) c->shift += bits - 8;
    c->max = (1u << (bits > 8 ? 8 : bits)) - 1;
    for (uint32_t v = 0; v <= c->max; ++v)
        c->expand[v] = static_cast<uint8_t>((v * 255 + c->max / 2) / c->max);
}

uint32_t ReadPixel(const uint8_t* p)
{
    switch (bitsPerPixel)
    {
    case 16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 24:
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    default:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void Convert()
{
    uint32_t* out = rgb.data();
    if (!visible)
    {
        std::fill(rgb.begin(), rgb.end(), 0xFF000000u);
        return;
    }
    if (bitsPerPixel == 8)
    {
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = 0xFF000000u | palette[i * 3] << 16 | palette[i * 3 + 1] << 8 | palette[i * 3 + 2];
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* row = visible + static_cast<ptrdiff_t>(y) * visiblePitch;
            for (int x = 0; x < width; ++x)
                *out++ = lut[row[x]];
        }
        return;
    }
    const int step = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* p = visible + static_cast<ptrdiff_t>(y) * visiblePitch;
        for (int x = 0; x < width; ++x, p += step)
        {
            const uint32_t v = ReadPixel(p);
            uint32_t c = 0xFF000000u;
            for (int k = 0; k < 3; ++k)
                c |= static_cast<uint32_t>(channels[k].expand[(v >> channels[k].shift) & channels[k].max])
                     << (16 - 8 * k);
            *out++ = c;
        }
    }
}

// The picture fills the window's frame; the bars left around it by the window's own shape are black.
void Show()
{
    if (!renderer) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void DropRenderer()
{
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
}
} // namespace

int platSurface_Open(tPlatWindow* target, int w, int h, int bpp, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask)
{
    if (w <= 0 || h <= 0 || (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return 0;
    platSurface_Close();
    SDL_Window* sdl = platWindow_SdlWindow(target);
    if (sdl)
    {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // A present never waits for the display's retrace: the program paces itself (play by the
        // world's step, the menus by their idle step), and a loading screen's progress presents would
        // otherwise each cost a refresh of the display.
        //
        // The window is drawn without OpenGL: the 3-D device keeps the thread's OpenGL for itself, and a
        // context of the window system's own made current here would stop the device's context from
        // being made current on the same thread.
        // The software renderer's window surface is kept off OpenGL too.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
        if (renderer)
            texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture || SDL_RenderSetLogicalSize(renderer, w, h) != 0)
        {
            DropRenderer();
            return 0;
        }
        window = target;
    }
    isOpen = true;
    width = w;
    height = h;
    bitsPerPixel = bpp;
    MakeChannel(&channels[0], redMask);
    MakeChannel(&channels[1], greenMask);
    MakeChannel(&channels[2], blueMask);
    rgb.assign(static_cast<size_t>(w) * h, 0xFF000000u);
    visible = nullptr;
    dirty = false;
    return 1;
}

void platSurface_Close()
{
    DropRenderer();
    isOpen = false;
    window = nullptr;
    visible = nullptr;
    rgb.clear();
    rgb.shrink_to_fit();
    dirty = false;
}

int platSurface_IsOpen()
{
    return isOpen;
}

void platSurface_SetVisible(const void* pixels, int pitch)
{
    visible = static_cast<const uint8_t*>(pixels);
    visiblePitch = pitch;
}

void platSurface_SetPalette(const uint8_t* entries, int first, int count)
{
    if (!entries || first < 0 || count <= 0 || first > 256 - count) return;
    std::memcpy(palette + first * 3, entries, static_cast<size_t>(count) * 3);
    // Shown with the frame's own picture, or at the next flush: a present waits for the display's
    // refresh, and a fade that presented every palette as well as every picture would run at half
    // speed.
    if (isOpen && bitsPerPixel == 8) dirty = true;
}

const uint8_t* platSurface_GetPalette()
{
    return palette;
}

void platSurface_Invalidate()
{
    dirty = true;
}

int platSurface_Flush()
{
    return dirty ? platSurface_Present() : 1;
}

int platSurface_Present()
{
    if (!isOpen) return 0;
    dirty = false;
    Convert();
    platTest_RecordFrame(width, height, bitsPerPixel, visible, visiblePitch, palette, rgb.data());
    if (texture) SDL_UpdateTexture(texture, nullptr, rgb.data(), width * 4);
    Show();
    return 1;
}

void platSurface_Refresh(tPlatWindow* target)
{
    if (isOpen && target == window) Show();
}

// The screen is the display's memory, which the window shows whatever happened to the window: an
// erase clears what lies under the picture and shows nothing by itself. The refresh of the same
// paint puts the last picture back, so a window exposed while the program is not drawing (another
// program has the focus) shows the picture, not black.
void platSurface_Erase(tPlatWindow* target)
{
    if (!isOpen || target != window || !renderer) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

void platSurface_Detach(tPlatWindow* target)
{
    if (target != window) return;
    DropRenderer();
    window = nullptr;
}

int platSurface_GetPlacement(tPlatPlacement* placement)
{
    if (!placement || !isOpen || !renderer || !window) return 0;
    SDL_Window* sdl = platWindow_SdlWindow(window);
    if (!sdl) return 0;
    *placement = {};
    SDL_GetWindowPosition(sdl, &placement->windowX, &placement->windowY);
    SDL_GetWindowSize(sdl, &placement->windowWidth, &placement->windowHeight);
    SDL_Rect view{};
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetViewport(renderer, &view);
    SDL_RenderGetScale(renderer, &sx, &sy);
    placement->x = static_cast<int>(static_cast<float>(view.x) * sx);
    placement->y = static_cast<int>(static_cast<float>(view.y) * sy);
    placement->width = static_cast<int>(static_cast<float>(view.w) * sx);
    placement->height = static_cast<int>(static_cast<float>(view.h) * sy);
    return 1;
}
