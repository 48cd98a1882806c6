/*
 * Runs the hero's interaction with a level object, from finding the nearest willing one to playing
 * its intro, loop and outro. PreInitInteraction lets the object fill mData and requests this
 * module; Activate works out the target spot, and StartInteraction chooses the web state, a walk
 * by the ground-move module or the slide. The states place the hero, while HandleAnimEnd carries
 * the animations forward and messages keep the object informed. mbApproach spans the walk, so that
 * the next activation keeps the target already computed. EndInteraction just requests what
 * follows; Deactivate gives back the camera, friction and ropes.
 */
#include "Gamelogic/BaseVantor/PC/VantorInteraction.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfPi = 3.14159265f;
// Compared with squared lengths, so it stands for a length of 0.001.
constexpr float kfSmallSq = 1.0e-6f;
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

constexpr uint32_t kContextInteraction = 6;
constexpr uint32_t kContextAnimDriven = 7;
constexpr uint32_t kContextMoveByAnim = 1;
constexpr float kfMoveByAnimScale = 1.0f;
constexpr uint32_t kCombatFlagActive = 0x1;

// One-shot animations must notify their end, because HandleAnimEnd moves on to the next stage from
// that notice. The looping flags ask for none, so an endless loop is left through StopInteract or
// a message that ends the interaction.
constexpr uint32_t kFlagsOnce = AnimCueParams::kNotifyEnd;
constexpr uint32_t kFlagsLoop = AnimCueParams::kLoop;
// Notify the end and hold the last pose.
constexpr uint32_t kFlagsOnceHold = AnimCueParams::kNotifyEnd | AnimCueParams::kHold;
constexpr uint8_t kTransition = 2;
constexpr float kfIntroBlend = 0.2f;
constexpr float kfMinPlaceBlend = 0.2f;
constexpr float kfMaxPlaceBlend = 0.4f;
constexpr float kfLookAtBlend = 0.35f;
constexpr float kfLookAtBaseSpeed = 2.0f;
constexpr float kfOverlayBlend = 0.2f;
constexpr uint8_t kNoBone = 255;
constexpr uint32_t kObjectStartEnabled = 1;

constexpr uint32_t kLeftHandBone = 16;
constexpr uint32_t kRightHandBone = 17;
constexpr uint32_t kHandOffsetKind = 2;
constexpr float kfRopeEndValue = 1.0f;
constexpr uint32_t kRopeAtOrigin = 0xFFFFFFFFu;

// A vector of almost no length comes back unchanged, so callers can receive zero here instead of a
// unit vector.
BXVector3 Normalized(BXVector3 v)
{
    if (v.SquaredLength() > kfSmallSq)
        v.Normalize();
    return v;
}

BXVector3 GetObjectPos(GameObjHandle object, BXVector3* forward, BXVector3* up)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 objectUp(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, &right, &objectUp, &at, &position);
    if (forward != nullptr)
        *forward = at;
    if (up != nullptr)
        *up = objectUp;
    return position;
}

BXMatrix3 Facing(const BXVector3& forward, const BXVector3& up)
{
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(up, forward);
    return ori;
}

} // namespace

// The functions after each state's number are its step, enter and exit. Look-at and web
// interaction have no step: the end of an animation moves them on.
VantorInteraction::VantorInteraction() : VantorModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_LOOKAT, nullptr, static_cast<TransitionFn>(&VantorInteraction::EnterLookAt), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&VantorInteraction::UpdateMove),
               static_cast<TransitionFn>(&VantorInteraction::EnterMove), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_SLIDE, static_cast<StepFn>(&VantorInteraction::UpdateSlide),
               static_cast<TransitionFn>(&VantorInteraction::EnterSlide),
               static_cast<TransitionFn>(&VantorInteraction::ExitSlide), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_INTERACTING, static_cast<StepFn>(&VantorInteraction::UpdateInteracting),
               static_cast<TransitionFn>(&VantorInteraction::EnterInteracting), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_WEBINTERACTING, nullptr, static_cast<TransitionFn>(&VantorInteraction::EnterWebInteracting),
               nullptr, nullptr, nullptr, nullptr, kNoState);
}

void VantorInteraction::InitAnimHandle()
{
    mhApproachAnim = VantorHurtHelper::FindAnim(kApproachAnimName);
    mhTurnAnim = VantorHurtHelper::FindAnim(kTurnAnimName);
    mhLookAtAnim = VantorHurtHelper::FindAnim(kLookAtAnimName);
}

