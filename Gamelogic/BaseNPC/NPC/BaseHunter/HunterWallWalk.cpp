// Hunters on building walls: the choice of a wall node, the flight onto the
// wall and the crawl along it, with jumps across the street.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Hero module types during which no hunter goes onto a wall.
constexpr uint32_t kHeroModuleNoWallA = 3;
constexpr uint32_t kHeroModuleNoWallB = 6;
// Preset of the hero's answer: a module type no rule names.
constexpr uint32_t kHeroModuleUnknown = 49;

// Seed probe: the camera frame turned at random within these angles, and
// the probe's start in that frame.
constexpr float kfSeedAngle = 30.0f * 0.017453292f;
const BXVector3 kSeedStart(0.0f, 3.0f, 3.0f);
constexpr uint32_t kSeedCacheWait = 1;
constexpr float kfSeedRating = 0.0f;

// Target choice.
constexpr float kfGoodTargetRating = 500.0f;
constexpr float kfRuleFailRating = 100000.0f;
constexpr float kfKeepTargetTime = 2.0f;
constexpr float kfRatingMinHeight = 0.0f;
constexpr float kfRatingMaxHeight = 400.0f;

// Flight onto the wall.
constexpr float kfLandingDistance = 6.0f;
constexpr float kfLandingTime = 1.0f;
constexpr uint8_t kFlySubStateApproach = 0;
constexpr uint8_t kFlySubStateLanding = 1;

// Crawl.
constexpr uint8_t kWallSubStateRest = 0;
constexpr uint8_t kWallSubStateCrawl = 1;
constexpr uint8_t kWallSubStateJump = 2;
constexpr float kfUpTurnRate = 6.0f;
constexpr float kfFaceTurnRate = 4.0f;
constexpr float kfCrawlSpeed = 20.0f;
constexpr float kfNodeReach = 3.0f;
constexpr float kfJumpAfter = 2.0f;
constexpr float kfJumpTime = 0.5f;
const BXVector3 kJumpLift(0.0f, 5.0f, 0.0f);
constexpr float kfJumpVelocityScale = 2.0f;
constexpr float kfJumpGravity = 40.0f;
constexpr float kfMinUpDot = -0.5f;
constexpr float kfStillMove = 0.01f;

// Wall-walk animation: at once, no blend.
constexpr uint32_t kPlayFlagsAtOnce = 1;
constexpr float kBlendNone = 0.0f;
constexpr uint32_t kTransitionAtOnce = 0;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

BXVector3 Row(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

BXVector3 TurnedTo(const BXVector3& from, const BXVector3& to, float factor)
{
    BXVector3 turned = from + (to - from) * std::min(factor, 1.0f);
    turned.TryNormalize();
    return turned;
}

// v turned about the unit axis by angle.
BXVector3 TurnedAbout(const BXVector3& v, const BXVector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0f - c));
}

} // namespace

uint32_t Hunter::HeroMainModuleType() const
{
    uint32_t type = kHeroModuleUnknown;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroMainModuleType, &type);
    return type;
}

// --- Choosing a wall position ---------------------------------------------------------

bool Hunter::FindBestWallPos(float dt, bool check)
{
    const uint32_t type = HeroMainModuleType();
    if (type == kHeroModuleNoWallA || type == kHeroModuleNoWallB)
        return false;
    if (GetCurrentState(SLOT_MOVE) != STATE_WALK_ON_WALL) {
        if (smuiWallNodeCount == 0) {
            if (!SeedWallNode())
                return false;
        } else {
            mpCurrentWallNode = GetNearestWallNode(Row(mFrame, 3), check);
        }
        if (mpCurrentWallNode == nullptr)
            return false;
    } else {
        ChooseWallTarget();
    }
    if (!check)
        return true;
    CheckWallTime(dt);
    return mfWallTime <= VariantFloat(kVariantWallTime, 0.0f);
}

