/*
 * Fills the animation function table with free functions that turn an object handle into calls on
 * animation trees, blenders and cues. Most setters visit each designated 3D object and forward to
 * the animation manager, while most getters look at a single object, cue or blender and return a
 * neutral value when it is missing. Resource queries hold the animation or cue resource for the
 * length of the call. A last group works on the user procedural carried in a message, after
 * checking the record's tag and size. InitAPI has to run before the table is used.
 */
#include "Engine/GameLogic/GLAPIAnimation.h"

#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralUser.h"
#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZHAnim.h"

APIAnimation* gpAPIAnimation = nullptr;

namespace {

// A cue with nothing playing reads as stopped; a transition reports its kind.
constexpr unsigned int kNoCueStatus = ANAnimSlot::kStateStopped;
constexpr unsigned int kTransitionStatus = ANIMTYPE_TRANSITION;
// Moves the blend mode field of a blender's mode word down to a small number: mode 4 sits in the
// word as 0x800000.
constexpr unsigned int kBlendModeShift = 21;
// The 3D-object flag of an object whose handler is its own and animates.
constexpr uint32_t kAnimatedFlag = GO3dObjBC::kFlags3dOwnsHandler;
// The clipping flag AnimSetClippingParams sets: animate only while seen.
constexpr uint32_t kClippingFlag = GO3dObjBC::kFlags3dAnimateOnlyVisible;

// Null when there is no object manager or no match. The type filter in the lookup is what makes
// the downcast valid.
GO3dObjBC* First3dObj(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return static_cast<GO3dObjBC*>(gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_3DOBJ, false, false));
}

// fn on every 3D object the handle designates.
template <class Fn>
void Each3dObj(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    // Without the object manager nothing is visited, so the setters built on this do nothing and
    // report no error.
    if (gpGameObjMgrPtr == nullptr)
        return;
    gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_3DOBJ, false,
                                [&fn](GOGameObj* object) { fn(*static_cast<GO3dObjBC*>(object)); });
}

// fn(manager, object) on every 3D object, when the animation manager runs.
template <class Fn>
void EachAnimated(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    // The manager pointer is read once and passed to each call. When it is null, fn is not run on
    // any object.
    ANAnimationMgr* mgr = gpAnimationMgrPtr;
    if (mgr != nullptr)
        Each3dObj(handle, params, [mgr, &fn](GO3dObjBC& object) { fn(*mgr, object); });
}

// Whether fn (an int-returning manager call) succeeded on one object at least.
template <class Fn>
bool AnyAnimated(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    // The call sits on the right of |=, which does not short-circuit, so the remaining objects are
    // still changed after a first success. With no object visited the result is false.
    bool done = false;
    EachAnimated(handle, params, [&](ANAnimationMgr& mgr, GO3dObjBC& object) { done |= fn(mgr, object) != 0; });
    return done;
}

ANAnimCue* Cue(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, bool needSlot)
{
    // The lookup is static, so it needs no check of gpAnimationMgrPtr here. Callers that pass
    // false for needSlot must test the cue's mpSlot before using it.
    return ANAnimationMgr::AnimCueGet(handle, params, get, needSlot);
}

// The slot of a cue that plays, null when none.
ANAnimSlot* PlayingSlot(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimCue* cue = Cue(handle, params, get, true);
    // A missing cue and a cue without a slot both come out as null, so the getters built on this
    // need one test only.
    return cue != nullptr ? cue->mpSlot : nullptr;
}

// A mode-word field of the named blender; false without one.
bool BlenderField(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get, uint32_t mask,
                  unsigned int& out)
{
    const ANBlender* blender = ANAnimationMgr::BlenderGet(handle, params, get);
    if (blender == nullptr)
        return false;
    // The bits stay in their place in the mode word and are not shifted down. On failure the
    // output is left as it was.
    out = blender->muiMode & mask;
    return true;
}

void TreeInitializeFromResourceID(GameObjHandle handle, GetObjParams* params, ResourceHandle tree)
{
    EachAnimated(handle, params,
                 [tree](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.TreeInitializeFromResourceID(&object, tree); });
}

// The tree resource of the first 3D object's handler, null without one.
const RZAnimTree* TreeResource(GameObjHandle handle, GetObjParams* params)
{
    // Only the first object is asked, so a handle that designates several reports the tree of one
    // of them.
    const ANAnimationHandler* handler = ANAnimationMgr::ValidateAnimHandler(First3dObj(handle, params), false, true);
    return handler != nullptr ? handler->GetResource() : nullptr;
}

