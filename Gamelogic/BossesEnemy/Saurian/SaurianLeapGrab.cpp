#include "Gamelogic/BossesEnemy/Saurian/SaurianLeapGrab.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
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

static AnimCuePlayParams LeapPlay(ResourceHandle anim)
{
    AnimCuePlayParams play;
    play.muiFlags = AnimCueParams::kHold;
    play.muiCue = anim;
    play.mucTransition = AnimCueParams::kTransitionBlendEnded;
    play.mfTransitionTime = SaurianLeapGrab::kfBlend;
    return play;
}

SaurianLeapGrab::SaurianLeapGrab()
    : BaseModule(STATE_COUNT, kLayerCount), mBossAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle), mMoveOri(LeapIdentity())
{
    SetStateFn(STATE_MOVE_IN, static_cast<StepFn>(&SaurianLeapGrab::UpdateMoveIn),
               static_cast<TransitionFn>(&SaurianLeapGrab::EnterMoveIn), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE_OUT, static_cast<StepFn>(&SaurianLeapGrab::UpdateMoveOut),
               static_cast<TransitionFn>(&SaurianLeapGrab::EnterMoveOut), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVE_TO_GRAB, static_cast<StepFn>(&SaurianLeapGrab::UpdateMoveToGrab),
               static_cast<TransitionFn>(&SaurianLeapGrab::EnterMoveToGrab), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

Saurian& SaurianLeapGrab::Boss() const
{
    BU_ASSERT(GetOwner() != nullptr, "the leap grab runs registered with its Saurian");
    return *static_cast<Saurian*>(GetOwner());
}

SaurianLeapGrab::Surface_e SaurianLeapGrab::Classify(float normalY)
{
    if (normalY > kfGroundNormalY)
        return SURFACE_GROUND;
    if (normalY < kfCeilingNormalY)
        return SURFACE_CEILING;
    return SURFACE_WALL;
}

// --- Switching --------------------------------------------------------------------------------

void SaurianLeapGrab::Activate(LogicModuleEnabled_MsgData&)
{
    Saurian& boss = Boss();
    mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
    mHold.Init(boss.mhSelf, &boss);
    DeactivatePhysic();
    mBossAnims = boss.mAnimHelper;
    SetNextState(STATE_MOVE_IN, 0);
}

// The boss floats for the attack: no gravity, no velocity, no friction,
// no physics context.
void SaurianLeapGrab::DeactivatePhysic()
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
    mfSavedFriction = params.friction;
    params.friction = 0.0f;
    gpAPIPhysic->SetPhysicParams(boss, nullptr, params);
    muiSavedContext = gpAPIPhysic->GetContext(boss, nullptr);
    gpAPIPhysic->SetContext(boss, nullptr, 0);
}

void SaurianLeapGrab::Deactivate(LogicModuleDisabled_MsgData&)
{
    const GameObjHandle boss = Boss().mhSelf;
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(boss, nullptr, params);
        params.friction = mfSavedFriction;
        gpAPIPhysic->SetPhysicParams(boss, nullptr, params);
        gpAPIPhysic->SetContext(boss, nullptr, muiSavedContext);
    }
    if (gpAPILogic != nullptr) {
        const RegisterCamData drop{kLeapCameraDropPriority, kLeapCameraDropLayer, mhCamera, kLeapCameraTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &drop,
                                sizeof(drop), ENGINE_STATE_FLUSH_PHASE_0);
    }
}

uint32_t SaurianLeapGrab::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgPostUpdateCamera) {
        PostUpdateCamera();
        return 1;
    }
    return BaseModule::HandleMessageWhenActive(id, data);
}

// --- Leap -------------------------------------------------------------------------------------

// The boss's animation's progress: 1 without a length, so a missing
// animation ends its move at once.
float SaurianLeapGrab::Progress()
{
    return Saurian::Progress(mBossAnims.GetTime(Saurian::kSaurianLayer), mBossAnims.GetDuration(Saurian::kSaurianLayer));
}

BXVector3 SaurianLeapGrab::GetTargetPos() const
{
    const Saurian& boss = Boss();
    if ((PlayerData::smuiHeroStateFlags & Saurian::kHeroOnCrawlSurface) != 0)
        return LeapBonePos(PlayerData::smPlayerInfo.mhHero, muiHeroBone);
    const BaseArgs* phase1 = boss.GetBlock(Saurian::BLOCK_PHASE1);
    const uint32_t name = phase1 != nullptr ? phase1->ReadField<uint32_t>(Saurian::kP1ArenaCentre, kNoGameObjHandle)
                                            : kNoGameObjHandle;
    return LeapPosOf(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name));
}

void SaurianLeapGrab::PlayBoss(ResourceHandle anim)
{
    mBossAnims.PlayAndMove(Saurian::kSaurianLayer, LeapPlay(anim), mStart, mMoveOri, false, nullptr, 0);
}

