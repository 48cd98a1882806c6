// The Animation family of the engine API (62 slots on this platform): game
// code plays, stops and steers the animation cues of 3D objects, reads and
// sets their blenders, throttles their animation updates, and asks
// animation and cue resources for durations, events and the move bone's
// final position. Object slots take 3D objects only; a handle that
// designates none, an object without an animation tree, or a cue or
// blender the record does not name does nothing and answers the slot's
// default.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/AnimCueProcUser_MsgData.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/ResourceHandle.h"

// Forward declarations are enough for these types because the slot signatures name them only by
// pointer or reference. A slot that took or returned one by value would need the full definition
// wherever it is called or implemented.
class BUMatrix3;
class BUVector3;
class BUVector4;
// Selects which cue of an object a slot addresses. The cue slots that work on an object take it by
// const reference after the object handle and GetObjParams, so one filled selector can be reused
// across calls such as AnimCueSetTime and then AnimCueGetTime.
struct AnimCueGetParams;
// Output of AnimCueGetPlayParams, passed by non-const reference. It is a different type from
// AnimCuePlayParams, which is the input of the play slots, so what is read back cannot be handed
// straight to AnimCuePlay. Check the bool answer before using the contents.
struct AnimCueParams;
// Input of the play and update-target slots. AnimCuePlay, AnimCueUpdateTarget and
// RagdollExitWithAnim take a bare pointer, while AnimCuePlayProc and AnimCueUpdateTargetProc pair
// the pointer with a count. That count must match what the pointer really addresses, since nothing
// in the signature ties the two together.
struct AnimCuePlayParams;
// Output of GetAnimEvent, which takes an index next to the resource and reports through its bool.
// GetAnimEventCount on the same resource gives the number of events to walk.
struct AnimEvent_MsgData;
struct AnimFade;
struct AnimationDebugParams;
struct BlenderFadeParams;
// Read side of a blender fade, written by BlenderGetFadeState. BlenderFadeParams is the write
// side, given to BlenderSetFade, and the two are not interchangeable.
struct BlenderFadeState;
struct BlenderGetParams;
struct GetObjParams;
// The getter for this type returns void, so a caller has no answer that tells a filled structure
// from an untouched one. Give the structure meaningful values before calling
// UpdateFrequencyGetParams, because a handle that designates no object leaves the call without
// effect.
struct UpdateFrequencyParams;

// clang-format off
#define APIAnimation_PROC_USER_MAT(S, name)                                                                            \
    S(void, name, (AnimCueProcUser_MsgData&, unsigned int bone, BUMatrix3* rotation, BUVector3* position))
