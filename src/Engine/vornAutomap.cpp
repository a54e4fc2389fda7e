/*
 * Draws the level map flat on a canvas or in perspective through a camera, from settings that an
 * open call copies into one static state per form. Each draw call starts a new vis frame, fills
 * the shared draw block and lets Walk go out from the local player's sector. OverlaySector or
 * ScreenSector then draws a sector, and its answer decides whether the walk goes on through that
 * sector's adjoins. The local player is marked last, over the rest. Because draw, walkStack and
 * screenPlacement are shared, one draw must end before another begins.
 */
#include "vornAutomap.h"

#include "vornCamera.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdFloat.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsClip.h"
#include "tsDraw2D.h"
#include "tsDraw3D.h"
#include "tsRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float CIRCLE_STEP = 20.0f;
// Compared with the dot product of two face normals. For unit normals 0.98 is an angle of about
// 11.5 degrees, so a gentler bend than that draws no line on the map screen.
constexpr float COPLANAR = 0.98f;
// Without one of these flags the things of a sector are not gone through at all, so the item and
// weapon flags take effect only together with one of them.
constexpr uint32_t THING_MARK_FLAGS = VORNAUTOMAP_PLAYERS | VORNAUTOMAP_ACTORS | VORNAUTOMAP_ALL_THINGS;

// A copy of a band table: the game's arrays need not outlive the open.
struct Bands
{
    int32_t count = 0;
    float limits[VORNAUTOMAP_MAX_BANDS]{};
    uint32_t colours[VORNAUTOMAP_MAX_BANDS]{};

    // The view points into this object, so it must not outlive it. The draw code takes a fresh one
    // from the static state each time.
    vornAutomapBands View() const { return {count, limits, colours}; }
};

bool CopyBands(const vornAutomapBands& from, Bands* to)
{
    // No band would make "the last colour" the one before the first.
    if (from.count < 1 || from.count > VORNAUTOMAP_MAX_BANDS || !from.limits || !from.colours) return false;
    // All checks come before the first write, so a refused table leaves the bands already held as
    // they were.
    for (int i = 0; i < from.count; ++i)
        if (!std::isfinite(from.limits[i])) return false;
    to->count = from.count;
    std::copy_n(from.limits, from.count, to->limits);
    std::copy_n(from.colours, from.count, to->colours);
    return true;
}

// The settings' own band pointers are cleared on opening; the copy in bands is the one to read.
// The scale is kept when the overlay is closed and opened again.
struct Overlay
{
    int open = 0, shown = 0;
    float scale = VORNAUTOMAP_START_SCALE;
    vornAutomapOverlaySettings settings{};
    Bands bands;
} overlay;

struct ScreenMap
{
    int open = 0;
    vornAutomapScreenSettings settings{};
    Bands bands;
} screenMap;

// What one draw works with.
struct Draw
{
    tsCanvas* canvas = nullptr;
    int32_t cx = 0, cy = 0;
    vornThing* player = nullptr;
    tsMatrix34 rotation{};
    // When false, rotation is still built, because the player's heading line is turned by it.
    bool rotate = false;
    // The map screen's.
    tsCamera* camera = nullptr;
    // Takes a level point straight into the camera's space: the placement first, then the camera's
    // view.
    tsMatrix34 mapView{};
    // The camera's position in level coordinates, so that faces can be tested against it without
    // being transformed.
    tsVector3 eye{};
    // The overlay's pixels a world unit: its scale in the measure of the player's figure.
    float pixelsPerUnit = 0.0f;
} draw;

// The walk: a sector's frame holds the next adjoin to follow, so that the order is that of a
// recursive walk while the depth costs no machine stack.
struct Frame
{
    vornSector* sector;
    vornAdjoin* next;
};
std::vector<Frame> walkStack;

using tDrawSector = bool (*)(vornSector* sector, int depth);

