/*
 * Stages the hero's way off the boss as a state machine: a hit that throws him and a partner
 * object along a line, a rebound driven by an animation channel, a slowed fall around a target,
 * and a separate evade loop. The start flags choose where Activate begins. A hit that meets ground
 * ends in the ground-move module, while one that doesn't goes on through rebound to fall. The hit
 * frame is shared: a hit starts from it, and the rebound overwrites it with the hero's pose and
 * moves him relative to that. Init must come before activation, because objects and animations are
 * found through the boss.
 */
#include "Gamelogic/BossesEnemy/Saurian/Vantor_StagedFall.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// Play requests of the hits and the rebound, and of the fall and evade loops.
static constexpr float kfStagedFallHitBlend = 0.1f;
// Longer than the hit blend, as the loops take over from whatever pose the hero is in.
static constexpr float kfStagedFallLoopBlend = 0.5f;
static const BXVector3 skStagedFallUp(0.0f, 1.0f, 0.0f);

static BXVector3 StagedFallPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// The hero object that runs this module.
static GameObjHandle StagedFallHero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

// Clears leftover velocity, so that physics doesn't carry an object on from where SetPos has just
// put it.
static void StagedFallStopMoving(GameObjHandle object)
{
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetLinearVelocity(object, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(object, nullptr, BXVector3::sZero);
}

static AnimCuePlayParams StagedFallPlay(ResourceHandle anim, uint32_t flags, uint8_t transition, float blend)
{
    AnimCuePlayParams play;
    play.muiFlags = flags;
    play.muiCue = anim;
    play.mucTransition = transition;
    play.mfTransitionTime = blend;
    return play;
}

// The horizontal direction from one point to another; +z when they stand
// one above the other.
static BXVector3 StagedFallFlat(const BXVector3& from, const BXVector3& to)
{
    BXVector3 way(to.x - from.x, 0.0f, to.z - from.z);
    way.Normalize();
    return way;
}

// The partner isn't known yet, so its animation helper starts without an object and Activate binds
// it anew. The hit axes start as the world axes, which keeps the frame a valid rotation even if
// SetHitFrame isn't called.
Vantor_StagedFall::Vantor_StagedFall()
    : VantorModule(STATE_COUNT, kLayerCount), mPartnerAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mHitRight(1.0f, 0.0f, 0.0f), mHitUp(0.0f, 1.0f, 0.0f), mHitAt(0.0f, 0.0f, 1.0f)
{
    SetStateFn(STATE_HIT, static_cast<StepFn>(&Vantor_StagedFall::UpdateHit),
               static_cast<TransitionFn>(&Vantor_StagedFall::EnterHit), nullptr, nullptr, nullptr, nullptr, kNoState);
    // Rebound and fall have exit functions because they leave something to undo: the partner
    // object, and the slow motion, screen zone and ghost. Hit and evade are registered without
    // one.
    SetStateFn(STATE_REBOUND, static_cast<StepFn>(&Vantor_StagedFall::UpdateRebound),
               static_cast<TransitionFn>(&Vantor_StagedFall::EnterRebound),
               static_cast<TransitionFn>(&Vantor_StagedFall::ExitRebound), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_FALL, static_cast<StepFn>(&Vantor_StagedFall::UpdateFall),
               static_cast<TransitionFn>(&Vantor_StagedFall::EnterFall),
               static_cast<TransitionFn>(&Vantor_StagedFall::ExitFall), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_EVADE, static_cast<StepFn>(&Vantor_StagedFall::UpdateEvade),
               static_cast<TransitionFn>(&Vantor_StagedFall::EnterEvade), nullptr, nullptr, nullptr, nullptr, kNoState);
}

void Vantor_StagedFall::Init(GameObjHandle boss, Saurian* owner)
{
    // The handle serves for the boss's position, the pointer for its animations and argument
    // blocks. The pointer isn't owned here and has to stay valid while the module runs.
    mhBoss = boss;
    mpBoss = owner;
}

void Vantor_StagedFall::HandToHero()
{
    // The receiver gets the address of a base-class pointer, so the module is converted in a local
    // first.
    BaseModule* module = this;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
}

// Used in two ways: set before a hit start, it is where the hit animation begins; EnterRebound
// then calls it to fix the pose that the whole rebound is measured from.
void Vantor_StagedFall::SetHitFrame(const BXVector3& pos, const BXVector3& right, const BXVector3& up,
                                    const BXVector3& at)
{
    mHitPos = pos;
    mHitRight = right;
    mHitUp = up;
    mHitAt = at;
}

// Drops both start requests, so that the next activation begins with the fall unless a flag is set
// again.
void Vantor_StagedFall::ClearStart()
{
    mbStartWithHit = 0;
    mbStartWithEvade = 0;
}

ResourceHandle Vantor_StagedFall::Anim(uint32_t index) const
{
    return mpBoss != nullptr ? mpBoss->GetAnim(index) : kNoResourceHandle;
}

// Looks up a level object whose CRC stands at the given offset in the boss's phase-3 block.
// Without a boss or a block the result is the no-object handle, the same value that is the default
// for the field read.
static GameObjHandle StagedFallFind(const Saurian* boss, uint32_t offset, GameObjectTypes_e type)
{
    const BaseArgs* block = boss != nullptr ? boss->GetBlock(Saurian::BLOCK_PHASE3) : nullptr;
    if (block == nullptr)
        return kNoGameObjHandle;
    return GLAPIGameObj::FindGameObjFromCRC(type, block->ReadField<uint32_t>(offset, kNoGameObjHandle));
}

// --- Switching --------------------------------------------------------------------------------

void Vantor_StagedFall::Activate(LogicModuleEnabled_MsgData&)
{
    // The objects, the partner's animation helper and the fall speed are all set before a state is
    // requested, because the enter functions use them. They are looked up anew on each activation,
    // as the module object can be activated more than once.
    mhPartner = StagedFallFind(mpBoss, kP3Partner, GAMEOBJ_3DOBJ);
    mPartnerAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhPartner);
    Freeze();
    RegisterCamera();
    uint8_t allowed = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &allowed);
    mhExitGhost = StagedFallFind(mpBoss, kP3ExitGhost, GAMEOBJ_BASE);
    mhFallTarget = StagedFallFind(mpBoss, kP3FallTarget, GAMEOBJ_BASE);
    // Resets the speed that an earlier rebound may have changed; a fall entered straight from here
    // uses this value.
    mfFallSpeed = kfFallSpeed;
    // The hit wins if both flags are set. EnterHit clears its own flag, so the same request
    // doesn't start a second hit.
    if (mbStartWithHit != 0)
        SetNextState(STATE_HIT, kMainLayer);
    else if (mbStartWithEvade != 0)
        SetNextState(STATE_EVADE, kMainLayer);
    else
        SetNextState(STATE_FALL, kMainLayer);
}

