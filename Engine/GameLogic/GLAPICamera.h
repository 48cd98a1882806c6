// The Camera family of the engine API (78 slots): game code changes the
// camera objects of a level (projection, view rectangle, screen, render
// cameras, bloom, fog and halo), tells the render-camera manager which
// camera renders each screen or a texture, and projects world points to the
// screen. Setters change every designated camera; getters read the first.
// The other post effects, shadow maps and stereo settings belong to other
// platforms: those slots walk the cameras or answer a constant.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/GRScreens.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// Forward declarations are enough here because the slots take these types only by reference or
// pointer. A source file that reads a member, copies a record or takes its size must include the
// full definition first. The handle types and Screens_e are passed or returned by value, and a
// call needs those complete, so their headers are included above.
class BURect;
// In both projection slots the const reference is the world point and the last, non-const
// reference receives the screen result. Two non-const variables passed in the wrong order still
// compile, so check the order at each call. IsSphereInFrustum only reads its centre.
class BUVector3;
// Travels with a GameObjHandle as a pair that designates the cameras. SetClipCam takes two such
// pairs, first the cameras to change and then the clip camera; both pairs have the same types, so
// the compiler does not notice when they are crossed.
struct GetObjParams;
// QueryVisibility takes this record as its only argument, with no camera handle beside it, and
// returns nothing. Whatever the query needs must therefore be in the record before the call.
struct VisibilityQueryParams;
// Both bloom pairs use this one record, the plain pair and the one marked Deprecated, so a change
// to its layout reaches four slots, at places 27, 28, 60 and 61.
struct PostFx_HDR;
// The effect getters take a reference to fill and return a bool, while the setters take a pointer
// to const. Only the setter's argument can be null, so a function put behind a setter slot has to
// settle what null means before it reads the record.
struct PostFx_Fog;
struct PostFx_Halo;
// Post-effect and shadow-map records of other platforms; nothing here reads them.
struct PostFx_MotionBlur;
// Separate types keep the slot signatures apart: a PostFx_RadialBlur passed where a PostFx_Grain
// is expected fails to compile, even though neither is defined here. Merging them into one
// placeholder type would lose that check.
struct PostFx_RadialBlur;
struct PostFx_HeatVision;
struct PostFx_HeatHaze;
struct PostFx_DOF;
struct PostFx_Colorization;
struct PostFx_FishEye;
struct PostFx_EdgeFilter;
struct PostFx_Grain;
struct PostFx_CameraMotionBlur;
// The Bokeh pair sits at places 63 and 64 and the DOF pair at 29 and 30, because the list runs by
// slot place and not by subject. Inserting an effect next to its relatives would shift every slot
// after it.
struct PostFx_Bokeh;
struct PostFx_SSAO;
struct PostFx_GodRays;
struct PostFx_FXAA;
// ShadowMapGetParams returns void where the effect getters return a bool, so its caller gets no
// answer telling whether the record was written.
struct ShadowMapParams;

// SetMode: perspective, orthographic, off-centre through the window rectangle.
enum CamTypes_e : uint32_t {
    // The value is 0, so a zero-initialised CamTypes_e means perspective.
    CAMTYPE_PERSPECTIVE = 0,
    CAMTYPE_ORTHOGRAPHIC = 1,
    // The last named mode, but not the last possible value: with uint32_t as the fixed underlying
    // type, a cast 3 is also a valid CamTypes_e. A switch over the mode has to cope with numbers
    // that have no name.
    CAMTYPE_OFF_CENTRE = 2,
};

// SetRenderingMode: no mode changes anything on this platform.
enum CameraRenderingMode_e : uint32_t {
    // Any caller that passes a mode other than 0 has to cast it, since no other value has a name.
    CAMERA_RENDERING_DEFAULT = 0,
};