void SaurianLeapGrab::EnterMoveIn(uint32_t)
{
    mTarget = GetTargetPos();
    mStart = LeapPosOf(Boss().mhSelf);
    mMoveOri.FromAtAndWantedUp(mTarget - mStart, skLeapUp);
    PlayBoss(Boss().GetAnim(kAnimLeap));
}

void SaurianLeapGrab::UpdateMoveIn(float)
{
    const BXVector3 way = mTarget - mStart;
    const float length = std::sqrt(way.SquaredLength());
    const float travel = length - kfStopShort;
    if (travel < kfDecideAtOnce) {
        ChangeToGrabOrOut();
        return;
    }
    const float progress = Progress();
    const BUVector3 pos = mStart + way * (travel * progress / length);
    GLAPIGameObj::SetPos(Boss().mhSelf, nullptr, nullptr, nullptr, &pos);
    if (progress >= 1.0f)
        ChangeToGrabOrOut();
}

void SaurianLeapGrab::Stop()
{
    SetNextState(kNoState, 0);
}

void SaurianLeapGrab::ChangeToGrabOrOut()
{
    Saurian& boss = Boss();
    if (boss.IsImmobilizedArmed()) {
        Stop();
        boss.ThrowEvent(Saurian::kEventPhaseMove, false);
        return;
    }
    const bool still = (GetTargetPos() - mTarget).SquaredLength() < kfGrabReachSq;
    if (still && (PlayerData::smuiHeroStateFlags & Saurian::kHeroOnCrawlSurface) != 0) {
        mHold.HandToHero();
        SetNextState(STATE_MOVE_TO_GRAB, 0);
        return;
    }
    SetNextState(STATE_MOVE_OUT, 0);
}

// --- Miss -------------------------------------------------------------------------------------

SaurianLeapGrab::Surface_e SaurianLeapGrab::CastBehindTarget(float length, bool outward)
{
    mbLandedOnGround = 0;
    BXVector3 way = mTarget - mStart;
    const float wayLength = std::sqrt(way.SquaredLength());
    way = wayLength < kfMinLength ? BXVector3(0.0f, 0.0f, length) : way * (length / wayLength);
    PSRayIntersectionIn ray;
    ray.start = mTarget;
    ray.rayVector = way;
    ray.ignoredObject = Boss().mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(ray, out) == 0) {
        mStart = mTarget + way;
        mMoveOri = LeapIdentity();
        return SURFACE_NONE;
    }
    mStart = BXVector3(out.point);
    const BXVector3 normal(out.normal);
    BXVector3 flat(way.x, 0.0f, way.z);
    const float flatLength = std::sqrt(flat.SquaredLength());
    flat = flatLength < kfMinLength ? BXVector3(0.0f, 0.0f, 1.0f) : flat * (1.0f / flatLength);
    const Surface_e surface = Classify(normal.y);
    BXVector3 at = flat;
    if (surface == SURFACE_WALL)
        at = outward ? normal : normal * -1.0f;
    else if (surface == SURFACE_GROUND)
        at = flat * -1.0f;
    if (surface == SURFACE_GROUND)
        mbLandedOnGround = 1;
    mMoveOri = LeapFrame(BXVector3(at.z, 0.0f, -at.x), skLeapUp, at);
    return surface;
}