// The input is tested first, so the search through the level's objects runs only while the key is
// down. True means that PreInitInteraction has already run for the object found.
bool VantorInteraction::CheckInteraction(float)
{
    if (!gpAPIInput->IsInputDown(kInputInteract, kInputLayer))
        return false;
    GameObjHandle object = kNoGameObjHandle;
    if (!CheckAvailableInteraction(&object))
        return false;
    PreInitInteraction(object);
    return true;
}

void VantorInteraction::ForceInteraction(GameObjHandle object)
{
    PreInitInteraction(object);
}

// Asks each object of the query whether it can interact and keeps the nearest that agrees. When
// none does, object receives the no-handle value and mfDistanceSq becomes 0.
bool VantorInteraction::CheckAvailableInteraction(GameObjHandle* object)
{
    const BXVector3 heroPos = GetObjectPos(kSelf, nullptr, nullptr);
    GetObjParams query;
    query.muiFlags = kQueryFlags;
    query.muiGroupId = kQueryGroup;
    GameObjHandle best = kNoGameObjHandle;
    float bestSq = 0.0f;
    for (GameObjHandle candidate = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         candidate != kNoGameObjHandle;
         candidate = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        // Reset for each candidate, so one that does not answer is skipped and does not inherit
        // the previous answer.
        uint8_t available = 0;
        gpAPILogic->SendMessage(candidate, nullptr, kMsgCanInteract, &available);
        if (available == 0)
            continue;
        const float distanceSq = (GetObjectPos(candidate, nullptr, nullptr) - heroPos).SquaredLength();
        // The strict comparison keeps the first of two equally near objects: with squared
        // distances 9, 4 and 4, the second candidate wins.
        if (best != kNoGameObjHandle && !(distanceSq < bestSq))
            continue;
        best = candidate;
        bestSq = distanceSq;
    }
    mfDistanceSq = bestSq;
    if (object != nullptr)
        *object = best;
    return best != kNoGameObjHandle;
}

// Two types never make this module the main one: a web sensor is handed to the hero's web-sensor
// module, and an object-only interaction just posts the start to the object. The others request
// this module and go on in Activate.
void VantorInteraction::PreInitInteraction(GameObjHandle object)
{
    mbRootMotion = 0;
    // Resets the record before the object fills it, so fields the object leaves alone hold their
    // defaults and not the last interaction's values.
    mData = InteractionParams();
    mData.mhObject = object;
    gpAPILogic->SendMessage(object, nullptr, kMsgDescribe, &mData);
    // Measured again here because ForceInteraction arrives without a search, which would otherwise
    // have set it.
    mfDistanceSq = (GetObjectPos(object, nullptr, nullptr) - GetObjectPos(kSelf, nullptr, nullptr)).SquaredLength();
    DetectRootMotion();
    Vantor* hero = GetVantor();
    if (mData.mucType == InteractionParams::kTypeWebSensor) {
        if (hero == nullptr)
            return;
        const auto* block = static_cast<const GLParamBlock*>(mData.mpParamBlock);
        hero->GetWebSensor().SetSensor(mData.mhObject, block != nullptr ? block->GetData() : nullptr);
        hero->SafeSetNextMainModule(&hero->GetWebSensor());
        return;
    }
    if (mData.mucType == InteractionParams::kTypeObjectOnly) {
        PostToObject(kMsgObjectStart, &kObjectStartEnabled, sizeof(kObjectStartEnabled));
        return;
    }
    if (hero != nullptr)
        hero->SafeSetNextMainModule(this);
}

// The animations carry root motion when any ends away from where it began.
void VantorInteraction::DetectRootMotion()
{
    // Can only raise mbRootMotion, so PreInitInteraction has to clear it first.
    for (ResourceHandle anim : {mData.mhIntroAnim, mData.mhLoopAnim, mData.mhOutroAnim}) {
        if (anim == kNoResourceHandle)
            continue;
        BUVector3 position(0.0f, 0.0f, 0.0f);
        BUVector4 rotation(0.0f, 0.0f, 0.0f, 1.0f);
        gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &position, &rotation);
        // The squared vector part of the final rotation is sin² of half the turn: 0 for no turn,
        // and about 0.0003 for 2 degrees, which is already above the limit.
        const float turnSq = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
        if (BXVector3(position).SquaredLength() > kfSmallSq || turnSq > kfSmallSq)
            mbRootMotion = 1;
    }
}

