/*
 * Builds a JSON tree of a device's objects and writes it to a file on request. DumpState starts at
 * the root objects and DumpObject recurses through the transforms' children, so the nesting
 * mirrors the hierarchy. The ordered JSON type keeps keys in the order they are assigned here.
 */
#include "engine/core/StateDump.h"
#include "engine/core/Device.h"
#include "engine/storage/FileIO.h"

namespace bramble {

namespace {
nlohmann::ordered_json Vec(Vector3 v) {
    return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}
nlohmann::ordered_json Quat(Quaternion q) {
    return {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}

nlohmann::ordered_json DumpObject(const GameObject& g) {
    nlohmann::ordered_json o;
    o["name"] = g.Name();
    o["tag"] = g.Tag();
    o["layer"] = g.Layer();
    o["active"] = g.ActiveSelf();
    o["activeInHierarchy"] = g.ActiveInHierarchy();
    const Transform& t = g.transform();
    o["position"] = Vec(t.Position());
    o["rotation"] = Quat(t.Rotation());
    o["scale"] = Vec(t.LossyScale());
    // Starting from an explicit array makes an object without components show [] instead of null.
    auto comps = nlohmann::ordered_json::array();
    for (const auto& c : g.Components()) {
        nlohmann::ordered_json jc;
        jc["type"] = c->TypeName();
        jc["enabled"] = c->Enabled();
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        for (const auto& f : c->Fields().fields) {
            auto v = f.write(*c);
            // A field whose writer yields no value is kept as null. Text is sanitized because
            // dump() throws on invalid UTF-8 by default.
            if (v)
                fields[f.name] = TextCodec::SanitizeUtf8(*v);
            else
                fields[f.name] = nullptr;
        }
        jc["fields"] = std::move(fields);
        comps.push_back(std::move(jc));
    }
    o["components"] = std::move(comps);
    auto children = nlohmann::ordered_json::array();
    for (auto* ch : t.Children())
        children.push_back(DumpObject(ch->gameObject()));
    o["children"] = std::move(children);
    return o;
}
} // namespace

nlohmann::ordered_json DumpState(Device& device) {
    nlohmann::ordered_json root;
    root["device"] = device.Name();
    root["scene"] = device.ActiveScene();
    root["frame"] = device.GetTime().frameCount;
    root["time"] = device.GetTime().time;
    auto objects = nlohmann::ordered_json::array();
    // Roots already marked for destruction are left out, together with their subtrees.
    for (auto* r : device.Roots())
        if (!r->IsBeingDestroyed()) objects.push_back(DumpObject(*r));
    root["objects"] = std::move(objects);
    return root;
}

// Writes with an indent of two spaces and a final newline. On failure the reason goes to the
// device's log and the result is false.
bool WriteStateDump(Device& device, const std::string& path) {
    std::string err;
    if (!FileIO::WriteAtomic(path, DumpState(device).dump(2) + "\n", &err)) {
        device.GetLog().Error("cannot write state dump: " + err);
        return false;
    }
    return true;
}

} // namespace bramble
