/*
 * Runs a boss's leap as a one-layer state machine: move in, move out after a miss, or move to
 * grab. Each state's entry function fixes mStart, mMoveOri and the animation, and its update turns
 * that animation's progress into a position or a switch of state. mTarget holds the leap's aim
 * through the decision and the ray behind it, and becomes the hero's position once a grab begins.
 * CastBehindTarget overwrites mStart with the point it finds, so it has to run while mStart and
 * mTarget still describe the leap. Activate must come before any state runs, since it saves the
 * physics values that Deactivate writes back.
 */
#include "Gamelogic/BossesEnemy/Saurian/BossLeapGrab.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_BossHold.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

// The fight camera's registration, and its release for the flush point 0.
static constexpr uint32_t kLeapCameraPriority = 7;
static constexpr uint32_t kLeapCameraLayer = 0;
static constexpr uint32_t kLeapCameraTransition = 3;
static constexpr uint32_t kLeapCameraDropPriority = 14;
static constexpr uint32_t kLeapCameraDropLayer = 3;
// The hero's own request to switch main modules (payload: the module).
static constexpr uint32_t kLeapMsgSetMainModule = 0x11725976;
static const BXVector3 skLeapUp(0.0f, 1.0f, 0.0f);

// The position starts at the origin, so a lookup that writes nothing gives (0, 0, 0) and not an
// uninitialised vector.
static BXVector3 LeapPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

static BXVector3 LeapBonePos(GameObjHandle object, uint32_t bone)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// Stores the rows as given, neither normalised nor made perpendicular, so unit axes are up to the
// caller.
static BXMatrix3 LeapFrame(const BXVector3& right, const BXVector3& up, const BXVector3& at)
{
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, up);
    frame.SetRow(BXMatrix3::kAtRow, at);
    return frame;
}