// Takes the start pose from which placement, turn angle and timings are measured. The target
// forward begins as the object's own forward, and the placement below may replace it.
void VantorInteraction::InitInteraction()
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
    mStartPos = position;
    mStartForward = at;
    mStartUp = up;
    const BXVector3 objectPos = GetObjectPos(mData.mhObject, &mTargetForward, nullptr);
    mTargetPos = objectPos;
    if (mData.muiPlacementKind == InteractionParams::kPlacementSurface)
        PlaceOnSurface(objectPos);
    else
        PlaceObjectSpot(objectPos);
    PostToObject(kMsgObjectStart, nullptr, 0);
}

void VantorInteraction::PlaceObjectSpot(const BXVector3& objectPos)
{
    // Preset to 1, so an object that does not answer gets the placement along its forward axis.
    uint8_t alongForward = 1;
    SendToObject(kMsgFacesObject, &alongForward);
    const float distance = mData.mfDistance;
    if (alongForward != 0) {
        // For an object at z = 10 facing +z and a distance of 2, the normal spot is z = 12 with
        // the facing flipped to -z, back towards the object. The far side gives z = 8 and keeps
        // +z, which also looks at the object. At distance 0 the object's own facing is kept.
        const bool farSide = mData.mucType == InteractionParams::kTypeFarSide;
        mTargetPos = objectPos + mTargetForward * (farSide ? -distance : distance);
        if (!farSide && distance > 0.0f)
            mTargetForward = -mTargetForward;
    } else {
        // Places the hero on whichever side he comes from: with him at (3, 0, 0), the object at
        // the origin and a distance of 1, the spot is (1, 0, 0), facing (-1, 0, 0).
        const BXVector3 toHero = Normalized(MathUtil::Flat(mStartPos - objectPos));
        mTargetPos = objectPos + toHero * distance;
        mTargetForward = -toHero;
    }
    // Keeps the hero's own height, so an object's origin above or below him does not lift or sink
    // him.
    mTargetPos.y = mStartPos.y;
}

void VantorInteraction::PlaceOnSurface(const BXVector3& objectPos)
{
    const BXVector3 toObject = objectPos - mStartPos;
    // Removes the part along the hero's up axis, so the target stays in the plane of the surface
    // he is on. With up (0, 1, 0) and an object (3, 2, 0) away, 2 is taken off along up and (3, 0,
    // 0) remains; a distance of 1 then stops him at (2, 0, 0).
    const BXVector3 inPlane = toObject - mStartUp * (toObject * mStartUp);
    mTargetPos = mStartPos + inPlane;
    // At distance 0 the product at the end would be a zero vector with no facing in it, so the
    // start facing is used.
    if (mData.mfDistance == 0.0f) {
        mTargetForward = mStartForward;
        return;
    }
    const BXVector3 direction = Normalized(inPlane);
    mTargetPos = mTargetPos - direction * mData.mfDistance;
    // The length of this vector is the distance and not 1, so code that needs a direction has to
    // normalise it.
    mTargetForward = direction * mData.mfDistance;
}

void VantorInteraction::StartInteraction()
{
    RegisterInteractionCamera();
    // Read before it is cleared, so the walk happens once. mfDistanceSq still holds the distance
    // from before the walk, and without this test it would send the hero walking again.
    const bool arrived = mbApproach != 0;
    mbApproach = 0;
    if ((mData.muiFlags & InteractionParams::kFlagWeb) != 0) {
        SetNextState(STATE_WEBINTERACTING, kExecutingSlot);
        return;
    }
    if (!arrived && mData.muiPlacementKind == InteractionParams::kPlacementObjectSpot &&
        mfDistanceSq > kfSlideReachSq) {
        StartAutoMove();
        return;
    }
    SetNextState(STATE_SLIDE, kExecutingSlot);
}