unsigned int AnimationGetCount(GameObjHandle handle, GetObjParams* params)
{
    const RZAnimTree* tree = TreeResource(handle, params);
    return tree != nullptr ? tree->GetCueCount() : 0;
}

unsigned int BlendTreeGetCRC(GameObjHandle handle, GetObjParams* params)
{
    const RZAnimTree* tree = TreeResource(handle, params);
    // Having no tree gives kNoValue here, while AnimationGetCount gives 0 for the same case.
    return tree != nullptr ? tree->GetNameCRC() : GLAPIAnimation::kNoValue;
}

float AnimationGetDuration(ResourceHandle animation)
{
    GLHeldResource resource(animation, CM_RESOURCE_HANIM);
    // A handle that can't be held as an animation gives 0, so a caller that divides by the
    // duration has to test it first.
    return resource ? resource.As<RZHAnim>()->GetDuration() : 0.0f;
}

void UpdateFrequencySetParams(GameObjHandle handle, GetObjParams* params, const UpdateFrequencyParams& frequency)
{
    // Goes through Each3dObj because the object stores these settings itself and the animation
    // manager isn't needed.
    Each3dObj(handle, params, [&frequency](GO3dObjBC& object) { object.AnimSetUpdateFrequencyParams(frequency); });
}

void UpdateFrequencyGetParams(GameObjHandle handle, GetObjParams* params, UpdateFrequencyParams& out)
{
    GO3dObjBC* object = First3dObj(handle, params);
    const GO3dObjSourceInfo* info = object != nullptr ? object->GetSourceInfo() : nullptr;
    // Without an object or its source info the caller's record keeps its contents, so it should be
    // initialised before the call.
    if (info != nullptr)
        out = info->updateFrequencyParams;
}

void UpdateFrequencySetInitDelays(GameObjHandle handle, GetObjParams* params, float first, float second, float third)
{
    Each3dObj(handle, params, [=](GO3dObjBC& object) {
        GO3dObjSourceInfo* info = object.GetSourceInfo();
        if (info == nullptr)
            return;
        info->updateFrequency.mfDelayA = first;
        info->updateFrequency.mfDelayB = second;
        info->updateFrequency.mfLastDistance = third;
        // The two flags are added with the values and the other bits of the word are kept.
        info->updateFrequencyFlags |= GO3dObjSourceInfo::kFrequencyStarted | GO3dObjSourceInfo::kFrequencyKept;
    });
}

void DebugSetParams(GameObjHandle, GetObjParams*, const AnimationDebugParams&) {}

// The outputs given are cleared first.
bool AnimationGetMoveBoneFinalPosition(ResourceHandle animation, BUVector3* position, BUVector4* rotation)
{
    // If the animation can't be held, these zeros are what the caller finds, including a rotation
    // of four zeros. The return value has to be checked before they are used.
    if (position != nullptr)
        *position = BUVector3(0.0f, 0.0f, 0.0f);
    if (rotation != nullptr)
        *rotation = BUVector4(0.0f, 0.0f, 0.0f, 0.0f);
    GLHeldResource resource(animation, CM_RESOURCE_HANIM);
    // Either output may be null, and the pointers are passed on as they came.
    return resource && resource.As<RZHAnim>()->GetMoveBoneFinalPosition(position, rotation);
}

// A blender setter of the manager on every object; true when one took it.
using BlenderSetter = int (ANAnimationMgr::*)(GO3dObjBC*, const BlenderGetParams&, unsigned int);

bool SetOnBlenders(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get, unsigned int value,
                   BlenderSetter set)
{
    // The setter is a member pointer, so the blender functions share this one walk and differ only
    // in the manager method they name.
    return AnyAnimated(handle, params,
                       [&](ANAnimationMgr& mgr, GO3dObjBC& object) { return (mgr.*set)(&object, get, value); });
}

bool BlenderSetUpdateChildren(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get,
                              unsigned int mask)
{
    return SetOnBlenders(handle, params, get, mask, &ANAnimationMgr::BlenderSetUpdateChildren);
}

bool BlenderGetUpdateChildren(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get,
                              unsigned int& out)
{
    // Reads back the bits of the update mask alone. BlenderGetMoveChildren does the same with the
    // move mask on the same word.
    return BlenderField(handle, params, get, ANBlender::kUpdateMask, out);
}

bool BlenderSetMoveChildren(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get, unsigned int mask)
{
    return SetOnBlenders(handle, params, get, mask, &ANAnimationMgr::BlenderSetMoveChildren);
}

bool BlenderGetMoveChildren(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get,
                            unsigned int& out)
{
    return BlenderField(handle, params, get, ANBlender::kMoveMask, out);
}