static BXMatrix3 LeapIdentity()
{
    return LeapFrame(BXVector3(1.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
}

static void LeapStopMoving(GameObjHandle object)
{
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetLinearVelocity(object, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(object, nullptr, BXVector3::sZero);
}

// The hero's first bone: the leap aims there.
static constexpr uint32_t kHeroTargetBone = 0;

// Boss and hero play with these same settings, so both halves of the paired animation blend in
// over the same 0.25.
static AnimCuePlayParams LeapPlay(ResourceHandle anim)
{
    AnimCuePlayParams play;
    play.muiFlags = AnimCueParams::kHold;
    play.muiCue = anim;
    play.mucTransition = AnimCueParams::kTransitionBlendEnded;
    play.mfTransitionTime = BossLeapGrab::kfBlend;
    return play;
}

// The animation helper starts without an object and gets the boss's in Activate, so nothing can be
// played on the boss before then.
BossLeapGrab::BossLeapGrab()
    : BaseModule(STATE_COUNT, kLayerCount), mBossAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mMoveOri(LeapIdentity())
{
    SetStateFn(STATE_MOVE_IN, static_cast<StepFn>(&BossLeapGrab::UpdateMoveIn),
               static_cast<TransitionFn>(&BossLeapGrab::EnterMoveIn), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE_OUT, static_cast<StepFn>(&BossLeapGrab::UpdateMoveOut),
               static_cast<TransitionFn>(&BossLeapGrab::EnterMoveOut), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE_TO_GRAB, static_cast<StepFn>(&BossLeapGrab::UpdateMoveToGrab),
               static_cast<TransitionFn>(&BossLeapGrab::EnterMoveToGrab), nullptr, nullptr, nullptr, nullptr, kNoState);
}

BaseEnemy& BossLeapGrab::Boss() const
{
    // The cast below is unchecked: the module must be registered with an owner that really is a
    // BaseEnemy.
    BU_ASSERT(GetOwner() != nullptr, "the leap grab runs registered with its boss");
    return *static_cast<BaseEnemy*>(GetOwner());
}

BXVector3 BossLeapGrab::HeroTargetBonePos()
{
    return LeapBonePos(PlayerData::smPlayerInfo.mhHero, kHeroTargetBone);
}

BossLeapGrab::Surface_e BossLeapGrab::Classify(float normalY)
{
    // Both comparisons are strict, so a height of exactly 0.6 or -0.77 is a wall. For a unit
    // normal, 0.6 is a slope of about 53 degrees: 0.8 gives ground, 0 a wall and -0.9 a ceiling.
    if (normalY > kfGroundNormalY)
        return SURFACE_GROUND;
    if (normalY < kfCeilingNormalY)
        return SURFACE_CEILING;
    return SURFACE_WALL;
}

// --- Switching --------------------------------------------------------------------------------

void BossLeapGrab::Activate(LogicModuleEnabled_MsgData&)
{
    mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
    InitHold();
    DeactivatePhysic();
    mBossAnims = Boss().mAnimHelper;
    SetNextState(STATE_MOVE_IN, 0);
}

// The boss floats for the attack: no gravity, no velocity, no friction,
// no physics context.
void BossLeapGrab::DeactivatePhysic()
{
    const GameObjHandle boss = Boss().mhSelf;
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(boss, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(boss, nullptr, params);
    LeapStopMoving(boss);
    gpAPIPhysic->GetPhysicParams(boss, nullptr, params);
    // Friction has to be saved before the next line clears it, or Deactivate would write back 0.
    mfSavedFriction = params.friction;
    params.friction = 0.0f;
    gpAPIPhysic->SetPhysicParams(boss, nullptr, params);
    // Read before the context is set to 0, for the same reason as the friction.
    muiSavedContext = gpAPIPhysic->GetContext(boss, nullptr);
    gpAPIPhysic->SetContext(boss, nullptr, 0);
}

void BossLeapGrab::Deactivate(LogicModuleDisabled_MsgData&)
{
    const GameObjHandle boss = Boss().mhSelf;
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        // The current parameters are read first and just the friction is replaced, so the write
        // does not disturb the other fields.
        gpAPIPhysic->GetPhysicParams(boss, nullptr, params);
        params.friction = mfSavedFriction;
        gpAPIPhysic->SetPhysicParams(boss, nullptr, params);
        gpAPIPhysic->SetContext(boss, nullptr, muiSavedContext);
    }
    if (gpAPILogic != nullptr) {
        const RegisterCamData drop{kLeapCameraDropPriority, kLeapCameraDropLayer, mhCamera, kLeapCameraTransition};
        // Sent on every deactivation when the logic API exists, even if the leap never reached the
        // grab and RegisterCamera did not run.
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &drop,
                                sizeof(drop), ENGINE_STATE_FLUSH_PHASE_0);
    }
}

// --- Leap -------------------------------------------------------------------------------------

// The boss's animation's progress: 1 without a length, so a missing
// animation ends its move at once.
float BossLeapGrab::Progress()
{
    return AnimMoveRatio::Progress(mBossAnims.GetTime(kBossLayer), mBossAnims.GetDuration(kBossLayer));
}

void BossLeapGrab::PlayBoss(ResourceHandle anim)
{
    // Places the animation by mStart and mMoveOri, so both must be up to date before this is
    // called.
    mBossAnims.PlayAndMove(kBossLayer, LeapPlay(anim), mStart, mMoveOri, false, nullptr, 0);
}

void BossLeapGrab::EnterMoveIn(uint32_t)
{
    // The aim is sampled once per leap. A hero who moves afterwards does not bend the path;
    // ChangeToGrabOrOut measures how far he has gone from this point.
    mTarget = GetTargetPos();
    mStart = LeapPosOf(Boss().mhSelf);
    mMoveOri.FromAtAndWantedUp(mTarget - mStart, skLeapUp);
    PlayBoss(LeapAnim());
}

void BossLeapGrab::UpdateMoveIn(float)
{
    OnLeapStep();
    const BXVector3 way = mTarget - mStart;
    const float length = std::sqrt(way.SquaredLength());
    const float travel = length - kfStopShort;
    // A way shorter than 2.6 in all is decided without moving. This also keeps the division by
    // length below away from zero.
    if (travel < kfDecideAtOnce) {
        ChangeToGrabOrOut();
        return;
    }
    const float progress = Progress();
    // Progress covers the way less the last 2.5. With the target 12.5 away, travel is 10; at
    // progress 0.5 the factor is 10 * 0.5 / 12.5 = 0.4, which puts the boss 5 along the line.
    const BUVector3 pos = mStart + way * (travel * progress / length);
    GLAPIGameObj::SetPos(Boss().mhSelf, nullptr, nullptr, nullptr, &pos);
    if (progress >= 1.0f)
        ChangeToGrabOrOut();
}

void BossLeapGrab::Stop()
{
    SetNextState(kNoState, 0);
}

void BossLeapGrab::ChangeToGrabOrOut()
{
    // Asked before the grab test, so a leap that is called off neither grabs nor flies on. The
    // state is cleared first, which lets CallOffLeap request a new one without Stop undoing it.
    if (IsLeapCalledOff()) {
        Stop();
        CallOffLeap();
        return;
    }
    // Compares where the hero is now with where the leap aimed. The limit is squared: a shift of
    // 1.5 gives 2.25 and counts as still there, while a shift of 2 gives 4 and does not. The
    // boss's MayGrab has the last word.
    if (MayGrab((GetTargetPos() - mTarget).SquaredLength() < kfGrabReachSq)) {
        // The hold takes the hero before the grab state is requested, because that state's entry
        // plays his animation through the same hold.
        Hold().HandToHero();
        SetNextState(STATE_MOVE_TO_GRAB, 0);
        return;
    }
    SetNextState(STATE_MOVE_OUT, 0);
}

// --- Miss -------------------------------------------------------------------------------------

BossLeapGrab::Surface_e BossLeapGrab::CastBehindTarget(float length, bool outward)
{
    // Cleared on each cast, so the flag speaks for the latest surface alone; UpdateMoveOut uses it
    // to end the attack or leap again.
    mbLandedOnGround = 0;
    BXVector3 way = mTarget - mStart;
    const float wayLength = std::sqrt(way.SquaredLength());
    // Keeps the leap's direction but gives it the asked length: a way of 5 with a length of 10 is
    // doubled. A way of almost no length has no direction, so the ray runs along +z instead.
    way = wayLength < kfMinLength ? BXVector3(0.0f, 0.0f, length) : way * (length / wayLength);
    PSRayIntersectionIn ray;
    // The ray begins at the target and not at the boss, so it finds what lies beyond the aimed
    // point.
    ray.start = mTarget;
    ray.rayVector = way;
    ray.ignoredObject = Boss().mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(ray, out) == 0) {
        // With nothing hit, the end of the ray serves as the landing point with an unrotated
        // frame. The ground flag stays 0, so a miss leads to another leap.
        mStart = mTarget + way;
        mMoveOri = LeapIdentity();
        return SURFACE_NONE;
    }
    // From here mStart is the point on the surface, no longer where the leap began.
    mStart = BXVector3(out.point);
    const BXVector3 normal(out.normal);
    BXVector3 flat(way.x, 0.0f, way.z);
    const float flatLength = std::sqrt(flat.SquaredLength());
    // The horizontal part of the leap's direction, with +z standing in when the leap went straight
    // up or down.
    flat = flatLength < kfMinLength ? BXVector3(0.0f, 0.0f, 1.0f) : flat * (1.0f / flatLength);
    const Surface_e surface = Classify(normal.y);
    // A ceiling keeps the leap's horizontal direction. A wall uses its normal, outward for a grab
    // and reversed for a miss. Ground turns the boss back the way he came: a leap along +z lands
    // facing -z.
    BXVector3 at = flat;
    if (surface == SURFACE_WALL)
        at = outward ? normal : normal * -1.0f;
    else if (surface == SURFACE_GROUND)
        at = flat * -1.0f;
    if (surface == SURFACE_GROUND)
        mbLandedOnGround = 1;
    // The right row is up cross at: for at = (0, 0, 1) it is (1, 0, 0), which matches the identity
    // frame.
    mMoveOri = LeapFrame(BXVector3(at.z, 0.0f, -at.x), skLeapUp, at);
    return surface;
}

BossLeapGrab::StartAnims BossLeapGrab::DetectStartOut()
{
    return MissAnims(CastBehindTarget(MissRayLength(), false));
}

void BossLeapGrab::EnterMoveOut(uint32_t)
{
    // The cast inside sets mStart and mMoveOri, which the lines below read, so it has to come
    // first.
    const StartAnims anims = DetectStartOut();
    BXMatrix3 frame;
    // A wall's normal may tilt, which leaves at not perpendicular to the upright axis. The frame
    // is therefore rebuilt from up, with at as the wanted direction.
    frame.FromUpAndWantedAt(mMoveOri.GetUp(), mMoveOri.GetAt());
    mMoveOri = frame;
    PlayBoss(anims.mhBoss);
}

void BossLeapGrab::UpdateMoveOut(float)
{
    if (Progress() < 1.0f)
        return;
    // Without ground underfoot the boss leaps again, and EnterMoveIn takes a fresh start and a
    // fresh aim.
    if (mbLandedOnGround == 0) {
        SetNextState(STATE_MOVE_IN, 0);
        return;
    }
    Stop();
    Boss().CatchEventEnd(static_cast<BaseEnemy::BaseEnemyEvent_e>(kEventLeapGrab));
}

// --- Grab -------------------------------------------------------------------------------------

BossLeapGrab::StartAnims BossLeapGrab::DetectStartGrab()
{
    const StartAnims anims = GrabAnims(CastBehindTarget(kfGrabRay, true));
    // Retargeted after the cast, which still needs the leap's own aim. The pair then travels from
    // the surface point in mStart to where the hero stands now.
    mTarget = LeapPosOf(PlayerData::smPlayerInfo.mhHero);
    return anims;
}

void BossLeapGrab::RegisterCamera()
{
    if (gpAPILogic != nullptr) {
        gpAPILogic->PostMessage(mhCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        // Starts at 0, so a camera that leaves the answer untouched is not registered.
        uint8_t accepts = 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, CameraMsg::kMayRegister, &accepts);
        if (accepts != 0) {
            RegisterCamData request{kLeapCameraPriority, kLeapCameraLayer, mhCamera, kLeapCameraTransition};
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request);
        }
    }
}