// An object's own camera takes precedence, and when it refuses there is no second try with the
// hero's. Otherwise the placement kind picks one of the hero's cameras. mhCamera keeps the result
// for Deactivate to release.
void VantorInteraction::RegisterInteractionCamera()
{
    if (mData.mhCamera != kNoGameObjHandle) {
        mhCamera = VantorHurtHelper::RegisterCamera(mData.mhCamera, kCameraPriority);
        return;
    }
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const uint32_t type =
        mData.muiPlacementKind == InteractionParams::kPlacementSurface ? kCameraSurface : kCameraGround;
    mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(type));
    uint8_t land = 0;
    if (mhCamera != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCameraLand, &land);
}

void VantorInteraction::StartAutoMove()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Has to be set before the hand-over, because the next Activate reads it: it keeps the target
    // computed before the walk and starts the interaction even if the wait-for-go flag is set.
    mbApproach = 1;
    BXMatrix4 target;
    target.SetRotation(Facing(Normalized(MathUtil::Flat(mTargetForward)), kWorldUp));
    target.SetTranslation(mTargetPos);
    hero->GetGroundMove().AutoMove(target, false, this, kfAutoMoveEndDist);
    hero->SafeSetNextMainModule(&hero->GetGroundMove());
}

// The signed turn about the vertical axis in radians, between -pi and pi, with height ignored.
// From (0, 0, 1) to (1, 0, 0) the cross product's y is 1 and the dot product 0, which gives pi/2.
float VantorInteraction::GetTurnAngle() const
{
    const BXVector3 from = Normalized(MathUtil::Flat(mStartForward));
    const BXVector3 to = Normalized(MathUtil::Flat(mTargetForward));
    return std::atan2((from ^ to).y, from * to);
}

float VantorInteraction::GetStartToTargetDistance() const
{
    return std::sqrt((mTargetPos - mStartPos).SquaredLength());
}

void VantorInteraction::EnterLookAt(uint32_t)
{
    EnableFriction(false);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The larger the turn, the slower the animation plays: speed 2 for no turn, 1.5 for a quarter
    // turn and 1 for a half turn.
    const float speed = kfLookAtBaseSpeed - std::fabs(GetTurnAngle()) / kfPi;
    const BXVector3 facing = Normalized(MathUtil::Flat(mTargetPos - mStartPos));
    const AnimCuePlay play(mhLookAtAnim, kFlagsOnceHold, kTransition, kfLookAtBlend, 0.0f, speed);
    hero->GetAnimTree().PlayAndMove(VantorHurtHelper::kHeroMainCue, play, mStartPos, Facing(facing, kWorldUp), false,
                                    nullptr, 0);
}

void VantorInteraction::EnterMove(uint32_t)
{
    mfElapsed = 0.0f;
    mfMoveDuration = GetStartToTargetDistance() * kfMoveTimePerMetre;
    PlayOnHero(mhApproachAnim, kFlagsLoop, kfOverlayBlend);
}

void VantorInteraction::UpdateMove(float dt)
{
    mfElapsed += dt;
    // A duration of 0, when start and target coincide, counts as arrived and avoids the division.
    // The cap at 1 keeps a long frame from carrying the hero past the target.
    const float t = mfMoveDuration > 0.0f ? std::min(mfElapsed / mfMoveDuration, 1.0f) : 1.0f;
    const BXVector3 position = mStartPos + (mTargetPos - mStartPos) * t;
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &position);
    if (t >= 1.0f)
        SetNextState(STATE_SLIDE, kExecutingSlot);
}

// Chooses between two slide modes. Mode 1, for an object spot with neither intro nor loop, moves
// the hero step by step under the turn animation. Mode 0 plays the intro at once and lasts as long
// as it does; for an object spot the intro is also played towards the target pose.
void VantorInteraction::EnterSlide(uint32_t)
{
    mfElapsed = 0.0f;
    const bool hasIntro = mData.mhIntroAnim != kNoResourceHandle;
    const float introLength = hasIntro ? gpAPIAnimation->AnimationGetDuration(mData.mhIntroAnim) : 0.0f;
    if (mData.muiPlacementKind == InteractionParams::kPlacementSurface) {
        mbSlideMode = 0;
        mfMoveDuration = introLength;
        PlayInteractionInAnim(nullptr, nullptr, kfIntroBlend);
        return;
    }
    EnableFriction(false);
    if (!hasIntro && mData.mhLoopAnim == kNoResourceHandle) {
        mbSlideMode = 1;
        // Takes the longer of travel time and turn time, so neither is rushed. A half turn takes 1
        // second and a quarter turn 0.5.
        mfMoveDuration = std::max(GetStartToTargetDistance() * kfMoveTimePerMetre, std::fabs(GetTurnAngle()) / kfPi);
        PlayOnHero(mhTurnAnim, kFlagsOnce, kfOverlayBlend);
        return;
    }
    mbSlideMode = 0;
    mfMoveDuration = introLength;
    const BXMatrix3 ori = Facing(Normalized(MathUtil::Flat(mTargetForward)), kWorldUp);
    // Blends over half the intro, kept within 0.2 to 0.4 seconds: an intro of 0.3 seconds gives
    // 0.2, one of 0.6 gives 0.3 and one of 2 gives 0.4.
    PlayInteractionInAnim(&ori, &mTargetPos, std::clamp(introLength * 0.5f, kfMinPlaceBlend, kfMaxPlaceBlend));
}

