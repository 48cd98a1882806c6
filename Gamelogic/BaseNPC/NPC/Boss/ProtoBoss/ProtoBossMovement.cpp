// The prototype boss on its six robot legs: the robot's set-up from the
// boss's skeleton, the input frames it walks toward, and the per-frame
// update after animation and before physics.
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Turns the boss's skeleton into a physics-driven robot with legs and tells it where to stand and
// which way to face. Set-up builds the leg data and collision masks and hands them to mRobot,
// which has to happen before any frame is updated. The frame computations turn the positions of
// boss, home and hero into a direction and a goal, and pass both through SetInputFrame to the
// robot. The per-frame update then moves the robot and the head inside one bone batch, and caches
// the aim frame, head position and hero distance that later queries such as GetConstraintedPos
// read.
constexpr float kfDegToRad = 0.017453292f;
// The walk: a circle about home, aiming this far ahead along it, never
// more than this far off the hero's direction.
constexpr float kfWalkRadius = 60.0f;
// Radians, about 40 degrees. Seen from a point on the circle, the goal lies a chord of 2 * 60 *
// sin(20 degrees), about 41 units, ahead.
constexpr float kfWalkLead = 0.6981317f;
// Cosine and sine of the same 60 degrees. Change them as a pair: the clamp in ComputeMovingFrame
// relies on 0.25 + 0.75 = 1 to get a unit vector.
constexpr float kfHeroConeCos = 0.5f;
constexpr float kfHeroConeSin = 0.8660254f;
// Compared with squared lengths, so it stands for a length of one millionth of a unit.
constexpr float kfMinOffsetSquared = 1e-12f;
// Where the boss may stand when it must stop: this close to home.
constexpr float kfNearestValidRadius = 40.0f;
// Within this horizontal distance of its start the robot balances.
constexpr float kfBalanceRadiusSquared = 6400.0f;
constexpr float kfLegBlendSpeed = 10.0f;
// Radians, 30 degrees.
constexpr float kfMovementTilt = 0.5235988f;
constexpr float kfCenterOfMassHeight = 22.0f;
constexpr float kfSampleSetSize = 250.0f;
constexpr uint32_t kSampleSetCount = 25;
constexpr float kfSampleSetCell = 20.0f;
constexpr float kfSampleSetUnused = 1.0f;
constexpr float kfLegConeA = 60.0f;
constexpr float kfLegConeB = 27.0f;
// Counts the chain bones below the hip; the hip itself is stored apart in muiHipBone.
constexpr uint32_t kLegChainLength = 4;
constexpr float kfIdleBlend = 0.0f;
constexpr float kfPlayStart = 0.0f;
constexpr float kfPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 3;
// Collision set-up of the body.
constexpr unsigned int kBodyCollidableFlag = 0x20;
constexpr unsigned int kPrimFlagAdd = 0x1;
constexpr unsigned int kPrimFlagRemove = 0x40;
constexpr unsigned int kEnvCollisionFlag = 0x1;
constexpr unsigned int kAllFlags = 0xFFFFFFFFu;
constexpr unsigned int kObjCollisionFlags = 0x4444;
constexpr unsigned int kDisableCollisionFlag = 0x40;
constexpr unsigned int kNamedDisableFlag = 0x400;
constexpr unsigned int kSensorObjFlags = 0x600000;
constexpr uint32_t kNamedPrimitives[] = {0x320313F1, 0xC80C2E92, 0x566FD6F5, 0xB59B0F3E, 0x4F94325D, 0xAC60EB96,
                                         0xFF12E6E5, 0x051DDB86, 0x9B7E23E1, 0x61711E82, 0x788AFA2A, 0x8285C749};
constexpr uint32_t kSensorPrimitive = 0xAD4C1031;
constexpr uint32_t kNoEnvPrimitive = 0x4E93BE21;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

// Works on its own copy, so the caller's vector is unchanged. Code that must know whether there
// was a direction at all calls TryNormalize itself and tests the result, as
// ComputeCenterLookAtInpuFrame does.
BXVector3 Unit(BXVector3 v)
{
    v.TryNormalize();
    return v;
}

} // namespace

// Cones are held as cosine and sine of their half angle, the form ClampPosInCone takes. The values
// are computed during static initialisation, so a static initialiser in another source file must
// not rely on them being ready.
const float ProtoBoss::skfCosLaser = std::cos(10.0f * kfDegToRad);
const float ProtoBoss::skfSinLaser = std::sin(10.0f * kfDegToRad);
const float ProtoBoss::skfConeConstraintHalfAngleCos = std::cos(35.0f * kfDegToRad);
const float ProtoBoss::skfConeConstraintHalfAngleSin = std::sin(35.0f * kfDegToRad);
const float ProtoBoss::skfExclusionConeHalfAngleCos = std::cos(45.0f * kfDegToRad);
const float ProtoBoss::skfExclusionConeHalfAngleSin = std::sin(45.0f * kfDegToRad);