// clang-format off
#define APICamera_SLOTS(S)                                                                                            \
    S(void, SetNearClipping, (GameObjHandle, GetObjParams*, float))                                                 \
    S(float, GetNearClipping, (GameObjHandle, GetObjParams*))                                                       \
    S(void, SetFarClipping, (GameObjHandle, GetObjParams*, float))                                                  \
    S(float, GetFarClipping, (GameObjHandle, GetObjParams*))                                                        \
    S(void, SetFOVAngle, (GameObjHandle, GetObjParams*, float))                                                     \
    S(float, GetFOVAngle, (GameObjHandle, GetObjParams*))                                                           \
    S(void, SetAspectRatio, (GameObjHandle, GetObjParams*, float))                                                  \
    S(float, GetAspectRatio, (GameObjHandle, GetObjParams*))                                                        \
    S(void, SetViewRect, (GameObjHandle, GetObjParams*, const BURect&))                                             \
    S(void, GetViewRect, (GameObjHandle, GetObjParams*, BURect&))                                                   \
    S(void, SetRenderCam, (GameObjHandle, GetObjParams*, uint32_t screen))                                          \
    S(GameObjHandle, GetRenderCam, (uint32_t screen))                                                               \
    S(void, SetMode, (GameObjHandle, GetObjParams*, CamTypes_e))                                                    \
    S(void, SetClipCam, (GameObjHandle, GetObjParams*, GameObjHandle clip, GetObjParams* clipParams))               \
    S(void, WorldToScreen_Deprecated, (GameObjHandle, GetObjParams*, const BUVector3&, BUVector3&))                 \
    S(void, SetRenderCamMask, (GameObjHandle, GetObjParams*, uint32_t))                                             \
    S(uint32_t, GetRenderCamMask, (GameObjHandle, GetObjParams*))                                                   \
    S(void, ResetLODTransition, (GameObjHandle, GetObjParams*))                                                     \
    S(void, SetLODTransitionResetDistance, (GameObjHandle, GetObjParams*, float))                                   \
    S(bool, PostFxGetMotionBlur, (GameObjHandle, GetObjParams*, PostFx_MotionBlur&))                                \
    S(void, PostFxSetMotionBlur, (GameObjHandle, GetObjParams*, const PostFx_MotionBlur*))                          \
    S(bool, PostFxGetRadialBlur, (GameObjHandle, GetObjParams*, PostFx_RadialBlur&))                                \
    S(void, PostFxSetRadialBlur, (GameObjHandle, GetObjParams*, const PostFx_RadialBlur*))                          \
    S(bool, PostFxGetHeatVision, (GameObjHandle, GetObjParams*, PostFx_HeatVision&))                                \
    S(void, PostFxSetHeatVision, (GameObjHandle, GetObjParams*, const PostFx_HeatVision*))                          \
    S(bool, PostFxGetHeatHaze, (GameObjHandle, GetObjParams*, PostFx_HeatHaze&))                                    \
    S(void, PostFxSetHeatHaze, (GameObjHandle, GetObjParams*, const PostFx_HeatHaze*))                              \
    S(bool, PostFxGetBloom_Deprecated, (GameObjHandle, GetObjParams*, PostFx_HDR&))                                 \
    S(void, PostFxSetBloom_Deprecated, (GameObjHandle, GetObjParams*, const PostFx_HDR*))                           \
    S(bool, PostFxGetDOF, (GameObjHandle, GetObjParams*, PostFx_DOF&))                                              \
    S(void, PostFxSetDOF, (GameObjHandle, GetObjParams*, const PostFx_DOF*))                                        \
    S(bool, PostFxGetFog, (GameObjHandle, GetObjParams*, PostFx_Fog&))                                              \
    S(void, PostFxSetFog, (GameObjHandle, GetObjParams*, const PostFx_Fog*))                                        \
    S(void, ShadowMapGetParams, (GameObjHandle, GetObjParams*, ShadowMapParams&))                                   \
    S(void, ShadowMapSetParams, (GameObjHandle, GetObjParams*, const ShadowMapParams*))                             \
    S(uint32_t, Unused35, ())                                                                                       \
    S(uint32_t, Unused36, ())                                                                                       \
    S(uint32_t, Unused37, ())                                                                                       \
    S(uint32_t, Unused38, ())                                                                                       \
    S(bool, PostFxGetColorization, (GameObjHandle, GetObjParams*, PostFx_Colorization&))                            \
    S(void, PostFxSetColorization, (GameObjHandle, GetObjParams*, const PostFx_Colorization*))                      \
    S(bool, PostFxGetFishEye, (GameObjHandle, GetObjParams*, PostFx_FishEye&))                                      \
    S(void, PostFxSetFishEye, (GameObjHandle, GetObjParams*, const PostFx_FishEye*))                                \
    S(bool, PostFxGetEdgeFilter, (GameObjHandle, GetObjParams*, PostFx_EdgeFilter&))                                \
    S(void, PostFxSetEdgeFilter, (GameObjHandle, GetObjParams*, const PostFx_EdgeFilter*))                          \
    S(bool, PostFxGetGrain, (GameObjHandle, GetObjParams*, PostFx_Grain&))                                          \
    S(void, PostFxSetGrain, (GameObjHandle, GetObjParams*, const PostFx_Grain*))                                    \
    S(bool, PostFxGetHalo, (GameObjHandle, GetObjParams*, PostFx_Halo&))                                            \
    S(void, PostFxSetHalo, (GameObjHandle, GetObjParams*, const PostFx_Halo*))                                      \
    S(void, ShadowMapSetSpotLightSelector_Deprecated, (GameObjHandle, GetObjParams*))                               \
    S(void, ShadowMapSetTransitionTime, (float))                                                                    \
    S(uint32_t, Unused51, ())                                                                                       \
    S(bool, PostFxGetCameraMotionBlur, (GameObjHandle, GetObjParams*, PostFx_CameraMotionBlur&))                    \
    S(void, PostFxSetCameraMotionBlur, (GameObjHandle, GetObjParams*, const PostFx_CameraMotionBlur*))              \
    S(void, ShadowMapResetTransitionTime, ())                                                                       \
    S(bool, IsSphereInFrustum, (GameObjHandle, GetObjParams*, const BUVector3& centre, float radius))               \
    S(uint32_t, SetRenderToTextureCamera, (GameObjHandle, GetObjParams*, ResourceHandle, const BURect*))            \
    S(void, SetCamScreen, (GameObjHandle, GetObjParams*, Screens_e))                                                \
    S(Screens_e, GetCamScreen, (GameObjHandle, GetObjParams*))                                                      \
    S(void, WorldToScreen, (GameObjHandle, GetObjParams*, const BUVector3&, uint32_t flags, BUVector3&))            \
    S(bool, PostFxGetBloom, (GameObjHandle, GetObjParams*, PostFx_HDR&))                                            \
    S(void, PostFxSetBloom, (GameObjHandle, GetObjParams*, const PostFx_HDR*))                                      \
    S(void, SetDrawMask, (GameObjHandle, GetObjParams*, HUDWndHandle, bool, bool))                                  \
    S(bool, PostFxGetBokeh, (GameObjHandle, GetObjParams*, PostFx_Bokeh&))                                          \
    S(void, PostFxSetBokeh, (GameObjHandle, GetObjParams*, const PostFx_Bokeh*))                                    \
    S(uint32_t, Unused65, ())                                                                                       \
    S(uint32_t, Unused66, ())                                                                                       \
    S(bool, PostFxGetSSAO, (GameObjHandle, GetObjParams*, PostFx_SSAO&))                                            \
    S(void, PostFxSetSSAO, (GameObjHandle, GetObjParams*, const PostFx_SSAO*))                                      \
    S(void, StereoRenderingSetParams, (GameObjHandle, GetObjParams*, float, float, float))                          \
    S(void, StereoRenderingGetParams, (GameObjHandle, GetObjParams*, float&, float&, float&))                       \
    S(void, QueryVisibility, (const VisibilityQueryParams&))                                                        \
    S(void, SetShadowSelectorObj, (GameObjHandle, GetObjParams*, GameObjHandle))                                    \
    S(bool, PostFxGetGodRays, (GameObjHandle, GetObjParams*, PostFx_GodRays&))                                      \
    S(void, PostFxSetGodRays, (GameObjHandle, GetObjParams*, const PostFx_GodRays*))                                \
    S(bool, PostFxGetFXAA, (GameObjHandle, GetObjParams*, PostFx_FXAA&))                                            \
    S(void, PostFxSetFXAA, (GameObjHandle, GetObjParams*, const PostFx_FXAA*))                                      \
    S(void, SetRenderingMode, (GameObjHandle, GetObjParams*, CameraRenderingMode_e))