void VantorInteraction::UpdateSlide(float dt)
{
    mfElapsed += dt;
    if (mbSlideMode != 0) {
        const float t = mfMoveDuration > 0.0f ? std::min(mfElapsed / mfMoveDuration, 1.0f) : 1.0f;
        const BXVector3 position = mStartPos + (mTargetPos - mStartPos) * t;
        const BXVector3 forward = Normalized(mStartForward + (mTargetForward - mStartForward) * t);
        const BXVector3 up = mData.muiPlacementKind == InteractionParams::kPlacementSurface ? mStartUp : kWorldUp;
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &forward, &position);
    } else {
        HoldAtTarget();
    }
    // Both modes end by time. Without an intro, mode 0 has a duration of 0 and ends on its first
    // step.
    if (mfElapsed >= mfMoveDuration)
        SetNextState(STATE_INTERACTING, kExecutingSlot);
}

void VantorInteraction::ExitSlide(uint32_t)
{
    // With an intro or a loop, EnterSlide has already started the animations, and starting them
    // here would do it twice. With neither, the call below goes through AfterIntro straight to the
    // outro or the end.
    if (mData.mhIntroAnim != kNoResourceHandle || mData.mhLoopAnim != kNoResourceHandle)
        return;
    PlayInteractionInAnim(nullptr, nullptr, kfIntroBlend);
    if (mData.mucType == InteractionParams::kTypeAnimDriven)
        gpAPILogic->SendMessage(GetRopeTarget(), nullptr, kMsgSlideEnded, nullptr);
}

// Pins the hero upright on the target. The velocity is cleared as well, since otherwise physics
// would go on carrying him away from the position set here.
void VantorInteraction::HoldAtTarget()
{
    VantorHurtHelper::ZeroLinearVelocity();
    const BXVector3 forward = Normalized(MathUtil::Flat(mTargetForward));
    GLAPIGameObj::SetPos(kSelf, nullptr, &kWorldUp, &forward, &mTargetPos);
}

// Root motion needs the move-by-animation bit: added to the context 6 set by Activate it gives 7,
// the same value the animation-driven type uses. Without root motion UpdateInteracting pins the
// hero instead.
void VantorInteraction::EnterInteracting(uint32_t)
{
    if (mbRootMotion == 0)
        return;
    VantorHurtHelper::AddContext(kContextMoveByAnim);
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::SetMoveByAnimScale(*hero, kfMoveByAnimScale);
}

// Surface and animation-driven interactions leave at once, so the key does not stop them here. For
// the rest the key is just a request: stop starts at 0, and the object has to set it.
void VantorInteraction::UpdateInteracting(float)
{
    if (mData.muiPlacementKind != InteractionParams::kPlacementObjectSpot ||
        mData.mucType == InteractionParams::kTypeAnimDriven)
        return;
    // Pinning the hero while his animation carries root motion would undo that motion on each
    // step.
    if (mbRootMotion == 0)
        HoldAtTarget();
    if (!gpAPIInput->IsInputDown(kInputInteract, kInputLayer))
        return;
    uint8_t stop = 0;
    SendToObject(kMsgAskStop, &stop);
    if (stop != 0)
        StopInteract();
}

void VantorInteraction::EnterWebInteracting(uint32_t)
{
    mTargetForward = Normalized(MathUtil::Flat(mTargetPos - GetObjectPos(kSelf, nullptr, nullptr)));
    // No walk or slide comes first here: without a pose the intro plays where the hero already is.
    PlayInteractionInAnim(nullptr, nullptr, kfIntroBlend);
}

