/*
 * Fills a light from its packed record, ties it to the managers that use it, and copies it. Load
 * replaces many stored zeros with usable defaults and fetches up to two textures by name. Register
 * gives point, spot and projector lights a clip sphere, acquires the texture data and joins the
 * shadow lists and, if flagged, the HUD list. Unregister undoes this, and the destructor repeats
 * the undoing for a light that is still registered.
 */
#include "Engine/GameObj/GOLight.h"

#include <cfloat>
#include <cmath>

#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GORenderCamMask.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<GOLight, 16> GOLight::sPool;

namespace {

constexpr float kColorScale = 1.0f / 255.0f;
constexpr float kRangeNudge = 0.001f;
constexpr float kRangeStep = 1.0f;
constexpr float kSetting68Floor = 0.01f;
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

float OneWhenZero(float value)
{
    return value == 0.0f ? 1.0f : value;
}

float MaxWhenZero(float value)
{
    return value == 0.0f ? FLT_MAX : value;
}

// (0, 0) is no distance at all; a start of 0 moves both ends out a little;
// an end of 0 is no end.
void LoadDistancePair(const CMChunkGOLight& record, unsigned offset, float (&pair)[2])
{
    const float start = record.F32(offset);
    const float end = record.F32(offset + 4);
    // Worked through, (0, 20) gives 0.001 and 20.001, (5, 0) gives 5 and FLT_MAX, and (0, 0) gives
    // FLT_MAX twice. The test for both zero must come first, or that last pair would end up as
    // 0.001 and 0.001.
    if (start == 0.0f && end == 0.0f) {
        pair[0] = pair[1] = FLT_MAX;
    } else if (start == 0.0f) {
        pair[0] = kRangeNudge;
        pair[1] = end + kRangeNudge;
    } else {
        pair[0] = start;
        pair[1] = end == 0.0f ? FLT_MAX : end;
    }
}

// A texture by name, kept with the lookup's reference; none for 0 or -1.
void LoadTexture(uint32_t nameCrc, ResourceHandle& handle, RZResource*& texture)
{
    // An early return leaves handle and texture as they were, which is why LoadTextures calls
    // ReleaseTextures first.
    if (nameCrc == 0 || nameCrc == kNoTexture || !gpResourceMgrPtr)
        return;
    handle = gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_TEXTURE, nameCrc, false);
    texture = RZResourceMgrBC::GetRes(handle, false);
}

// The count comes from the destination array's size, so resizing such a field also changes how
// many record bytes are read.
template <size_t N>
void LoadWords(const CMChunkGOLight& record, unsigned offset, uint32_t (&out)[N])
{
    for (size_t i = 0; i < N; ++i)
        out[i] = record.U32(static_cast<unsigned>(offset + i * 4));
}

template <size_t N>
void LoadFloats(const CMChunkGOLight& record, unsigned offset, float (&out)[N])
{
    for (size_t i = 0; i < N; ++i)
        out[i] = record.F32(static_cast<unsigned>(offset + i * 4));
}

} // namespace

GOLight::~GOLight()
{
    DeleteLogic();
    // The clipping manager was given the address of the clipSphere member, and the lists that of
    // the light itself, so these ties must be cut before the memory goes.
    if (clipSphere.mpEntry && gpClippingMgrPtr)
        gpClippingMgrPtr->UnregisterClippable<GRClippableObjSphere>(&clipSphere);
    LeaveLists();
    ReleaseTextureData();
}