// The first node: a wall straight ahead of the camera, turned a little at
// random, that passes the position rules.
bool Hunter::SeedWallNode()
{
    RandGen& rand = MathUtil::smRandGen;
    const float yaw = rand.Randf(-kfSeedAngle, kfSeedAngle);
    const float pitch = rand.Randf(-kfSeedAngle, kfSeedAngle);
    BXVector3 side = Row(smCameraFrame, 0);
    BXVector3 up = Row(smCameraFrame, 1);
    BXVector3 forward = Row(smCameraFrame, 2);
    side = TurnedAbout(side, up, yaw);
    forward = TurnedAbout(forward, up, yaw);
    up = TurnedAbout(up, side, pitch);
    forward = TurnedAbout(forward, side, pitch);
    const BXVector3 start = Row(smCameraFrame, 3) + side * kSeedStart.x + up * kSeedStart.y + forward * kSeedStart.z;
    BXVector3 position, normal;
    if (!CheckMoveToWall(start, forward * mCriteria.mfMaxDistance, BXVector3(), position, normal))
        return false;
    if (CheckPosValidity(position, normal, mCriteria) != POS_VALID)
        return false;
    WallNode* node = AddWallNode(position, normal);
    if (node == nullptr)
        return false;
    node->mfRating = kfSeedRating;
    mpCurrentWallNode = node;
    const BUVector3 at = position;
    GLAPIGameObj::SetPos(smhPhysicCache, nullptr, nullptr, nullptr, &at);
    smuiWaitForCacheUpdateFrameCount = kSeedCacheWait;
    return true;
}

// On the wall the target stays while it is good and not reached, during a
// crawl and for the first seconds; then a good free node is drawn at random
// (the others only by rating). In the web-rush phase the hunter keeps away
// from the hero's side: the farthest free node.
void Hunter::ChooseWallTarget()
{
    if ((muiHunterFlags & kFlagWebRushPhase) != 0) {
        if (mucWallSubState == kWallSubStateRest)
            mpTargetWallNode = GetFarestWallNode(Row(mFrame, 3), false);
        return;
    }
    const bool goodTarget = mpTargetWallNode != nullptr && mpTargetWallNode->mfRating < kfGoodTargetRating &&
                            mpTargetWallNode != mpCurrentWallNode;
    if (goodTarget || mucWallSubState != kWallSubStateRest || mfStateTime < kfKeepTargetTime)
        return;
    WallNode* best = nullptr;
    float bestScore = 0.0f;
    for (uint32_t i = 0; i < smuiWallNodeCount; ++i) {
        WallNode& node = smWallNodes[i];
        if (!IsWallNodeFree(node))
            continue;
        const float score = node.mfRating < kfGoodTargetRating ? MathUtil::smRandGen.Randf(0.0f, 1.0f) : node.mfRating;
        if (best == nullptr || score < bestScore) {
            best = &node;
            bestScore = score;
        }
    }
    mpTargetWallNode = best;
}

// Time spent on a wall that does not suit: too near or too far, or failing
// otherwise with no good target.
void Hunter::CheckWallTime(float dt)
{
    const WallNode* tested = mpTargetWallNode != nullptr ? mpTargetWallNode : mpCurrentWallNode;
    PosRejectionCriteria c = mCriteria;
    c.mbCheckCameraCone = 0;
    const uint32_t rule = tested != nullptr ? CheckPosValidity(tested->mPosition, Row(smCameraFrame, 2) * -1.0f, c)
                                            : static_cast<uint32_t>(POS_RULE_DISTANCE);
    const bool noGoodTarget = mpTargetWallNode == nullptr || mpTargetWallNode->mfRating >= kfRuleFailRating;
    const bool unsuitable = rule == POS_RULE_DISTANCE || (rule != POS_VALID && noGoodTarget);
    mfWallTime = unsuitable ? mfWallTime + dt : 0.0f;
}

// --- Flying onto the wall -------------------------------------------------------------

void Hunter::EnterFlyToWall(uint32_t)
{
    FireStateActions(STATE_FLY_TO_WALL, kStateBlockEnter);
    mfStateTime = 0.0f;
    SetNextState(STATE_SFX_FLY, SLOT_SOUND);
    PlayArgAnimation(kArgFrontFlyAnim);
    mfWallTime = 0.0f;
    muiHunterFlags |= kFlagUsesWallNodes;
    ++smuiWallNodesUserCount;
    mucWallSubState = kFlySubStateApproach;
    mfWallSubStateTime = 0.0f;
}