void BossLeapGrab::EnterMoveToGrab(uint32_t)
{
    OnGrabStart();
    RegisterCamera();
    const StartAnims anims = DetectStartGrab();
    PlayBoss(anims.mhBoss);
    // Reset for every grab, so one without a channel cannot go on using the index found for the
    // last.
    miChannel = -1;
    mChannel = AnimChannelHelper();
    if (anims.mhChannel != kNoResourceHandle) {
        mChannel.Initialize(anims.mhChannel);
        miChannel = mChannel.FindIndexById(kMotionChannel);
        if (miChannel >= 0) {
            // The values at both ends are the range against which UpdateMoveToGrab measures each
            // sample.
            mChannel.GetByIndexFromRatio(miChannel, 0.0f, mChannelFirst);
            mChannel.GetByIndexFromRatio(miChannel, 1.0f, mChannelLast);
        }
    }
    // The hero starts from the same point and frame as the boss, which DetectStartGrab has just
    // set.
    Hold().PlayHeroAndMove(kHeroLayer, LeapPlay(anims.mhHero), mStart, mMoveOri);
}

void BossLeapGrab::UpdateMoveToGrab(float)
{
    const float progress = Progress();
    float across = progress;
    float height = progress;
    if (miChannel >= 0) {
        BXVector3 sample;
        mChannel.GetByIndexFromRatio(miChannel, progress, sample);
        // The channel's y drives both horizontal axes and its z the height. If y runs from 2 to 10
        // and the sample is 4, across is 0.25; if z runs from 0 to 5 and the sample is 2.5, height
        // is 0.5. A way of (8, 4, 0) then gives an offset of (2, 2, 0).
        across = AnimMoveRatio::Channel(sample.y, mChannelFirst.y, mChannelLast.y, progress);
        height = AnimMoveRatio::Channel(sample.z, mChannelFirst.z, mChannelLast.z, progress);
    }
    const BXVector3 way = mTarget - mStart;
    PlaceGrab(mStart + BXVector3(way.x * across, way.y * height, way.z * across));
    if (progress >= 1.0f)
        FinishLeapGrab();
}