void VantorInteraction::PlayInteractionInAnim(const BXMatrix3* orientation, const BXVector3* position, float blend)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mData.mucType == InteractionParams::kTypeAnimDriven) {
        // Replaces the whole context, so that the animation moves the body from its first frame.
        VantorHurtHelper::SetContext(kContextAnimDriven);
        VantorHurtHelper::SetMoveByAnimScale(*hero, kfMoveByAnimScale);
    }
    if (mData.mhIntroAnim == kNoResourceHandle) {
        // Nothing to wait for: go on as at the intro's end.
        AfterIntro();
        return;
    }
    const AnimCuePlay play(mData.mhIntroAnim, kFlagsOnceHold, kTransition, blend);
    if (orientation != nullptr && position != nullptr)
        hero->GetAnimTree().PlayAndMove(VantorHurtHelper::kHeroMainCue, play, *position, *orientation, false, nullptr,
                                        0);
    else
        hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, play);
    SendToObject(kMsgIntroStarted, nullptr);
    // Without a loop AfterIntro never sends this message, so it goes out together with the intro's
    // start.
    if (mData.mhLoopAnim == kNoResourceHandle)
        SendToObject(kMsgLoopStarted, nullptr);
}

void VantorInteraction::PlayOnHero(ResourceHandle anim, uint32_t flags, float blend)
{
    if (Vantor* hero = GetVantor(); hero != nullptr && anim != kNoResourceHandle)
        hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, AnimCuePlay(anim, flags, kTransition, blend));
}

uint32_t VantorInteraction::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // The no-handle value has to be turned away here: animations the object did not supply hold
    // that same value, and the comparisons below would take it for one of them.
    if (data == nullptr || data->muiCueName != VantorHurtHelper::kHeroMainCue ||
        data->muiCue == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiCue;
    if (ended == mhLookAtAnim) {
        if (Vantor* hero = GetVantor())
            gpAPILogic->PostMessage(hero->GetHandle(), nullptr, kMsgStartAutoMove, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (ended == mData.mhIntroAnim) {
        SendToObject(kMsgIntroEnded, nullptr);
        // An animation-driven interaction stops advancing here: the object hears that the intro
        // has ended, and a message has to take it further.
        if (mData.mucType != InteractionParams::kTypeAnimDriven)
            AfterIntro();
        return 1;
    }
    if (ended == mData.mhLoopAnim) {
        AfterLoop();
        return 1;
    }
    if (ended == mData.mhOutroAnim) {
        SendToObject(kMsgOutAnimEnd, nullptr);
        EndInteraction();
        return 1;
    }
    return 0;
}

void VantorInteraction::AfterIntro()
{
    // Requested before the branch below, because PlayOutroOrEnd may end the interaction and
    // request no state; that request has to come last.
    SetNextState(STATE_INTERACTING, kExecutingSlot);
    if (mData.mhLoopAnim == kNoResourceHandle) {
        PlayOutroOrEnd();
        return;
    }
    // A count of 0 plays the loop once; only -1 loops until stopped.
    muiLoopsLeft = mData.muiLoopCount == 0 ? 1 : mData.muiLoopCount;
    PlayLoop();
    SendToObject(kMsgLoopStarted, nullptr);
}

void VantorInteraction::PlayLoop()
{
    const bool endless = muiLoopsLeft == InteractionParams::kEndlessLoop;
    PlayOnHero(mData.mhLoopAnim, endless ? kFlagsLoop : kFlagsOnce, 0.0f);
}

// Counts finished plays. With a count of 3, AfterIntro starts the first play and the ends bring
// the count to 2, 1 and 0: two more plays, then the outro.
void VantorInteraction::AfterLoop()
{
    if (muiLoopsLeft == InteractionParams::kEndlessLoop)
        return;
    if (muiLoopsLeft > 0)
        --muiLoopsLeft;
    if (muiLoopsLeft > 0) {
        PlayLoop();
        return;
    }
    PlayOutroOrEnd();
}

// With an outro the module stays in charge until HandleAnimEnd sees that animation finish, and
// EndInteraction runs from there. Without one the object is told first and the interaction ends at
// once.
void VantorInteraction::PlayOutroOrEnd()
{
    if (mData.mhOutroAnim == kNoResourceHandle) {
        SendToObject(kMsgEndedWithoutOutro, nullptr);
        EndInteraction();
        return;
    }
    PlayOnHero(mData.mhOutroAnim, kFlagsOnceHold, 0.0f);
    SendToObject(kMsgOutroStarted, nullptr);
}

// Without an outro to leave a loop by, the interaction ends at once.
void VantorInteraction::StopInteract()
{
    if (mData.mhLoopAnim == kNoResourceHandle || mData.mhOutroAnim == kNoResourceHandle) {
        EndInteraction();
        return;
    }
    Vantor* hero = GetVantor();
    // A second stop while the outro is playing is ignored, since it would start the outro over.
    if (hero != nullptr && hero->GetAnimTree().GetPlaying(VantorHurtHelper::kHeroMainCue) != mData.mhOutroAnim)
        PlayOutroOrEnd();
}

// Requests the successor, the crawl on a surface and ground movement elsewhere, and drops the
// current state. The clean-up is left to Deactivate.
void VantorInteraction::EndInteraction()
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        if (mData.muiPlacementKind == InteractionParams::kPlacementSurface)
            hero->GetCrawl().SetForceCrawl(true, kNoResourceHandle);
        else
            hero->SafeSetNextMainModule(&hero->GetGroundMove());
    }
    SetNextState(kNoState, kExecutingSlot);
}