// Only blend modes 1, 2 and 4 are taken.
bool BlenderSetBlendMode(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get, unsigned int mode)
{
    // The mode is expected in its place in the word, not as a small number: 0x400000 gives kind 2
    // and is taken, 0x600000 gives kind 3 and is refused.
    const unsigned int kind = (mode & ANBlender::kModeMask) >> kBlendModeShift;
    if (kind != 1 && kind != 2 && kind != 4)
        return false;
    // Bits outside the mode field are dropped, so a caller can't change other parts of the mode
    // word through this call.
    return SetOnBlenders(handle, params, get, mode & ANBlender::kModeMask, &ANAnimationMgr::BlenderSetBlendMode);
}

bool BlenderGetBlendMode(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get, unsigned int& out)
{
    // The value comes back still in place, so it can be handed directly to BlenderSetBlendMode.
    return BlenderField(handle, params, get, ANBlender::kModeMask, out);
}

bool BlenderSetFade(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get,
                    const BlenderFadeParams& fade)
{
    return AnyAnimated(handle, params, [&](ANAnimationMgr& mgr, GO3dObjBC& object) {
        // The manager takes a non-const pointer. A fresh copy for each object keeps the caller's
        // record unchanged and gives each object the same starting values.
        BlenderFadeParams copy = fade;
        return mgr.BlenderSetFade(&object, get, &copy);
    });
}

// Linear or smooth from the start to the end value; the start value while
// the fade has no duration.
bool BlenderGetFadeState(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get,
                         BlenderFadeState& out)
{
    const ANBlender* blender = ANAnimationMgr::BlenderGet(handle, params, get);
    if (blender == nullptr)
        return false;
    out.muiFlags = blender->muiMode & ANBlender::kFadeFlagsMask;
    out.mfEnd = blender->mfTargetWeight;
    out.mfDuration = blender->mfFadeTime;
    out.mfStart = blender->mfStartWeight;
    // This value stands when the duration is zero, which also keeps the division below from
    // dividing by zero.
    out.mfCurrent = out.mfStart;
    if (out.mfDuration != 0.0f) {
        // This works out to elapsed over duration: 0.5 of 2 seconds gives 1 - 1.5 / 2 = 0.25. It
        // is not clamped here, so it stays within 0 and 1 only as long as the elapsed time stays
        // within the duration.
        const float t = 1.0f - (out.mfDuration - blender->mfFadeElapsed) / out.mfDuration;
        // The smooth curve starts and ends with zero slope. For t = 0.25 it gives 2.5 * 0.0625 =
        // 0.15625, where the linear one gives 0.25.
        const float f = (blender->muiMode & ANBlender::kFadeLinear) != 0 ? t : (3.0f - 2.0f * t) * t * t;
        // From 0.2 to 1.0 at t = 0.25, the linear fade gives 0.4 and the smooth one 0.325.
        out.mfCurrent = out.mfStart + f * (out.mfEnd - out.mfStart);
    }
    out.mfElapsed = blender->mfFadeElapsed;
    return true;
}

void AnimCueStop(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    EachAnimated(handle, params, [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueStop(&object, get); });
}

void AnimCuePause(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, bool pause)
{
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCuePause(&object, get, pause); });
}

// A transition reports itself as such, whatever its state.
unsigned int AnimCueGetStatus(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimSlot* slot = PlayingSlot(handle, params, get);
    // A cue that isn't found and one that has stopped give the same status, so this can't be used
    // to test whether a cue exists.
    if (slot == nullptr)
        return kNoCueStatus;
    // The transition test comes first, which means the slot's own state is not visible while a
    // transition plays.
    return slot->IsTransition() ? kTransitionStatus : slot->mucState;
}

unsigned int AnimCueGetPlaying(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    // Asks without requiring a slot, since the answer comes from the cue itself.
    const ANAnimCue* cue = Cue(handle, params, get, false);
    return cue != nullptr ? cue->GetPlayingCue() : GLAPIAnimation::kNoValue;
}

void AnimCueSetAddFactor(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, float factor)
{
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueSetAddFactor(&object, get, factor); });
}

float AnimCueGetAddFactor(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimSlot* slot = PlayingSlot(handle, params, get);
    // The add factor is read from the slot's weight. With nothing playing it reads as 1.
    return slot != nullptr ? slot->mfWeight : 1.0f;
}

void AnimCueSetTime(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, float time)
{
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueSetTime(&object, get, time); });
}

float AnimCueGetTime(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimSlot* slot = PlayingSlot(handle, params, get);
    // A cue at its very start and a cue with no slot both read as 0. AnimCueGetStatus helps to
    // tell them apart.
    return slot != nullptr ? slot->mfTime : 0.0f;
}

