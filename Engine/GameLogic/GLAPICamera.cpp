/*
 * Carries out script requests on camera objects: projection values, view rectangle, screen, masks,
 * post effects, render-camera choice and the mapping of world points to the screen. Most setters
 * store into each camera the handle resolves to, while getters read the first one and give a fixed
 * fallback when there is none. Choosing a render camera, texture rendering and the frustum test
 * also go through the camera manager and give up when it is null. Effects this platform keeps live
 * as a record plus a bit in the camera's postFxMask; for the others the slots at most look up the
 * cameras. InitAPI connects the functions to the table.
 */
#include "Engine/GameLogic/GLAPICamera.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/VisibilityQueryParams.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"

// Starts null; InitAPI below fills mAPI and does not touch this pointer.
APICamera* gpAPICamera = nullptr;

namespace {

// Projection values of no camera.
constexpr float kNoProjectionValue = -1.0f;
// Answered by SetRenderToTextureCamera when there is no camera or no manager. A manager result of
// -1 would become this same value in the cast to uint32_t.
constexpr uint32_t kNoTextureCam = 0xFFFFFFFFu;
// A view-rectangle component passes when its bit pattern is at most 1.0's
// (sign clear), or when it is a zero of either sign.
constexpr uint32_t kOneBits = 0x3F800000u;
// Clears the sign, so that 0.0 and -0.0 both compare equal to 0 in IsUnitFraction.
constexpr uint32_t kAbsMask = 0x7FFFFFFFu;
// Set in every negative float, -0.0 included.
constexpr uint32_t kSignBit = 0x80000000u;

// WorldToScreen: the band around the near plane that counts as behind it,
// and how far a point well behind it is pushed back first.
constexpr float kNearBand = 0.01f;
constexpr float kBehindPush = 0.1f;

// Null when the handle gives no camera, so callers that use the result test it first.
GOCamera* FirstCamera(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOCamera>(handle, params, GAMEOBJ_CAMERA);
}

// Passes fn on to the shared walk, which hands it objects filtered by GAMEOBJ_CAMERA.
template <class Fn>
void ForEachCamera(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    GLForEachObjOf<GOCamera>(handle, params, GAMEOBJ_CAMERA, fn);
}

// The walk of the slots that exist for other platforms: it visits the
// cameras and changes nothing.
void WalkOnly(GameObjHandle handle, GetObjParams* params)
{
    ForEachCamera(handle, params, [](GOCamera&) {});
}

// --- Projection --------------------------------------------------------------------------

void SetNearClipping(GameObjHandle handle, GetObjParams* params, float value)
{
    // The negated comparison refuses NaN as well as 0 and negative values, before a camera is
    // touched.
    if (!(value > 0.0f))
        return;
    ForEachCamera(handle, params, [value](GOCamera& camera) { camera.nearClip = value; });
}

float GetNearClipping(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    // SetNearClipping accepts only values above 0, so -1 cannot be mistaken for a distance set
    // through it.
    return camera != nullptr ? camera->nearClip : kNoProjectionValue;
}

void SetFarClipping(GameObjHandle handle, GetObjParams* params, float value)
{
    ForEachCamera(handle, params, [value](GOCamera& camera) {
        // Tested per camera, since each has its own near distance, so one call may change some
        // cameras and skip others. Order counts when both planes move closer: with near at 1, a
        // far value of 0.5 is refused until near has been lowered below it.
        if (value > 0.0f && value > camera.nearClip)
            camera.farClip = value;
    });
}

float GetFarClipping(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    return camera != nullptr ? camera->farClip : kNoProjectionValue;
}

// The angle is in radians, as ProjectionOf passes half of it straight to std::cos and std::sin. No
// range is checked here.
void SetFOVAngle(GameObjHandle handle, GetObjParams* params, float value)
{
    ForEachCamera(handle, params, [value](GOCamera& camera) { camera.fovAngle = value; });
}

float GetFOVAngle(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    return camera != nullptr ? camera->fovAngle : kNoProjectionValue;
}

void SetAspectRatio(GameObjHandle handle, GetObjParams* params, float value)
{
    // Goes through the camera's own setter rather than a field, and GetAspectRatio reads it back
    // the same way.
    ForEachCamera(handle, params, [value](GOCamera& camera) { camera.SetAspectRatio(value); });
}

float GetAspectRatio(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    return camera != nullptr ? camera->GetAspectRatio() : kNoProjectionValue;
}

void SetMode(GameObjHandle handle, GetObjParams* params, CamTypes_e mode)
{
    ForEachCamera(handle, params, [mode](GOCamera& camera) {
        // Both bits are cleared first so that at most one is set afterwards. Any mode other than
        // the two below leaves both clear, and ProjectionOf then builds a perspective matrix.
        camera.cameraFlags &= ~(GOCameraBC::kFlagOrthographic | GOCameraBC::kFlagOffCentre);
        if (mode == CAMTYPE_ORTHOGRAPHIC)
            camera.cameraFlags |= GOCameraBC::kFlagOrthographic;
        else if (mode == CAMTYPE_OFF_CENTRE)
            camera.cameraFlags |= GOCameraBC::kFlagOffCentre;
    });
}

// --- View rectangle, screen, clip camera and mask ----------------------------------------

bool IsUnitFraction(float value)
{
    // Positive floats sort like their bit patterns, so one integer comparison covers the range.
    // 0.5 is 0x3F000000 and passes; 1.5 is 0x3FC00000 and fails; a NaN has a pattern above that of
    // 1.0, or the sign set, and fails too.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return (bits & kAbsMask) == 0 || ((bits & kSignBit) == 0 && bits <= kOneBits);
}

void SetViewRect(GameObjHandle handle, GetObjParams* params, const BURect& rect)
{
    // One bad component refuses the whole rectangle, so a camera never receives part of it.
    for (float value : {rect.mX, rect.mY, rect.mWidth, rect.mHeight})
        if (!IsUnitFraction(value))
            return;
    const GOCameraRect wanted{rect.mX, rect.mY, rect.mWidth, rect.mHeight};
    ForEachCamera(handle, params, [&wanted](GOCamera& camera) {
        // The comparison has to come before the store below, or a change could not be seen. An
        // equal rectangle does not raise the viewport flag.
        if (!(camera.viewRect == wanted))
            camera.cameraFlags |= GOCameraBC::kFlagViewportChanged;
        camera.viewRect = wanted;
    });
}

void GetViewRect(GameObjHandle handle, GetObjParams* params, BURect& out)
{
    const GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr) {
        // Without a camera the answer is the full screen.
        out = BURect(0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    const GOCameraRect& view = camera->viewRect;
    out = BURect(view.x, view.y, view.width, view.height);
}

void SetCamScreen(GameObjHandle handle, GetObjParams* params, Screens_e screen)
{
    // The cast to unsigned turns a negative value into a huge one, so this single comparison
    // refuses both ends of the range.
    if (uint32_t(screen) > uint32_t(SCREEN_BOTTOM))
        return;
    ForEachCamera(handle, params, [screen](GOCamera& camera) {
        // Leaves the viewport flag alone when the camera is already on that screen.
        if (camera.screen == uint8_t(screen))
            return;
        camera.screen = uint8_t(screen);
        camera.cameraFlags |= GOCameraBC::kFlagViewportChanged;
    });
}

Screens_e GetCamScreen(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    // Without a camera the answer is SCREEN_TOP, the same as for a camera that really is on the
    // top screen.
    return camera != nullptr ? Screens_e(camera->screen) : SCREEN_TOP;
}

void SetClipCam(GameObjHandle handle, GetObjParams* params, GameObjHandle clip, GetObjParams* clipParams)
{
    // Looked up once and shared by all the cameras; GAMEOBJ_ALL lets an object of any type serve.
    // A clip handle that finds nothing stores null and so removes the clip camera.
    GOGameObj* clipObject = GLFirstObjectOf<GOGameObj>(clip, clipParams, GAMEOBJ_ALL);
    ForEachCamera(handle, params, [clipObject](GOCamera& camera) { camera.clipCamObject = clipObject; });
}

// Stored only: a camera object is no clip-tree entry.
void CameraSetRenderCamMask(GameObjHandle handle, GetObjParams* params, uint32_t mask)
{
    ForEachCamera(handle, params, [mask](GOCamera& camera) { camera.renderCamMask = mask; });
}

uint32_t CameraGetRenderCamMask(GameObjHandle handle, GetObjParams* params)
{
    const GOCamera* camera = FirstCamera(handle, params);
    // 0 stands both for no camera and for a mask of 0.
    return camera != nullptr ? camera->renderCamMask : 0;
}

// --- Render cameras ----------------------------------------------------------------------

// An inactive camera without a pending activation is activated: at once
// when the running logic may, else between the frame's phases.
void ActivateForRendering(GOCamera& camera)
{
    // The pending test keeps repeated calls from queueing a second request for the same camera.
    if (camera.IsActive() || (camera.flags & GOGameObj::kFlagActivatePending) != 0)
        return;
    if (GEEngineMgr::IsOnMainThreadAndNoWorker("GLAPICamera::SetRenderCam", false))
        camera.Activate();
    else
        gpGameObjMgrPtr->PushObjActivateRequest(&camera, GOGameObjMgrBC::kRequestActivate);
}

void SetRenderCam(GameObjHandle handle, GetObjParams* params, uint32_t screen)
{
    // The screen is checked first, so a bad index activates no camera.
    if (screen >= GRCameraMgr::kScreens || gpCameraMgrPtr == nullptr)
        return;
    GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr)
        return;
    // Activation is started before the manager is given the camera. When it had to be queued, the
    // manager receives a camera that is not active yet.
    ActivateForRendering(*camera);
    gpCameraMgrPtr->SetRenderCam(camera, screen);
}

// The manager holds one entry per screen: any other screen has no camera.
GameObjHandle GetRenderCam(uint32_t screen)
{
    if (screen >= GRCameraMgr::kScreens || gpCameraMgrPtr == nullptr)
        return kNoGameObjHandle;
    GOCamera* camera = gpCameraMgrPtr->GetScreenGameCamera(screen);
    // A screen that has no game camera gives the same answer as a screen out of range.
    return camera != nullptr ? camera->GetHandle() : kNoGameObjHandle;
}

uint32_t SetRenderToTextureCamera(GameObjHandle handle, GetObjParams* params, ResourceHandle texture,
                                  const BURect* rect)
{
    // Only the first camera is used, because the slot returns a single number.
    GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr || gpCameraMgrPtr == nullptr)
        return kNoTextureCam;
    return uint32_t(gpCameraMgrPtr->SetTextureCam(camera, texture, rect));
}