void GOLight::Load(const CMChunkGOLight& record, const char*)
{
    lightFlags = record.U32(0);
    const bool ambient = (lightFlags & kKindAmbient) != 0;
    // Ambient records keep colour and intensity four bytes earlier than the other kinds. Colour
    // bytes are scaled to 0..1, so 51 becomes 0.2.
    const unsigned colorAt = ambient ? 4 : 8;
    color = BUVector3(record.U8(colorAt), record.U8(colorAt + 1), record.U8(colorAt + 2)) * kColorScale;
    intensity = record.F32(ambient ? 16 : 20);
    if (intensity > 0.0f)
        lightFlags |= kFlagLit;
    rangeStart = record.F32(28);
    range = record.F32(32);
    // The order of these steps matters. A record of (0, 0) first becomes (0.001, 0.001), then the
    // equality test moves the start to 0.001 - 1 = -0.999; (10, 10) becomes (9, 10). Equal ends
    // are thus pulled one unit apart.
    if (rangeStart == 0.0f) {
        rangeStart = kRangeNudge;
        range += kRangeNudge;
    }
    if (range == 0.0f)
        range = kRangeNudge;
    if (rangeStart == range)
        rangeStart = range - kRangeStep;
    falloff[0] = OneWhenZero(record.F32(104));
    falloff[1] = OneWhenZero(record.F32(108));
    innerAngle = record.F32(36);
    // Cosines are stored beside the angles, which are in radians; code that changes an angle must
    // refresh its cosine too.
    innerCos = std::cos(innerAngle);
    outerAngle = record.F32(40);
    outerCos = std::cos(outerAngle);
    effectMask = record.U32(44);
    LoadTextures(record);
    LoadSettings(record);
}

void GOLight::LoadTextures(const CMChunkGOLight& record)
{
    ReleaseTextures();
    LoadTexture(record.U32(48), textureHandle, texture);
    LoadTexture(record.U32(164), textureHandle2, texture2);
}

void GOLight::LoadSettings(const CMChunkGOLight& record)
{
    LoadWords(record, 52, settings52);
    setting68 = std::fmax(record.F32(68), kSetting68Floor);
    LoadWords(record, 80, words80);
    LoadWords(record, 184, words184);
    // This flag is not taken from the record: whatever the stored flags say, it starts cleared.
    lightFlags &= ~kFlagAlternativeRange;
    LoadDistancePair(record, 72, cameraFadeDistances);
    LoadDistancePair(record, 156, distancePair2);
    shadow3dSetting = record.F32(120);
    lightShadowSetting = record.F32(124);
    LoadWords(record, 128, shadowWords128);
    LoadFloats(record, 144, shadowDistances);
    shadowMapScale = record.F32(152);
    shadowMapSetting = OneWhenZero(record.F32(204));
    distances88[0] = MaxWhenZero(record.F32(88));
    distances88[1] = MaxWhenZero(record.F32(92));
    LoadWords(record, 96, words96);
    LoadFloats(record, 112, ranges112);
    LoadFloats(record, 168, projectorRect);
    word208 = record.U32(208);
}

void GOLight::NotifyUpdateFrame()
{
    ComputeBoundingVolume();
}

void GOLight::AcquireTextureData()
{
    // The flag pairs each acquire with one release, however often Register or Unregister runs, and
    // is set even when the light has no textures. ReleaseTextureData walks the current pointers,
    // so neither texture should be swapped while the data is held.
    if (mbTextureDataHeld || !gpResourceMgrPtr)
        return;
    for (RZResource* resource : {texture, texture2}) {
        if (resource)
            gpResourceMgrPtr->AcquireDiscardableData(resource, RZ_DISCARDABLE_PRIORITY_LOW, false);
    }
    mbTextureDataHeld = true;
}

void GOLight::ReleaseTextureData()
{
    if (!mbTextureDataHeld || !gpResourceMgrPtr)
        return;
    for (RZResource* resource : {texture, texture2}) {
        if (resource)
            gpResourceMgrPtr->ReleaseDiscardableData(resource, false);
    }
    mbTextureDataHeld = false;
}

void GOLight::JoinLists()
{
    if ((lightFlags & kFlagLightsHud) && gpHUDMgrPtr)
        gpHUDMgrPtr->AddHudLight(this);
    if (gpLightShadowsMgr)
        gpLightShadowsMgr->AddLight(this);
    if (gp3dObjShadowsMgr)
        gp3dObjShadowsMgr->AddLight(this);
}

// By membership, not by the flags, which game code may have changed since.
void GOLight::LeaveLists()
{
    // This can run for a light that is in none of the lists, for instance in the destructor after
    // Unregister, so a manager may be asked to remove a light it does not hold.
    if (gpHUDMgrPtr)
        gpHUDMgrPtr->RemoveHudLight(this);
    if (gpLightShadowsMgr)
        gpLightShadowsMgr->RemoveLight(this);
    if (gp3dObjShadowsMgr)
        gp3dObjShadowsMgr->RemoveLight(this);
}

