#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <memory>
#include <vector>

namespace bramble {

// A one-off spray of small quads (sparkles, dust, splashes): Emit() throws particles out of the
// object's position within a cone about its up axis; they fall, fade and vanish. Simulated on
// every device, also headless.
class ParticleBurst : public Component {
public:
    int count = 24; // per Play()
    float lifetime = 1.0f;
    float speed = 3.0f;
    float spreadAngle = 60.0f; // degrees from the up axis; 180 sprays all round
    float size = 0.15f;
    float gravity = -9.81f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    bool playOnEnable = false;
    std::shared_ptr<Material> material;
    BRAMBLE_FIELDS(ParticleBurst, count, lifetime, speed, spreadAngle, size, gravity, playOnEnable)

    struct Particle {
        Vector3 position, velocity;
        float age = 0;
    };

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

    void Play() { Emit(count); }
    void Emit(int n);
    void Clear() { particles_.clear(); }
    bool IsAlive() const { return !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // Camera-facing quads for the live particles.
    void BuildQuads(Vector3 cameraRight, Vector3 cameraUp, Mesh& out) const;

    static constexpr int kMaxParticles = 2000;

private:
    std::vector<Particle> particles_;
};

} // namespace bramble