bool IsSphereInFrustum(GameObjHandle handle, GetObjParams* params, const BUVector3& centre, float radius)
{
    const GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr || gpCameraMgrPtr == nullptr)
        return false;
    // The planes belong to the manager's render camera, not to the game camera. A camera object
    // with no render camera therefore answers false, wherever the sphere is.
    const GRCameraBC* render = gpCameraMgrPtr->FindGRCamera(camera, CAMERA_ANY);
    if (render == nullptr)
        return false;
    BU_ASSERT(render->muiPlaneCount <= GRCameraBC::kMaxPlanes, "clip plane count overruns its table");
    for (uint32_t i = 0; i < render->muiPlaneCount; ++i) {
        const BUPlane& plane = render->maPlanes[i];
        // The normals point out of the view volume, so a sphere is rejected once its centre lies
        // more than its radius beyond one plane: 5 units out is rejected with radius 3 and kept
        // with radius 6. This needs unit-length normals.
        if (plane.mNormal.Dot(centre) + plane.mD > radius)
            return false;
    }
    // Not being beyond one single plane is enough, so a sphere just outside a corner can still
    // pass. With no planes at all the answer is true.
    return true;
}

// --- Projection to the screen ------------------------------------------------------------

// Row-vector projection of the camera's settings; every entry not set is 0.
BUMatrix ProjectionOf(const GOCamera& camera)
{
    BUMatrix p;
    for (auto& row : p.m)
        for (float& value : row)
            value = 0.0f;
    const float n = camera.nearClip;
    const float f = camera.farClip;
    // The view rectangle's width and height serve here as the size of the visible volume: x from
    // -width/2 to width/2 maps to -1 to 1. Depth becomes (z - n) / (f - n), so with n = 1 and f =
    // 101 a point at z = 51 gets 0.5.
    if (camera.cameraFlags & GOCameraBC::kFlagOrthographic) {
        p.m[0][0] = 2.0f / camera.viewRect.width;
        p.m[1][1] = 2.0f / camera.viewRect.height;
        p.m[2][2] = 1.0f / (f - n);
        p.m[3][2] = n / (n - f);
        p.m[3][3] = 1.0f;
        return p;
    }
    const float half = camera.fovAngle * 0.5f;
    // Cotangent of half the angle: a field of view of pi/2 gives 1. It scales y directly and x
    // after division by the aspect ratio, so the angle is the vertical one.
    const float cot = std::cos(half) / std::sin(half);
    p.m[0][0] = cot / camera.GetAspectRatio();
    p.m[1][1] = cot;
    p.m[2][2] = f / (f - n);
    // Puts the view z into w. After the division by w, depth is f(z - n) / (z(f - n)): 0 at the
    // near plane and 1 at the far plane.
    p.m[2][3] = 1.0f;
    p.m[3][2] = -n * f / (f - n);
    return p;
}

