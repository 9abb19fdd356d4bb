#pragma once
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PlatformModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include <algorithm>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace bramble::test {

// An RGBA picture read back for checks, rows bottom to top.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Screen coordinates: origin bottom left, as cameras report them; clamped to the picture.
    Color At(float sx, float sy) const {
        int x = std::clamp(int(sx), 0, w - 1), y = std::clamp(int(sy), 0, h - 1);
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    // 0 black to 1 white, over every pixel and channel.
    float MeanBrightness() const {
        double sum = 0;
        for (size_t i = 0; i + 2 < rgba.size(); i += 4)
            sum += double(rgba[i]) + rgba[i + 1] + rgba[i + 2];
        return rgba.empty() ? 0.0f : float(sum / (double(rgba.size() / 4) * 3 * 255));
    }
};

// A PNG as a picture; empty when it cannot be read.
inline Picture ReadPng(const std::string& path) {
    Picture p;
    int n = 0;
    stbi_set_flip_vertically_on_load_thread(1);
    if (unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4)) {
        p.rgba.assign(data, data + size_t(p.w) * size_t(p.h) * 4);
        stbi_image_free(data);
    }
    return p;
}

// A window of w x h on the given API; see HasWindow() for whether one opened.
inline PlatformModule& AddWindow(Device& d, GraphicsApi api, int w, int h) {
    PlatformOptions po;
    po.headless = false;
    po.width = w;
    po.height = h;
    po.graphics = api;
    return d.AddModule<PlatformModule>(d, po);
}

inline std::shared_ptr<Material> Colored(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

inline Camera* AddMainCamera(Device& d, Vector3 position, Vector3 lookAt) {
    GameObject* g = d.CreateObject("Main Camera");
    g->SetTag("MainCamera");
    g->transform().SetPosition(position);
    g->transform().LookAt(lookAt);
    return g->AddComponent<Camera>();
}

inline GameObject* AddMesh(Device& d, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                           Vector3 position) {
    GameObject* g = d.CreateObject(name);
    g->transform().SetPosition(position);
    g->AddComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return g;
}

} // namespace bramble::test
