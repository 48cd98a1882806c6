// The hunter's part of the fight: the two fight states that drive its
// movement, the pacing of its weapon modules, the ground-slam shock wave one
// hunter at a time, the web-rush points it carries and offers to the hero,
// the web growing on its body, and the crash into the street once it is
// beaten.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/Misc/BossShockwave.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Fight states.
constexpr float kfShockWaveInViewTime = 1.0f;
constexpr uint8_t kVNOnMeWaitRelease = 0;
constexpr uint8_t kVNOnMeReleased = 1;
constexpr float kfVNOnMeReleaseTime = 0.5f;
constexpr uint32_t kHeroCustomLayer = 0;
constexpr uint32_t kAttackStopped = 0;

// Shock wave.
constexpr uint8_t kShockWaiting = 0;
constexpr uint8_t kShockRunning = 1;
constexpr uint8_t kShockEnded = 2;
constexpr float kfShockEndTime = 1.5f;
constexpr float kfPacingAfterShockWave = -3.0f;
constexpr float kfCircleRadius = 1.5f;
constexpr float kfCircleRate = 8.0f;
constexpr uint8_t kShockNotHarmless = 0;
constexpr unsigned int kCopyPlain = 0;

// Web stages on the body: materials and their animations, shown at each
// quarter of the damage limit.
constexpr uint32_t kWebStageCount = 4;
constexpr uint32_t kWebBodyPart = 7;
constexpr uint32_t kWebMaterials[kWebStageCount] = {0x52D8FA90, 0xCBD1AB2A, 0xBCD69BBC, 0x22B20E1F};
constexpr uint32_t kWebMaterialAnims[kWebStageCount] = {0x696F9D61, 0xC87FA591, 0x1E5F4FFE, 0x512ED230};
constexpr uint32_t kWebStageQuarters[kWebStageCount] = {1, 2, 3, 4};
constexpr uint32_t kQuarters = 4;
constexpr uint32_t kWebAnimFlags = 0;

// Web-rush points.
constexpr float kfPointDrop = 3.0f;
constexpr float kfPointBlendRate = 12.0f;
constexpr float kfParallelSq = 1e-12f;
constexpr float kfParallelSin = 1e-6f;
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);
const BXVector3 kBehind(0.0f, 0.0f, -1.0f);

// The crash.
constexpr float kfCrashMass = 2000.0f;
constexpr float kfCrashGravity = -20.0f;
constexpr float kfCrashFriction = 0.85f;
constexpr float kfCrashDamping = 0.2f;
constexpr float kfCrashSpeed = 25.0f;
constexpr float kfCrashRoadLift = 3.0f;
constexpr float kfCrashSpin = 3.14159265f;
constexpr float kfCrashHeroReach = 40.0f;
constexpr unsigned int kCrashBodyFlag = 2;
constexpr unsigned int kCrashShieldPrimFlags = 96;
constexpr unsigned int kCrashShieldObjectFlags = 2;
constexpr unsigned int kCrashShieldEnvFlags = 1;
constexpr unsigned int kCrashContext = 0;
constexpr unsigned int kFlightContext = 1;
constexpr uint8_t kCrashStepLaunch = 0;
constexpr uint8_t kCrashStepFalling = 1;

BXVector3 FrameRow(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

// p in the frame's own axes (an orthonormal frame).
BXVector3 InFrame(const BXMatrix4& frame, const BXVector3& p)
{
    const BXVector3 d = p - FrameRow(frame, 3);
    return BXVector3(d * FrameRow(frame, 0), d * FrameRow(frame, 1), d * FrameRow(frame, 2));
}

BXVector3 Flat(BXVector3 v)
{
    v.y = 0.0f;
    return v;
}

// v turned about the unit axis by angle.
BXVector3 TurnedAbout(const BXVector3& v, const BXVector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0f - c));
}