// A view point on or behind the near plane is mirrored through it before
// the projection, so it lands off screen on the far side with a negative
// depth instead of wrapping through the camera.
BUVector3 Project(const BUMatrix& projection, BUVector3 view, float n)
{
    BUVector3 out;
    // Points clearly in front of the near plane take the ordinary path. The negated comparison
    // sends a NaN z this way too.
    if (!(view.z < n + kNearBand)) {
        projection.TransformPoint(out, view);
        return out;
    }
    // Changes only the local copy of the point. Points inside the band are not pushed, only those
    // beyond it.
    if (view.z < n - kNearBand)
        view.z -= kBehindPush;
    // The new z is 2n - z. With n = 1, a point at z = 0.5 is first pushed to 0.4 and then mirrored
    // to 1.6, which is in front of the near plane and can be projected.
    const BUVector3 mirrored(-view.x, -view.y, n - (view.z - n));
    projection.TransformPoint(out, mirrored);
    // Undoes the sign change of y made by the mirroring, so only x stays flipped in the result.
    out.y = -out.y;
    // Marks the point as behind: with n = 1 and f = 101 the mirrored z of 1.6 has depth of about
    // 0.379, which is returned as -0.379.
    out.z = -out.z;
    return out;
}

void WorldToScreen(GameObjHandle handle, GetObjParams* params, const BUVector3& world, uint32_t flags, BUVector3& out)
{
    const GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr) {
        // The negative depth matches what a point behind the camera gets, so a caller testing the
        // sign of z treats both alike.
        out = BUVector3(0.0f, 0.0f, -1.0f);
        return;
    }
    BUMatrix view;
    // The camera's world matrix takes camera space to world space; its inverse brings the point
    // into view space, where z is the distance ahead that Project compares with nearClip.
    camera->worldMatrix.Invert(view);
    BUVector3 viewPoint;
    view.TransformPoint(viewPoint, world);
    BUVector3 projected = Project(ProjectionOf(*camera), viewPoint, camera->nearClip);
    // Clamping holds an off-screen point at the screen's edge: a projected x of 3 ends as 1.0, but
    // as 2.0 with the unclamped flag. Depth is not clamped in either case.
    if ((flags & GLAPICamera::kWorldToScreenUnclamped) == 0) {
        projected.x = std::clamp(projected.x, -1.0f, 1.0f);
        projected.y = std::clamp(projected.y, -1.0f, 1.0f);
    }
    // Maps -1..1 to 0..1 and turns y over, so 0 is the top edge. A projected (0.5, 0.5) becomes
    // (0.75, 0.25).
    out = BUVector3(0.5f + 0.5f * projected.x, 0.5f - 0.5f * projected.y, projected.z);
}