// The order matters: the skeleton comes first, then the leg data, the centre of mass and the
// collision flags, and after these the rigid body and the legs that use them. Settings records
// come last, so that their values replace the constructed limits.
void ProtoBoss::InitializePhysicRobot()
{
    gpAPI3dObj->SetAccurateBSphereComputation(kSelf, nullptr, true);
    uint32_t bones[kSkeletonBoneCount];
    uint32_t count = 0;
    bones[count++] = kHeadBoneName;
    bones[count++] = kBodyBoneName;
    for (uint32_t name : skaHeadBoneNames)
        bones[count++] = name;
    for (const LegBones& leg : skaLegBones) {
        bones[count++] = leg.muiHip;
        for (uint32_t name : leg.mauiChain)
            bones[count++] = name;
    }
    // The bones were written as head, body, head chain, then hip and chain leg by leg. This check
    // runs after the writes into a fixed array, so kSkeletonBoneCount has to be changed together
    // with the bone tables.
    BU_ASSERT(count == kSkeletonBoneCount, "robot skeleton bone count");
    mRobot.InitializeSkeleton(count, bones);

    const BaseArgs& args = *GetArgs();
    const GameObjHandle self = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    for (uint32_t i = 0; i < kLegCount; ++i) {
        PhysicRobotLegData& data = maLegData[i];
        const LegBones& leg = skaLegBones[i];
        data.Clear();
        data.muiChainLength = kLegChainLength;
        data.muiHipBone = leg.muiHip;
        for (uint32_t j = 0; j < kLegChainLength; ++j)
            data.mauiChainBones[j] = leg.mauiChain[j];
        data.muiNeighbourMask = leg.muiNeighbourMask;
        for (uint32_t j = 0; j < 3; ++j)
            data.mafHipAngles[j] = leg.mafHipAngles[j];
        data.mfConeA = kfLegConeA;
        data.mfConeB = kfLegConeB;
        data.mhActionObject = self;
        // From here on the leg data holds pointers into the boss's argument block rather than
        // copies, so the block must stay in place for as long as the legs use them.
        data.mpArgs = &args;
        data.mpLandingActions = &GLArgBlockArray<GLActionArgs>::At(args, Args::kLandActions);
        data.mpNearHeroLandingActions = &GLArgBlockArray<GLActionArgs>::At(args, Args::kNearHeroLandActions);
        data.mpLiftOffActions = &GLArgBlockArray<GLActionArgs>::At(args, Args::kLiftActions);
        data.mpScrapeStartActions = &GLArgBlockArray<GLActionArgs>::At(args, Args::kScrapeStartActions);
        data.mpScrapeStopActions = &GLArgBlockArray<GLActionArgs>::At(args, Args::kScrapeStopActions);
    }
    const BUVector3 centre(0.0f, kfCenterOfMassHeight, 0.0f);
    gpAPIPhysic->SetCenterOfMassLocal(kSelf, nullptr, &centre);
    // The body's frame sits on its centre of mass: placing the object where
    // it stands moves the body onto the new centre before the robot reads it.
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    gpAPIGameObj->SetPos(kSelf, nullptr, &axes[1], &axes[2], &position);
    SetupCollisionFlags(false);
    mRobot.InitializeRigidBody();
    mRobot.InitializeLegs(kBodyBoneName, kLegCount, maLegData);
    mRobot.InitializeSampleSet(kfSampleSetSize, kSampleSetCount, kfSampleSetCell, kfSampleSetUnused);
    // Without settings records the robot keeps its constructed limits.
    const BaseArgs* settings = GLArgBlockArray<BaseArgs>::At(args, Args::kRobotSettings).Get(args, 0);
    if (settings != nullptr)
        mRobot.UpdateRobotSettings(*settings);
}