// Both directions also write the default gravity. A negative mfSavedFriction means nothing is
// saved: with friction 0.8, switching off stores 0.8 and sets 0, switching off again leaves the
// store alone, and switching on brings back 0.8.
void VantorInteraction::EnableFriction(bool on)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = VantorHurtHelper::skDefaultGravity;
    if (on) {
        params.friction = mfSavedFriction >= 0.0f ? mfSavedFriction : kfDefaultFriction;
    } else {
        // Only the first switch-off saves: a second would save the 0 it set.
        if (mfSavedFriction < 0.0f)
            mfSavedFriction = params.friction;
        params.friction = 0.0f;
    }
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorInteraction::Activate(LogicModuleEnabled_MsgData&)
{
    VantorHurtHelper::SetContext(kContextInteraction);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, static_cast<PSBody::ActivationState>(0));
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    if (Vantor* hero = GetVantor())
        hero->GetCrawl().SetStateTimer(0.0f);
    // After the walk the target from the first activation still applies, so it is not computed
    // again. Otherwise it has to be ready before StartInteraction, which acts on it.
    if (mbApproach == 0)
        InitInteraction();
    if ((mData.muiFlags & InteractionParams::kFlagWaitForGo) == 0 || mbApproach != 0)
        StartInteraction();
    // Cleared while the module runs and set again in Deactivate; the two have to stay paired.
    PlayerData::smHeroCombatStateFlags &= ~kCombatFlagActive;
}

void VantorInteraction::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (mhCamera != kNoGameObjHandle)
        VantorHurtHelper::UnregisterCamera(mhCamera);
    mhCamera = kNoGameObjHandle;
    // Has to come before the saved value is forgotten on the next line; the other way round the
    // default friction would replace the hero's own.
    EnableFriction(true);
    mfSavedFriction = kfNoSavedFriction;
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    KillWebRopes();
    PlayerData::smPlayerInfo.mhCarrier = kNoGameObjHandle;
    SetNextState(kNoState, kExecutingSlot);
    PlayerData::smHeroCombatStateFlags |= kCombatFlagActive;
}

uint32_t VantorInteraction::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStopInteract:
        StopInteract();
        return 1;
    case kMsgAttachToObject:
        AttachToObject(data);
        EndInteraction();
        return 1;
    case kMsgEndInteraction:
        EndInteraction();
        return 1;
    case kMsgStartAutoMove:
        StartAutoMove();
        return 1;
    case kMsgStartInteraction:
        StartInteraction();
        return 1;
    case kMsgIsEnabled:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = HasFlags(kFlagActive) ? 1 : 0;
        return 1;
    case kMsgRespawn:
        // Drops a walk that was under way, so the next activation computes a new target and does
        // not resume the old one.
        mbApproach = 0;
        return 2;
    default:
        return VantorModule::HandleMessage(id, data);
    }
}