void WorldToScreen_Deprecated(GameObjHandle handle, GetObjParams* params, const BUVector3& world, BUVector3& out)
{
    // The older slot has no flags and leaves positions unclamped, so its results may lie outside
    // 0..1.
    WorldToScreen(handle, params, world, GLAPICamera::kWorldToScreenUnclamped, out);
}

// --- Post effects ------------------------------------------------------------------------

// A getter of an effect this platform keeps: the first camera's record and
// whether the effect is on; without a camera false, nothing written.
template <class Record, Record GOCameraImp::*kField, uint32_t kBit>
bool PostFxGet(GameObjHandle handle, GetObjParams* params, Record& out)
{
    const GOCamera* camera = FirstCamera(handle, params);
    if (camera == nullptr)
        return false;
    // Written even while the effect is off, so the caller must use the return value to tell
    // whether the record is in force.
    out = camera->*kField;
    return (camera->postFxMask & kBit) != 0;
}

// A record turns the effect on and is kept; null turns it off.
template <class Record, Record GOCameraImp::*kField, uint32_t kBit>
void PostFxSet(GameObjHandle handle, GetObjParams* params, const Record* in)
{
    ForEachCamera(handle, params, [in](GOCamera& camera) {
        // Only this effect's bit changes; the other effects share the same mask.
        GLSetBits(camera.postFxMask, kBit, in != nullptr);
        // On null the old record stays, so PostFxGet still hands it out, now with false.
        if (in != nullptr)
            camera.*kField = *in;
    });
}

