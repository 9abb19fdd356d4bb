/*
 * Simulates short-lived particles on the CPU and turns them into quads. Emit adds particles in
 * world space, OnFrame moves and retires them, and BuildQuads reads the same list to fill a mesh.
 */
#include "engine/render/ParticleBurst.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderModule.h"
#include <cmath>

namespace bramble {

void ParticleBurst::OnEnable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Register(this);
    if (playOnEnable) Play();
}

void ParticleBurst::OnDisable() {
    if (auto* r = device().GetModule<RenderModule>()) r->Unregister(this);
    particles_.clear();
}

void ParticleBurst::Emit(int n) {
    // Keeps the total within the limit: with 1990 alive, a request for 24 adds 10.
    n = std::clamp(n, 0, kMaxParticles - int(particles_.size()));
    Random& rng = device().GetRandom();
    Vector3 origin = transform().Position();
    Quaternion rot = transform().Rotation();
    // At 60 degrees this is 0.5, so z below is drawn from 0.5 to 1. Equal slices of height cover
    // equal areas of a sphere, which keeps the directions evenly spread.
    float cosMax = std::cos(Mathf::Clamp(spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap around +y.
        float z = Mathf::LerpUnclamped(cosMax, 1.0f, rng.Value());
        float phi = rng.Range(0.0f, 2.0f * Mathf::Pi);
        // Rounding can push z * z just above 1; the max keeps the root real.
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        Vector3 dir{r * std::cos(phi), z, r * std::sin(phi)};
        particles_.push_back({origin, rot * dir * (speed * rng.Range(0.6f, 1.0f)), 0.0f});
    }
}

void ParticleBurst::OnFrame() {
    if (particles_.empty()) return;
    float dt = device().GetTime().deltaTime;
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes first, so this frame's gravity already affects the move.
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
}

void ParticleBurst::BuildQuads(Vector3 right, Vector3 up, Mesh& out) const {
    out = Mesh();
    for (const auto& p : particles_) {
        // A lifetime of 0 or less counts as fully aged, which avoids dividing by zero.
        float t = lifetime > 0 ? Mathf::Clamp01(p.age / lifetime) : 1.0f;
        Color c = Color::Lerp(startColor, endColor, t);
        Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        uint32_t base = uint32_t(out.positions.size());
        Vector3 n = Vector3::Cross(up, right);
        for (auto [pos, uv] : {std::pair{p.position - r - u, Vector2{0, 0}},
                               {p.position - r + u, Vector2{0, 1}},
                               {p.position + r + u, Vector2{1, 1}},
                               {p.position + r - u, Vector2{1, 0}}}) {
            out.positions.push_back(pos);
            out.normals.push_back(-n);
            out.uvs.push_back(uv);
            out.colors.push_back(c);
        }
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    out.MarkChanged();
}

} // namespace bramble