// Flies to the current node, then settles onto it over a second.
void Hunter::UpdateFlyToWall(float dt)
{
    mfStateTime += dt;
    if (mpCurrentWallNode == nullptr)
        return;
    const WallNode& node = *mpCurrentWallNode;
    if (mucWallSubState == kFlySubStateApproach) {
        if (HasHeightMap()) {
            const BXVector3 point = ComputeFlyPath(node.mPosition, true);
            ComputeFlyMove(point, (point + Row(smVNFrame, 3)) * 0.5f, mfDistanceLeft, dt);
        }
        if ((node.mPosition - Row(mFrame, 3)).SquaredLength() >= kfLandingDistance * kfLandingDistance)
            return;
        mucWallSubState = kFlySubStateLanding;
        mfWallSubStateTime = 0.0f;
        mWallBlendStart = Row(mFrame, 3);
        return;
    }
    mFlightVelocity = BXVector3();
    mfWallSubStateTime = std::min(mfWallSubStateTime + dt, kfLandingTime);
    const float t = mfWallSubStateTime / kfLandingTime;
    const BXVector3 up = TurnedTo(Row(mFrame, 1), node.mNormal, t);
    SetPos(up, Row(mFrame, 2), mWallBlendStart + (node.mPosition - mWallBlendStart) * t);
    if (mfWallSubStateTime >= kfLandingTime)
        SetNextState(STATE_WALK_ON_WALL, SLOT_MOVE);
}

void Hunter::ExitFlyToWall(uint32_t next)
{
    FireStateActions(STATE_FLY_TO_WALL, kStateBlockExit);
    muiHunterFlags &= ~kFlagUsesWallNodes;
    if (next != STATE_WALK_ON_WALL)
        mpCurrentWallNode = nullptr;
    BU_ASSERT(smuiWallNodesUserCount > 0, "wall node users below zero");
    --smuiWallNodesUserCount;
}

// --- Walking on the wall --------------------------------------------------------------

void Hunter::EnterWalkOnWall(uint32_t)
{
    FireStateActions(STATE_WALK_ON_WALL, kStateBlockEnter);
    FireList(kArgOnWallActions);
    mfStateTime = 0.0f;
    SetNextState(STATE_SFX_GROUND, SLOT_SOUND);
    muiHunterFlags |= kFlagUsesWallNodes;
    mpTargetWallNode = nullptr;
    mWallNormal = mpCurrentWallNode != nullptr ? mpCurrentWallNode->mNormal : Row(mFrame, 1);
    ++smuiWallNodesUserCount;
    mucWallSubState = kWallSubStateRest;
    mfWallSubStateTime = 0.0f;
    mWallVelocity = BXVector3();
    PlayAnimation(Arg(kArgWallWalkAnim), kPlayFlagsAtOnce, kBlendNone, kTransitionAtOnce);
}

void Hunter::UpdateWalkOnWall(float dt)
{
    mfStateTime += dt;
    mCriteria.mbCheckVisibilityRay = 1;
    mCriteria.mbCheckHeightMapRay = 0;
    mCriteria.mbCheckCameraCone = 0;
    mCriteria.mfMinHeight = kfRatingMinHeight;
    mCriteria.mfMaxHeight = kfRatingMaxHeight;
    BXVector3 facing = kWorldUp;
    if ((muiHunterFlags & kFlagWebRushPhase) == 0) {
        facing = Row(smVNFrame, 3) - Row(mFrame, 3);
        facing.TryNormalize();
    }
    if (mpCurrentWallNode != nullptr && mpTargetWallNode != nullptr &&
        (mWallPath.IsEmpty() || mWallPath[0] != mpTargetWallNode))
        ComputeShortWay(mpCurrentWallNode, mpTargetWallNode);
    if (mpCurrentWallNode == nullptr)
        return;

    const BXVector3 start = Row(mFrame, 3);
    BXVector3 position = start;
    BXVector3 up = Row(mFrame, 1);
    mfWallSubStateTime += dt;
    switch (mucWallSubState) {
    case kWallSubStateRest:
        up = TurnedTo(up, mpCurrentWallNode->mNormal, kfUpTurnRate * dt);
        mWallVelocity = BXVector3();
        if (mWallPath.GetCount() >= 2) {
            FireList(kArgCrawlStartActions);
            mucWallSubState = kWallSubStateCrawl;
            mfWallSubStateTime = 0.0f;
        }
        break;
    case kWallSubStateCrawl:
        up = TurnedTo(up, mpCurrentWallNode->mNormal, kfUpTurnRate * dt);
        UpdateWallCrawl(dt, position);
        break;
    default:
        UpdateWallJump(dt, position, up);
        break;
    }

    const BXVector3 move = position - start;
    const float side = move * Row(mFrame, 0);
    const float front = move * Row(mFrame, 2);
    if (side * side + front * front <= kfStillMove * kfStillMove)
        PlayArgAnimation(kArgBaseAnim);
    else
        PlayArgAnimation(kArgWallWalkAnim);
    const BXVector3 at = TurnedTo(Row(mFrame, 2), facing, kfFaceTurnRate * dt);
    SetPos(up, at, position);
}

