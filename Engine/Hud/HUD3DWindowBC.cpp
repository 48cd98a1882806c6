/*
 * Binds a game object to a HUD window and does the camera arithmetic for it. Parameters are copied
 * in and out by Take and GetWndParams, while binding goes through SetObj, which flags the object
 * it finds and stores its handle. GenerateViewMat and Wnd3DGetScreenCoordFrom3d both put the
 * object's origin one unit in front of the camera.
 */
#include "Engine/Hud/HUD3DWindowBC.h"

#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUDMgrBC.h"
#include "Engine/Hud/HUDWindow.h"

namespace {

// The HUD camera's orthographic depth range and its perspective terms.
constexpr float kNear = 0.05f;
constexpr float kDepthRange = 999.95f;
constexpr float kDepthScale = 1.00005f;
constexpr float kDepthOffset = 0.0500025f;

} // namespace

HUD3DWindowBC::HUD3DWindowBC(HUDWindow* window, const HUD3dWndParam& params) : mpWindow(window)
{
    Take(params);
    // The handle in params is not bound here; that takes a later SetWndParams or SetObj.
    mhObject = kNoGameObjHandle;
}

void HUD3DWindowBC::Take(const HUD3dWndParam& params)
{
    for (unsigned i = 0; i < 3; ++i)
        mafScale[i] = params.afScale[i];
    mafCentre[0] = params.afCentre[0];
    mafCentre[1] = params.afCentre[1];
    mfReservedScale = params.fReservedScale;
    mfFov = params.fFov;
}

bool HUD3DWindowBC::GetWndParams(HUD3dWndParam* params) const
{
    if (params == nullptr)
        return false;
    params->hObject = mhObject;
    for (unsigned i = 0; i < 3; ++i)
        params->afScale[i] = mafScale[i];
    params->afCentre[0] = mafCentre[0];
    params->afCentre[1] = mafCentre[1];
    params->fReservedScale = mfReservedScale;
    params->fFov = mfFov;
    return true;
}

bool HUD3DWindowBC::SetWndParams(const HUD3dWndParam* params)
{
    if (params == nullptr)
        return false;
    Take(*params);
    // This covers the no-object case, which skips SetObj; otherwise SetObj overwrites it, with
    // none if the lookup fails.
    mhObject = params->hObject;
    if (params->hObject != kNoGameObjHandle)
        SetObj(params->hObject, nullptr);
    return true;
}

void HUD3DWindowBC::SetObj(GameObjHandle handle, GetObjParams* params)
{
    if (handle == kNoGameObjHandle) {
        mhObject = kNoGameObjHandle;
        return;
    }
    GOGameObj* object = gpGameObjMgrPtr != nullptr
                            ? gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false)
                            : nullptr;
    if (object == nullptr) {
        mhObject = kNoGameObjHandle;
        return;
    }
    // The object's own handle is kept, since the one passed in may be an alias such as 0x80000001.
    mhObject = object->GetHandle();
    object->AddFlagsRecursive(kObjFlagsBound, true);
}

void HUD3DWindowBC::RemoveObj()
{
    const GameObjHandle handle = mhObject;
    mhObject = kNoGameObjHandle;
    if (handle == kNoGameObjHandle || gpGameObjMgrPtr == nullptr)
        return;
    // Only 0x800 is cleared, so the 0x80 set by binding stays.
    if (GOGameObj* object = gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false))
        object->RemoveFlagsRecursive(kObjFlagHUD, false);
}

// The eye moves by the clipped margins so that the object keeps its place
// on the screen while the viewport shrinks to the visible part.
void HUD3DWindowBC::GenerateViewMat(BUMatrix& view, BUVector3& eye, const BUMatrix& projection, float aspect,
                                    const BUVector3& scale, const BURect& w, const BURect& v)
{
    // Margins cut off each side, zero where the window does not stick out. Window x 0, width 200
    // and visible x 50, width 150 give left 50 and right 0.
    const float left = w.mX < v.mX ? v.mX - w.mX : 0.0f;
    const float right = w.mX + w.mWidth > v.mX + v.mWidth ? (w.mX + w.mWidth) - (v.mX + v.mWidth) : 0.0f;
    const float top = w.mY < v.mY ? v.mY - w.mY : 0.0f;
    const float bottom = w.mY + w.mHeight > v.mY + v.mHeight ? (w.mY + w.mHeight) - (v.mY + v.mHeight) : 0.0f;
    const float p00 = projection.m[0][0];
    const bool visible = v.mWidth > 0.0f && v.mHeight > 0.0f && p00 != 0.0f && aspect != 0.0f;
    // With those numbers and p00 = 2, eye.x is 50 / 300 = 0.167. The object's origin then lands a
    // third of the half width 75 left of the viewport centre 125, at pixel 100, which is the
    // centre of the unclipped window.
    eye.x = visible ? (left - right) / (p00 * v.mWidth) : 0.0f;
    // Bottom minus top, because screen y grows downwards while view y grows upwards.
    eye.y = visible ? (bottom - top) / (p00 * aspect * v.mHeight) : 0.0f;
    eye.z = -1.0f;
    view.SetIdentity();
    view.m[0][0] = (visible ? w.mWidth / v.mWidth : 1.0f) * scale.x;
    view.m[1][1] = (visible ? w.mHeight / v.mHeight : 1.0f) * scale.y;
    view.m[2][2] = scale.z;
    view.m[3][0] = -eye.x;
    view.m[3][1] = -eye.y;
    view.m[3][2] = 1.0f;
    view.m[3][3] = 1.0f;
}

void HUD3DWindowBC::Wnd3DGetScreenCoordFrom3d(unsigned mode, BUVector3 point, BUVector2* out) const
{
    if (out == nullptr || mpWindow == nullptr)
        return;
    const unsigned screen = mpWindow->GetScreen();
    const float* rect = mpWindow->GetComputedRect();
    const float pixelAspect = float(HUDMgrBC::GetScreenWidthOf(screen)) / float(HUDMgrBC::GetScreenHeightOf(screen));
    const float windowAspect = rect[3] != 0.0f ? rect[2] / rect[3] : 1.0f;
    const float aspect = HUDMgrBC::ReadGraphicsState().afAspect[screen] / pixelAspect * windowAspect;
    const BUVector3 p(point.x, point.y, 1.0f - point.z);
    float x = 0.0f;
    float y = 0.0f;
    float w = 1.0f;
    if (mfFov == 0.0f) {
        x = 2.0f * p.x;
        y = 2.0f * aspect * p.y;
    } else {
        // Cotangent of half the field of view: at 90 degrees it is 1, so at depth 1 a y of 1
        // reaches the top edge.
        const float c = std::cos(mfFov * 0.5f) / std::sin(mfFov * 0.5f);
        x = p.x * c / aspect;
        y = p.y * c;
        w = p.z;
    }
    // In perspective a point at z = 1 has depth 0 and is left undivided.
    if (w != 0.0f) {
        x /= w;
        y /= w;
    }
    float fx = (0.5f + 0.5f * x) * rect[2];
    float fy = (0.5f - 0.5f * y) * rect[3];
    if ((mode & kModeScreen) != 0) {
        fx += rect[0];
        fy += rect[1];
    }
    // The screen position was added in pixels, so mode 1 divides it by the window's size as well.
    if ((mode & kModePixels) == 0) {
        fx = rect[2] != 0.0f ? fx / rect[2] : 0.0f;
        fy = rect[3] != 0.0f ? fy / rect[3] : 0.0f;
    }
    *out = BUVector2(fx, fy);
}