// Tries to add a sector to the walk. True means that it was pushed and its adjoins will be
// followed; a sector refused here also blocks the way to whatever lies only behind it.
bool Enter(vornSector* sector, tDrawSector drawSector)
{
    if (!sector || sector->visStamp == vornRender_visFrame) return false;
    // Stamped before the other tests, so a sector is looked at once per vis frame even when it is
    // refused, and loops of adjoins come to an end.
    sector->visStamp = vornRender_visFrame;
    if (!(sector->flags & VORNSECTOR_SEEN) && !(vornMode_block.mapModeFlags & VORNAUTOMAP_UNSEEN)) return false;
    // The stack size before the push is the depth: 0 for the start sector, 1 for its neighbours.
    // Walk-only sectors skip the drawing function but still count towards the depth of those
    // behind them.
    const bool visible =
        (sector->flags & VORNAUTOMAP_SECTOR_WALK_ONLY) ? true : drawSector(sector, static_cast<int>(walkStack.size()));
    if (visible) walkStack.push_back({sector, sector->firstAdjoin});
    return visible;
}

void Walk(vornSector* start, tDrawSector drawSector)
{
    walkStack.clear();
    // Each sector is pushed at most once in a vis frame, so this room is enough and the stack does
    // not grow in mid-walk.
    if (vornWorld_current) walkStack.reserve(vornWorld_current->sectorCount);
    Enter(start, drawSector);
    while (!walkStack.empty())
    {
        Frame& top = walkStack.back();
        vornAdjoin* adjoin = top.next;
        if (!adjoin)
        {
            walkStack.pop_back();
            continue;
        }
        // The frame moves on before Enter is called: Enter may push a new frame, after which this
        // reference to the top must no longer be relied on.
        top.next = adjoin->next;
        Enter(adjoin->sector, drawSector);
    }
}

// Does no range check: the surface must have passed ValidVertices first.
const tsVector3& Vertex(const vornSurface* surface, int i)
{
    return vornWorld_current->vertices[surface->face.vertexIndices[i]];
}