// The hero stops falling and moving, and his body no longer responds to
// what it collides with.
void Vantor_StagedFall::Freeze()
{
    if (gpAPIPhysic == nullptr)
        return;
    // The parameters are read first and written back whole, so that only gravity changes.
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    if (Vantor* hero = GetVantor()) {
        // The primitive's own collision flags are added to its no-response flags, which covers
        // everything it collides with. They are saved because Deactivate has to remove the same
        // set.
        muiSavedColFlags = gpAPIPhysic->ColPrimCollisionFlagsObjGet(kSelf, nullptr, hero->GetMainColPrim());
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    }
}

void Vantor_StagedFall::RegisterCamera()
{
    const GameObjHandle camera = SaurianFightCamera::Find();
    SaurianFightCamera::Step(camera, true);
    SaurianFightCamera::Register(camera);
}

// Unlike the boss holds it leaves the web-rush selector's camera off.
void Vantor_StagedFall::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // The hero may be missing here, and then there is no primitive whose flags could be restored;
    // the camera and the base class are still dealt with. UnregisterOwner comes last, after the
    // base class has done its own part.
    Vantor* hero = GetVantor();
    if (gpAPIPhysic != nullptr && hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    SaurianFightCamera::Drop(SaurianFightCamera::Find());
    VantorModule::Deactivate(data);
    UnregisterOwner(kSelf);
}

