/*
 * Turns the sun and repaints light, sky and fog from its height each frame. The first frame copies
 * the scene's look into day_, and every later look is blended from that copy, because the live
 * settings are overwritten all the time. OnDestroy writes the copied settings back. Without a
 * render module at the start, day_ stays empty and nothing is painted or restored.
 */
#include "world/DayNightCycle.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Light.h"
#include "engine/render/RenderModule.h"
#include "world/DepthLightingHandler.h"
#include <cmath>

namespace bramble {

void DayNightCycle::OnFirstFrame() {
    auto* render = device().GetModule<RenderModule>();
    if (!render) return;
    const RenderSettings& s = render->Settings();
    DaylightLook day;
    Light* light = GetComponent<Light>();
    day.sunIntensity = light ? light->intensity : 1.0f;
    day.sunColor = light ? light->color : Color::White();
    day.ambient = s.ambientLight;
    day.skyZenith = s.skyZenith;
    day.skyHorizon = s.skyHorizon;
    day.skyColor = s.skyColor;
    day.fogColor = s.fogColor;
    day_ = day;
    // Has to follow the copy: ApplyLook writes to the very settings that were just read.
    ApplyLook();
}

void DayNightCycle::OnFrame() {
    // At 600 seconds a turn this is 0.6 degrees per second. A rotationTime of zero or less stops
    // the sun and avoids dividing by zero.
    if (rotationTime > 0) transform().Rotate({360.0f / rotationTime * device().GetTime().deltaTime, 0, 0});
    ApplyLook();
}

float DayNightCycle::SunElevation() const {
    // Light travels along the forward axis, so a forward y of -1 gives 90 degrees and -0.5 gives
    // 30. The clamp keeps a rounding error just past 1 from turning asin into NaN.
    Vector3 f = transform().Forward().Normalized();
    return std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

void DayNightCycle::ApplyLook() {
    auto* render = device().GetModule<RenderModule>();
    if (!render || !day_) return;
    DaylightLook look = DaylightLook::At(SunElevation(), *day_);
    if (Light* light = GetComponent<Light>()) {
        light->intensity = look.sunIntensity;
        light->color = look.sunColor;
    }
    RenderSettings& s = render->Settings();
    if (!DepthLightingHandler::HoldsAmbient(device())) s.ambientLight = look.ambient;
    s.skyZenith = look.skyZenith;
    s.skyHorizon = look.skyHorizon;
    s.skyColor = look.skyColor;
    s.fogColor = look.fogColor;
}

void DayNightCycle::OnDestroy() {
    // The render settings outlive the scene: the next scene starts in the day it was made for.
    auto* render = device().GetModule<RenderModule>();
    if (!render || !day_) return;
    RenderSettings& s = render->Settings();
    if (!DepthLightingHandler::HoldsAmbient(device())) s.ambientLight = day_->ambient;
    s.skyZenith = day_->skyZenith;
    s.skyHorizon = day_->skyHorizon;
    s.skyColor = day_->skyColor;
    s.fogColor = day_->fogColor;
}

} // namespace bramble
