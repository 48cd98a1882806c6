/*
 * Keeps a shadow's box entry in the clipping manager and advances the fade of a shadow LOD.
 * Registering adds the box and computes its volume straight away from the owner's sphere and
 * shadow settings, and the destructor gives the entry back. The fade is independent of the box and
 * runs on a frame number and a frame time.
 */
#include "Engine/GameObj/GO3dObjShadow.h"

#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"

namespace {

constexpr uint32_t kLowFrameMask = 0xFFFF;

} // namespace

GO3dObjShadow::~GO3dObjShadow()
{
    RegisterToClippingMgr(false);
}

void GO3dObjShadow::RegisterToClippingMgr(bool on)
{
    if (IsRegistered() == on || !gpClippingMgrPtr)
        return;
    if (!on) {
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableBox*>(this));
        return;
    }
    gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableBox*>(this), kClipKind);
    ComputeBoundingVolume();
}

void GO3dObjShadow::ComputeBoundingVolume()
{
    GO3dObjAdvanced* advanced = owner ? owner->GetOrCreateAdvanced() : nullptr;
    // Without an owner or its source info the box keeps its last volume.
    if (!advanced || !owner->sourceInfo)
        return;
    if (!advanced->casterInfos)
        advanced->casterInfos = new GR3dObjShadowCasterInfos;
    if (!advanced->casterInfos)
        return;
    const GOShadowSourceParams& params = owner->sourceInfo->shadowParams;
    const BUVector3 d = advanced->casterInfos->mShadowDirection * (params.ShadowDistance() * BUMath::kHalf);
    BUVector3 centre;
    float radius = 0.0f;
    owner->GetBoundingSphere(&centre, &radius);
    const float grow = (params.flags & GOShadowSourceParams::kFlagBoxFromRadius) ? radius
                                                                               : params.values[GOShadowSourceParams::kValueBoxRadius];
    // The half offset serves as both shift and extent, so the box reaches from the owner to the
    // full shadow distance. With direction (0, -1, 0), distance 10 and radius 2, d.y is -5 and the
    // half height 7, which spans y from -12 to +2 around the owner's centre.
    SetBoundingVolume(BUBox(centre + d, BUVector3(std::fabs(d.x) + grow, std::fabs(d.y) + grow, std::fabs(d.z) + grow)));
}

void ShadowLODInfo::Update()
{
    const GEEngineMgr* engine = gpEngineMgrPtr;
    Update(engine ? engine->GetFrameCounter() : 0, engine ? engine->GetClampedFrameTime() : 0.0f);
}

void ShadowLODInfo::Update(uint32_t frame, float frameTime)
{
    // lastFrame holds 16 bits, so both sides are cut to 16 bits to survive the wrap: lastFrame
    // 0xFFFF is followed by frame 0x10000, and both sides give 0.
    if ((frame & kLowFrameMask) != ((lastFrame + 1u) & kLowFrameMask)) {
        fadeFlags = 0;
        fade = 0.0f;
        return;
    }
    // A frame of 0.1 s moves the fade by 0.2.
    const float step = kFadeRate * frameTime;
    if (fadeFlags & kFadingIn) {
        fade += step;
        if (fade >= 1.0f) {
            fadeFlags &= ~kFadingIn;
            fade = 1.0f;
        }
    }
    if (fadeFlags & kFadingOut) {
        fade -= step;
        if (fade <= 0.0f) {
            // kVisible stays set during the fade-out and is cleared together with kFadingOut once
            // the fade reaches zero.
            fadeFlags &= ~(kVisible | kFadingOut);
            fade = 0.0f;
        }
    }
}
