/*
 * Builds bevelled boxes, stars and ropes as flat-shaded triangles. The box and the star break
 * their surfaces into small convex facets and hand them to AddFacet, which gives a facet its own
 * vertices, texture coordinates and winding. The rope writes its faces directly because its
 * texture runs along its length. Nothing is kept between calls; the geometry collects in the
 * MeshBuilder in use, which may already hold other parts.
 */
#include "content/KitShapes.h"
#include <algorithm>
#include <cmath>

namespace bramble::KitShapes {

namespace {

// A flat convex facet, fanned from its first point and wound so that it faces `normal`.
void AddFacet(MeshBuilder& b, const Vector3* points, int count, Vector3 normal, Color color, Vector3 size) {
    // Callers may pass a direction of any length, such as {1, 1, 1}, but not zero.
    normal = normal.Normalized();
    // Planar texture coordinates across the two axes the facet spreads over most.
    float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Drops the axis the facet faces most and maps the other two, divided by the shape's size.
    // With a size of 2, x = -1 gives 0 and x = 1 gives 1. The range 0 to 1 holds for shapes
    // centred on the origin; an offset centre shifts it.
    auto uvOf = [&](Vector3 p) {
        // Keeps a flat shape, such as a star of depth 0, from dividing by zero.
        Vector3 s{std::max(size.x, 1e-4f), std::max(size.y, 1e-4f), std::max(size.z, 1e-4f)};
        if (ax >= ay && ax >= az) return Vector2{p.z / s.z + 0.5f, p.y / s.y + 0.5f};
        if (ay >= az) return Vector2{p.x / s.x + 0.5f, p.z / s.z + 0.5f};
        return Vector2{p.x / s.x + 0.5f, p.y / s.y + 0.5f};
    };
    // The builder may already hold vertices, so indices count from the first one added here and
    // not from 0.
    uint32_t first = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t v = b.AddVertex(points[i], normal, uvOf(points[i]), color);
        if (i == 0) first = v;
    }
    // Four points give the triangles 0-1-2 and 0-2-3, which is right only for convex outlines.
    for (int i = 1; i + 1 < count; ++i) {
        uint32_t p = first + uint32_t(i), q = first + uint32_t(i + 1);
        Vector3 face = Vector3::Cross(points[i] - points[0], points[i + 1] - points[0]);
        // Turns the triangle round when it would face away from the normal, so callers may list
        // points in either direction.
        if (Vector3::Dot(face, normal) >= 0)
            b.AddTriangle(first, p, q);
        else
            b.AddTriangle(first, q, p);
    }
}

float Axis(const Vector3& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// The indices a, b and c must be 0, 1 and 2 in some order: (2, 5, 0, 1, 1, 3) gives {1, 3, 5}.
Vector3 FromAxes(int a, float va, int b, float vb, int c, float vc) {
    float out[3] = {};
    out[a] = va;
    out[b] = vb;
    out[c] = vc;
    return {out[0], out[1], out[2]};
}

} // namespace

void AddRoundedBox(MeshBuilder& b, Vector3 center, Vector3 size, float bevel, Color color) {
    Vector3 h = size * 0.5f;
    // A negative bevel becomes 0, and a large one stops at 0.9 of the smallest half side, so the
    // faces never shrink to nothing. Size {2, 1, 4} with bevel 1 has half sides 1, 0.5 and 2; the
    // bevel becomes 0.45 and the flat parts reach 0.55, 0.05 and 1.55.
    float bv = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.9f);
    Vector3 e{h.x - bv, h.y - bv, h.z - bv};
    // The six faces, shrunk by the bevel.
    for (int a = 0; a < 3; ++a) {
        int u = (a + 1) % 3, v = (a + 2) % 3;
        for (float s : {-1.0f, 1.0f}) {
            float fa = s * Axis(h, a), eu = Axis(e, u), ev = Axis(e, v);
            Vector3 p[4] = {FromAxes(a, fa, u, -eu, v, -ev), FromAxes(a, fa, u, eu, v, -ev),
                            FromAxes(a, fa, u, eu, v, ev), FromAxes(a, fa, u, -eu, v, ev)};
            for (Vector3& q : p)
                q = q + center;
            AddFacet(b, p, 4, FromAxes(a, s, u, 0, v, 0), color, size);
        }
    }
    // Without a bevel the six faces already close the box, and strips and corners would have no
    // area.
    if (bv <= 0) return;
    // The twelve edge strips, between two faces along the third axis.
    for (int c = 0; c < 3; ++c) {
        // The strip runs along axis c and joins the face on axis a to the face on axis d. Its
        // corners repeat corners of those faces, which leaves no gap.
        int a = (c + 1) % 3, d = (c + 2) % 3;
        for (float sa : {-1.0f, 1.0f})
            for (float sd : {-1.0f, 1.0f}) {
                float ec = Axis(e, c);
                Vector3 p[4] = {FromAxes(a, sa * Axis(h, a), d, sd * Axis(e, d), c, -ec),
                                FromAxes(a, sa * Axis(h, a), d, sd * Axis(e, d), c, ec),
                                FromAxes(a, sa * Axis(e, a), d, sd * Axis(h, d), c, ec),
                                FromAxes(a, sa * Axis(e, a), d, sd * Axis(h, d), c, -ec)};
                for (Vector3& q : p)
                    q = q + center;
                AddFacet(b, p, 4, FromAxes(a, sa, d, sd, c, 0), color, size);
            }
    }
    // The eight corner triangles.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                // One point from each of the three faces meeting at this corner, so the triangle
                // fills the hole between three strips.
                Vector3 p[3] = {Vector3{sx * h.x, sy * e.y, sz * e.z} + center,
                                Vector3{sx * e.x, sy * h.y, sz * e.z} + center,
                                Vector3{sx * e.x, sy * e.y, sz * h.z} + center};
                AddFacet(b, p, 3, {sx, sy, sz}, color, size);
            }
}