// Game code's speed: a non-finite one plays at normal speed, a negative one stands still.
float ClampedSpeed(float speed)
{
    // This test must come first. NaN compares false with 0 and would pass through the line below,
    // as would positive infinity. Negative infinity also ends up as 1, not 0.
    if (!std::isfinite(speed))
        return 1.0f;
    // A speed of -0.5 becomes 0, so this call can't play a cue backwards.
    return speed < 0.0f ? 0.0f : speed;
}

void AnimCueSetSpeed(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, float speed)
{
    // Clamped once for the whole walk, so each object receives the same speed.
    const float clamped = ClampedSpeed(speed);
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueSetSpeed(&object, get, clamped); });
}

float AnimCueGetSpeed(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimSlot* slot = PlayingSlot(handle, params, get);
    return slot != nullptr ? slot->mfSpeed : 1.0f;
}

bool AnimCueGetPlayParams(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                          AnimCueParams& out)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    // The record is only handed to the cue when there is one. Without a cue it is left untouched
    // and the result is false.
    return cue != nullptr && cue->GetParams(out) != 0;
}

ResourceHandle AnimCueGetPlayingAnim(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    const RZResource* playing = cue != nullptr ? cue->GetPlayingAnimRes() : nullptr;
    // A missing cue and a cue with no playing resource both give kNoResourceHandle.
    return playing != nullptr ? playing->GetHandle() : kNoResourceHandle;
}

void AnimCueSetAddFade(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, const AnimFade& fade)
{
    EachAnimated(handle, params, [&](ANAnimationMgr& mgr, GO3dObjBC& object) {
        // Copied per object for the same reason as in BlenderSetFade: the manager gets a pointer
        // it could write through.
        AnimFade copy = fade;
        mgr.AnimCueSetAddFade(&object, get, &copy);
    });
}

// The record may be a longer play record (a synchronised one): it is
// passed on as given; the manager only clears its transition time when a
// cutscene holds the object's last frame.
AnimCuePlayParams* PassedOn(const AnimCuePlayParams* play)
{
    // Copying into a plain AnimCuePlayParams would cut off the tail of a longer record. Because
    // the manager may write through the pointer, the caller's record must not itself be a const
    // object.
    return const_cast<AnimCuePlayParams*>(play);
}

unsigned int AnimCuePlay(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                         const AnimCuePlayParams* play)
{
    // Plays on the first object only, unlike stop and pause, which visit them all. There is a
    // single return value, so only one cue can be reported.
    GO3dObjBC* object = First3dObj(handle, params);
    if (play == nullptr || object == nullptr || gpAnimationMgrPtr == nullptr)
        return GLAPIAnimation::kNoValue;
    // A static shared by all cues, which keeps this value until it is next written. It is set
    // before the call below so that the play already sees it. AnimCuePlayProc does not set it.
    ANAnimCue::msuiAnimCueMsgEndVersion = play->muiWord;
    return static_cast<unsigned int>(gpAnimationMgrPtr->AnimCuePlay(object, get, PassedOn(play)));
}

unsigned int AnimCuePlayProc(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                             const AnimCuePlayParams* play, unsigned int count)
{
    GO3dObjBC* object = First3dObj(handle, params);
    if (play == nullptr || object == nullptr || gpAnimationMgrPtr == nullptr)
        return GLAPIAnimation::kNoValue;
    // Takes a count beside the record pointer, so the caller has to keep the two in agreement. A
    // bad argument gives kNoValue, as in AnimCuePlay.
    return static_cast<unsigned int>(gpAnimationMgrPtr->AnimCuePlayProc(object, get, PassedOn(play), count));
}

void AnimCueUpdateTargetProc(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                             const AnimCuePlayParams* play, unsigned int count)
{
    // Checked once before the walk, and this also covers AnimCueUpdateTarget, which passes its
    // pointer on unchecked.
    if (play == nullptr)
        return;
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueUpdateTarget(&object, get, play, count); });
}

void AnimCueUpdateTarget(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                         const AnimCuePlayParams* play)
{
    // The single-target form is the general one with a count of 1, so both follow the same path to
    // the manager.
    AnimCueUpdateTargetProc(handle, params, get, play, 1);
}

unsigned int AnimCueResourceGetAnimsCount(ResourceHandle cue)
{
    GLHeldResource resource(cue, CM_RESOURCE_ANIMATION_CUE);
    return resource ? resource.As<RZAnimationCue>()->GetCount() : 0;
}