// --- Animations -------------------------------------------------------------------------------

float Vantor_StagedFall::HeroTime()
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetAnimTree().GetTime(kHeroLayer) : 0.0f;
}

float Vantor_StagedFall::HeroDuration()
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetAnimTree().GetDuration(kHeroLayer) : 0.0f;
}

// The partner's animations are held on their last frame, so its pose stays put until the object is
// switched off.
void Vantor_StagedFall::PlayPartner(uint32_t anim, uint8_t transition, float blend)
{
    mPartnerAnims.Play(kPartnerLayer, StagedFallPlay(Anim(anim), AnimCueParams::kHold, transition, blend));
}

// Both objects stand on the same point with the same up axis and opposite fronts, so the partner
// faces the hero's way in reverse. Hit and rebound call this each frame to keep the pair together.
void Vantor_StagedFall::PlaceHeroAndPartner(const BXVector3& pos, const BXVector3& up, const BXVector3& at)
{
    const BUVector3 where = pos;
    const BUVector3 heroUp = up;
    const BUVector3 heroAt = at;
    const BUVector3 partnerAt = -at;
    GLAPIGameObj::SetPos(StagedFallHero(), nullptr, &heroUp, &heroAt, &where);
    GLAPIGameObj::SetPos(mhPartner, nullptr, &heroUp, &partnerAt, &where);
    StagedFallStopMoving(mhPartner);
}

// --- Hit --------------------------------------------------------------------------------------

// Where the hit carries the hero: along the line from the Saurian through
// him, up to 30 on, or to what it meets; ground met ends the hit there.
void Vantor_StagedFall::DetectRebound()
{
    // Cleared first, because the early return for a ray that meets nothing must not leave the
    // answer of an earlier hit.
    mbEndsOnGround = 0;
    const BXVector3 hero = StagedFallPosOf(StagedFallHero());
    BXVector3 dir = hero - StagedFallPosOf(mhBoss);
    // Has to be taken before dir is normalised: the travel speed grows with the distance between
    // boss and hero, and after the normalisation that distance is lost.
    mfHitTravelSpeed = std::sqrt(dir.SquaredLength()) * kfHitTravelFactor;
    dir.Normalize();
    PSRayIntersectionIn ray;
    // The ray starts one unit behind the hero, on the boss's side, so a surface he already touches
    // or slightly overlaps can still be met. The hero himself is ignored, as the ray passes
    // through him.
    ray.start = hero - dir;
    ray.rayVector = dir * kfHitRay;
    ray.ignoredObject = StagedFallHero();
    PSRayIntersectionOut out;
    if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(ray, out) == 0) {
        // With nothing met, or without physics, the end of the ray is the destination, and the hit
        // goes on to the rebound.
        mHitDestination = BXVector3(ray.start) + BXVector3(ray.rayVector);
        return;
    }
    mHitDestination = BXVector3(out.point);
    // Only a surface whose normal points up steeply enough counts as ground; a wall or a ceiling
    // stops the hero at the same place but leads to the rebound.
    if (out.normal.y > kfGroundNormalY)
        mbEndsOnGround = 1;
}

void Vantor_StagedFall::EnterHit(uint32_t)
{
    mbStartWithHit = 0;
    // Must run before the animations are chosen, since its ground flag picks the matching pair for
    // hero and partner. It also measures from where the hero stands now, before PlayAndMove puts
    // him at the hit frame.
    DetectRebound();
    const bool ground = mbEndsOnGround != 0;
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, mHitRight);
    frame.SetRow(BXMatrix3::kUpRow, mHitUp);
    frame.SetRow(BXMatrix3::kAtRow, mHitAt);
    const AnimCuePlayParams play =
        StagedFallPlay(Anim(ground ? kAnimHitGroundHero : kAnimHitAirHero), AnimCueParams::kHold,
                       AnimCueParams::kTransitionBlendEnded, kfStagedFallHitBlend);
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().PlayAndMove(kHeroLayer, play, mHitPos, frame, false, nullptr, 0);
    PlayPartner(ground ? kAnimHitGroundPartner : kAnimHitAirPartner, AnimCueParams::kTransitionBlendEnded,
                kfStagedFallHitBlend);
}