// The frame with the forward axis and position kept and the side axis
// level: side = world up x forward, up = forward x side.
BXMatrix4 Upright(const BXMatrix4& frame)
{
    BXMatrix4 upright = frame;
    const BXVector3 forward = FrameRow(frame, 2);
    BXVector3 side = kWorldUp ^ forward;
    side.TryNormalize();
    upright.SetRow(0, side);
    upright.SetRow(1, forward ^ side);
    return upright;
}

} // namespace

bool Hunter::VNWebRushMe() const
{
    if ((muiHunterFlags & (kFlagWebRushPhase | kFlagVNWebRushMe)) != 0)
        return true;
    return smhCurrentVNWebRushTarget != kNoGameObjHandle && smhCurrentVNWebRushTarget == CurrentWebRushPoint();
}

GameObjHandle Hunter::CurrentWebRushPoint() const
{
    return muiWebRushHits < muiWebRushPointCount ? mahWebRushPoints[muiWebRushHits] : kNoGameObjHandle;
}

// --- Web-rush points ------------------------------------------------------------------

// Where the points ride: behind the hunter facing away from the hero, on the
// hunter itself, or, by default, behind the first point made safe from the
// hero's side.
BXMatrix4 Hunter::WebRushPointFrame(float dt) const
{
    BXMatrix4 frame;
    if ((muiHunterFlags & kFlagPointsFacingAway) != 0) {
        BXVector3 forward = FrameRow(mFrame, 3) - FrameRow(smVNFrame, 3);
        forward.TryNormalize();
        BXVector3 side = kWorldUp ^ forward;
        side.TryNormalize();
        frame.SetRow(0, side);
        frame.SetRow(1, forward ^ side);
        frame.SetRow(2, forward);
        frame.SetRow(3, FrameRow(mFrame, 3));
    } else if ((muiHunterFlags & kFlagPointsOwnFrame) != 0) {
        frame = mFrame;
    } else {
        if (muiWebRushPointCount == 0)
            return mFrame;
        BUVector3 right, up, at, position;
        GLAPIGameObj::GetPos(mahWebRushPoints[0], nullptr, &right, &up, &at, &position);
        BXMatrix4 first;
        first.SetRow(0, right);
        first.SetRow(1, up);
        first.SetRow(2, at);
        first.SetRow(3, position);
        return GetSafeWebRushBackFrame(first, std::min(kfPointBlendRate * dt, 1.0f), true);
    }
    frame.SetRow(3, FrameRow(frame, 3) - FrameRow(frame, 1) * kfPointDrop);
    return frame;
}

// The points follow the hunter; the current one is offered to the hero once
// he comes nearer than the offer distance and withdrawn only once he is
// farther than the withdraw distance, so a hero at the edge does not make
// it flicker.
void Hunter::UpdateWebRushHotSpots(float dt)
{
    if (muiWebRushPointCount == 0)
        return;
    const BXMatrix4 frame = WebRushPointFrame(dt);
    const BUVector3 up = FrameRow(frame, 1);
    const BUVector3 at = FrameRow(frame, 2);
    const BUVector3 position = FrameRow(frame, 3);
    for (uint32_t i = 0; i < muiWebRushPointCount; ++i)
        GLAPIGameObj::SetPos(mahWebRushPoints[i], nullptr, &up, &at, &position);

    if (muiWebRushHits >= muiWebRushPointCount || (muiHunterFlags & kFlagUnavailable) != 0) {
        muiHunterFlags &= ~kFlagPointOffered;
        SetWebRushPointsActive(false);
        return;
    }
    const GameObjHandle point = CurrentWebRushPoint();
    if (point == smhCurrentVNWebRushTarget)
        return;
    const float heroDistanceSq = (FrameRow(smVNFrame, 3) - FrameRow(mFrame, 3)).SquaredLength();
    if ((muiHunterFlags & kFlagPointOffered) != 0) {
        if (heroDistanceSq > kfWithdrawPointDistance * kfWithdrawPointDistance) {
            muiHunterFlags &= ~kFlagPointOffered;
            SetWebRushPointActive(point, false);
        }
        return;
    }
    if (heroDistanceSq < kfOfferPointDistance * kfOfferPointDistance) {
        muiHunterFlags |= kFlagPointOffered;
        SetWebRushPointActive(point, true);
        FireList(kArgPointOfferedActions);
    }
}