// The halo shows only while both of its values are above 0.
void PostFxSetHalo(GameObjHandle handle, GetObjParams* params, const PostFx_Halo* in)
{
    ForEachCamera(handle, params, [in](GOCamera& camera) {
        if (in == nullptr) {
            // Turns the halo off but keeps its last record.
            camera.postFxMask &= ~GOCameraImp::kPostFxHalo;
            return;
        }
        // The record below is stored whatever this decides: values of 0.5 and 0 leave the halo
        // off, yet the getter returns them.
        GLSetBits(camera.postFxMask, GOCameraImp::kPostFxHalo, in->values[0] > 0.0f && in->values[1] > 0.0f);
        camera.halo = *in;
    });
}

// Effects of other platforms. A getter resolves the first camera and
// answers false; a setter walks the cameras.
template <class Record>
bool PostFxGetResolveOnly(GameObjHandle handle, GetObjParams* params, Record&)
{
    // The result is dropped on purpose and the caller's record stays unwritten.
    FirstCamera(handle, params);
    return false;
}

template <class Record>
void PostFxSetWalkOnly(GameObjHandle handle, GetObjParams* params, const Record*)
{
    // The record is ignored, so null and a filled record have the same effect.
    WalkOnly(handle, params);
}

// Effects whose slots answer at once.
template <class Record>
bool PostFxGetNone(GameObjHandle, GetObjParams*, Record&)
{
    // No camera is looked up, and the caller's record stays unwritten.
    return false;
}

template <class Record>
void PostFxSetNone(GameObjHandle, GetObjParams*, const Record*)
{}

// --- Slots of other platforms ------------------------------------------------------------

void ResetLODTransition(GameObjHandle, GetObjParams*) {}

// The distance is ignored; only the walk takes place.
void SetLODTransitionResetDistance(GameObjHandle handle, GetObjParams* params, float)
{
    WalkOnly(handle, params);
}

void ShadowMapGetParams(GameObjHandle handle, GetObjParams* params, ShadowMapParams&)
{
    // The caller's parameters are not written, so they keep whatever they held before the call.
    FirstCamera(handle, params);
}

void ShadowMapSetParams(GameObjHandle handle, GetObjParams* params, const ShadowMapParams*)
{
    WalkOnly(handle, params);
}

void ShadowMapSetSpotLightSelector_Deprecated(GameObjHandle, GetObjParams*) {}

