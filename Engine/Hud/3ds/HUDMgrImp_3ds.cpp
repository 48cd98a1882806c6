/*
 * Prepares a screen's HUD for drawing. RenderRoot picks the root window, and UpdateHuds walks the
 * tree below it, placing the windows, uniting the rectangles of the 3D ones and gathering the
 * light masks of their objects. The gathered mask then goes to the HUD camera, and the stereo
 * camera computes its matrices from the graphics state. The constructor gives the stereo camera
 * its base position and frustum, which that calculation starts from.
 */
#include "Engine/Hud/3ds/HUDMgrImp.h"

#include <cmath>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Hud/HUD3DWindow.h"

namespace {

// The base camera: at the origin, looking along +z.
constexpr nn::math::VEC3 kBasePosition{0.0f, 0.0f, 0.0f};
constexpr nn::math::VEC3 kBaseRight{1.0f, 0.0f, 0.0f};
constexpr nn::math::VEC3 kBaseUp{0.0f, 1.0f, 0.0f};
constexpr nn::math::VEC3 kBaseTarget{0.0f, 0.0f, 1.0f};
// The base frustum: a quarter turn of vertical field of view, the upper
// screen's aspect, the HUD camera's planes.
constexpr float kHalfFov = 0.78539816f;
constexpr float kBaseAspect = 400.0f / 240.0f;
constexpr float kBaseNear = 0.05f;
constexpr float kBaseFar = 1000.0f;
// Both stereo mode bits (allowed, set) must be on for a stereo HUD.
constexpr uint8_t kStereoBits = 0x1 | 0x4;
// The attribute's object: the running logic instance's, or none.
constexpr GameObjHandle kNoObject = 0x80000006u;

nn::math::MTX44 BaseFrustum()
{
    const float t = std::tan(kHalfFov);
    nn::math::MTX44 p{};
    // The tangent of 45 degrees is 1, so the vertical scale is 1 and the horizontal one 240 / 400
    // = 0.6.
    p.m[0][0] = 1.0f / (t * kBaseAspect);
    p.m[1][1] = 1.0f / t;
    // With w = -z, depth runs from 0 at the near plane to -1 at the far one: z = -0.05 gives -0.05
    // + 0.05 = 0, and z = -1000 gives about -1000 / 1000.
    p.m[2][2] = kBaseFar / (kBaseFar - kBaseNear);
    p.m[2][3] = kBaseFar * kBaseNear / (kBaseFar - kBaseNear);
    p.m[3][2] = -1.0f;
    return p;
}

} // namespace

HUDMgrImp::HUDMgrImp()
{
    GECallTrace::Record("HUDMgrImp::HUDMgrImp");
    mStereoCamera.Initialize();
    mStereoCamera.SetBaseCamera(&kBasePosition, &kBaseRight, &kBaseUp, &kBaseTarget);
    const nn::math::MTX44 frustum = BaseFrustum();
    mStereoCamera.SetBaseFrustum(&frustum);
}

HUDMgrImp::~HUDMgrImp()
{
    GECallTrace::Record("HUDMgrImp::~HUDMgrImp");
}

HUDWindow* HUDMgrImp::RenderRoot(Screens_e screen, BURect* rect3D)
{
    HUDWindow* root = GetWin(screen == SCREEN_BOTTOM ? HUDWindowBC::kLowerRoot : HUDWindowBC::kUpperRoot);
    // A null return leaves the window count, the stereo factor and rect3D as they were.
    if (root == nullptr || !root->WillRender())
        return nullptr;
    // Must be zero before the walk, since UpdateHuds takes a zero count to mean that rect3D holds
    // nothing yet.
    mui3DWindowCount = 0;
    unsigned lightMask = 0;
    UpdateHuds(root, rect3D, &lightMask);
    UpdateHudCamera(lightMask);
    const HUDGraphicsStateStandIn state = ReadGraphicsState();
    // One bit is not enough: 0x4 alone masks to 0x4, not 0x5, and the factor becomes 0.
    const bool stereo = (state.ucStereoFlags & kStereoBits) == kStereoBits && GRRenderHUD::msbUpperHUDStereo;
    mfLastStereoFactor = stereo ? state.fFactor : 0.0f;
    mStereoCamera.SetLimitParallax(state.fLimitParallax);
    nn::math::MTX44 projections[2];
    nn::math::MTX34 views[2];
    mStereoCamera.CalculateMatrices(&projections[0], &views[0], &projections[1], &views[1], state.fDepthLevel,
                                    mfLastStereoFactor, nn::math::PIVOT_UPSIDE_TO_TOP);
    return root;
}

// Every window is placed on the way down, so the 3D windows' rectangles
// are this frame's.
void HUDMgrImp::UpdateHuds(HUDWindow* window, BURect* rect3D, unsigned* lightMask)
{
    window->ComputePos(false);
    if (const HUD3DWindow* attribute = window->Get3DAttribute()) {
        const float* r = window->GetVisibleRect();
        const BURect visible(r[0], r[1], r[2], r[3]);
        if (rect3D != nullptr) {
            if (mui3DWindowCount == 0)
                *rect3D = visible;
            else
                rect3D->UnionRect(visible);
        }
        ++mui3DWindowCount;
        const GameObjHandle handle = attribute->GetObj();
        GOGameObj* object = handle != kNoObject && gpGameObjMgrPtr != nullptr
                                ? gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false)
                                : nullptr;
        // The type is tested before the cast because the lookup accepts objects of other types
        // too.
        if (object != nullptr && object->type == GAMEOBJ_3DOBJ)
            *lightMask |= static_cast<GO3dObj*>(object)->lightEffectMask;
    }
    for (HUDWindow* child = window->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        UpdateHuds(child, rect3D, lightMask);
}