// The frame turned about its up axis so that the hero's side of it faces
// along the trace the hunter left, blended from the frame itself.
BXMatrix4 Hunter::GetSafeWebRushBackFrame(const BXMatrix4& frame, float blend, bool useHeroBone) const
{
    BXMatrix4 upright = Upright(frame);
    BXVector3 reference;
    BXVector3 from = kBehind;
    if (useHeroBone) {
        BUVector3 bone;
        gpAPI3dObj->BoneGetLocalPos(PlayerData::smPlayerInfo.mhHero, nullptr,
                                    PlayerData::smPlayerInfo.mauiBoneIndices[BossUtil::kHeroReferenceBoneEntry],
                                    nullptr, nullptr, nullptr, &bone);
        reference = bone;
        if (reference.z >= 0.0f)
            return upright;
        from = Flat(reference);
        from.TryNormalize();
    } else {
        reference = InFrame(upright, FrameRow(smVNFrame, 3));
    }
    const float radius = std::sqrt(reference.x * reference.x + reference.z * reference.z);
    BXVector3 to = Flat(InFrame(upright, GetPosOnTrace(FrameRow(upright, 3), radius)));
    if (to.SquaredLength() > kfParallelSq) {
        to.TryNormalize();
        const float sine = (from ^ to).y;
        const float cosine = from * to;
        if (std::fabs(sine) > kfParallelSin) {
            const float angle = std::atan2(sine, cosine);
            const BXVector3 axis = FrameRow(upright, 1);
            upright.SetRow(0, TurnedAbout(FrameRow(upright, 0), axis, angle));
            upright.SetRow(2, TurnedAbout(FrameRow(upright, 2), axis, angle));
        }
    }
    BXMatrix4 blended;
    blended.Lerp(frame, upright, blend);
    return blended;
}

// --- The crash ------------------------------------------------------------------------

void Hunter::EnterStreetCrash(uint32_t)
{
    mfStateTime = 0.0f;
    mucCrashStep = kCrashStepLaunch;
    NotifyControl(kMsgBeaten);
    NotifyBusy(1);
    const CurrencyManager::EnemyDeathData reward{mhSelf, RewardId()};
    gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgEnemyDeath, &reward,
                            sizeof(reward), ENGINE_STATE_CURRENT_PHASE);
    FireStateActions(STATE_STREET_CRASH, kStateBlockEnter);
    if (mpCarConnection == nullptr)
        PlaceOnNearestRoad();
    SetCrashPhysics(true);
    SetNextModule(&mGrindBounce, SLOT_GRIND_BOUNCE);
    PlayBaseAnimation();
    muiHunterFlags |= kFlagUnavailable;
}

void Hunter::PlaceOnNearestRoad()
{
    GetNearestCarWaypointConnection();
    if (mpCarConnection == nullptr)
        return;
    BXVector3 point, tangent;
    ComputeOnSplineNextPos(0.0f, true, point, tangent);
    SetPos(kWorldUp, tangent, point + kWorldUp * kfCrashRoadLift);
}