void ShadowMapSetTransitionTime(float) {}

void ShadowMapResetTransitionTime() {}

void SetDrawMask(GameObjHandle, GetObjParams*, HUDWndHandle, bool, bool) {}

void StereoRenderingSetParams(GameObjHandle handle, GetObjParams* params, float, float, float)
{
    WalkOnly(handle, params);
}

void StereoRenderingGetParams(GameObjHandle handle, GetObjParams* params, float&, float&, float&)
{
    // Leaves the three floats as the caller set them; they need values before the call if they are
    // read after it.
    WalkOnly(handle, params);
}

void QueryVisibility(const VisibilityQueryParams& query)
{
    // The handle and its params travel inside the query here instead of as separate arguments.
    // Nothing is written as an answer.
    WalkOnly(query.mHandle, query.mParams);
}

void SetShadowSelectorObj(GameObjHandle, GetObjParams*, GameObjHandle) {}

void SetRenderingMode(GameObjHandle handle, GetObjParams* params, CameraRenderingMode_e)
{
    WalkOnly(handle, params);
}

} // namespace

void GLAPICamera::InitAPI()
{
    using Cam = GOCameraImp;
    mAPI.SetNearClipping = &SetNearClipping;
    mAPI.GetNearClipping = &GetNearClipping;
    mAPI.SetFarClipping = &SetFarClipping;
    mAPI.GetFarClipping = &GetFarClipping;
    mAPI.SetFOVAngle = &SetFOVAngle;
    mAPI.GetFOVAngle = &GetFOVAngle;
    mAPI.SetAspectRatio = &SetAspectRatio;
    mAPI.GetAspectRatio = &GetAspectRatio;
    mAPI.SetViewRect = &SetViewRect;
    mAPI.GetViewRect = &GetViewRect;
    mAPI.SetRenderCam = &SetRenderCam;
    mAPI.GetRenderCam = &GetRenderCam;
    mAPI.SetMode = &SetMode;
    mAPI.SetClipCam = &SetClipCam;
    mAPI.WorldToScreen_Deprecated = &WorldToScreen_Deprecated;
    mAPI.SetRenderCamMask = &CameraSetRenderCamMask;
    mAPI.GetRenderCamMask = &CameraGetRenderCamMask;
    mAPI.ResetLODTransition = &ResetLODTransition;
    mAPI.SetLODTransitionResetDistance = &SetLODTransitionResetDistance;
    mAPI.PostFxGetMotionBlur = &PostFxGetResolveOnly<PostFx_MotionBlur>;
    mAPI.PostFxSetMotionBlur = &PostFxSetWalkOnly<PostFx_MotionBlur>;
    mAPI.PostFxGetRadialBlur = &PostFxGetResolveOnly<PostFx_RadialBlur>;
    mAPI.PostFxSetRadialBlur = &PostFxSetWalkOnly<PostFx_RadialBlur>;
    mAPI.PostFxGetHeatVision = &PostFxGetResolveOnly<PostFx_HeatVision>;
    mAPI.PostFxSetHeatVision = &PostFxSetWalkOnly<PostFx_HeatVision>;
    mAPI.PostFxGetHeatHaze = &PostFxGetResolveOnly<PostFx_HeatHaze>;
    mAPI.PostFxSetHeatHaze = &PostFxSetWalkOnly<PostFx_HeatHaze>;
    // The older and the newer bloom slots use the same instances, so they share the hdr record and
    // the bloom bit: what one pair sets, the other reads.
    mAPI.PostFxGetBloom_Deprecated = &PostFxGet<PostFx_HDR, &Cam::hdr, Cam::kPostFxBloom>;
    mAPI.PostFxSetBloom_Deprecated = &PostFxSet<PostFx_HDR, &Cam::hdr, Cam::kPostFxBloom>;
    mAPI.PostFxGetDOF = &PostFxGetResolveOnly<PostFx_DOF>;
    mAPI.PostFxSetDOF = &PostFxSetWalkOnly<PostFx_DOF>;
    mAPI.PostFxGetFog = &PostFxGet<PostFx_Fog, &Cam::fog, Cam::kPostFxFog>;
    mAPI.PostFxSetFog = &PostFxSet<PostFx_Fog, &Cam::fog, Cam::kPostFxFog>;
    mAPI.ShadowMapGetParams = &ShadowMapGetParams;
    mAPI.ShadowMapSetParams = &ShadowMapSetParams;
    mAPI.PostFxGetColorization = &PostFxGetResolveOnly<PostFx_Colorization>;
    mAPI.PostFxSetColorization = &PostFxSetNone<PostFx_Colorization>;
    mAPI.PostFxGetFishEye = &PostFxGetNone<PostFx_FishEye>;
    mAPI.PostFxSetFishEye = &PostFxSetWalkOnly<PostFx_FishEye>;
    mAPI.PostFxGetEdgeFilter = &PostFxGetResolveOnly<PostFx_EdgeFilter>;
    mAPI.PostFxSetEdgeFilter = &PostFxSetWalkOnly<PostFx_EdgeFilter>;
    mAPI.PostFxGetGrain = &PostFxGetResolveOnly<PostFx_Grain>;
    mAPI.PostFxSetGrain = &PostFxSetWalkOnly<PostFx_Grain>;
    mAPI.PostFxGetHalo = &PostFxGet<PostFx_Halo, &Cam::halo, Cam::kPostFxHalo>;
    // Has its own setter because a halo record alone does not turn the effect on; the getter is
    // the common one.
    mAPI.PostFxSetHalo = &PostFxSetHalo;
    mAPI.ShadowMapSetSpotLightSelector_Deprecated = &ShadowMapSetSpotLightSelector_Deprecated;
    mAPI.ShadowMapSetTransitionTime = &ShadowMapSetTransitionTime;
    mAPI.PostFxGetCameraMotionBlur = &PostFxGetNone<PostFx_CameraMotionBlur>;
    mAPI.PostFxSetCameraMotionBlur = &PostFxSetNone<PostFx_CameraMotionBlur>;
    mAPI.ShadowMapResetTransitionTime = &ShadowMapResetTransitionTime;
    mAPI.IsSphereInFrustum = &IsSphereInFrustum;
    mAPI.SetRenderToTextureCamera = &SetRenderToTextureCamera;
    mAPI.SetCamScreen = &SetCamScreen;
    mAPI.GetCamScreen = &GetCamScreen;
    mAPI.WorldToScreen = &WorldToScreen;
    mAPI.PostFxGetBloom = &PostFxGet<PostFx_HDR, &Cam::hdr, Cam::kPostFxBloom>;
    mAPI.PostFxSetBloom = &PostFxSet<PostFx_HDR, &Cam::hdr, Cam::kPostFxBloom>;
    mAPI.SetDrawMask = &SetDrawMask;
    mAPI.PostFxGetBokeh = &PostFxGetNone<PostFx_Bokeh>;
    mAPI.PostFxSetBokeh = &PostFxSetWalkOnly<PostFx_Bokeh>;
    mAPI.PostFxGetSSAO = &PostFxGetNone<PostFx_SSAO>;
    mAPI.PostFxSetSSAO = &PostFxSetWalkOnly<PostFx_SSAO>;
    mAPI.StereoRenderingSetParams = &StereoRenderingSetParams;
    mAPI.StereoRenderingGetParams = &StereoRenderingGetParams;
    mAPI.QueryVisibility = &QueryVisibility;
    mAPI.SetShadowSelectorObj = &SetShadowSelectorObj;
    mAPI.PostFxGetGodRays = &PostFxGetNone<PostFx_GodRays>;
    mAPI.PostFxSetGodRays = &PostFxSetWalkOnly<PostFx_GodRays>;
    mAPI.PostFxGetFXAA = &PostFxGetNone<PostFx_FXAA>;
    mAPI.PostFxSetFXAA = &PostFxSetWalkOnly<PostFx_FXAA>;
    mAPI.SetRenderingMode = &SetRenderingMode;
}