// Crawls to the current node; near it, the next node on the path becomes
// current. The node across the street is reached by a jump, and only after
// a while of crawling.
void Hunter::UpdateWallCrawl(float dt, BXVector3& position)
{
    BXVector3 toNode = mpCurrentWallNode->mPosition - position;
    const float distance = std::sqrt(toNode.SquaredLength());
    if (distance > 0.0f && dt > 0.0f) {
        const float speed = std::min(distance / dt, kfCrawlSpeed);
        position = position + toNode * (speed * dt / distance);
    }
    if (distance >= kfNodeReach)
        return;
    const uint32_t count = mWallPath.GetCount();
    if (count < 2) {
        FireList(kArgCrawlEndActions);
        mucWallSubState = kWallSubStateRest;
        mfWallSubStateTime = 0.0f;
        return;
    }
    WallNode* next = mWallPath[count - 2];
    if (next != mpCurrentWallNode->mapNeighbours[WALL_LINK_ACROSS]) {
        AdvanceWallPath();
        return;
    }
    if (mfWallSubStateTime <= kfJumpAfter)
        return;
    mWallVelocity = (next->mPosition - position + kJumpLift) * kfJumpVelocityScale;
    FireList(kArgCrawlEndActions);
    AdvanceWallPath();
    mucWallSubState = kWallSubStateJump;
    mfWallSubStateTime = 0.0f;
}

// The node behind becomes free and the next one current.
void Hunter::AdvanceWallPath()
{
    const uint32_t count = mWallPath.GetCount();
    BU_ASSERT(count >= 2, "wall path without a next node");
    mWallPath[count - 1]->muiUserMask &= ~OwnWallBit();
    mWallPath.Erase(count - 1);
    mpCurrentWallNode = mWallPath[count - 2];
}

// A ballistic jump onto the current node, which it lands on after the jump
// time.
void Hunter::UpdateWallJump(float dt, BXVector3& position, BXVector3& up)
{
    const BXVector3 normal = mpCurrentWallNode->mNormal;
    if (mfWallSubStateTime < kfJumpTime) {
        position = position + mWallVelocity * dt - BXVector3(0.0f, 0.5f * kfJumpGravity * dt * dt, 0.0f);
        mWallVelocity.y -= kfJumpGravity * dt;
        up = TurnedTo(up, up * normal >= kfMinUpDot ? normal : kWorldUp, kfUpTurnRate * dt);
        return;
    }
    FireList(kArgOnWallActions);
    position = mpCurrentWallNode->mPosition;
    mWallVelocity = BXVector3();
    mucWallSubState = kWallSubStateRest;
    mfWallSubStateTime = 0.0f;
}

void Hunter::ExitWalkOnWall(uint32_t)
{
    FireStateActions(STATE_WALK_ON_WALL, kStateBlockExit);
    FireList(kArgCrawlEndActions);
    ReleaseWallPath();
    mpCurrentWallNode = nullptr;
    mpTargetWallNode = nullptr;
    muiHunterFlags &= ~kFlagUsesWallNodes;
    BU_ASSERT(smuiWallNodesUserCount > 0, "wall node users below zero");
    --smuiWallNodesUserCount;
    PlayArgAnimation(kArgBaseAnim);
}
