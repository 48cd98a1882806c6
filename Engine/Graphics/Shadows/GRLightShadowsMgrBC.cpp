/*
 * Keeps one shadow record per registered spot light and rebuilds it each frame from the casters in
 * the light's cone. SetupLightShadows drives the work: it gathers casters, releases textures by
 * the number needed, then per light sets the matrices, refreshes the triangle cache and draws the
 * casters. Registration, removal and set-up take mCS, while GatherCasters and SetupMatrices rely
 * on the caller's lock.
 */
#include "Engine/Graphics/Shadows/GRLightShadowsMgrBC.h"

#include <algorithm>
#include <iterator>

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjCachedShadowsMgrBC.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"

GRLightShadowsMgr* gpLightShadowsMgr = nullptr;

void GRLightShadowsMgrBC::AddLight(GOLight* light)
{
    if (light->GetKind() != GOLight::kKindSpot || !(light->lightFlags & GOLight::kFlagCastsShadows))
        return;
    BUScopedLock lock(mCS);
    // A light that the list does not take gets no record, which keeps records and listed lights
    // one to one.
    if (!mLights.Add(light, light->shadowState, kLightCastsMark))
        return;
    auto shadow = std::make_unique<LightShadow>();
    shadow->mpLight = light;
    mShadows.push_back(std::move(shadow));
}

void GRLightShadowsMgrBC::RemoveLight(GOLight* light)
{
    BUScopedLock lock(mCS);
    if (!mLights.Remove(light, light->shadowState, kLightCastsMark))
        return;
    // This destroys the record, so a pointer FindShadow gave out for the light must not be used
    // afterwards.
    std::erase_if(mShadows, [light](const std::unique_ptr<LightShadow>& s) { return s->mpLight == light; });
}

void GRLightShadowsMgrBC::AddCaster(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    mCasters.Add(object, object->flags3d, kFlags3dCaster);
}

void GRLightShadowsMgrBC::RemoveCaster(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    if (!mCasters.Remove(object, object->flags3d, kFlags3dCaster))
        return;
    // The gathered lists hold plain pointers from the last set-up, so the object has to leave them
    // too.
    for (auto& shadow : mShadows)
        std::erase(shadow->mCasters, object);
}

// Records are allocated one by one, so the pointer stays good when other lights are added.
const GRLightShadowsMgrBC::LightShadow* GRLightShadowsMgrBC::FindShadow(const GOLight* light) const
{
    BUScopedLock lock(mCS);
    for (const auto& shadow : mShadows)
        if (shadow->mpLight == light)
            return shadow.get();
    return nullptr;
}

bool GRLightShadowsMgrBC::GatherCasters(LightShadow& shadow) const
{
    const GOLight& light = *shadow.mpLight;
    // Cleared before the light is tested, so an unlit light keeps no casters from an earlier
    // frame.
    shadow.mCasters.clear();
    if (!light.IsActive() || !(light.lightFlags & GOLight::kFlagLit))
        return false;
    for (uint32_t i = 0; i < mCasters.GetCount(); ++i) {
        GO3dObj* object = mCasters.Get(i);
        BUVector3 centre;
        float radius = 0.0f;
        object->GetBoundingSphere(&centre, &radius);
        if (object->IsActive() && radius > 0.0f && GR3dObjShadowsMgrBC::ConeReaches(light, centre, radius))
            shadow.mCasters.push_back(object);
    }
    return !shadow.mCasters.empty();
}

// Needs at least one caster, as the centre is divided by their number. Two casters of radius 1 at
// x = 0 and x = 4 give centre 2 and radius 2 + 1 = 3, grown to 3.45.
void GRLightShadowsMgrBC::SetupMatrices(LightShadow& shadow, BUSphere& sphere)
{
    const GOLight& light = *shadow.mpLight;
    // A sphere around every caster's.
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    for (const GO3dObj* object : shadow.mCasters) {
        BUVector3 c;
        object->GetBoundingSphere(&c, nullptr);
        centre += c;
    }
    centre = centre * (1.0f / float(shadow.mCasters.size()));
    float radius = 0.0f;
    for (const GO3dObj* object : shadow.mCasters) {
        BUVector3 c;
        float r = 0.0f;
        object->GetBoundingSphere(&c, &r);
        radius = std::max(radius, (c - centre).Length() + r);
    }
    radius *= GR3dObjShadowsMgrBC::kSphereGrowth;

    BUVector3 direction = light.worldMatrix.GetRow(BUMatrix::kForwardRow);
    const float length = direction.Length();
    direction = length > 0.0f ? direction * (1.0f / length) : BUMath::kDown;
    // The shadow reaches from the casters to the end of the light's range.
    const float along = direction.Dot(centre - light.worldMatrix.GetRow(BUMatrix::kTranslationRow));
    // With range 20 and the casters 8 along the axis, the depth is 12. With range 10 only 2 would
    // be left, so the radius, 3.45, is used instead.
    const float depth = std::max(light.range - along, radius);
    const BUVector3 eye = centre - direction * (radius + GR3dObjShadowsMgrBC::kEyeMargin);

    GR3dObjShadowCasterInfos& infos = shadow.mInfos;
    sphere = BUSphere(centre, radius);
    GR3dObjCachedShadowsMgrBC::ComputeViewAndProjMatrices(sphere, eye, light.worldMatrix.GetRow(BUMatrix::kUpRow),
                                                          depth, &infos);
    infos.mShadowDirection = direction;
    infos.mfShadowLength = depth;
    // For radius 3.45 and depth 12 this is 3.45 / 15.45, about 0.22.
    infos.mfRadiusRatio = radius / (radius + depth);
    const float strength = kShadowStrength * std::clamp(light.lightShadowSetting, 0.0f, 1.0f);
    std::fill(std::begin(infos.mafIntensity), std::end(infos.mafIntensity), strength);
    infos.mfLodFade = 1.0f;
    infos.muiSizeClass = kSizeClass;
}

void GRLightShadowsMgrBC::SetupLightShadows()
{
    BUScopedLock lock(mCS);
    SetFrame(gpGraphicsMgrPtr ? gpGraphicsMgrPtr->GetFrameCounter() : 0);
    std::vector<LightShadow*> shown;
    for (auto& shadow : mShadows) {
        // Reset for each record first, so a shadow that finds no casters is passed over by the
        // receiver pass.
        shadow->mbShown = false;
        if (GatherCasters(*shadow))
            shown.push_back(shadow.get());
    }
    // All shadows are counted before the first is drawn, since the textures are released by the
    // number each size class needs; here only one class is used.
    uint32_t perClass[kSizeClasses] = {};
    perClass[kSizeClass] = uint32_t(shown.size());
    FreeRenderedShadowsTextures(perClass);
    for (LightShadow* shadow : shown) {
        BUSphere sphere;
        SetupMatrices(*shadow, sphere);
        // The cache reads the infos, so the matrices must be set first.
        ProcessCache(&shadow->mCache, sphere, &shadow->mInfos, GR3dObjCachedShadowsMgrBC::kCacheGrowth);
        // Without device memory the shadow is skipped this frame.
        shadow->mbShown = RenderObjsToTexture(&shadow->mInfos, shadow->mCasters.data(),
                                              unsigned(shadow->mCasters.size()), true, 0) != nullptr;
    }
}