// A falling, tumbling body while crashing; a body moved by the hunter's own
// flight otherwise.
void Hunter::SetCrashPhysics(bool on)
{
    gpAPIPhysic->SetMass(kSelf, nullptr, on ? kfCrashMass : 0.0f);
    PSPhysicParams params;
    params.gravity = BUVector3(0.0f, on ? kfCrashGravity : 0.0f, 0.0f);
    params.restitution = 0.0f;
    params.friction = on ? kfCrashFriction : 0.0f;
    params.linearDamping = on ? kfCrashDamping : 0.0f;
    params.angularDamping = on ? kfCrashDamping : 0.0f;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    const unsigned int shield = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kCrashShieldColPrim);
    const bool hasShield = shield < gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    if (on) {
        gpAPIPhysic->AddFlags(kSelf, nullptr, kCrashBodyFlag);
        if (hasShield) {
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, shield, kCrashShieldPrimFlags);
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, shield, kCrashShieldObjectFlags);
            gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, shield, kCrashShieldEnvFlags);
        }
    } else {
        gpAPIPhysic->RemoveFlags(kSelf, nullptr, kCrashBodyFlag);
        if (hasShield) {
            gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, shield, kCrashShieldPrimFlags);
            gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kSelf, nullptr, shield, kCrashShieldObjectFlags);
            gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, shield, kCrashShieldEnvFlags);
        }
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, on ? kCrashContext : kFlightContext);
}

// Launched along the road with a random tumble, the hunter crashes until
// the hero has left it behind or the crash time is over.
void Hunter::UpdateStreetCrash(float dt)
{
    mfStateTime += dt;
    if (mucCrashStep == kCrashStepLaunch) {
        BXVector3 point, tangent;
        ComputeOnSplineNextPos(0.0f, true, point, tangent);
        if (tangent.TryNormalize() > 0.0f)
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, tangent * kfCrashSpeed);
        RandGen& rand = MathUtil::smRandGen;
        const float x = rand.Randf(-kfCrashSpin, kfCrashSpin);
        const float y = rand.Randf(-kfCrashSpin, kfCrashSpin);
        const float z = rand.Randf(-kfCrashSpin, kfCrashSpin);
        gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BUVector3(x, y, z));
        mucCrashStep = kCrashStepFalling;
    }
    const BXVector3 toHero = Flat(FrameRow(smVNFrame, 3) - FrameRow(mFrame, 3));
    if (toHero.SquaredLength() <= kfCrashHeroReach * kfCrashHeroReach && mfStateTime <= kfCrashTime)
        return;
    SetNextState(muiWebRushHits < muiWebRushPointCount ? STATE_SHOCK_WAVE : STATE_EXPLOSION, SLOT_MOVE);
}

void Hunter::ExitStreetCrash(uint32_t)
{
    FireStateActions(STATE_STREET_CRASH, kStateBlockExit);
    NotifyBusy(0);
    SetCrashPhysics(false);
    SetNextModule(nullptr, SLOT_GRIND_BOUNCE);
    mpCarConnection = nullptr;
    muiHunterFlags &= ~kFlagUnavailable;
}

// --- Fight states ---------------------------------------------------------------------

float Hunter::VariantFloat(size_t offset, float fallback) const
{
    const BaseArgs* variant = mpVariant != nullptr ? mpVariant : VariantOf(miDifficultyIndex);
    return variant != nullptr ? variant->ReadField<float>(offset, fallback) : fallback;
}