// Gives every primitive the common flags first and then applies the exceptions by name. Reversing
// the two passes would hand the common object flags back to the sensor primitive.
void ProtoBoss::SetupCollisionFlags(bool environment)
{
    gpAPIPhysic->CollidableFlagsAdd(kSelf, nullptr, kBodyCollidableFlag);
    const unsigned int primitives = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned int p = 0; p < primitives; ++p) {
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, p, kPrimFlagAdd);
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, p, kPrimFlagRemove);
        // The two branches are not exact opposites: false clears the whole environment mask, while
        // true adds just bit 0x1 to whatever is there.
        if (environment)
            gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, p, kEnvCollisionFlag);
        else
            gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, p, kAllFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, p, kObjCollisionFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, p, kDisableCollisionFlag);
    }
    // A name counts as found when the index is below the number of primitives. The index is
    // overwritten on a miss too, so use it only after a true result.
    const auto find = [&](uint32_t name, unsigned int& index) {
        index = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, name);
        return index < primitives;
    };
    unsigned int index = 0;
    for (uint32_t name : kNamedPrimitives) {
        if (find(name, index))
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, index, kNamedDisableFlag);
    }
    // The masks are emptied before the sensor bits go in. The loop above gave this primitive
    // 0x4444, and without the removal it would end with those bits besides 0x600000.
    if (find(kSensorPrimitive, index)) {
        gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, index, kAllFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kSelf, nullptr, index, kAllFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, index, kAllFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, index, kSensorObjFlags);
    }
    // Applies even when environment is true; the object flags from the loop stay.
    if (find(kNoEnvPrimitive, index))
        gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, index, kAllFlags);
}

// Puts the fight's state back to its start: robot mode and tilt, knowledge flags, head tracking
// values and timers. The idle state is requested last, once all of it is in place.
void ProtoBoss::SetupBeforeMovement()
{
    mRobot.SetLegsIKBlendSpeed(kAllLegs, kfLegBlendSpeed);
    mRobot.SetMode(PhysicRobot::MODE_PHYSICS);
    mRobot.mfMaxTilt = kfMovementTilt;
    mKnowledge.SetFlags(ProtoBossKnowledgeBank::kFlagHeadTrackingAllowed | ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagStruggleStopped | ProtoBossKnowledgeBank::kFlagHeroOnBack |
                          ProtoBossKnowledgeBank::kFlagBodyAnimEnded);
    mTrackedPoint = PlayerData::smHeroPos.GetTranslation();
    mfYaw = 0.0f;
    mfBlend = 0.0f;
    mfFollowWeight = 0.0f;
    // Needs the count that BuildParts sets; DestroyWeakspot counts down from here.
    mKnowledge.muiWeakspotsLeft = muiWeakspotCount;
    for (float& timer : mafTimers)
        timer = 0.0f;
    PlayBodyAnim(Args::kIdleAnim, kCueBody, AnimCueParams::kLoop, 0, kfIdleBlend, 1.0f);
    if (PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorCombat::kMsgNotifyCombatStarted,
                                nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    RequestAction(STATE_IDLE);
}

// --- Input frames ---------------------------------------------------------------------------

void ProtoBoss::SetInputFrame(const BXVector3& at, const BXVector3& position)
{
    // Rows are right, up, at and position; with at along +z, up ^ at gives +x. Nothing is
    // normalised here, so at should arrive as a level unit vector.
    const BXVector3 up = BXVector3::sUnitY;
    mInputFrame = BXMatrix4::FromRows(up ^ at, up, at, position);
    mRobot.SetInputFrame(mInputFrame);
}

// Each call starts from the boss's present position, so the goal keeps moving ahead and the walk
// becomes a circle. A boss 30 units from home gets its offset stretched to 60 and turned 40
// degrees; the goal is home plus that offset, at home's height.
void ProtoBoss::ComputeMovingFrame()
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    const BXVector3 p = position;
    BXVector3 offset = Horizontal(p - mHome);
    // On its home the circle gives no way to go: it steps out the way it
    // faces, or it would stand there for ever.
    if (offset.SquaredLength() <= kfMinOffsetSquared)
        offset = Horizontal(BXVector3(axes[2]));
    // Skipped when the boss is on its home and also faces straight up or down. The offset then
    // stays near zero and the goal is home itself.
    if (offset.SquaredLength() > kfMinOffsetSquared)
        offset.SetLength(kfWalkRadius);
    offset.Rotate(BXVector3::sUnitY, kfWalkLead);
    const BXVector3 goal = mHome + offset;
    const BXVector3 hero = Unit(Horizontal(PlayerData::smHeroPos.GetTranslation() - p));
    BXVector3 wanted = Unit(Horizontal(goal - p));
    // Past 60 degrees from the hero, the sideways part of the direction is kept and rebuilt at
    // exactly 60. With the hero along (0, 0, 1) and wanted (1, 0, 0), the dot product is 0 and the
    // result is (0.866, 0, 0.5).
    if (wanted * hero < kfHeroConeCos)
        wanted = hero * kfHeroConeCos + Unit(wanted - hero * (wanted * hero)) * kfHeroConeSin;
    // The clamp changed the facing alone. The goal is still the point on the circle, so the boss
    // can walk partly sideways while it keeps the hero in front.
    SetInputFrame(wanted, goal);
}

