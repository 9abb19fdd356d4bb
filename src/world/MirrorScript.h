#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <memory>
#include <optional>

namespace bramble {

class RenderTexture;

// A live camera picture on a surface: on its first frame the mirror camera starts drawing into a
// texture of its own, which the surface shows through a copy of the template material. While the
// main camera stands in front of the glass, the mirror camera follows it, reflected in the glass,
// so what the mirror shows moves with the viewer as a reflection does; otherwise it keeps the pose
// it was given.
class MirrorScript : public Component {
public:
    static constexpr int kTextureSize = 1000;

    Ref<Camera> mirrorCamera;
    Ref<MeshRenderer> mirrorRenderer;
    std::shared_ptr<Material> mirrorMaterial;
    std::shared_ptr<Material> MaterialTemplate;
    BRAMBLE_FIELDS(MirrorScript, mirrorCamera, mirrorRenderer)

    void OnFirstFrame() override;
    void OnLateTick() override;

    // Where the mirror camera stands for a viewer: the viewer's point reflected in the plane of
    // the glass (centre, unit normal pointing out of the glass), looking at the centre from behind
    // it; distance is how far that is from the centre. None unless the viewer is in front.
    struct View {
        Vector3 position;
        Quaternion rotation;
        float distance = 0;
    };
    static std::optional<View> ReflectedView(Vector3 viewer, Vector3 centre, Vector3 normal);

    // The texture the camera draws into; none before the first frame.
    std::shared_ptr<RenderTexture> Texture() const { return texture_; }

private:
    void Rest(Camera& camera);
    std::shared_ptr<RenderTexture> texture_;
    // The pose, view angle and near plane the camera was given: kept while nobody looks in.
    Vector3 restPosition_;
    Quaternion restRotation_;
    float restFieldOfView_ = 60, restNear_ = 0.3f;
    bool reflecting_ = false;
};

} // namespace bramble