void GOLight::Register()
{
    GOGameObj::Register();
    // GRCLIPOBJ_NEW serves as the marker for no sphere: kinds outside the switch, such as ambient,
    // are registered without one and do not get the frame-update flag here.
    GRClipObjType_e kind = GRCLIPOBJ_NEW;
    switch (GetKind()) {
    case kKindPoint:
        kind = kClipKindPoint;
        break;
    case kKindSpot:
        kind = kClipKindSpot;
        break;
    case kKindProjector:
        kind = kClipKindProjector;
        break;
    default:
        break;
    }
    if (kind != GRCLIPOBJ_NEW && !clipSphere.mpEntry && gpClippingMgrPtr) {
        gpClippingMgrPtr->RegisterClippableObjSphere(&clipSphere, kind);
        flags |= kFlagNotifyUpdateFrame;
        ComputeBoundingVolume();
    }
    AcquireTextureData();
    JoinLists();
}

// The clip entry is unlinked only when the light holds one.
void GOLight::Unregister(bool arg)
{
    GOGameObj::Unregister(arg);
    if (clipSphere.mpEntry && gpClippingMgrPtr) {
        flags &= ~kFlagNotifyUpdateFrame;
        gpClippingMgrPtr->UnregisterClippable<GRClippableObjSphere>(&clipSphere);
    }
    ReleaseTextureData();
    LeaveLists();
}

GOGameObj* GOLight::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    if (!target)
        target = new GOLight(nameCrc);
    if (!target)
        return nullptr;
    GOLight& copy = *static_cast<GOLight*>(target);
    CopySettingsTo(copy);
    copy.CopyTexturesFrom(*this);
    // The camera mask is derived from the destination package, not taken from this light.
    // CopySettingsTo also passes over the clip entry and the held flag, which belong to each
    // light's own registration.
    copy.clipSphere.muiRenderCamMask = PackageRenderCamMask(package);
    return GOGameObj::Copy(args, flag, package, target);
}

void GOLight::CopySettingsTo(GOLight& copy) const
{
    // Fields are copied one by one, so a field added to Load needs a line here too, or copies will
    // miss it. The values are already adjusted, and cosines travel with their angles, so nothing
    // is recomputed.
    copy.lightFlags = lightFlags;
    copy.color = color;
    copy.intensity = intensity;
    copy.rangeStart = rangeStart;
    copy.range = range;
    std::copy(std::begin(falloff), std::end(falloff), copy.falloff);
    copy.innerAngle = innerAngle;
    copy.innerCos = innerCos;
    copy.outerAngle = outerAngle;
    copy.outerCos = outerCos;
    copy.effectMask = effectMask;
    std::copy(std::begin(settings52), std::end(settings52), copy.settings52);
    copy.setting68 = setting68;
    std::copy(std::begin(distances88), std::end(distances88), copy.distances88);
    std::copy(std::begin(words96), std::end(words96), copy.words96);
    std::copy(std::begin(ranges112), std::end(ranges112), copy.ranges112);
    std::copy(std::begin(words80), std::end(words80), copy.words80);
    std::copy(std::begin(words184), std::end(words184), copy.words184);
    std::copy(std::begin(cameraFadeDistances), std::end(cameraFadeDistances), copy.cameraFadeDistances);
    copy.shadow3dSetting = shadow3dSetting;
    copy.lightShadowSetting = lightShadowSetting;
    std::copy(std::begin(shadowWords128), std::end(shadowWords128), copy.shadowWords128);
    std::copy(std::begin(shadowDistances), std::end(shadowDistances), copy.shadowDistances);
    copy.shadowMapScale = shadowMapScale;
    std::copy(std::begin(distancePair2), std::end(distancePair2), copy.distancePair2);
    copy.shadowMapSetting = shadowMapSetting;
    copy.word208 = word208;
    std::copy(std::begin(projectorRect), std::end(projectorRect), copy.projectorRect);
}