unsigned int AnimCueResourceGetAnims(ResourceHandle cue, unsigned int max, ResourceHandle* out)
{
    GLHeldResource resource(cue, CM_RESOURCE_ANIMATION_CUE);
    if (!resource || out == nullptr)
        return 0;
    // The output array must have room for max handles. AnimCueResourceGetAnimsCount tells
    // beforehand how many the cue has.
    return resource.As<RZAnimationCue>()->AnimationGetHandles(max, out);
}

float AnimCueInTransitionGetTime(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    // Asks the cue and not its slot, so the lookup doesn't require one.
    return cue != nullptr ? cue->InTransitionGetTime() : 0.0f;
}

void AnimCueChangeFlags(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, unsigned int flags)
{
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueChangeFlags(&object, get, flags); });
}

void RagdollExitWithAnim(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams&,
                         const AnimCuePlayParams*)
{
    Each3dObj(handle, params, [](GO3dObjBC&) {});
}

// The bone's object-space matrix in the animation's first frame, the
// object's bones standing in for the bones the animation leaves out.
bool AnimGetBoneFirstFramePosition(GameObjHandle handle, GetObjParams* params, unsigned int bone,
                                   ResourceHandle animation, BUVector3* x, BUVector3* y, BUVector3* z,
                                   BUVector3* position)
{
    GO3dObjBC* object = First3dObj(handle, params);
    // The bone is checked against the object here and against the handler below, since each keeps
    // its own count and the index is used with the handler.
    if (object == nullptr || bone >= object->GetBoneCount())
        return false;
    ANAnimationHandler* handler = ANAnimationMgr::ValidateAnimHandler(object, true, true);
    if (handler == nullptr || handler->GetFrames() == nullptr || bone >= handler->GetBoneCount())
        return false;
    GLHeldResource resource(animation, CM_RESOURCE_HANIM);
    // Holding the resource is not enough: it must also be loaded before the buffer is filled from
    // it.
    if (!resource || !resource->IsResLoaded(false))
        return false;
    // The temporary buffer is borrowed from the handler. From here on no path may return before
    // BufferReleaseTemp.
    ANAnimBuffer* buffer = handler->BufferGetTemp();
    if (buffer == nullptr)
        return false;
    BUMatrix matrix;
    // Time 0 selects the first frame.
    const bool filled = ANUtils::FillBufferWithAnim(*handler, *buffer, animation, 0.0f) != 0;
    // The result goes into a local matrix, so the buffer can be given back before the rows are
    // read. It is computed only from a filled buffer.
    if (filled)
        ANUtils::ComputeObjSpaceMatrix(*handler, *buffer, bone, &matrix);
    // Released before the result is tested, so that success and failure both return the buffer.
    handler->BufferReleaseTemp(buffer);
    if (!filled)
        return false;
    // Rows 0 to 2 are the axes and row 3 is the position. The order of this array must follow the
    // matrix rows. Null outputs are skipped, and a failed call has written none.
    BUVector3* rows[] = {x, y, z, position};
    for (int row = 0; row < 4; ++row) {
        if (rows[row] != nullptr)
            *rows[row] = matrix.GetRow(row);
    }
    return true;
}

void MorphsReset(GameObjHandle handle, GetObjParams* params)
{
    Each3dObj(handle, params, [](GO3dObjBC& object) { object.MorphsReset(); });
}

void AnimCueAllStop(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get)
{
    EachAnimated(handle, params, [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueAllStop(&object, get); });
}

void AnimCueAllSetSpeed(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get, float speed)
{
    EachAnimated(handle, params,
                 [&](ANAnimationMgr& mgr, GO3dObjBC& object) { mgr.AnimCueAllSetSpeed(&object, get, speed); });
}

float AnimCueGetDuration(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                         CMResourceTypes_e type)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    const RZResource* playing = cue != nullptr ? cue->GetPlayingAnimRes() : nullptr;
    // The type must match exactly, and the slot is tested separately because the cue was looked up
    // without requiring one. Any of these failing gives 0.
    if (playing == nullptr || playing->GetType() != static_cast<uint32_t>(type) || cue->mpSlot == nullptr)
        return 0.0f;
    return cue->mpSlot->GetDuration();
}

unsigned int AnimCueGetPlayingAnimCRC(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                                      CMResourceTypes_e type)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    const RZResource* playing = cue != nullptr ? cue->GetPlayingAnimRes() : nullptr;
    // CM_RESOURCE_NONE accepts whatever type is playing. AnimCueGetDuration has no such exception
    // and compares the type as given.
    if (playing == nullptr || (type != CM_RESOURCE_NONE && playing->GetType() != static_cast<uint32_t>(type)))
        return GLAPIAnimation::kNoValue;
    return playing->GetNameCRC();
}