// clang-format on
GLAPI_DECLARE_TABLE(APICamera, APICamera_SLOTS)

inline constexpr char APICameraName[] = "Camera";

// The base template receives the table type and the family name as arguments. The name is a
// constexpr array and not a literal in place, because a string literal cannot be a template
// argument while a named array with linkage can. The pair gives this family a base class of its
// own, separate from those of the other families.
class GLAPICamera : public GLBaseAPI_t<APICamera, APICameraName> {
public:
    // Places count from 0, so 78 slots run from SetNearClipping at 0 to SetRenderingMode at 77.
    // The Unused entries carry their own place in their names, which gives a quick check after an
    // edit: Unused35, Unused51 and Unused65 must still be entries 35, 51 and 65.
    static constexpr unsigned kPlatformSlotCount = 78;
    // Stops the build when an entry is added to or dropped from the list without a matching change
    // of the constant. It compares counts only: swapping two entries leaves 78 slots and passes,
    // yet both functions then sit in each other's place.
    static_assert(APICamera::kSlotCount == kPlatformSlotCount);

    // WorldToScreen flags: leave the projected x and y unclamped.
    static constexpr uint32_t kWorldToScreenUnclamped = 0x1;

    // The override keyword makes the build fail if the base's virtual function changes its
    // signature, instead of leaving this one as an unrelated function that is not reached through
    // the base.
    void InitAPI() override;
};

// Only a declaration: one source file must define the pointer, and every file that includes this
// header then shares it. The type is the plain table, so code that uses it needs no knowledge of
// GLAPICamera itself.
extern APICamera* gpAPICamera;
