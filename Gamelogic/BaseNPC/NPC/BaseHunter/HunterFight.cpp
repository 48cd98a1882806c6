// The hunter's part of the fight: the web-rush points it carries and offers
// to the hero, and the crash into the street once it is beaten.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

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
constexpr uint32_t kCrashShieldColPrim = 0xABD6C2C2;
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