bool AnimCueGetMoveBoneFinalPosition(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                                     BUVector3* position, BUVector4* rotation)
{
    const ANAnimCue* cue = Cue(handle, params, get, false);
    const RZResource* playing = cue != nullptr ? cue->GetPlayingAnimRes() : nullptr;
    // The type test is what makes the cast below valid. On this early return the outputs are not
    // cleared, unlike in AnimationGetMoveBoneFinalPosition.
    if (playing == nullptr || playing->GetType() != CM_RESOURCE_HANIM)
        return false;
    return static_cast<const RZHAnim*>(playing)->GetMoveBoneFinalPosition(position, rotation);
}

void SetAllAnimSpeedScale(GameObjHandle handle, GetObjParams* params, float scale)
{
    Each3dObj(handle, params, [scale](GO3dObjBC& object) {
        // The scale is written to the handler rather than to its cues, so one value serves the
        // whole object. Objects without a handler are passed over.
        if (ANAnimationHandler* handler = object.GetAnimHandler())
            handler->mfSpeed = scale;
    });
}

void AnimSetClippingParams(GameObjHandle handle, GetObjParams* params, float distance, unsigned int enable)
{
    Each3dObj(handle, params, [=](GO3dObjBC& object) {
        // The distance needs the source info to live in, but the flag below is on the object
        // itself and changes even when there is none.
        if (GO3dObjSourceInfo* info = object.GetSourceInfo())
            info->animDistanceLimit = distance;
        if (enable != 0)
            object.flags3d |= kClippingFlag;
        else
            object.flags3d &= ~kClippingFlag;
    });
}

// Only loaded animations tell their events.
const RZHAnim* LoadedAnimation(const GLHeldResource& resource)
{
    // The pointer belongs to the held resource, so callers keep the holder in scope for as long as
    // they use it.
    return resource && resource->IsResLoaded(false) ? resource.As<RZHAnim>() : nullptr;
}

unsigned int GetAnimEventCount(ResourceHandle animation)
{
    GLHeldResource resource(animation, CM_RESOURCE_HANIM);
    const RZHAnim* anim = LoadedAnimation(resource);
    // An animation that isn't loaded yet reports 0, the same as one without events, so a 0 read
    // too early should not be remembered.
    return anim != nullptr ? anim->GetEventCount() : 0;
}

bool GetAnimEvent(ResourceHandle animation, unsigned int index, AnimEvent_MsgData& out)
{
    GLHeldResource resource(animation, CM_RESOURCE_HANIM);
    const RZHAnim* anim = LoadedAnimation(resource);
    // The index is checked against the count and the array against null before either is used. A
    // failure leaves the output record unchanged.
    if (anim == nullptr || index >= anim->GetEventCount() || anim->GetEvents() == nullptr)
        return false;
    const RZHAnim::Event& event = anim->GetEvents()[index];
    out.muiAnim = animation;
    out.muiId = event.muiId;
    out.muiZero = 0;
    // Only the pointer is handed over, not what it points to. The holder goes out of scope on
    // return, so the pointer is good only while the animation itself stays in memory.
    out.mpValue = event.mpParams;
    out.mfTime = event.mfTime;
    return true;
}

// Whether the pose the object's tree made this frame set the bone.
bool WasBoneUsedThisFrame(GameObjHandle handle, GetObjParams* params, unsigned int bone)
{
    GO3dObjBC* object = First3dObj(handle, params);
    // An object without the animated flag is turned away before its handler is asked for a buffer.
    if (object == nullptr || (object->flags3d & kAnimatedFlag) == 0 || bone >= object->GetBoneCount())
        return false;
    ANAnimationHandler* handler = object->GetAnimHandler();
    const ANAnimBuffer* buffer = handler != nullptr ? handler->GetBuffer(*handler) : nullptr;
    // The buffer has a bone count of its own, and the index must be below it before IsChanged is
    // asked about that bone.
    return buffer != nullptr && bone < buffer->muiBoneCount && buffer->IsChanged(bone);
}

// The user procedural a message 131 hands game code, null for a record that
// is none. The short form, sent without a message id, holds it earlier.
ANProceduralUser* UserProcedural(AnimCueProcUser_MsgData& message)
{
    // The tag is checked before the size, because the size only tells the two layouts apart once
    // the record is known to be of this kind.
    if (message.mHeader.muiTag != ANRecordTag::kProcUserMsg)
        return nullptr;
    // The size must match one of the two records exactly. The short one keeps mpProcedural at
    // another offset, so reading it through the long type would fetch the wrong bytes.
    if (message.mHeader.muiSize == sizeof(AnimCueProcUserShort_MsgData))
        return reinterpret_cast<AnimCueProcUserShort_MsgData&>(message).mpProcedural;
    return message.mHeader.muiSize == sizeof(AnimCueProcUser_MsgData) ? message.mpProcedural : nullptr;
}

