#pragma once
// A room for whole-frame pictures and timings: a box seen from inside, its far faces cut into grids of
// textured quads, with pillars standing in it, clipped to a 90-degree view and projected to a screen
// of the given size. Camera space: x right, y down, z forward. Header-only, shared by tests and
// benchmarks.

#include "tsCache.h"
#include "tsMaterial.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace roomKit
{
struct Point
{
    float x, y, z, u, v, light;
};
using Face = std::vector<Point>;

// Keeps the part of the face on the inside of the plane a.p + d >= 0.
inline Face ClipPlane(const Face& face, float ax, float ay, float az, float d)
{
    Face out;
    for (size_t i = 0; i < face.size(); ++i)
    {
        const Point& p = face[i];
        const Point& q = face[(i + 1) % face.size()];
        const float dp = ax * p.x + ay * p.y + az * p.z + d, dq = ax * q.x + ay * q.y + az * q.z + d;
        if (dp >= 0) out.push_back(p);
        if ((dp >= 0) != (dq >= 0))
        {
            const float t = dp / (dp - dq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z), p.u + t * (q.u - p.u),
                           p.v + t * (q.v - p.v), p.light + t * (q.light - p.light)});
        }
    }
    return out;
}

struct Room
{
    struct Polygon
    {
        std::vector<tsVector3> xyz;
        std::vector<tsVector2> uv;
        std::vector<float> light;
    };
    std::vector<Polygon> polygons;

    // texels: the width of the texture in texels; one texture covers 2 x 2 units.
    Room(int width, int height, int texels)
    {
        std::vector<Face> faces;
        auto quad = [&](const float* a, const float* b, const float* c, const float* d)
        {
            auto point = [&](const float* p, float u, float v)
            {
                return Point{p[0], p[1], p[2], u * static_cast<float>(texels) / 2.0f,
                             v * static_cast<float>(texels) / 2.0f, 0.4f + 0.02f * p[2]};
            };
            const float ab = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                       (b[2] - a[2]) * (b[2] - a[2]));
            const float ad = std::sqrt((d[0] - a[0]) * (d[0] - a[0]) + (d[1] - a[1]) * (d[1] - a[1]) +
                                       (d[2] - a[2]) * (d[2] - a[2]));
            faces.push_back({point(a, 0, 0), point(b, ab, 0), point(c, ab, ad), point(d, 0, ad)});
        };
        auto grid = [&](const float* o, const float* e1, const float* e2, int n)
        {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                {
                    float p[4][3];
                    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k)
                        for (int c = 0; c < 3; ++c)
                            p[k][c] = o[c] + e1[c] * static_cast<float>(i + di[k]) / static_cast<float>(n) +
                                      e2[c] * static_cast<float>(j + dj[k]) / static_cast<float>(n);
                    quad(p[0], p[1], p[2], p[3]);
                }
        };
        // The box spans x -8..8, y -5..5 (down), z 0.5..30; the camera stands at its open near end.
        const float n = 0.5f, f = 30.0f;
        const float floorO[3] = {-8, 5, n}, floorE1[3] = {16, 0, 0}, floorE2[3] = {0, 0, f - n};
        const float ceilO[3] = {-8, -5, f}, ceilE1[3] = {16, 0, 0}, ceilE2[3] = {0, 0, n - f};
        const float leftO[3] = {-8, -5, f}, leftE1[3] = {0, 0, n - f}, leftE2[3] = {0, 10, 0};
        const float rightO[3] = {8, -5, n}, rightE1[3] = {0, 0, f - n}, rightE2[3] = {0, 10, 0};
        const float backO[3] = {-8, -5, f}, backE1[3] = {16, 0, 0}, backE2[3] = {0, 10, 0};
        grid(floorO, floorE1, floorE2, 8);
        grid(ceilO, ceilE1, ceilE2, 8);
        grid(leftO, leftE1, leftE2, 8);
        grid(rightO, rightE1, rightE2, 8);
        grid(backO, backE1, backE2, 6);
        for (int k = 0; k < 6; ++k)
        {
            const float x0 = -6.0f + 2.3f * static_cast<float>(k), z0 = 6.0f + 3.5f * static_cast<float>(k), s = 1.0f;
            const float a[3] = {x0, -5, z0}, b[3] = {x0 + s, -5, z0}, c[3] = {x0 + s, 5, z0}, d[3] = {x0, 5, z0};
            const float a2[3] = {x0, -5, z0 + s}, d2[3] = {x0, 5, z0 + s};
            const float b2[3] = {x0 + s, -5, z0 + s}, c2[3] = {x0 + s, 5, z0 + s};
            quad(a, b, c, d);
            quad(a2, a, d, d2);
            quad(b, b2, c2, c);
        }

        const float w = static_cast<float>(width), h = static_cast<float>(height), focal = w / 2.0f;
        const float tx = w / 2 / focal, ty = h / 2 / focal;
        for (const Face& face : faces)
        {
            Face p = ClipPlane(face, 0, 0, 1, -0.25f);
            p = ClipPlane(p, 1, 0, tx, 0);
            p = ClipPlane(p, -1, 0, tx, 0);
            p = ClipPlane(p, 0, 1, ty, 0);
            p = ClipPlane(p, 0, -1, ty, 0);
            if (p.size() < 3 || p.size() > TSCACHE_MAX_VERTICES) continue;
            Polygon out;
            for (const Point& q : p)
            {
                out.xyz.push_back({std::fmin(std::fmax(w / 2 + focal * q.x / q.z, 0.0f), w),
                                   std::fmin(std::fmax(h / 2 + focal * q.y / q.z, 0.0f), h), q.z});
                out.uv.push_back({q.u, q.v});
                out.light.push_back(q.light);
            }
            polygons.push_back(std::move(out));
        }
    }

    // Queues every polygon through the render library's queue in the given modes.
    int Queue(tsMaterial* material, int32_t geometry, int32_t lighting, int32_t texture) const
    {
        int queued = 0;
        for (const Polygon& p : polygons)
        {
            tsPolygon* entry = tsCache_AllocPolygon();
            if (!entry) break;
            const size_t n = p.xyz.size();
            std::memcpy(entry->vertices, p.xyz.data(), n * sizeof(tsVector3));
            std::memcpy(entry->texVertices, p.uv.data(), n * sizeof(tsVector2));
            std::memcpy(entry->intensities, p.light.data(), n * sizeof(float));
            entry->geometryMode = geometry;
            entry->lightingMode = lighting;
            entry->textureMode = texture;
            entry->material = material;
            entry->celIndex = -1;
            entry->extraLight = 0.1f;
            entry->faceLight = 0.6f;
            // With y down, a positive area runs clockwise: rising indices go down the right side.
            float area = 0.0f;
            for (size_t i = 0; i < n; ++i)
            {
                const tsVector3& a = p.xyz[i];
                const tsVector3& b = p.xyz[(i + 1) % n];
                area += a.x * b.y - b.x * a.y;
            }
            entry->reversed = area > 0.0f ? 1 : 0;
            queued += tsCache_SubmitPolygon(0, static_cast<int32_t>(n),
                                            TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES | TSCACHE_POOL_INTENSITIES);
        }
        return queued;
    }
};
} // namespace roomKit