SaurianLeapGrab::StartAnims SaurianLeapGrab::DetectStartOut()
{
    const Saurian& boss = Boss();
    StartAnims anims{kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    switch (CastBehindTarget(kfMissRay, false)) {
    case SURFACE_WALL:
        anims.mhBoss = boss.GetAnim(kAnimMissWall);
        break;
    case SURFACE_GROUND:
        anims.mhBoss = boss.GetAnim(kAnimMissGround);
        break;
    case SURFACE_CEILING:
        anims.mhBoss = boss.GetAnim(kAnimMissCeiling);
        break;
    case SURFACE_NONE:
        break;
    }
    return anims;
}

void SaurianLeapGrab::EnterMoveOut(uint32_t)
{
    const StartAnims anims = DetectStartOut();
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(mMoveOri.GetUp(), mMoveOri.GetAt());
    mMoveOri = frame;
    PlayBoss(anims.mhBoss);
}

void SaurianLeapGrab::UpdateMoveOut(float)
{
    if (Progress() < 1.0f)
        return;
    if (mbLandedOnGround == 0) {
        SetNextState(STATE_MOVE_IN, 0);
        return;
    }
    Stop();
    Boss().CatchEventEnd(Saurian::kEventLeapGrab);
}

// --- Grab -------------------------------------------------------------------------------------

SaurianLeapGrab::StartAnims SaurianLeapGrab::DetectStartGrab()
{
    const Saurian& boss = Boss();
    StartAnims anims{kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    switch (CastBehindTarget(kfGrabRay, true)) {
    case SURFACE_WALL:
        anims = {boss.GetAnim(kAnimGrabWall), boss.GetAnim(kAnimHeroGrabWall), boss.GetAnimChannel(kAnimGrabWall)};
        break;
    case SURFACE_GROUND:
        anims = {boss.GetAnim(kAnimGrabGround), boss.GetAnim(kAnimHeroGrabGround), kNoResourceHandle};
        break;
    case SURFACE_CEILING:
        anims = {boss.GetAnim(kAnimGrabCeiling), boss.GetAnim(kAnimHeroGrabCeiling), kNoResourceHandle};
        break;
    case SURFACE_NONE:
        break;
    }
    mTarget = LeapPosOf(PlayerData::smPlayerInfo.mhHero);
    return anims;
}

void SaurianLeapGrab::EnterMoveToGrab(uint32_t)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(hero, nullptr, VantorWebRushSelector::kMsgForbid, nullptr);
        gpAPILogic->PostMessage(mhCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        uint8_t accepts = 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, CameraMsg::kMayRegister, &accepts);
        if (accepts != 0) {
            RegisterCamData request{kLeapCameraPriority, kLeapCameraLayer, mhCamera, kLeapCameraTransition};
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request);
        }
    }
    const StartAnims anims = DetectStartGrab();
    PlayBoss(anims.mhBoss);
    miChannel = -1;
    mChannel = AnimChannelHelper();
    if (anims.mhChannel != kNoResourceHandle) {
        mChannel.Initialize(anims.mhChannel);
        miChannel = mChannel.FindIndexById(kMotionChannel);
        if (miChannel >= 0) {
            mChannel.GetByIndexFromRatio(miChannel, 0.0f, mChannelFirst);
            mChannel.GetByIndexFromRatio(miChannel, 1.0f, mChannelLast);
        }
    }
    AnimTreeHelper heroAnims(AnimTreeHelper::kOwnTree, hero);
    heroAnims.PlayAndMove(Saurian::kHeroLayer, LeapPlay(anims.mhHero), mStart, mMoveOri, false, nullptr, 0);
}

void SaurianLeapGrab::UpdateMoveToGrab(float)
{
    const float progress = Progress();
    float across = progress;
    float height = progress;
    if (miChannel >= 0) {
        BXVector3 sample;
        mChannel.GetByIndexFromRatio(miChannel, progress, sample);
        across = Saurian::ChannelRatio(sample.y, mChannelFirst.y, mChannelLast.y, progress);
        height = Saurian::ChannelRatio(sample.z, mChannelFirst.z, mChannelLast.z, progress);
    }
    const BXVector3 way = mTarget - mStart;
    const BUVector3 pos = mStart + BXVector3(way.x * across, way.y * height, way.z * across);
    const BUVector3 up = mMoveOri.GetUp();
    const BUVector3 at = mMoveOri.GetAt();
    const GameObjHandle boss = Boss().mhSelf;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    LeapStopMoving(boss);
    LeapStopMoving(hero);
    GLAPIGameObj::SetPos(boss, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(hero, nullptr, &up, &at, &pos);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss, nullptr, kMsgPostUpdateCamera, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
    if (progress >= 1.0f)
        FinishLeapGrab();
}

// Keeps the hero's camera bone out of the geometry between it and his head.
void SaurianLeapGrab::PostUpdateCamera()
{
    if (gpAPIPhysic == nullptr)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t cameraBone = GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroCameraBone);
    const BXVector3 head = LeapBonePos(hero, GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroHeadBone));
    const BXVector3 camera = LeapBonePos(hero, cameraBone);
    PSRayIntersectionIn ray;
    ray.start = head;
    ray.rayVector = camera - head;
    ray.radius = kfCameraRayRadius;
    ray.environmentMask = kCameraRayFilter;
    ray.ignoredObject = hero;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(ray, out) != 0)
        GLAPI3dObj::BoneSetWorldPos(hero, nullptr, cameraBone, nullptr, nullptr, &out.point);
}

void SaurianLeapGrab::FinishLeapGrab()
{
    Stop();
    Boss().CatchEventEnd(Saurian::kEventLeapGrab);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    Vantor* vantor = mHold.GetVantor();
    if (gpAPILogic != nullptr && vantor != nullptr) {
        BaseModule* ground = &vantor->GetGroundMove();
        gpAPILogic->SendMessage(hero, nullptr, kLeapMsgSetMainModule, &ground);
    }
    // The hero's pose is carried from the grab into his ground move.
    BUVector3 right, up, at;
    GLAPI3dObj::BoneGetWorldPos(hero, nullptr, GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroRootBone), &right,
                                &up, &at, nullptr);
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(up), BXVector3(at));
    AnimTreeHelper heroAnims(AnimTreeHelper::kOwnTree, hero);
    heroAnims.PauseAndMove(Saurian::kHeroLayer, LeapPosOf(hero), frame, false, nullptr, 0);
}