// An exact comparison without tolerance: corners of neighbouring sectors meet only when their
// coordinates are equal.
bool SamePoint(const tsVector3& a, const tsVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The surface runs from a to b somewhere along its outline. Points are compared, not indices, so that
// sectors built with vertices of their own still meet.
bool HasEdge(const vornSurface* surface, const tsVector3& a, const tsVector3& b)
{
    const int n = surface->face.vertexCount;
    if (!surface->face.vertexIndices || n < 2) return false;
    // The modulo closes the outline: with 4 vertices the edges are 0-1, 1-2, 2-3 and 3-0. The
    // direction counts, so callers looking for a neighbour's edge pass the two points swapped.
    for (int i = 0; i < n; ++i)
        if (SamePoint(Vertex(surface, i), a) && SamePoint(Vertex(surface, (i + 1) % n), b)) return true;
    return false;
}

bool ValidVertices(const vornSurface* surface)
{
    const vornWorld* world = vornWorld_current;
    if (!world || !surface->face.vertexIndices) return false;
    // Negative indices are refused before the cast, which would turn them into large unsigned
    // numbers.
    for (int i = 0; i < surface->face.vertexCount; ++i)
        if (surface->face.vertexIndices[i] < 0 ||
            static_cast<uint32_t>(surface->face.vertexIndices[i]) >= world->vertexCount)
            return false;
    return true;
}

uint32_t TeamColour(const uint32_t* teams, const vornThing* thing, uint32_t otherwise)
{
    // Things without player data, and games without teams, keep the colour handed in.
    if (!vornMultiplayer_IsTeamGame() || !thing->actor.player) return otherwise;
    // A team number comes from a peer: only the five the table has are coloured.
    const int team = std::clamp<int32_t>(thing->actor.player->team, 0, VORNAUTOMAP_TEAMS - 1);
    return teams[team];
}

// Makes the player's position the origin, so z becomes the height above or below the player that
// picks the band. Needs draw.player to be set.
tsVector3 Relative(const tsVector3& p)
{
    tsVector3 r = tsVector_Sub(p, draw.player->position);
    if (draw.rotate) tsMatrix_TransformVector34InPlace(&r, &draw.rotation);
    return r;
}

// A relative point on the overlay canvas.
void ToCanvas(const tsVector3& r, int32_t* x, int32_t* y)
{
    *x = draw.cx + floorToInt(r.x * draw.pixelsPerUnit);
    *y = draw.cy - floorToInt(r.y * draw.pixelsPerUnit);
}

// The colours a thing is marked in, by the map mode; false when it is not marked.
bool MarkColours(const vornThing* thing, uint32_t mode, uint32_t* circle, uint32_t* heading,
                 const uint32_t* teams, uint32_t player, uint32_t playerHeading, uint32_t actor,
                 uint32_t actorHeading, uint32_t item, uint32_t weapon, uint32_t other)
{
    // The order matters: a thing whose own flag is off falls through to the last test and is still
    // marked in the other colour when all things are asked for. Players are also marked by the
    // actor flag.
    if (thing->type == VORNTHING_PLAYER && (mode & (VORNAUTOMAP_PLAYERS | VORNAUTOMAP_ACTORS)))
    {
        *circle = TeamColour(teams, thing, player);
        *heading = TeamColour(teams, thing, playerHeading);
    }
    else if (thing->type == VORNTHING_ACTOR && (mode & VORNAUTOMAP_ACTORS))
    {
        *circle = actor;
        *heading = actorHeading;
    }
    else if (thing->type == VORNTHING_ITEM && (mode & VORNAUTOMAP_ITEMS))
        *circle = *heading = item;
    else if (thing->type == VORNTHING_WEAPON && (mode & VORNAUTOMAP_WEAPONS))
        *circle = *heading = weapon;
    else if (mode & VORNAUTOMAP_ALL_THINGS)
        *circle = *heading = other;
    else
        return false;
    return true;
}

bool Hidden(const vornThing* thing)
{
    // The local player is left out because the draw functions mark it themselves after the walk.
    return thing == draw.player || (thing->flags & VORNAUTOMAP_THING_HIDDEN) || thing->type == VORNTHING_FREE;
}

void OverlayThings(vornSector* sector)
{
    const uint32_t mode = vornMode_block.mapModeFlags;
    if (!(mode & THING_MARK_FLAGS)) return;
    const vornAutomapOverlaySettings& s = overlay.settings;
    const int limit = vornWorld_current ? static_cast<int>(vornWorld_current->thingCapacity) : 0;
    int n = 0;
    // The count bounds the loop by the world's thing capacity, so a list that runs in a circle
    // cannot hang the draw.
    for (vornThing* thing = sector->firstThing; thing && n <= limit; thing = thing->nextInSector, ++n)
    {
        uint32_t circle = 0, heading = 0;
        if (Hidden(thing) || !MarkColours(thing, mode, &circle, &heading, s.teamColours, s.playerColour,
                                          s.playerHeadingColour, s.actorColour, s.actorHeadingColour,
                                          s.itemColour, s.weaponColour, s.otherColour))
            continue;
        int32_t x = 0, y = 0;
        ToCanvas(Relative(thing->position), &x, &y);
        const float size = thing->collideSize;
        tsDraw2D_Circle(draw.canvas, x, y, size * draw.pixelsPerUnit, CIRCLE_STEP, circle, TSDRAW2D_SOLID);
        if (thing->type != VORNTHING_ACTOR && thing->type != VORNTHING_PLAYER) continue;
        int32_t hx = 0, hy = 0;
        // The heading line runs from the centre to a point two collision sizes ahead, so half of
        // it shows outside the circle.
        ToCanvas(Relative(tsVector_Add(thing->position, tsVector_Scale(thing->orientation.forward, 2.0f * size))),
                 &hx, &hy);
        tsDraw2D_ClippedLine(draw.canvas, x, y, hx, hy, heading, TSDRAW2D_SOLID);
    }
}

// Draws the floor outlines of one sector and its things. The result tells the walk whether to go
// on through this sector; the depth is not used.
bool OverlaySector(vornSector* sector, int)
{
    const vornAutomapBands bands = overlay.bands.View();
    const tsCanvas* canvas = draw.canvas;
    bool drawable = false, reached = false;
    for (uint32_t k = 0; k < sector->surfaceCount; ++k)
    {
        vornSurface* floor = &sector->firstSurface[k];
        if (!(floor->flags & VORNSURFACE_FLOOR) || !ValidVertices(floor)) continue;
        const int n = floor->face.vertexCount;
        for (int i = 0; i < n; ++i)
        {
            const int edgeClass = vornAutomap_ClassifyFloorEdge(sector, floor, i, (i + 1) % n);
            if (edgeClass == 0) continue;
            const tsVector3 a = Relative(Vertex(floor, i)), b = Relative(Vertex(floor, (i + 1) % n));
            // The height of the edge's first end alone picks the colour of the whole line, also on
            // a slope.
            int band = vornAutomap_Band(&bands, a.z);
            uint32_t pattern = TSDRAW2D_SOLID;
            if (band < 0)
            {
                // A ledge beyond the last limit is left out, while a wall line there is kept,
                // dotted and in the last colour.
                if (edgeClass == 2) continue;
                band = bands.count - 1;
                pattern = VORNAUTOMAP_DOTTED;
            }
            else if (edgeClass == 2)
                band = std::min(band + 3, bands.count - 1);
            drawable = true;
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // Canvas y grows downwards, so the relative y is subtracted from the centre. With the
            // centre at 320, 240 and 100 pixels a unit, the point 0.5, -0.25 lands at 370, 265.
            ToCanvas(a, &x1, &y1);
            ToCanvas(b, &x2, &y2);
            if (tsDraw2D_ClippedLine(draw.canvas, x1, y1, x2, y2, bands.colours[band], pattern)) reached = true;
        }
        floor->visStamp = vornRender_visFrame;
    }
    // A sector with no line to draw counts as visible, since otherwise the walk would stop at it
    // and lose the sectors behind.
    bool visible = !drawable || reached;
    if (!visible)
    {
        // Wholly off the canvas, it is still walked through while its bounding circle may reach it.
        int32_t x = 0, y = 0;
        ToCanvas(Relative(sector->center), &x, &y);
        const float r = sector->radius * draw.pixelsPerUnit;
        visible = x >= canvas->x1 - r && x <= canvas->x2 + r && y >= canvas->y1 - r && y <= canvas->y2 + r;
    }
    OverlayThings(sector);
    return visible;
}

vornThing* LocalPlayer()
{
    vornWorld* world = vornWorld_current;
    vornThing* player = world ? world->localPlayer : nullptr;
    // A sector is required because the walk starts there. With no usable player neither map draws
    // anything.
    return player && player->type != VORNTHING_FREE && player->sector ? player : nullptr;
}

// ---- the map screen ----

tsVector3 MapViewPoint(const tsVector3& p)
{
    tsVector3 out{};
    tsMatrix_TransformPoint34(&out, &p, &draw.mapView);
    return out;
}

// An edge between two nearly coplanar faces is no line of the map.
bool Coplanar(const vornSurface* surface, const vornSurface* other, const tsVector3& a, const tsVector3& b)
{
    // The edge is looked up from b to a, because two faces wound the same way run along their
    // shared edge in opposite directions.
    return other != surface && ValidVertices(other) && HasEdge(other, b, a) &&
           tsVector_Dot(surface->face.normal, other->face.normal) > COPLANAR;
}

bool ScreenEdgeDrawn(const vornSector* sector, const vornSurface* surface, const tsVector3& a, const tsVector3& b)
{
    // In the surface's own sector only faces without an adjoin can hide the edge. The faces across
    // an opening are found by the second loop, in the sectors behind the adjoins.
    for (uint32_t k = 0; k < sector->surfaceCount; ++k)
        if (!sector->firstSurface[k].adjoin && Coplanar(surface, &sector->firstSurface[k], a, b)) return false;
    for (const vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
        for (uint32_t k = 0; adjoin->sector && k < adjoin->sector->surfaceCount; ++k)
            if (Coplanar(surface, &adjoin->sector->firstSurface[k], a, b)) return false;
    return true;
}

void ScreenEdge(const tsVector3& a, const tsVector3& b)
{
    // Works on copies, since clipping moves the end points. Clipping comes before projection, so
    // that only the part inside the frustum is projected.
    tsVector3 p0 = MapViewPoint(a), p1 = MapViewPoint(b);
    int moved0 = 0, moved1 = 0;
    if (!tsClip_Line3Persp(draw.camera->frustum, &p0, &p1, &moved0, &moved1)) return;
    tsVector3 s0{}, s1{};
    draw.camera->project(&s0, &p0);
    draw.camera->project(&s1, &p1);
    const vornAutomapBands bands = screenMap.bands.View();
    // Here the band comes from the projected z of the first end after clipping, not from a height
    // relative to the player as on the overlay.
    int band = vornAutomap_Band(&bands, s0.z);
    uint32_t pattern = TSDRAW2D_SOLID;
    if (band < 0)
    {
        band = bands.count - 1;
        pattern = VORNAUTOMAP_DOTTED;
    }
    const int32_t x0 = ceilToInt(s0.x), y0 = ceilToInt(s0.y), x1 = ceilToInt(s1.x), y1 = ceilToInt(s1.y);
    // One coordinate that did not convert to an integer drops the whole line, before it can reach
    // the 2D clipper as a huge number.
    if (x0 == STDFLOAT_INDEFINITE || y0 == STDFLOAT_INDEFINITE || x1 == STDFLOAT_INDEFINITE ||
        y1 == STDFLOAT_INDEFINITE)
        return;
    tsDraw2D_ClippedLine(draw.camera->canvas, x0, y0, x1, y1, bands.colours[band] & 0xFF, pattern);
}

// Applies the placement alone, unlike the edges, which also go through the camera's view here. The
// radius is passed on unscaled.
void ScreenThing(const tsMatrix34* placement, const tsVector3& position, float radius, uint32_t colour)
{
    tsVector3 placed{};
    tsMatrix_TransformPoint34(&placed, &position, placement);
    tsDraw3D_Circle(&placed, radius, CIRCLE_STEP, colour & 0xFF, TSDRAW2D_SOLID);
}

// Handed over in a static because the signature of tDrawSector has no room for it. Set only for
// the length of a map screen walk.
const tsMatrix34* screenPlacement = nullptr;

bool ScreenSector(vornSector* sector, int depth)
{
    // Refuses the sector and with it the way onward: the deepest one drawn has 19 sectors before
    // it on the path.
    if (depth >= VORNAUTOMAP_SCREEN_DEPTH) return false;
    for (uint32_t k = 0; k < sector->surfaceCount; ++k)
    {
        vornSurface* surface = &sector->firstSurface[k];
        if (!surface->face.geometryMode || !ValidVertices(surface)) continue;
        const int n = surface->face.vertexCount;
        // Skips faces turned away from the eye or seen edge on. Any point of the plane serves for
        // the test, so the first vertex is enough.
        if (tsVector_Dot(tsVector_Sub(draw.eye, Vertex(surface, 0)), surface->face.normal) <= 0.0f) continue;
        for (int i = 0; i < n; ++i)
        {
            const tsVector3& a = Vertex(surface, i);
            const tsVector3& b = Vertex(surface, (i + 1) % n);
            if (ScreenEdgeDrawn(sector, surface, a, b)) ScreenEdge(a, b);
        }
        surface->visStamp = vornRender_visFrame;
    }
    const uint32_t mode = vornMode_block.mapModeFlags;
    if (mode & THING_MARK_FLAGS)
    {
        const vornAutomapScreenSettings& s = screenMap.settings;
        const int limit = vornWorld_current ? static_cast<int>(vornWorld_current->thingCapacity) : 0;
        int n = 0;
        for (vornThing* thing = sector->firstThing; thing && n <= limit; thing = thing->nextInSector, ++n)
        {
            uint32_t circle = 0, heading = 0;
            // Only circles are drawn here, so the circle colours are passed again as heading
            // colours and the heading result goes unused.
            if (Hidden(thing) || !MarkColours(thing, mode, &circle, &heading, s.teamColours, s.playerColour,
                                              s.playerColour, s.actorColour, s.actorColour, s.itemColour,
                                              s.weaponColour, s.otherColour))
                continue;
            ScreenThing(screenPlacement, thing->position, 2.0f * thing->collideSize, circle);
        }
    }
    return true;
}
} // namespace

int vornAutomap_Startup()
{
    // Puts everything back to the defaults: closed, not shown and the start scale.
    overlay = Overlay{};
    screenMap = ScreenMap{};
    return 1;
}

void vornAutomap_Shutdown()
{
    overlay.open = overlay.shown = 0;
    screenMap.open = 0;
    walkStack = {};
}

int vornAutomap_OpenOverlay(const vornAutomapOverlaySettings* settings)
{
    if (!settings || !CopyBands(settings->bands, &overlay.bands)) return 0;
    overlay.settings = *settings;
    // The caller's arrays may go away after this call, so the copied pointers to them are dropped.
    overlay.settings.bands = {};
    overlay.open = 1;
    return 1;
}

void vornAutomap_CloseOverlay()
{
    overlay.open = 0;
    // Cleared as well, so that an overlay opened again stays hidden until it is toggled.
    overlay.shown = 0;
}

void vornAutomap_Toggle()
{
    // Does not ask whether the overlay is open: a toggle made before opening shows the map as soon
    // as it is opened.
    overlay.shown = !overlay.shown;
}

int vornAutomap_IsShown()
{
    // Shown without settings (a display that never opened it) draws nothing: the view keys stay the view's.
    return overlay.open && overlay.shown;
}

void vornAutomap_ZoomIn()
{
    if (!overlay.shown) return;
    // 290 is the span from the smallest to the largest scale and must follow those constants. At
    // 100 the step is 90 / 290 x 20, about 6.2; at 10 it would be 0, so the minimum of 1 lets the
    // zoom get away from the end.
    const float step = std::max(1.0f, (overlay.scale - VORNAUTOMAP_MIN_SCALE) / 290.0f * 20.0f);
    overlay.scale = std::min(overlay.scale + step, VORNAUTOMAP_MAX_SCALE);
}

void vornAutomap_ZoomOut()
{
    if (!overlay.shown) return;
    // The step is taken from the present scale, so zooming out and in again does not return
    // exactly: 300 goes to 280, then to about 298.6.
    const float step = std::max(1.0f, (overlay.scale - VORNAUTOMAP_MIN_SCALE) / 290.0f * 20.0f);
    overlay.scale = std::max(overlay.scale - step, VORNAUTOMAP_MIN_SCALE);
}

float vornAutomap_GetScale()
{
    return overlay.scale;
}

void vornAutomap_SetScale(float scale)
{
    // Infinities and NaN are ignored, not clamped: a NaN would pass through the clamp and spoil
    // each later position.
    if (std::isfinite(scale)) overlay.scale = std::clamp(scale, VORNAUTOMAP_MIN_SCALE, VORNAUTOMAP_MAX_SCALE);
}

float vornAutomap_PixelsPerUnit(const vornThing* player)
{
    // With a scale of 100 and a focus scale of 2 the map is drawn at 50 pixels a unit.
    return overlay.scale / vornCamera_FocusScale(player);
}

int vornAutomap_Band(const vornAutomapBands* bands, float height)
{
    const float h = std::fabs(height);
    // The first match wins, so the limits should rise. With limits 1, 3 and 8 a height of -2 gives
    // band 1, exactly 3 gives band 2, and 8 gives -1.
    for (int b = 0; b < bands->count; ++b)
        if (h < bands->limits[b]) return b;
    return -1;
}

int vornAutomap_ClassifyFloorEdge(const vornSector* sector, const vornSurface* floor, int a, int b)
{
    // The floor must have passed ValidVertices, and b must be the vertex that follows a on the
    // outline, as the search is for the reversed edge.
    const tsVector3& pa = Vertex(floor, a);
    const tsVector3& pb = Vertex(floor, b);
    for (uint32_t k = 0; k < sector->surfaceCount; ++k)
    {
        const vornSurface* other = &sector->firstSurface[k];
        // Adjoin surfaces are passed over: they are openings, and what lies behind them is settled
        // by the second loop.
        if (other == floor || other->adjoin || !ValidVertices(other) || !HasEdge(other, pb, pa)) continue;
        return (other->flags & VORNSURFACE_FLOOR) ? 0 : 1;
    }
    // Only a floor that shares both points exactly continues this one. Where the neighbour's floor
    // lies a step lower, its points differ and the edge ends up as a ledge.
    for (const vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
    {
        const vornSector* behind = adjoin->sector;
        if (!behind) continue;
        for (uint32_t k = 0; k < behind->surfaceCount; ++k)
        {
            const vornSurface* other = &behind->firstSurface[k];
            if ((other->flags & VORNSURFACE_FLOOR) && ValidVertices(other) && HasEdge(other, pb, pa)) return 0;
        }
    }
    return 2;
}

void vornAutomap_DrawOverlay(tsCanvas* canvas)
{
    vornThing* player = LocalPlayer();
    if (!overlay.open || !overlay.shown || !canvas || !player) return;
    // Must come before the walk: with the old frame number, sectors stamped by an earlier pass
    // would be taken as already visited.
    vornMain_NextVisFrame();
    tsRender_SetMaxGeometryMode(2);
    tsRender_SetMaxLightingMode(1);
    draw = Draw{};
    draw.canvas = canvas;
    draw.cx = floorToInt(canvas->centreX);
    draw.cy = floorToInt(canvas->centreY);
    draw.player = player;
    draw.pixelsPerUnit = vornAutomap_PixelsPerUnit(player);
    draw.rotate = overlay.settings.rotateWithPlayer != 0;
    // The map turns with the current camera's yaw, not with the player's own orientation; without
    // a camera it is not turned.
    const float yaw = vornCamera_current ? vornCamera_current->angles.y : 0.0f;
    const tsVector3 turn{0.0f, -yaw, 0.0f};
    tsMatrix_BuildRotate34(&draw.rotation, &turn);
    Walk(player->sector, OverlaySector);

    const vornAutomapOverlaySettings& s = overlay.settings;
    const float r = player->collideSize * draw.pixelsPerUnit;
    tsDraw2D_Circle(canvas, draw.cx, draw.cy, r, CIRCLE_STEP, TeamColour(s.teamColours, player, s.playerColour),
                    TSDRAW2D_SOLID);
    int32_t hx = draw.cx, hy = draw.cy;
    if (draw.rotate)
        hy = draw.cy - truncToInt(2.0f * r);
    else
    {
        // Only for a map that stays fixed. This vector is in canvas measure with y downwards, so
        // the same matrix turns it the opposite way round from the map, which makes the line
        // follow the heading.
        const tsVector3 ahead{0.0f, -2.0f * r, 0.0f};
        tsVector3 turned{};
        tsMatrix_TransformVector34(&turned, &ahead, &draw.rotation);
        hx = draw.cx + nearestToInt(turned.x);
        hy = draw.cy + nearestToInt(turned.y);
    }
    tsDraw2D_ClippedLine(canvas, draw.cx, draw.cy, hx, hy, s.playerHeadingColour, TSDRAW2D_SOLID);
    walkStack.clear();
}

int vornAutomap_OpenScreenMap(const vornAutomapScreenSettings* settings)
{
    if (!settings || !CopyBands(settings->bands, &screenMap.bands)) return 0;
    screenMap.settings = *settings;
    screenMap.settings.bands = {};
    screenMap.open = 1;
    return 1;
}

void vornAutomap_CloseScreenMap()
{
    screenMap.open = 0;
}

void vornAutomap_DrawScreenMap(tsCamera* camera, const tsMatrix34* placement)
{
    vornThing* player = LocalPlayer();
    // The frustum and the projection are checked here once, because ScreenEdge uses both without
    // asking.
    if (!screenMap.open || !camera || !placement || !camera->canvas || !camera->frustum || !camera->project ||
        !player)
        return;
    vornMain_NextVisFrame();
    draw = Draw{};
    draw.player = player;
    draw.camera = camera;
    tsMatrix_Multiply34(&draw.mapView, &camera->viewMatrix, placement);
    tsMatrix34 inverse{};
    // The position part of the inverse is where the camera's origin lies in level coordinates.
    tsMatrix_InvertOrtho34(&inverse, &draw.mapView);
    draw.eye = inverse.pos;
    screenPlacement = placement;
    Walk(player->sector, ScreenSector);
    const vornAutomapScreenSettings& s = screenMap.settings;
    // Twice the collision size, as for the other things on this map.
    ScreenThing(placement, player->position, 2.0f * player->collideSize,
                TeamColour(s.teamColours, player, s.playerColour));
    screenPlacement = nullptr;
    walkStack.clear();
}