void AnimProcUserInit(AnimCueProcUser_MsgData& message, unsigned int* bones, unsigned int count)
{
    ANProceduralUser* user = UserProcedural(message);
    // A null bone list is accepted only with a count of 0. Otherwise the procedural would be told
    // to read bones that aren't there.
    if (user != nullptr && (bones != nullptr || count == 0))
        user->UserInit(bones, count);
}

void AnimProcUserTerminate(AnimCueProcUser_MsgData& message, bool write)
{
    // A record that is not a user procedural message is ignored, and the caller gets no sign of
    // it.
    if (ANProceduralUser* user = UserProcedural(message))
        user->UserTerminate(write);
}

// The rotation and position rows of a bone matrix, into the outputs given.
void CopyOut(const BUMatrix& matrix, BUMatrix3* rotation, BUVector3* position)
{
    if (rotation != nullptr) {
        // Copies only the upper left 3 by 3 part. The fourth column is left out and the fourth row
        // goes to the position.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation->m[r][c] = matrix.m[r][c];
    }
    if (position != nullptr)
        *position = matrix.GetRow(3);
}

BUMatrix UserObjSpaceModelMat(ANProceduralUser& user, unsigned int bone)
{
    BUMatrix matrix;
    // This method writes to an output argument while the others return their matrix. The wrapper
    // gives it the form UserGet expects.
    user.UserGetObjSpaceModelMat(bone, matrix);
    return matrix;
}

// A bone matrix of one kind, read from the message's procedural.
template <BUMatrix (*Get)(ANProceduralUser&, unsigned int)>
void UserGet(AnimCueProcUser_MsgData& message, unsigned int bone, BUMatrix3* rotation, BUVector3* position)
{
    // When the record holds no procedural the outputs keep their old contents. Get is a template
    // argument, so each matrix kind becomes a plain function that fits a table slot.
    if (ANProceduralUser* user = UserProcedural(message))
        CopyOut(Get(*user, bone), rotation, position);
}

// Turns a member function into the free function that UserGet takes, with the member fixed at
// compile time.
template <BUMatrix (ANProceduralUser::*Get)(unsigned int)>
BUMatrix UserMat(ANProceduralUser& user, unsigned int bone)
{
    return (user.*Get)(bone);
}

using UserSetter = void (ANProceduralUser::*)(unsigned int, const BUMatrix3*, const BUVector3*);

template <UserSetter Set>
void UserSet(AnimCueProcUser_MsgData& message, unsigned int bone, BUMatrix3* rotation, BUVector3* position)
{
    // The setter counterpart of UserGet. Both pointers go to the procedural unchanged, so a null
    // reaches it as null.
    if (ANProceduralUser* user = UserProcedural(message))
        (user->*Set)(bone, rotation, position);
}

} // namespace