void BossLeapGrab::PlacePair(const BXVector3& pos) const
{
    const BUVector3 where = pos;
    const BUVector3 up = mMoveOri.GetUp();
    const BUVector3 at = mMoveOri.GetAt();
    // Both get the same point and axes, with no offset between them.
    GLAPIGameObj::SetPos(Boss().mhSelf, nullptr, &up, &at, &where);
    GLAPIGameObj::SetPos(PlayerData::smPlayerInfo.mhHero, nullptr, &up, &at, &where);
}

void BossLeapGrab::StopMoving(GameObjHandle object)
{
    LeapStopMoving(object);
}

void BossLeapGrab::FinishLeapGrab()
{
    Stop();
    Boss().CatchEventEnd(static_cast<BaseEnemy::BaseEnemyEvent_e>(kEventLeapGrab));
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    Vantor* vantor = Hold().GetVantor();
    if (gpAPILogic != nullptr && vantor != nullptr) {
        BaseModule* ground = &vantor->GetGroundMove();
        // The payload is the address of a local pointer, so it has to be sent at once and not
        // posted for later.
        gpAPILogic->SendMessage(hero, nullptr, kLeapMsgSetMainModule, &ground);
    }
    // The hero's pose is carried from the grab into his ground move.
    BUVector3 right, up, at;
    GLAPI3dObj::BoneGetWorldPos(hero, nullptr, GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroRootBone), &right,
                                &up, &at, nullptr);
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(up), BXVector3(at));
    AnimTreeHelper heroAnims(AnimTreeHelper::kOwnTree, hero);
    // Holds the hero where he stands now, turned as his root bone was in the grab.
    heroAnims.PauseAndMove(kHeroLayer, LeapPosOf(hero), frame, false, nullptr, 0);
}