// Sends the boss home. The hero's direction is measured from home, not from where the boss stands,
// so the facing is right once it arrives.
void ProtoBoss::ComputeCenterLookAtInpuFrame(bool towardHero)
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    const BXVector3 at = axes[2];
    BXVector3 facing = towardHero ? Horizontal(PlayerData::smHeroPos.GetTranslation() - mHome) : Horizontal(at);
    // A result of zero or less means no level direction, as with a hero straight above home; the
    // boss's own at axis is used instead.
    if (facing.TryNormalize() <= 0.0f)
        facing = at;
    SetInputFrame(facing, mHome);
}

// Keeps the present facing and pulls the position in towards home when it is too far out. At 100
// units the squared length 10000 exceeds 1600 and the offset is cut to 40; at 25 units it is kept.
// The height is home's in both cases.
void ProtoBoss::ComputeNearestValidInpuFrame()
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    const BXVector3 facing = Unit(Horizontal(axes[2]));
    BXVector3 offset = Horizontal(BXVector3(position) - mHome);
    if (offset.SquaredLength() > kfNearestValidRadius * kfNearestValidRadius)
        offset.SetLength(kfNearestValidRadius);
    SetInputFrame(facing, mHome + offset);
}

// --- Per frame ------------------------------------------------------------------------------

void ProtoBoss::UpdateAfterAnimBeforePhysic()
{
    if ((muiFlags & kFlagFightRuns) != 0) {
        // Resets the legs once, before the first robot update of a running fight; the flag keeps
        // later frames from repeating it.
        if ((muiFlags & kFlagFirstMoveDone) == 0) {
            mRobot.ResetLegsPos();
            muiFlags = static_cast<uint16_t>(muiFlags | kFlagFirstMoveDone);
        }
        // Relies on the order of the phase values. In a state above STATE_PHASE3 the flag is left
        // as it was.
        if (GetCurrentState(LAYER_PHASE) <= STATE_PHASE3) {
            BUMatrix physics;
            gpAPIPhysic->GetPhysicTransform(kSelf, nullptr, physics);
            const BXVector3 offset = Horizontal(BXMatrix4(physics).GetTranslation() - mStartPos);
            // 6400 is 80 squared: at 80 units or less the robot balances, beyond that it moves
            // straight.
            if (offset.SquaredLength() <= kfBalanceRadiusSquared)
                mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags & ~PhysicRobot::kuiFlagsMoveStraight);
            else
                mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags | PhysicRobot::kuiFlagsMoveStraight);
        }
    }
    // Bone changes are batched up to EndMultiBoneUpdate, so no early return may be put in between.
    // The robot is updated before the head tracking, and the local matrices are refreshed while
    // the batch is still open.
    gpAPI3dObj->BeginMultiBoneUpdate(kSelf, nullptr);
    mRobot.Update(mfFrameTime);
    UpdateHeadTracking();
    mRobot.GetSkeleton().ForceLocalMatricesUpdate();
    gpAPI3dObj->EndMultiBoneUpdate(kSelf, nullptr);
    // Read after the batch has closed, so the cached values belong to this frame's pose. The
    // distance needs the head position from the line before it.
    mAimFrame = BoneWorld(mauiHeadBones[kHeadBoneCount - 1]);
    mHeadPos = BoneWorld(muiHeadBone).GetTranslation();
    mfHeroDistance = (mHeadPos - HeroReferencePos()).Length();
}

// Moves the given point into a cone of 10 degrees half angle around the aim. It uses the frame
// cached by the last update, not the bone's pose at the time of the call.
void ProtoBoss::GetConstraintedPos(BXVector3& position) const
{
    const BXVector3 apex = mAimFrame.GetTranslation();
    // Subtracting the apex turns the transformed point back into a direction. For an unrotated
    // frame at (10, 0, 0) and local axis (0, 0, 1), the point (10, 0, 1) gives (0, 0, 1).
    const BXVector3 axis = mAimFrame.TransformPoint(maLocalAimAxes[kHeadBoneCount - 1]) - apex;
    position = MathUtil::ClampPosInCone(position, apex, Unit(axis), skfCosLaser, skfSinLaser);
}

BXVector3 ProtoBoss::HeroReferencePos() const
{
    return BossUtil::GetHeroReferencePos();
}

// Uses the row layout of SetInputFrame, axes first and position last, so GetTranslation yields the
// bone's position.
BXMatrix4 ProtoBoss::BoneWorld(uint32_t bone) const
{
    BUVector3 x;
    BUVector3 y;
    BUVector3 z;
    BUVector3 p;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, &x, &y, &z, &p);
    return BXMatrix4::FromRows(x, y, z, p);
}

BXMatrix4 ProtoBoss::BoneLocal(uint32_t bone) const
{
    BUVector3 x;
    BUVector3 y;
    BUVector3 z;
    BUVector3 p;
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, bone, &x, &y, &z, &p);
    return BXMatrix4::FromRows(x, y, z, p);
}