std::shared_ptr<Mesh> RoundedBox(Vector3 size, float bevel) {
    MeshBuilder b;
    AddRoundedBox(b, {}, size, bevel);
    return b.Build("RoundedBox");
}

std::shared_ptr<Mesh> Star(float radius, float depth) {
    MeshBuilder b;
    constexpr int kPoints = 5;
    const float inner = radius * 0.45f, hz = depth * 0.5f;
    Vector3 rim[kPoints * 2];
    for (int i = 0; i < kPoints * 2; ++i) {
        // The first point straight up.
        float angle = Mathf::Pi * 0.5f + float(i) * Mathf::Pi / kPoints;
        // Even points are tips and odd ones notches, 36 degrees apart.
        float r = i % 2 ? inner : radius;
        rim[i] = {r * std::cos(angle), r * std::sin(angle), 0};
    }
    Vector3 size{radius * 2, radius * 2, depth};
    for (float side : {-1.0f, 1.0f}) {
        // Each arm is a convex kite from the centre, so the fan stays inside the outline.
        for (int i = 0; i < kPoints; ++i) {
            // An arm is the centre, the notch before, the tip and the notch after. Adding kPoints
            // * 2 keeps the index from going negative: arm 0 uses rim points 9, 0 and 1.
            Vector3 p[4] = {{0, 0, side * hz},
                            rim[(i * 2 + kPoints * 2 - 1) % (kPoints * 2)] + Vector3{0, 0, side * hz},
                            rim[i * 2] + Vector3{0, 0, side * hz},
                            rim[i * 2 + 1] + Vector3{0, 0, side * hz}};
            AddFacet(b, p, 4, {0, 0, side}, Color::White(), size);
        }
    }
    for (int i = 0; i < kPoints * 2; ++i) {
        Vector3 a = rim[i], c = rim[(i + 1) % (kPoints * 2)];
        // Perpendicular to the edge within the plate; it is flipped if it points back towards the
        // centre, so the side wall faces outwards.
        Vector3 out = Vector3::Cross(c - a, Vector3{0, 0, 1});
        if (Vector3::Dot(out, (a + c) * 0.5f) < 0) out = out * -1.0f;
        Vector3 p[4] = {a + Vector3{0, 0, -hz}, a + Vector3{0, 0, hz}, c + Vector3{0, 0, hz},
                        c + Vector3{0, 0, -hz}};
        AddFacet(b, p, 4, out, Color::White(), size);
    }
    return b.Build("Star");
}

std::shared_ptr<Mesh> Rope(float length, float radius, float sag, int sides, int segments) {
    // Fewer than three sides enclose nothing, and zero segments would divide by zero.
    sides = std::max(sides, 3);
    segments = std::max(segments, 1);
    // A parabola that is 0 at both ends and reaches `sag` at t = 0.5; a quarter of the way along
    // it is 0.75 of the sag.
    auto centre = [&](float t) { return Vector3{0, length * (t - 0.5f), sag * 4.0f * t * (1.0f - t)}; };
    // The rings stay level in the xz plane and do not tilt with the curve, so neighbouring
    // segments share the same rim and meet exactly.
    auto around = [&](float a) { return Vector3{std::cos(a), 0, std::sin(a)}; };
    MeshBuilder b;
    const float step = 2.0f * Mathf::Pi / float(sides);
    for (int i = 0; i < segments; ++i) {
        float t0 = float(i) / float(segments), t1 = float(i + 1) / float(segments);
        Vector3 c0 = centre(t0), c1 = centre(t1);
        for (int k = 0; k < sides; ++k) {
            float a0 = step * float(k), a1 = step * float(k + 1);
            // One flat face per side and segment: the low-poly look.
            Vector3 n = around((a0 + a1) * 0.5f);
            // Vertices are not shared between faces, because each face needs its own normal.
            uint32_t lo0 = b.AddVertex(c0 + around(a0) * radius, n, {t0, 0});
            uint32_t lo1 = b.AddVertex(c0 + around(a1) * radius, n, {t0, 1});
            uint32_t hi1 = b.AddVertex(c1 + around(a1) * radius, n, {t1, 1});
            uint32_t hi0 = b.AddVertex(c1 + around(a0) * radius, n, {t1, 0});
            // The winding is fixed here and not tested as in AddFacet: the corner order must stay
            // as it is for the faces to point outwards.
            b.AddTriangle(lo0, hi0, hi1);
            b.AddTriangle(lo0, hi1, lo1);
        }
    }
    return b.Build("rope");
}

} // namespace bramble::KitShapes
