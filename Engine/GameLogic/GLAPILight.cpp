/*
 * Fills the light API table with functions that find light objects through a handle and a query,
 * then read or change them. Setters visit each matching light. Plain value getters read the first,
 * while the shadow getters visit all of them. Most state is copied straight to and from light
 * fields, but lightFlags is one word shared by the lit state, the shadow kinds and the light's
 * kind, so writes there must leave the other bits alone. Textures, shadow manager lists and
 * bounding volumes also depend on whether the light is registered at the time of the call.
 */
#include "Engine/GameLogic/GLAPILight.h"

#include <bit>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Resources/RZResourceMgr.h"

APILight* gpAPILight = nullptr;

namespace {

// Light flags only this family touches.
constexpr uint32_t kFlagShadowMap = 0x200;
// Written independently of kFlagShadowMap, so it can be set while the first flag is clear.
constexpr uint32_t kFlagShadowMapSecond = 0x2000;
// Bits 21 to 23 of lightFlags hold LightShadowCast::smallValue, a number from 0 to 7. A value of 5
// is stored as 5 << 21, which is 0xA00000.
constexpr unsigned kSmallValueShift = 21;
constexpr uint32_t kSmallValueMask = 0x7;
// LightInfo's reported types.
constexpr uint32_t kTypeDirectional = 0, kTypePoint = 1, kTypeOther = 2, kTypeAmbient = 3;

// Callers must test the result for null, which stands for no matching light.
GOLight* FirstLight(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOLight>(handle, params, GAMEOBJ_LIGHT);
}

template <class Fn>
void ForEachLight(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    GLForEachObjOf<GOLight>(handle, params, GAMEOBJ_LIGHT, fn);
}

// Keeps the lit flag in step with the intensity, so code here that changes one goes through this
// function. 0.5 sets the flag; zero, a negative value or NaN clears it, though the value itself is
// stored unclamped.
void SetIntensity(GOLight& light, float value)
{
    light.intensity = value;
    GLSetBits(light.lightFlags, GOLight::kFlagLit, value > 0.0f);
}

void RangeSet(GameObjHandle handle, GetObjParams* params, float range)
{
    ForEachLight(handle, params, [range](GOLight& light) { light.range = range; });
}

void IntensitySet(GameObjHandle handle, GetObjParams* params, float value)
{
    ForEachLight(handle, params, [value](GOLight& light) { SetIntensity(light, value); });
}

float IntensityGet(GameObjHandle handle, GetObjParams* params)
{
    const GOLight* light = FirstLight(handle, params);
    // 0 stands both for no light and for a light with zero intensity.
    return light != nullptr ? light->intensity : 0.0f;
}

// Returns a fixed constant and needs neither a light nor a manager.
uint32_t GetCoffee()
{
    return GLAPILight::kCoffee;
}

void RenderCamMaskSet(GameObjHandle handle, GetObjParams* params, uint32_t mask)
{
    // The mask lives in the light's clip sphere, where RenderCamMaskGet reads it back.
    ForEachLight(handle, params, [mask](GOLight& light) { GLSetRenderCamMask(light.clipSphere, mask); });
}

uint32_t RenderCamMaskGet(GameObjHandle handle, GetObjParams* params)
{
    const GOLight* light = FirstLight(handle, params);
    return light != nullptr ? light->clipSphere.muiRenderCamMask : 0;
}

void ColorSet(GameObjHandle handle, GetObjParams* params, const BUVector3& colour)
{
    ForEachLight(handle, params, [&colour](GOLight& light) { light.color = colour; });
}

void ColorGet(GameObjHandle handle, GetObjParams* params, BUVector3& out)
{
    // Without a light the caller's vector keeps its old value, so it should hold a sensible
    // default beforehand.
    if (const GOLight* light = FirstLight(handle, params))
        out = light->color;
}

// The first match wins, in the order directional, point, ambient: flags with both the point and
// ambient bits report 1. With none of the three the answer is 2, not 0, because 0 means
// directional.
uint32_t ReportedType(uint32_t flags)
{
    if (flags & GOLight::kKindDirectional)
        return kTypeDirectional;
    if (flags & GOLight::kKindPoint)
        return kTypePoint;
    return (flags & GOLight::kKindAmbient) ? kTypeAmbient : kTypeOther;
}

void LightInfoGet(GameObjHandle handle, GetObjParams* params, LightInfo& out)
{
    const GOLight* light = FirstLight(handle, params);
    if (light == nullptr)
        return;
    out.kind = light->kind;
    // Indexes from x through the next two floats, which relies on the vector's components lying
    // side by side.
    for (unsigned i = 0; i < 3; ++i)
        out.color[i] = (&light->color.x)[i];
    out.intensity = light->intensity;
    out.range = light->range;
    out.startDistance = light->rangeStart;
    // The range is reported twice so that the result can be given back to LightInfoSet. With
    // rangeStart 2 and range 10, ApplyLightInfo sees 2 and 10 differ and writes the same two
    // values again.
    out.secondRange = light->range;
    out.coneAngles[0] = light->innerAngle;
    out.coneAngles[1] = light->outerAngle;
    out.type = ReportedType(light->lightFlags);
    out.texture = light->textureHandle;
    for (unsigned i = 0; i < 4; ++i)
        out.textureValues[i] = light->settings52[i];
    // Carries the float's bits, not its rounded value: 1.0f travels as 0x3F800000, and
    // ApplyLightInfo turns it back.
    out.textureValues[4] = std::bit_cast<uint32_t>(light->setting68);
    out.secondTexture = light->textureHandle2;
    // Integers and floats are gathered as raw words. Like out.type, they are output only:
    // ApplyLightInfo reads neither.
    const uint32_t reported[LightInfo::kReported] = {light->words80[0], light->words80[1],
                                                     std::bit_cast<uint32_t>(light->distances88[0]),
                                                     std::bit_cast<uint32_t>(light->distances88[1]), light->words96[0]};
    for (unsigned i = 0; i < LightInfo::kReported; ++i)
        out.reported[i] = reported[i];
}

// A changed handle: the old texture (and, while registered, its data) goes,
// the new one is held when it resolves.
void ChangeTexture(GOLight& light, ResourceHandle& handle, RZResource*& texture, ResourceHandle wanted)
{
    // An unchanged handle keeps its texture and reference. A handle that resolved to nothing
    // before is therefore not looked up again.
    if (wanted == handle)
        return;
    const bool registered = GLIsRegistered(light);
    if (texture != nullptr) {
        // The data must go before Release, which may drop the last reference and end the texture's
        // life.
        if (registered && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(texture, false);
        texture->Release();
        texture = nullptr;
    }
    // Stored even when the lookup below finds nothing, so LightInfoGet reports the handle that was
    // asked for.
    handle = wanted;
    // The lookup's reference is the one the light keeps.
    texture = GLHeldResource::IsNone(wanted) ? nullptr : RZResourceMgrBC::GetRes(wanted, false);
    if (texture != nullptr && registered && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(texture, RZ_DISCARDABLE_PRIORITY_LOW, false);
}

void ApplyLightInfo(GOLight& light, const LightInfo& in)
{
    light.kind = in.kind;
    light.range = in.range;
    SetIntensity(light, in.intensity);
    light.color = BUVector3(in.color[0], in.color[1], in.color[2]);
    // Equal distances mean that the pair is not given: 0 and 0 keep in.range and the old
    // rangeStart. With 2 and 8, rangeStart becomes 2 and range becomes 8, replacing the value
    // written above.
    if (in.startDistance != in.secondRange) {
        light.rangeStart = in.startDistance;
        light.range = in.secondRange;
    }
    light.innerAngle = in.coneAngles[0];
    // The cosine is kept beside its angle, in radians, and has to change with it.
    light.innerCos = std::cos(in.coneAngles[0]);
    light.outerAngle = in.coneAngles[1];
    light.outerCos = std::cos(in.coneAngles[1]);
    ChangeTexture(light, light.textureHandle, light.texture, in.texture);
    for (unsigned i = 0; i < 4; ++i)
        light.settings52[i] = in.textureValues[i];
    light.setting68 = std::bit_cast<float>(in.textureValues[4]);
    ChangeTexture(light, light.textureHandle2, light.texture2, in.secondTexture);
    // Comes last so that the volume is computed from the new range and cone.
    if (GLIsRegistered(light))
        light.ComputeBoundingVolume();
}

void LightInfoSet(GameObjHandle handle, GetObjParams* params, const LightInfo& in)
{
    ForEachLight(handle, params, [&in](GOLight& light) { ApplyLightInfo(light, in); });
}

void Shadow3dObjCastGet(GameObjHandle handle, GetObjParams* params, Shadow3dObjCast& out)
{
    // Each light overwrites the output, so the last one visited is what the caller sees. Without a
    // light nothing is written.
    ForEachLight(handle, params, [&out](GOLight& light) {
        out.casts = (light.lightFlags & GOLight::kFlagOrientsShadows) != 0;
        out.value = std::bit_cast<uint32_t>(light.shadow3dSetting);
    });
}

// The managers list registered lights only: one that is not registered
// would stay listed after it is gone.
template <class Mgr>
void FollowCasting(Mgr* manager, GOLight& light, bool was, bool is)
{
    // Comparing the old and new state keeps a light from being added twice or removed when it was
    // not listed by this flag.
    if (manager == nullptr || !GLIsRegistered(light) || was == is)
        return;
    if (is)
        manager->AddLight(&light);
    else
        manager->RemoveLight(&light);
}

void Shadow3dObjCastSet(GameObjHandle handle, GetObjParams* params, const Shadow3dObjCast& in)
{
    ForEachLight(handle, params, [&in](GOLight& light) {
        // Read before the flag changes, since FollowCasting needs the transition and not just the
        // new state.
        const bool was = (light.lightFlags & GOLight::kFlagOrientsShadows) != 0;
        GLSetBits(light.lightFlags, GOLight::kFlagOrientsShadows, in.casts != 0);
        light.shadow3dSetting = std::bit_cast<float>(in.value);
        FollowCasting(gp3dObjShadowsMgr, light, was, in.casts != 0);
    });
}

void LightShadowCastGet(GameObjHandle handle, GetObjParams* params, LightShadowCast& out)
{
    ForEachLight(handle, params, [&out](GOLight& light) {
        out.casts = (light.lightFlags & GOLight::kFlagCastsShadows) != 0;
        out.value = std::bit_cast<uint32_t>(light.lightShadowSetting);
        out.smallValue = (light.lightFlags >> kSmallValueShift) & kSmallValueMask;
    });
}

void LightShadowCastSet(GameObjHandle handle, GetObjParams* params, const LightShadowCast& in)
{
    ForEachLight(handle, params, [&in](GOLight& light) {
        const bool was = (light.lightFlags & GOLight::kFlagCastsShadows) != 0;
        GLSetBits(light.lightFlags, GOLight::kFlagCastsShadows, in.casts != 0);
        light.lightShadowSetting = std::bit_cast<float>(in.value);
        // The old three bits are cleared before the new ones go in. The mask cuts 9 down to 1;
        // without it the extra bit would spill into bit 24.
        light.lightFlags = (light.lightFlags & ~(kSmallValueMask << kSmallValueShift)) |
                           (in.smallValue & kSmallValueMask) << kSmallValueShift;
        // Called after the fields are written, so the manager is handed a light with its new
        // settings.
        FollowCasting(gpLightShadowsMgr, light, was, in.casts != 0);
    });
}

void ShadowMapCastGet(GameObjHandle handle, GetObjParams* params, ShadowMapCast& out)
{
    ForEachLight(handle, params, [&out](GOLight& light) {
        out.casts = (light.lightFlags & kFlagShadowMap) != 0;
        out.second = (light.lightFlags & kFlagShadowMapSecond) != 0;
        for (unsigned i = 0; i < ShadowMapCast::kValues; ++i)
            out.values[i] = light.shadowWords128[i];
    });
}

void ShadowMapCastSet(GameObjHandle handle, GetObjParams* params, const ShadowMapCast& in)
{
    // Unlike the other two shadow setters, this one changes just the light and calls no manager.
    ForEachLight(handle, params, [&in](GOLight& light) {
        GLSetBits(light.lightFlags, kFlagShadowMap, in.casts != 0);
        GLSetBits(light.lightFlags, kFlagShadowMapSecond, in.second != 0);
        for (unsigned i = 0; i < ShadowMapCast::kValues; ++i)
            light.shadowWords128[i] = in.values[i];
    });
}

void GetAffectingLights(AffectingLightsParams& params)
{
    // Without a manager the parameters stay as the caller passed them.
    if (gpLightsMgr != nullptr)
        gpLightsMgr->CalcAffectingLights(&params);
}

} // namespace

// The functions above have internal linkage, so this table is how other code reaches them. Each
// signature must match its slot in APILight_SLOTS.
void GLAPILight::InitAPI()
{
    mAPI.RangeSet = &RangeSet;
    mAPI.IntensitySet = &IntensitySet;
    mAPI.IntensityGet = &IntensityGet;
    mAPI.GetCoffee = &GetCoffee;
    mAPI.RenderCamMaskSet = &RenderCamMaskSet;
    mAPI.RenderCamMaskGet = &RenderCamMaskGet;
    mAPI.ColorSet = &ColorSet;
    mAPI.ColorGet = &ColorGet;
    mAPI.LightInfoGet = &LightInfoGet;
    mAPI.LightInfoSet = &LightInfoSet;
    mAPI.Shadow3dObjCastGet = &Shadow3dObjCastGet;
    mAPI.Shadow3dObjCastSet = &Shadow3dObjCastSet;
    mAPI.LightShadowCastGet = &LightShadowCastGet;
    mAPI.LightShadowCastSet = &LightShadowCastSet;
    mAPI.ShadowMapCastGet = &ShadowMapCastGet;
    mAPI.ShadowMapCastSet = &ShadowMapCastSet;
    mAPI.GetAffectingLights = &GetAffectingLights;
}