void Hunter::PostSelf(uint32_t id, const void* data, uint32_t size) const
{
    gpAPILogic->PostMessage(kSelf, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// A hunter the camera has not spotted yet counts every hunter as busy.
bool Hunter::IsControlBusy() const
{
    uint8_t busy = 0;
    if (mhControl != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgGetBusy, &busy);
    return busy != 0 || (muiHunterFlags & kFlagSpotted) == 0;
}

// The attack number is the curve's value at the pacing time; a change
// starts that attack (or stops firing at 0). A waiting pacing or a busy
// control stops firing.
bool Hunter::UpdateAttackSequence(float dt, const Curve& curve)
{
    const bool busy = IsControlBusy();
    if (mfFightPacing >= 0.0f && !busy) {
        const float value = curve.Sample(mfFightPacing);
        const int32_t n = value > 0.0f ? static_cast<int32_t>(static_cast<uint32_t>(value)) : 0;
        if (n != miAttackSequence) {
            miAttackSequence = n;
            if (n > 0) {
                const uint32_t attack = static_cast<uint32_t>(n - 1);
                PostSelf(kMsgStartAttack, &attack, sizeof(attack));
            } else {
                PostSelf(kMsgStopAttack, nullptr, 0);
            }
        }
    } else {
        miAttackSequence = kAttackStopped;
        PostSelf(kMsgStopAttack, nullptr, 0);
    }
    mfFightPacing += dt;
    if (mfFightPacing <= curve.GetMaxTime())
        return false;
    mfFightPacing = 0.0f;
    return true;
}

void Hunter::EnterFightCatAndMouse(uint32_t)
{
    FireStateActions(STATE_FIGHT_CAT_AND_MOUSE, kStateBlockEnter);
    mfFightPacing = std::min(mfFightPacing, 0.0f);
    miAttackSequence = kNoAttackSequence;
}

// The ordinary fight: the web-rush phase and a hero rushing at the hunter
// come first, then the shock wave when it is this hunter's turn, else a
// wall or the place in front of the hero. The guns are paced every frame.
void Hunter::UpdateFightCatAndMouse(float dt)
{
    mfFightTime += dt;
    const uint32_t move = GetCurrentState(SLOT_MOVE);
    if ((muiHunterFlags & kFlagWebRushPhase) != 0) {
        SetNextState(STATE_FIGHT_VN_ON_ME, SLOT_FIGHT);
    } else if (VNWebRushMe()) {
        SetNextState(STATE_FLY_FOLLOW_ROADS, SLOT_MOVE);
    } else if (!TryShockWave()) {
        if (FindBestWallPos(dt, true)) {
            if (move != STATE_FLY_TO_WALL && move != STATE_WALK_ON_WALL)
                SetNextState(STATE_FLY_TO_WALL, SLOT_MOVE);
        } else {
            SetNextState(STATE_FLY_IN_FRONT_VN, SLOT_MOVE);
        }
    }
    UpdateAttackSequence(dt, mAttackCurve);
}

// The shock wave goes to one hunter at a time, after the shared delay, to a
// hunter in view for a while that nobody rushes at, and only while no
// hunter is busy.
bool Hunter::TryShockWave()
{
    const bool ownerFree = smhFGFOwner == kNoGameObjHandle || smhFGFOwner == mhSelf;
    if (!ownerFree || smfDelayBeforeNextFGFAttack > 0.0f || mfInViewTime < kfShockWaveInViewTime || VNWebRushMe() ||
        (muiHunterFlags & kFlagPointOffered) != 0)
        return false;
    uint8_t busy = 0;
    if (mhControl != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgGetBusy, &busy);
    if (busy != 0)
        return false;
    smhFGFOwner = mhSelf;
    const uint32_t move = GetCurrentState(SLOT_MOVE);
    if (move != STATE_FLY_TO_SHOCK_WAVE && move != STATE_SHOCK_WAVE && move != STATE_EXPLOSION)
        SetNextState(STATE_SHOCK_WAVE, SLOT_MOVE);
    return true;
}

void Hunter::ExitFightCatAndMouse(uint32_t)
{
    miAttackSequence = kAttackStopped;
    PostSelf(kMsgExpireAttack, nullptr, 0);
    PostSelf(kMsgStopAttack, nullptr, 0);
    FireStateActions(STATE_FIGHT_CAT_AND_MOUSE, kStateBlockExit);
}

void Hunter::EnterFightVNOnMe(uint32_t)
{
    FireStateActions(STATE_FIGHT_VN_ON_ME, kStateBlockEnter);
    mucFightSubState = kVNOnMeWaitRelease;
    mfFightTime = 0.0f;
    muiHunterFlags &= ~kFlagWebRushOvertime;
    SetNextState(STATE_FLY_FOLLOW_ROADS, SLOT_MOVE);
}

// The web-rush phase: the hunter follows the streets while the hero rushes
// at it; past the variant's time the hero plays his custom layer. Once the
// control lets go, the ordinary fight resumes, or, during a staged event,
// the shock wave.
void Hunter::UpdateFightVNOnMe(float dt)
{
    mfFightTime += dt;
    if (mfFightTime > VariantFloat(kVariantWebRushTime, 0.0f) &&
        (muiHunterFlags & (kFlagExactStreets | kFlagWebRushOvertime)) == 0) {
        muiHunterFlags |= kFlagWebRushOvertime;
        if (mStagedEvent.GetHeroModule() != nullptr)
            mStagedEvent.GetHeroModule()->HeroPlayCustomEventLayer(kHeroCustomLayer);
    }
    if (mucFightSubState == kVNOnMeWaitRelease) {
        if ((muiHunterFlags & kFlagVNWebRushMe) == 0) {
            mucFightSubState = kVNOnMeReleased;
            mfFightTime = 0.0f;
        }
        return;
    }
    if (mfFightTime <= kfVNOnMeReleaseTime)
        return;
    if ((muiHunterFlags & kFlagStagedEventRuns) == 0) {
        SetNextState(STATE_FIGHT_CAT_AND_MOUSE, SLOT_FIGHT);
        return;
    }
    SetNextState(kNoState, SLOT_FIGHT);
    SetNextState(STATE_SHOCK_WAVE, SLOT_MOVE);
}

void Hunter::ExitFightVNOnMe(uint32_t)
{
    FireStateActions(STATE_FIGHT_VN_ON_ME, kStateBlockExit);
    muiHunterFlags &= ~kFlagStagedEventRuns;
}

// --- Shock wave -----------------------------------------------------------------------

// The hunter slams where it is: a copy of the shock-wave template waits
// there, harmless, until the hunter has been out of the hero's sight long
// enough or the total time is over.
void Hunter::EnterShockWave(uint32_t)
{
    SetNextState(STATE_SFX_GROUND, SLOT_SOUND);
    FireStateActions(STATE_SHOCK_WAVE, kStateBlockEnter);
    PlayArgAnimation(kArgBaseAnim);
    mSlamPoint = FrameRow(mFrame, 3);
    mhShockWave = kNoGameObjHandle;
    const uint32_t name = Arg(kArgShockWaveTemplate);
    const GameObjHandle shockTemplate =
        name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name) : kNoGameObjHandle;
    if (shockTemplate != kNoGameObjHandle)
        mhShockWave = gpAPIGameObj->Copy(shockTemplate, nullptr, nullptr, kCopyPlain);
    if (mhShockWave != kNoGameObjHandle) {
        GLAPIGameObj::Activate(mhShockWave, nullptr, GLAPIGameObj::kActivateOn);
        const BUVector3 at = mSlamPoint;
        GLAPIGameObj::SetPos(mhShockWave, nullptr, nullptr, nullptr, &at);
        BossShockwave::StartData start;
        start.mhSource = mhSelf;
        gpAPILogic->SendMessage(mhShockWave, nullptr, BossShockwave::kMsgStart, &start);
    }
    mFlightVelocity = BXVector3();
    mfShockHiddenTime = VariantFloat(kVariantShockHiddenTime, 0.0f);
    mfShockTotalTime = VariantFloat(kVariantShockTotalTime, 0.0f);
    muiHunterFlags |= kFlagUnavailable;
    SetNextState(kNoState, SLOT_FIGHT);
    mucShockSubState = kShockWaiting;
    mfStateTime = 0.0f;
    mfShockAngle = 0.0f;
}

void Hunter::UpdateShockWave(float dt)
{
    mfStateTime += dt;
    CircleSlamPoint(dt);
    switch (mucShockSubState) {
    case kShockWaiting: {
        BXVector3 blocked;
        const BXVector3 centre = FrameRow(mFrame, 3);
        if (VisibilityRayCast(centre, FrameRow(smVNFrame, 3) - centre, blocked, 0.0f))
            mfShockHiddenTime -= dt;
        mfShockTotalTime -= dt;
        if (mfShockHiddenTime >= 0.0f && mfShockTotalTime >= 0.0f)
            return;
        gpAPILogic->PostMessage(mhShockWave, nullptr, BossShockwave::kMsgBuildUp, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        const uint8_t harmless = kShockNotHarmless;
        gpAPILogic->PostMessage(mhShockWave, nullptr, BossShockwave::kMsgHarmless, &harmless, sizeof(harmless),
                                ENGINE_STATE_CURRENT_PHASE);
        muiHunterFlags &= ~kFlagShockWaveEnded;
        mucShockSubState = kShockRunning;
        return;
    }
    case kShockRunning:
        // A copy that never existed or is gone can no longer report its end.
        if (mhShockWave == kNoGameObjHandle || gpAPIGameObj->IsKilled(mhShockWave, nullptr))
            muiHunterFlags |= kFlagShockWaveEnded;
        if ((muiHunterFlags & kFlagShockWaveEnded) == 0)
            return;
        mucShockSubState = kShockEnded;
        mfStateTime = 0.0f;
        return;
    default:
        if (mfStateTime <= kfShockEndTime)
            return;
        mfFightPacing = kfPacingAfterShockWave;
        SetNextState(STATE_FLY_IN_FRONT_VN, SLOT_MOVE);
        return;
    }
}

// Round the slam point, facing along its own forward axis.
void Hunter::CircleSlamPoint(float dt)
{
    PlayArgAnimation(kArgHoverAnim);
    if (!HasHeightMap())
        return;
    mfShockAngle += kfCircleRate * dt;
    const BXVector3 target =
        mSlamPoint + BXVector3(std::cos(mfShockAngle), 0.0f, std::sin(mfShockAngle)) * kfCircleRadius;
    const BXVector3 point = ComputeFlyPath(target, true);
    ComputeFlyMove(point, FrameRow(mFrame, 3) + FrameRow(mFrame, 2), mfDistanceLeft, dt);
}

// The shock wave belongs to nobody again after the shared delay. A hunter
// being switched off, or beaten into the crash meanwhile, does not resume
// its fight: the fight would take it out of the crash at once.
void Hunter::ExitShockWave(uint32_t next)
{
    smfDelayBeforeNextFGFAttack = VariantFloat(kVariantShockDelay, 0.0f);
    smhFGFOwner = kNoGameObjHandle;
    if (next != kNoState && next != STATE_STREET_CRASH)
        SetNextState(STATE_FIGHT_CAT_AND_MOUSE, SLOT_FIGHT);
    FireStateActions(STATE_SHOCK_WAVE, kStateBlockExit);
    muiHunterFlags &= ~kFlagUnavailable;
}

// --- Web on the body ------------------------------------------------------------------

// No web without damage; each exact quarter of the damage limit shows its
// stage.
void Hunter::UpdateWeb()
{
    const GameObjHandle body = maBodyParts[kWebBodyPart].GetObject();
    if (body == kNoGameObjHandle)
        return;
    if (muiDamage == 0) {
        for (uint32_t material : kWebMaterials) {
            const uint32_t index = gpAPI3dObj->FindMaterialIndexFromCRC(body, nullptr, material);
            gpAPI3dObj->MaterialSetEnable(body, nullptr, index, false);
        }
        return;
    }
    const uint32_t limit = VariantField(kVariantDamageLimit, 0);
    for (uint32_t i = 0; i < kWebStageCount; ++i) {
        if (muiDamage != limit * kWebStageQuarters[i] / kQuarters)
            continue;
        const uint32_t index = gpAPI3dObj->FindMaterialIndexFromCRC(body, nullptr, kWebMaterials[i]);
        gpAPI3dObj->MaterialSetEnable(body, nullptr, index, true);
        const MaterialAnimHandle anim =
            gpAPI3dObj->FindMaterialAnimHandleFromCRC(body, nullptr, index, kWebMaterialAnims[i]);
        gpAPI3dObj->MaterialAnimPlay(body, nullptr, index, anim, kWebAnimFlags, kNoGameObjHandle, nullptr);
    }
}