// Stores the address of each function in its slot. The slot types check the signatures at compile
// time, so a function and its slot have to change together. It only writes pointers and needs no
// manager to be running.
void GLAPIAnimation::InitAPI()
{
    mAPI.TreeInitializeFromResourceID = &TreeInitializeFromResourceID;
    mAPI.AnimationGetCount = &AnimationGetCount;
    mAPI.AnimationGetDuration = &AnimationGetDuration;
    mAPI.UpdateFrequencySetParams = &UpdateFrequencySetParams;
    mAPI.UpdateFrequencyGetParams = &UpdateFrequencyGetParams;
    mAPI.UpdateFrequencySetInitDelays = &UpdateFrequencySetInitDelays;
    mAPI.DebugSetParams = &DebugSetParams;
    mAPI.AnimationGetMoveBoneFinalPosition = &AnimationGetMoveBoneFinalPosition;
    mAPI.BlenderSetUpdateChildren = &BlenderSetUpdateChildren;
    mAPI.BlenderGetUpdateChildren = &BlenderGetUpdateChildren;
    mAPI.BlenderSetMoveChildren = &BlenderSetMoveChildren;
    mAPI.BlenderGetMoveChildren = &BlenderGetMoveChildren;
    mAPI.BlenderSetBlendMode = &BlenderSetBlendMode;
    mAPI.BlenderGetBlendMode = &BlenderGetBlendMode;
    mAPI.BlenderSetFade = &BlenderSetFade;
    mAPI.AnimCueStop = &AnimCueStop;
    mAPI.AnimCuePause = &AnimCuePause;
    mAPI.AnimCueGetStatus = &AnimCueGetStatus;
    mAPI.AnimCueGetPlaying = &AnimCueGetPlaying;
    mAPI.AnimCueSetAddFactor = &AnimCueSetAddFactor;
    mAPI.AnimCueGetAddFactor = &AnimCueGetAddFactor;
    mAPI.AnimCueSetTime = &AnimCueSetTime;
    mAPI.AnimCueGetTime = &AnimCueGetTime;
    mAPI.AnimCueSetSpeed = &AnimCueSetSpeed;
    mAPI.AnimCueGetSpeed = &AnimCueGetSpeed;
    mAPI.AnimCueGetPlayParams = &AnimCueGetPlayParams;
    mAPI.BlenderGetFadeState = &BlenderGetFadeState;
    mAPI.AnimCueGetPlayingAnim = &AnimCueGetPlayingAnim;
    mAPI.BlendTreeGetCRC = &BlendTreeGetCRC;
    mAPI.AnimCueSetAddFade = &AnimCueSetAddFade;
    mAPI.AnimCuePlay = &AnimCuePlay;
    mAPI.AnimCueResourceGetAnimsCount = &AnimCueResourceGetAnimsCount;
    mAPI.AnimCueResourceGetAnims = &AnimCueResourceGetAnims;
    mAPI.AnimCueInTransitionGetTime = &AnimCueInTransitionGetTime;
    mAPI.AnimCueUpdateTarget = &AnimCueUpdateTarget;
    mAPI.AnimCuePlayProc = &AnimCuePlayProc;
    mAPI.AnimCueUpdateTargetProc = &AnimCueUpdateTargetProc;
    mAPI.AnimCueChangeFlags = &AnimCueChangeFlags;
    mAPI.RagdollExitWithAnim = &RagdollExitWithAnim;
    mAPI.AnimGetBoneFirstFramePosition = &AnimGetBoneFirstFramePosition;
    mAPI.MorphsReset = &MorphsReset;
    mAPI.AnimCueAllStop = &AnimCueAllStop;
    mAPI.AnimCueAllSetSpeed = &AnimCueAllSetSpeed;
    mAPI.AnimCueGetDuration = &AnimCueGetDuration;
    mAPI.AnimCueGetPlayingAnimCRC = &AnimCueGetPlayingAnimCRC;
    mAPI.AnimCueGetMoveBoneFinalPosition = &AnimCueGetMoveBoneFinalPosition;
    mAPI.SetAllAnimSpeedScale = &SetAllAnimSpeedScale;
    mAPI.AnimSetClippingParams = &AnimSetClippingParams;
    mAPI.AnimProcUserInit = &AnimProcUserInit;
    mAPI.AnimProcUserTerminate = &AnimProcUserTerminate;
    // Two templates are nested here: UserMat adapts the member function and UserGet adds the
    // message check and the copy to the outputs. The result is an ordinary function pointer.
    mAPI.AnimProcUserGetLocalMat = &UserGet<UserMat<&ANProceduralUser::UserGetLocalMat>>;
    mAPI.AnimProcUserGetLocalModelMat = &UserGet<UserMat<&ANProceduralUser::UserGetLocalModelMat>>;
    mAPI.AnimProcUserGetObjSpaceMat = &UserGet<UserMat<&ANProceduralUser::UserGetObjSpaceMat>>;
    // Uses the hand-written wrapper, because UserMat only accepts members that return the matrix.
    mAPI.AnimProcUserGetObjSpaceModelMat = &UserGet<UserObjSpaceModelMat>;
    mAPI.AnimProcUserGetWorldMat = &UserGet<UserMat<&ANProceduralUser::UserGetWorldMat>>;
    mAPI.AnimProcUserGetWorldInvMat = &UserGet<UserMat<&ANProceduralUser::UserGetWorldInvMat>>;
    // The setters need no adapter, as the three members share the UserSetter signature.
    mAPI.AnimProcUserSetLocalMat = &UserSet<&ANProceduralUser::UserSetLocalMat>;
    mAPI.AnimProcUserSetObjSpaceMat = &UserSet<&ANProceduralUser::UserSetObjSpaceMat>;
    mAPI.AnimProcUserSetWorldMat = &UserSet<&ANProceduralUser::UserSetWorldMat>;
    mAPI.GetAnimEventCount = &GetAnimEventCount;
    mAPI.GetAnimEvent = &GetAnimEvent;
    mAPI.WasBoneUsedThisFrame = &WasBoneUsedThisFrame;
}