// One row per slot, written as S(return type, name, parameter list), so whoever expands the list
// decides what a row becomes. Row order is slot order: counting from 0,
// TreeInitializeFromResourceID is 0 and WasBoneUsedThisFrame is 61. The nine
// APIAnimation_PROC_USER_MAT rows each expand to one S row and take slots 50 to 58, which with the
// 53 direct rows makes 62. Do not put a // comment inside the list: the backslashes join the lines
// first, so it would swallow every row after it.
#define APIAnimation_SLOTS(S)                                                                                          \
    S(void, TreeInitializeFromResourceID, (GameObjHandle, GetObjParams*, ResourceHandle tree))                      \
    S(unsigned int, AnimationGetCount, (GameObjHandle, GetObjParams*))                                               \
    S(float, AnimationGetDuration, (ResourceHandle))                                                                 \
    S(void, UpdateFrequencySetParams, (GameObjHandle, GetObjParams*, const UpdateFrequencyParams&))                  \
    S(void, UpdateFrequencyGetParams, (GameObjHandle, GetObjParams*, UpdateFrequencyParams&))                        \
    S(void, UpdateFrequencySetInitDelays, (GameObjHandle, GetObjParams*, float, float, float))                       \
    S(void, DebugSetParams, (GameObjHandle, GetObjParams*, const AnimationDebugParams&))                             \
    S(bool, AnimationGetMoveBoneFinalPosition, (ResourceHandle, BUVector3* position, BUVector4* rotation))           \
    S(bool, BlenderSetUpdateChildren, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int))         \
    S(bool, BlenderGetUpdateChildren, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int&))        \
    S(bool, BlenderSetMoveChildren, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int))           \
    S(bool, BlenderGetMoveChildren, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int&))          \
    S(bool, BlenderSetBlendMode, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int mode))         \
    S(bool, BlenderGetBlendMode, (GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int&))             \
    S(bool, BlenderSetFade, (GameObjHandle, GetObjParams*, const BlenderGetParams&, const BlenderFadeParams&))       \
    S(void, AnimCueStop, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                                    \
    S(void, AnimCuePause, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, bool))                             \
    S(unsigned int, AnimCueGetStatus, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                       \
    S(unsigned int, AnimCueGetPlaying, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                      \
    S(void, AnimCueSetAddFactor, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, float))                     \
    S(float, AnimCueGetAddFactor, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                           \
    S(void, AnimCueSetTime, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, float))                          \
    S(float, AnimCueGetTime, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                                \
    S(void, AnimCueSetSpeed, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, float))                         \
    S(float, AnimCueGetSpeed, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                               \
    S(bool, AnimCueGetPlayParams, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, AnimCueParams&))           \
    S(bool, BlenderGetFadeState, (GameObjHandle, GetObjParams*, const BlenderGetParams&, BlenderFadeState&))         \
    S(ResourceHandle, AnimCueGetPlayingAnim, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                \
    S(unsigned int, BlendTreeGetCRC, (GameObjHandle, GetObjParams*))                                                 \
    S(void, AnimCueSetAddFade, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, const AnimFade&))             \
    S(unsigned int, AnimCuePlay, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, const AnimCuePlayParams*))  \
    S(unsigned int, AnimCueResourceGetAnimsCount, (ResourceHandle))                                                  \
    S(unsigned int, AnimCueResourceGetAnims, (ResourceHandle, unsigned int max, ResourceHandle* out))                \
    S(float, AnimCueInTransitionGetTime, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                    \
    S(void, AnimCueUpdateTarget, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, const AnimCuePlayParams*))  \
    S(unsigned int, AnimCuePlayProc, (GameObjHandle, GetObjParams*, const AnimCueGetParams&,                         \
                                      const AnimCuePlayParams*, unsigned int count))                                \
    S(void, AnimCueUpdateTargetProc, (GameObjHandle, GetObjParams*, const AnimCueGetParams&,                         \
                                      const AnimCuePlayParams*, unsigned int count))                                \
    S(void, AnimCueChangeFlags, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, unsigned int))               \
    S(void, RagdollExitWithAnim, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, const AnimCuePlayParams*))  \
    S(bool, AnimGetBoneFirstFramePosition, (GameObjHandle, GetObjParams*, unsigned int bone, ResourceHandle anim,    \
                                            BUVector3* x, BUVector3* y, BUVector3* z, BUVector3* position))         \
    S(void, MorphsReset, (GameObjHandle, GetObjParams*))                                                             \
    S(void, AnimCueAllStop, (GameObjHandle, GetObjParams*, const AnimCueGetParams&))                                 \
    S(void, AnimCueAllSetSpeed, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, float))                      \
    S(float, AnimCueGetDuration, (GameObjHandle, GetObjParams*, const AnimCueGetParams&, CMResourceTypes_e))         \
    S(unsigned int, AnimCueGetPlayingAnimCRC, (GameObjHandle, GetObjParams*, const AnimCueGetParams&,                \
                                               CMResourceTypes_e))                                                  \
    S(bool, AnimCueGetMoveBoneFinalPosition, (GameObjHandle, GetObjParams*, const AnimCueGetParams&,                 \
                                              BUVector3* position, BUVector4* rotation))                            \
    S(void, SetAllAnimSpeedScale, (GameObjHandle, GetObjParams*, float))                                             \
    S(void, AnimSetClippingParams, (GameObjHandle, GetObjParams*, float distance, unsigned int enable))              \
    S(void, AnimProcUserInit, (AnimCueProcUser_MsgData&, unsigned int* bones, unsigned int count))                   \
    S(void, AnimProcUserTerminate, (AnimCueProcUser_MsgData&, bool))                                                 \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetLocalMat)                                                           \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetLocalModelMat)                                                      \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetObjSpaceMat)                                                        \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetObjSpaceModelMat)                                                   \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetWorldMat)                                                           \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserGetWorldInvMat)                                                        \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserSetLocalMat)                                                           \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserSetObjSpaceMat)                                                        \
    APIAnimation_PROC_USER_MAT(S, AnimProcUserSetWorldMat)                                                           \
    S(unsigned int, GetAnimEventCount, (ResourceHandle))                                                             \
    S(bool, GetAnimEvent, (ResourceHandle, unsigned int index, AnimEvent_MsgData&))                                  \
    S(bool, WasBoneUsedThisFrame, (GameObjHandle, GetObjParams*, unsigned int bone))
// clang-format on
GLAPI_DECLARE_TABLE(APIAnimation, APIAnimation_SLOTS)

inline constexpr char APIAnimationName[] = "Animation";

// Binds the slot table to the shared frame GLBaseAPI_t, with the family name as a template
// argument. The name is a namespace-scope inline constexpr array because a string literal cannot
// be a template argument; being inline, it is one object in the whole program, so every source
// file that includes this header names the same base class.
class GLAPIAnimation : public GLBaseAPI_t<APIAnimation, APIAnimationName> {
public:
    // Kept by hand, apart from the list, so that it can disagree with it. Deriving it from the
    // list would make the check below meaningless.
    static constexpr unsigned kPlatformSlotCount = 62;
    // Stops the build when a row is added or dropped, for example 61 against 62. It compares
    // counts only: two swapped rows, or a row with a changed signature, still pass, so order and
    // types need checking by eye.
    static_assert(APIAnimation::kSlotCount == kPlatformSlotCount);
    // All 32 bits set, 4294967295, which is what -1 becomes when converted to unsigned int.
    // Compare against the constant itself; a test for a value below zero can never succeed on an
    // unsigned answer.
    static constexpr unsigned int kNoValue = 0xFFFFFFFFu;

    // The override keyword makes the build fail if the signature drifts from the virtual method of
    // the frame, instead of quietly adding an unrelated method that calls through the base would
    // not reach.
    void InitAPI() override;
};

// Declaration only; exactly one source file must define the pointer. It is not const, so any file
// that includes this header can reassign it.
extern APIAnimation* gpAPIAnimation;