uint32_t VantorInteraction::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgEndWhenActive:
        EndInteraction();
        return 1;
    case kMsgHit:
        // The object hears of it; the hit goes on to the hurt.
        SendToObject(kMsgHitDuringInteraction, nullptr);
        return 0;
    case kMsgGo:
        // Cleared so that activating again with the same record does not wait a second time.
        mData.muiFlags &= ~InteractionParams::kFlagWaitForGo;
        StartInteraction();
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t VantorInteraction::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventForObject)
        return 0;
    SendToObject(kMsgAnimEventToObject, data);
    return 1;
}

// The object (a carried civilian telling the hero it is attached) becomes
// the hero's child, keeping its place when it sits away from its own
// parent's origin so that it can ease onto the hero itself, and the hero
// records it as his carrier (ground movement does not follow it as ground)
// and as the person on his back.
void VantorInteraction::AttachToObject(const void* data)
{
    GameObjHandle object = kNoGameObjHandle;
    if (data != nullptr)
        object = *static_cast<const GameObjHandle*>(data);
    // Falls back step by step: the handle in the message, then the rope target, then the
    // interaction's object.
    if (object == kNoGameObjHandle)
        object = GetRopeTarget();
    if (object == kNoGameObjHandle)
        return;
    BUVector3 local(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetLocalPos(object, nullptr, nullptr, nullptr, nullptr, &local);
    if (BXVector3(local).SquaredLength() > kfSmallSq)
        GOUtil::AddChildKeepPosOri(kSelf, nullptr, object, nullptr, kNoBone, nullptr, nullptr);
    else
        GOUtil::SafeAddChild(kSelf, nullptr, object, nullptr, kNoBone);
    PlayerData::smPlayerInfo.mhCarrier = object;
    PlayerData::SetHumanBackPackOn(true, object, 0);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP1);
    // Attaching can also happen while another module is the main one; the object is then not told
    // that an interaction ended.
    if (hero->GetMainModule() == this)
        gpAPILogic->SendMessage(object, nullptr, kMsgEndedWithoutOutro, nullptr);
}

void VantorInteraction::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    Vantor* hero = GetVantor();
    // The index is checked before it reaches mauiWebRopes, so a value of kRopeCount or more
    // creates nothing.
    if (args == nullptr || args->muiRopeIndex >= kRopeCount || hero == nullptr)
        return;
    const GameObjHandle target = GetRopeTarget();
    // Starts as no bone. The target may answer with one of its own; if it does not, the rope's end
    // goes to the target's origin.
    uint8_t bone = kNoBone;
    if (target != kNoGameObjHandle)
        gpAPILogic->SendMessage(target, nullptr, kMsgRopeAttachPoint, &bone);
    hero->GetFX().StartWebSlingInFX();
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    data.mStartPt.Init(mHandle, hero->GetBone(args->muiHand != 0 ? kRightHandBone : kLeftHandBone), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kHandOffsetKind), nullptr);
    data.mEndPt.Init(target, bone == kNoBone ? kRopeAtOrigin : bone, nullptr,
                     static_cast<Enums::PositionOffsetType_e>(kHandOffsetKind), nullptr);
    data.mfFadeTime = kfRopeEndValue;
    uint32_t& rope = mauiWebRopes[args->muiRopeIndex];
    // The slot holds a single handle, so the old rope is killed before its handle is overwritten
    // and lost.
    WebRope::KillRope(rope, 1);
    rope = WebRope::CreateRope(&data, args->muiHand != 0);
}

GameObjHandle VantorInteraction::GetRopeTarget() const
{
    return mData.mhRopeTarget != kNoGameObjHandle ? mData.mhRopeTarget : mData.mhObject;
}

// Has to stay a direct send: callers such as PlaceObjectSpot and UpdateInteracting read the
// object's answer from data as soon as this returns.
void VantorInteraction::SendToObject(uint32_t id, void* data)
{
    if (mData.mhObject != kNoGameObjHandle)
        gpAPILogic->SendMessage(mData.mhObject, nullptr, id, data);
}

void VantorInteraction::PostToObject(uint32_t id, const void* data, uint32_t size)
{
    if (mData.mhObject != kNoGameObjHandle)
        gpAPILogic->PostMessage(mData.mhObject, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// Forms a pair with HandlePhysicPostUpdate around the physics step. This half needs the step from
// the message, so it also does nothing when data is null.
uint32_t VantorInteraction::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    hero->GetContactVelocity().PreUpdate(data->step);
    return 0;
}

uint32_t VantorInteraction::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}