void Vantor_StagedFall::UpdateHit(float dt)
{
    // Moves at constant speed toward the destination. Once there, the position stays the same
    // while a ground hit plays out its animation.
    const BXVector3 pos = MathUtil::DoLinearVector3Interpolation(dt, StagedFallPosOf(StagedFallHero()), mHitDestination,
                                                                 mfHitTravelSpeed);
    const BUVector3 where = pos;
    GLAPIGameObj::SetPos(StagedFallHero(), nullptr, nullptr, nullptr, &where);
    // The axes are read back after the move, so that the hero keeps his current facing and the
    // partner gets its mirror image.
    BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(StagedFallHero(), nullptr, nullptr, &up, &at, nullptr);
    PlaceHeroAndPartner(pos, BXVector3(up), BXVector3(at));
    // An exact comparison: the state goes on only when the interpolation returns the very
    // coordinates of the destination, so a replacement for it must land on the target and not just
    // near it.
    if (!(pos.x == mHitDestination.x && pos.y == mHitDestination.y && pos.z == mHitDestination.z))
        return;
    if (mbEndsOnGround == 0) {
        SetNextState(STATE_REBOUND, kMainLayer);
        return;
    }
    // On the ground the hero has arrived, but control stays here until his landing animation has
    // ended.
    if (AnimMoveRatio::Progress(HeroTime(), HeroDuration()) < 1.0f)
        return;
    // The ground ending leaves this state machine altogether: no state follows, the hero gets his
    // ground-move module, and the partner is switched off here because ExitRebound won't run on
    // this path.
    SetNextState(kNoState, kMainLayer);
    if (Vantor* hero = GetVantor())
        hero->SetNextModule(&hero->GetGroundMove(), Vantor::kMainSlot);
    GLAPIGameObj::Activate(mhPartner, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

// --- Rebound ----------------------------------------------------------------------------------

void Vantor_StagedFall::EnterRebound(uint32_t)
{
    // Read later by UpdateFall, so a fall that follows a rebound has its own speed.
    mfFallSpeed = kfReboundFallSpeed;
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(kHeroLayer, StagedFallPlay(Anim(kAnimReboundHero), AnimCueParams::kHold, 0, 0.0f));
    // The helper is reset and the index set to -1 first, so that a channel from an earlier rebound
    // can't be used when this one has none.
    mReboundChannel = AnimChannelHelper();
    miReboundChannel = -1;
    // The index is checked against the boss's animation count before the channel is asked for.
    const bool listed = mpBoss != nullptr && kAnimReboundHero < mpBoss->GetAnimCount();
    const ResourceHandle channel = listed ? mpBoss->GetAnimChannel(kAnimReboundHero) : kNoResourceHandle;
    if (channel != kNoResourceHandle) {
        mReboundChannel.Initialize(channel);
        miReboundChannel = mReboundChannel.FindIndexById(kReboundChannel);
    }
    PlayPartner(kAnimReboundPartner, 0, 0.0f);
    // Taken after the hit has carried the hero to its end, so the rebound starts exactly where he
    // is. The frame then stays fixed until the state ends.
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(StagedFallHero(), nullptr, &right, &up, &at, &pos);
    SetHitFrame(BXVector3(pos), BXVector3(right), BXVector3(up), BXVector3(at));
}

// The rebound's channel gives the hero's way back along his front axis and
// up; a missing channel, or one that holds no vectors, keeps him in place.
void Vantor_StagedFall::UpdateRebound(float)
{
    const float time = HeroTime();
    BXVector3 value;
    if (miReboundChannel >= 0)
        mReboundChannel.GetByIndexFromTime(static_cast<unsigned int>(miReboundChannel), time, value);
    // Each frame is computed from the fixed start frame and not from the last position, so errors
    // don't add up and a long frame still lands on the curve. A channel value of (2, 1, 0) puts
    // the hero 2 units behind the start, against his front axis, and 1 unit up along his up axis.
    PlaceHeroAndPartner(mHitPos - mHitAt * value.x + mHitUp * value.y, mHitUp, mHitAt);
    if (AnimMoveRatio::Progress(time, HeroDuration()) >= 1.0f)
        SetNextState(STATE_FALL, kMainLayer);
}

// The partner is needed only for hit and rebound, and is switched off before the fall begins.
void Vantor_StagedFall::ExitRebound(uint32_t)
{
    GLAPIGameObj::Activate(mhPartner, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

// --- Fall -------------------------------------------------------------------------------------

void Vantor_StagedFall::ShowExitGhost(const BXVector3& facing)
{
    const BUVector3 up = skStagedFallUp;
    const BUVector3 at = facing;
    // The ghost stands short of the fall target on the hero's side, at the target's height, and
    // looks toward the target. It is placed before it is activated, so it doesn't show up at its
    // old place.
    const BUVector3 where = StagedFallPosOf(mhFallTarget) - facing * kfGhostDistance;
    GLAPIGameObj::SetPos(mhExitGhost, nullptr, &up, &at, &where);
    GLAPIGameObj::Activate(mhExitGhost, nullptr, GLAPIGameObj::kActivateOn);
}

void Vantor_StagedFall::WidenCentreZone()
{
    // Dividing by the aspect ratio turns a size in screen heights into a share of the screen
    // width: 0.6 at a ratio of 1.5 becomes 0.4. The edges are cut to the range 0 to 1, as a narrow
    // screen can make the zone wider than the screen.
    const float width = kfWideZoneWidth / WebRushGhostManager::smfCamAspectRatio;
    WebRushGhostManager::smfCenterZoneMinX = std::max(0.0f, WebRushGhostManager::kScreenCentre - width * 0.5f);
    WebRushGhostManager::smfCenterZoneMaxX = std::min(1.0f, WebRushGhostManager::kScreenCentre + width * 0.5f);
    WebRushGhostManager::smfCenterZoneWidth = std::clamp(width, 0.0f, 1.0f);
    WebRushGhostManager::smfCenterZoneHeight = kfWideZoneHeight;
    WebRushGhostManager::smfCenterZoneMinY = kfWideZoneMinY;
    WebRushGhostManager::smfCenterZoneMaxY = kfWideZoneMaxY;
}

void Vantor_StagedFall::RestoreCentreZone()
{
    // Writes fixed values and not ones saved by WidenCentreZone, so any other setting made before
    // the fall is replaced. The tap zone is set first because the centre zone's horizontal values
    // are copied from it; afterwards both zones are equal.
    const float width = kfNarrowZoneSize / WebRushGhostManager::smfCamAspectRatio;
    WebRushGhostManager::smfCenterTapZoneHeight = kfNarrowZoneSize;
    WebRushGhostManager::smfCenterTapZoneWidth = width;
    WebRushGhostManager::smfCenterZoneHeight = kfNarrowZoneSize;
    WebRushGhostManager::smfCenterTapZoneMinX = WebRushGhostManager::kScreenCentre - width * 0.5f;
    WebRushGhostManager::smfCenterTapZoneMaxX = WebRushGhostManager::kScreenCentre + width * 0.5f;
    WebRushGhostManager::smfCenterZoneMinY = kfNarrowZoneMinY;
    WebRushGhostManager::smfCenterZoneMaxY = kfNarrowZoneMaxY;
    WebRushGhostManager::smfCenterTapZoneMinY = kfNarrowZoneMinY;
    WebRushGhostManager::smfCenterTapZoneMaxY = kfNarrowZoneMaxY;
    WebRushGhostManager::smfCenterZoneMinX = WebRushGhostManager::smfCenterTapZoneMinX;
    WebRushGhostManager::smfCenterZoneMaxX = WebRushGhostManager::smfCenterTapZoneMaxX;
    WebRushGhostManager::smfCenterZoneWidth = WebRushGhostManager::smfCenterTapZoneWidth;
}

// Plays a loop at the hero's place, facing the fall target horizontally.
void Vantor_StagedFall::PlayFacingFallTarget(uint32_t anim)
{
    const BXVector3 hero = StagedFallPosOf(StagedFallHero());
    const BXVector3 facing = StagedFallFlat(hero, StagedFallPosOf(mhFallTarget));
    BXMatrix3 frame;
    // With a level front and the world's up this right axis completes the rotation; a facing of
    // (0, 0, 1) gives (1, 0, 0).
    frame.SetRow(BXMatrix3::kRightRow, BXVector3(facing.z, 0.0f, -facing.x));
    frame.SetRow(BXMatrix3::kUpRow, skStagedFallUp);
    frame.SetRow(BXMatrix3::kAtRow, facing);
    const AnimCuePlayParams play =
        StagedFallPlay(Anim(anim), AnimCueParams::kLoop, AnimCueParams::kTransitionBlendEnded, kfStagedFallLoopBlend);
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().PlayAndMove(kHeroLayer, play, StagedFallPosOf(StagedFallHero()), frame, false, nullptr, 0);
}

void Vantor_StagedFall::EnterFall(uint32_t)
{
    // The ghost, the wide zone and the time scale set up here are each taken back in ExitFall, so
    // an addition to one function needs its counterpart in the other.
    ShowExitGhost(StagedFallFlat(StagedFallPosOf(StagedFallHero()), StagedFallPosOf(mhFallTarget)));
    WidenCentreZone();
    PlayFacingFallTarget(kAnimFall);
    // Started with the longest hold time, so the slow motion is meant to last until ExitFall stops
    // it by the same key.
    TimeScaleManager::StartTimeScale(kfTimeScale, kTimeScaleKey, Enums::TIMESCALEPRIORITY_3, 0, kfTimeScaleBlendIn,
                                     TimeScaleManager::kMaxHoldTime, TimeScaleManager::kMinBlendTime, kNoGameObjHandle,
                                     kfTimeScaleHeroScale);
}

// The nearest point to the hero on a circle around the centre, at the hero's own height. With the
// centre at the origin and the hero at (3, 10, 4) the direction is (0.6, 0, 0.8), so the point is
// 0.6 and 0.8 times the radius away in x and z, with y still 10.
BXVector3 Vantor_StagedFall::RingPoint(const BXVector3& centre, const BXVector3& hero)
{
    const BXVector3 out = StagedFallFlat(centre, hero);
    return BXVector3(centre.x + out.x * kfRingRadius, hero.y, centre.z + out.z * kfRingRadius);
}

void Vantor_StagedFall::UpdateFall(float dt)
{
    // The drop comes from a velocity set anew each frame, as Freeze has taken gravity away. The
    // pull to the ring below works on the position instead and keeps the hero's height, so the two
    // don't disturb each other.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3(0.0f, -mfFallSpeed, 0.0f));
    const BXVector3 hero = StagedFallPosOf(StagedFallHero());
    const BUVector3 pos = MathUtil::DoLinearVector3Interpolation(
        dt, hero, RingPoint(StagedFallPosOf(mhFallTarget), hero), kfRingPullSpeed);
    GLAPIGameObj::SetPos(StagedFallHero(), nullptr, nullptr, nullptr, &pos);
    Vantor* vantor = GetVantor();
    if (vantor == nullptr)
        return;
    // No next state is requested in this step: the hero is only offered the web rush and checked
    // for landing, each frame and in that order.
    vantor->GetWebRushSelector().AllowWebRush(dt);
    vantor->GetGroundMove().CheckLand(dt);
}

void Vantor_StagedFall::ExitFall(uint32_t)
{
    // Runs whichever way the state is left, so slow motion, zone and ghost don't outlast the fall.
    TimeScaleManager::StopTimeScale(kTimeScaleKey, kfTimeScaleBlendOut);
    RestoreCentreZone();
    GLAPIGameObj::Activate(mhExitGhost, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

// --- Evade ------------------------------------------------------------------------------------

void Vantor_StagedFall::EnterEvade(uint32_t)
{
    // Shares the fall's facing and loop blend but leaves out the ghost, the wide zone and the slow
    // motion, so the evade needs no exit function.
    PlayFacingFallTarget(kAnimEvade);
}

// The boss side ends the evade.
void Vantor_StagedFall::UpdateEvade(float) {}
