/*
 * Runs an object that lies on the ground, is picked up, rides on the hero's back and is dropped
 * again, with one state for each phase. Messages and ended animations move it between states: the
 * pick-up's end leads to GoBackpacking, and the end of the carry animation's transition tells the
 * hero that the object is attached. The main layer holds the body's animation and a second layer
 * the carried or custom one. While it is carried, a procedural callback reaches ProcAdjustBody,
 * which bends nine bones after the hero's pose and motion. That needs EnterBackPacking to have
 * looked up the bones and built the bone tree.
 */
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcUser_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Bone = HumanBackPackModule::FakeRagdollBone;
using Input = HumanBackPackModule::UpdateFakeRagdollIn;

constexpr float kfPi = std::numbers::pi_v<float>;
constexpr float kfDegToRad = kfPi / 180.0f;
// Serves as a threshold for squared lengths as well as for weights and angles; as a squared length
// it stands for a distance of 0.001.
constexpr float kfTiny = 1e-6f;
// Last yaw or swing not known yet.
constexpr float kfNoAngle = -2.0f * kfPi;
// Smoothing rates of spring yaw and of every swing.
constexpr float kfYawSmoothing = kfPi;
constexpr float kfSwingSmoothing = 2.0f * kfPi;
// A spring's twist about its own X axis stays within 10 degrees.
constexpr float kfMaxTwist = 10.0f * kfDegToRad;
// The swing fades out while the yaw goes from -10 down to -30 degrees.
constexpr float kfSwingFullYaw = -10.0f * kfDegToRad;
constexpr float kfSwingNoneYaw = -30.0f * kfDegToRad;
// What the code calls yaw turns about the X row of the orientation, and swing turns about its Z
// row.
constexpr int kXRow = 0;
constexpr int kZRow = 2;

// One row of the ragdoll's parameters; angles in degrees.
struct BoneParams {
    float yawWeight;
    float bounceWeight;
    float swingWeight;
    // A factor, not an angle: a spring's smoothed yaw is multiplied by it and the result is held
    // within kfMaxTwist. Zero means no twist.
    float twist;
    float yawMin;
    float yawMax;
    float swingMin;
    float swingMax;
    bool spring;
};

// Arm swing without the player record's flag.
constexpr float kfArmSwingFlagClear = 0.3f;
// These index kParams; InitFakeRagdoll replaces the swing weight of these two rows when the player
// record's flag is clear.
constexpr uint32_t kFirstArm = 5;
constexpr uint32_t kSecondArm = 6;

// A row's place is the bone's number, shared with kParents and kOwnBoneNames. The springs fill the
// last four rows without a gap, because their kept transforms are indexed by distance from the
// first spring bone.
constexpr BoneParams kParams[HumanBackPackModule::kRagdollBoneCount] = {
    {0.25f, 0.35f, 0.1f, 0.0f, -40.0f, 2.0f, -55.0f, 55.0f, false},
    {0.0f, 0.0f, 0.0f, 0.0f, -180.0f, 180.0f, -180.0f, 180.0f, false},
    {0.45f, 0.2f, 0.35f, 0.0f, -50.0f, 10.0f, -30.0f, 30.0f, false},
    {0.25f, 0.1f, 0.2f, 0.0f, -30.0f, 15.0f, -20.0f, 20.0f, false},
    {0.0f, 0.0f, 0.0f, 0.0f, -30.0f, 10.0f, -180.0f, 180.0f, false},
    {0.25f, 3.0f, 0.25f, -2.45f, -5.0f, 55.0f, -5.0f, 60.0f, true},
    {0.25f, 3.0f, 0.25f, 2.46f, -5.0f, 55.0f, -60.0f, 5.0f, true},
    {0.25f, 9.0f, 0.0f, 0.0f, -70.0f, -5.0f, -180.0f, 180.0f, true},
    {0.25f, 9.0f, 0.0f, 0.0f, -70.0f, -5.0f, -180.0f, 180.0f, true},
};

// Parent of each bone; the root has none.
constexpr uint32_t kNoParent = HumanBackPackModule::kRagdollBoneCount;
// Bone 4 is the root and the chain runs 4, 3, 2, 0; bone 0 carries 1, 5 and 6, bone 5 carries 7
// and bone 6 carries 8.
constexpr uint32_t kParents[HumanBackPackModule::kRagdollBoneCount] = {2, 0, 3, 4, kNoParent, 0, 0, 5, 6};

// A spring joint follows the wanted angle from its last one.
float Smooth(float dt, float& last, float angle, float rate)
{
    // The marker for an unknown angle is -2 pi, below any clamped angle, so the first call takes
    // the wanted angle at once instead of easing in from the marker.
    if (last >= -kfPi)
        last = MathUtil::DoProportionalInterpolation(dt, last, angle, rate, -FLT_MAX, FLT_MAX);
    else
        last = angle;
    return last;
}

// Turns the bone's carried position about the pivot; false when it lies on
// the pivot, which leaves it and its descendants unmoved.
bool MovePosition(BXVector3& position, const BXVector3& pivot, const BXVector3& axis, float angle)
{
    BXVector3 offset = position - pivot;
    if (offset.SquaredLength() <= kfTiny)
        return false;
    offset.Rotate(axis, angle);
    position = pivot + offset;
    return true;
}

// Turns the up and at rows about the right row, which stays as it is. Both rows are copied first
// because each new row is built from both old ones.
void TurnLocalX(BXMatrix3& m, float t)
{
    const BXVector3 up = m.GetUp();
    const BXVector3 at = m.GetAt();
    m.SetRow(BXMatrix3::kUpRow, up * std::cos(t) - at * std::sin(t));
    m.SetRow(BXMatrix3::kAtRow, up * std::sin(t) + at * std::cos(t));
}

void TurnLocalY(BXMatrix3& m, float a)
{
    const BXVector3 right = m.GetRight();
    const BXVector3 at = m.GetAt();
    m.SetRow(BXMatrix3::kRightRow, right * std::cos(a) - at * std::sin(a));
    m.SetRow(BXMatrix3::kAtRow, at * std::cos(a) + right * std::sin(a));
}

void TurnLocalZ(BXMatrix3& m, float a)
{
    const BXVector3 right = m.GetRight();
    const BXVector3 up = m.GetUp();
    m.SetRow(BXMatrix3::kRightRow, right * std::cos(a) + up * std::sin(a));
    m.SetRow(BXMatrix3::kUpRow, up * std::cos(a) - right * std::sin(a));
}

} // namespace

// Until InitFakeRagdoll fills in the table's values, the limits allow a full half turn either way,
// and the first smoothing step starts from no known angle.
HumanBackPackModule::FakeRagdollBone::FakeRagdollBone()
    : mfYawMin(-kfPi), mfYawMax(kfPi), mfSwingMin(-kfPi), mfSwingMax(kfPi), mfLastYaw(kfNoAngle), mfLastSwing(kfNoAngle)
{}

// Turns this bone about its parent and then goes on to the children, starting at the root. A
// parent is finished before its children, so the pivot read below already includes the parent's
// own movement.
void HumanBackPackModule::FakeRagdollBone::UpdateRagdoll(const UpdateFakeRagdollIn& input)
{
    if (input.mpPositions == nullptr || input.mpMatrices == nullptr)
        return;
    BU_ASSERT(muiNumber < kRagdollBoneCount, "ragdoll bone not set up");
    // The children get a copy, so turning its orientation here does not reach this bone's
    // siblings.
    UpdateFakeRagdollIn own = input;
    // With almost no input yaw the whole block is skipped, bounce and swing included. The root has
    // no parent and is not turned.
    if (mpParent != nullptr && mfYawWeight > kfTiny && std::fabs(input.mfYaw) > kfTiny) {
        float yaw = mfYawWeight * input.mfYaw + mfBounceWeight * input.mfBounce;
        float blend = 1.0f;
        if (yaw <= kfSwingNoneYaw)
            blend = 0.0f;
        else if (yaw < kfSwingFullYaw)
            blend = (yaw - kfSwingNoneYaw) / (kfSwingFullYaw - kfSwingNoneYaw);
        const BXVector3 pivot = input.mpPositions[mpParent->muiNumber];
        const BXVector3 xAxis = input.mOrientation.GetRow(kXRow);
        // The angle goes in by reference and comes back clamped, and for springs also smoothed, so
        // the orientation handed to the children follows the turn that was really made.
        RotateYWithAllChildrens(input.mfDt, pivot, xAxis, yaw, input.mpPositions, input.mpMatrices, true);
        float swing = (1.0f - blend) * mfSwingWeight * input.mfSwing;
        const BXVector3 zAxis = input.mOrientation.GetRow(kZRow);
        RotateXZWithAllChildrens(input.mfDt, pivot, zAxis, swing, input.mpPositions, input.mpMatrices, true);
        // Only a positive swing carries over to the children's frame.
        if (swing > 0.0f)
            own.mOrientation.Rotate(zAxis, swing);
        own.mOrientation.Rotate(xAxis, yaw);
    }
    for (FakeRagdollBone* child : mapChildren) {
        if (child != nullptr)
            child->UpdateRagdoll(own);
    }
}

// Turns a bone and the rigid bones below it by one angle about a shared pivot and axis. The angle
// is shared by reference, so limits further down narrow it too: 15 degrees at bone 3 becomes 10 at
// bone 2 and 2 at bone 0, and the caller reads back the narrowed value.
void HumanBackPackModule::FakeRagdollBone::RotateYWithAllChildrens(float dt, const BXVector3& pivot,
                                                                   const BXVector3& axis, float& angle,
                                                                   BXVector3* positions, BXMatrix3* matrices, bool move)
{
    BU_ASSERT(muiNumber < kRagdollBoneCount, "ragdoll bone not set up");
    angle = std::clamp(angle, mfYawMin, mfYawMax);
    BXMatrix3& matrix = matrices[muiNumber];
    // A spring's matrix is relative to its parent, so it turns about its own axes, its position
    // stays put and the bones below it are not visited.
    if (mbSpring) {
        angle = Smooth(dt, mfLastYaw, angle, kfYawSmoothing);
        if (mfTwist != 0.0f)
            TurnLocalX(matrix, std::clamp(angle * mfTwist, -kfMaxTwist, kfMaxTwist));
        TurnLocalY(matrix, angle);
        return;
    }
    // Once a bone lies on the pivot, move stays false for the branch below it, while the matrices
    // still turn.
    if (move)
        move = MovePosition(positions[muiNumber], pivot, axis, angle);
    matrix.Rotate(axis, angle);
    // Spring children are passed over because their local matrices follow the parent anyway;
    // UpdateRagdoll turns them on their own.
    for (FakeRagdollBone* child : mapChildren) {
        if (child != nullptr && !child->mbSpring)
            child->RotateYWithAllChildrens(dt, pivot, axis, angle, positions, matrices, move);
    }
}

void HumanBackPackModule::FakeRagdollBone::RotateXZWithAllChildrens(float dt, const BXVector3& pivot,
                                                                    const BXVector3& axis, float& angle,
                                                                    BXVector3* positions, BXMatrix3* matrices,
                                                                    bool move)
{
    BU_ASSERT(muiNumber < kRagdollBoneCount, "ragdoll bone not set up");
    angle = std::clamp(angle, mfSwingMin, mfSwingMax);
    BXMatrix3& matrix = matrices[muiNumber];
    if (mbSpring) {
        // Leaves the smoothed swing in mfLastSwing, which is then handed back so that the caller
        // works with the angle really applied.
        TurnLocalZ(matrix, Smooth(dt, mfLastSwing, angle, kfSwingSmoothing));
        angle = mfLastSwing;
        return;
    }
    if (move)
        move = MovePosition(positions[muiNumber], pivot, axis, angle);
    angle = Smooth(dt, mfLastSwing, angle, kfSwingSmoothing);
    matrix.Rotate(axis, angle);
    for (FakeRagdollBone* child : mapChildren) {
        if (child != nullptr && !child->mbSpring)
            child->RotateXZWithAllChildrens(dt, pivot, axis, angle, positions, matrices, move);
    }
}

// Builds the bone tree once; a set root pointer marks it as done, so coming back to the carried
// state keeps the springs' last angles.
void HumanBackPackModule::InitFakeRagdoll()
{
    if (mpRagdollRoot != nullptr)
        return;
    for (uint32_t i = 0; i < kRagdollBoneCount; ++i) {
        FakeRagdollBone& bone = maRagdollBones[i];
        const BoneParams& p = kParams[i];
        bone.muiNumber = static_cast<uint8_t>(i);
        bone.miBoneId = static_cast<int32_t>(i);
        bone.mfYawWeight = p.yawWeight;
        bone.mfBounceWeight = p.bounceWeight;
        bone.mfSwingWeight = p.swingWeight;
        // The two arms get 0.3 instead of the table's 0.25 when the flag is clear.
        if ((i == kFirstArm || i == kSecondArm) && !mbPlayerRecordFlag)
            bone.mfSwingWeight = kfArmSwingFlagClear;
        bone.mfTwist = p.twist;
        // The limits are turned into radians, but the twist above is a plain factor and is copied
        // as it is.
        bone.mfYawMin = p.yawMin * kfDegToRad;
        bone.mfYawMax = p.yawMax * kfDegToRad;
        bone.mfSwingMin = p.swingMin * kfDegToRad;
        bone.mfSwingMax = p.swingMax * kfDegToRad;
        bone.mbSpring = p.spring;
    }
    for (uint32_t i = 0; i < kRagdollBoneCount; ++i) {
        if (kParents[i] == kNoParent)
            continue;
        FakeRagdollBone& parent = maRagdollBones[kParents[i]];
        maRagdollBones[i].mpParent = &parent;
        // Takes the first free child slot. Null marks a free slot, which is why the walks over the
        // children test for it.
        FakeRagdollBone** slot = std::find(std::begin(parent.mapChildren), std::end(parent.mapChildren), nullptr);
        BU_ASSERT(slot != std::end(parent.mapChildren), "ragdoll bone has too many children");
        *slot = &maRagdollBones[i];
    }
    // Set last, since ProcAdjustBody takes a root pointer as the sign that the whole tree is
    // ready.
    mpRagdollRoot = &maRagdollBones[kRootBone];
}

namespace {

using Module = HumanBackPackModule;
using PlayArgs = ParamDescBlocks::CompObjPlayAnimActionArgs;

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kLeaveState = BaseObject::kNoState;
// This slot also shows whether the hero's bones have been asked for: while it holds kNoBone,
// EnterBackPacking asks and ProcAdjustBody does nothing.
constexpr uint32_t kFirstHeroBone = 0;
// The fifth hero bone comes from this entry of the player record.
constexpr uint32_t kPlayerRecordBone = 3;
// One name for each ragdoll bone, in the order of kParams, looked up on the module's own object.
constexpr uint32_t kOwnBoneNames[Module::kRagdollBoneCount] = {
    0x7E00B908, 0x0FEA0ACF, 0x007F0345, 0x997652FF, 0xEE716269, 0x213C1D59, 0xDB33203A, 0x23619341, 0xD96EAE22};
// The hero's bones in the order the module keeps them (B1 to B4).
constexpr uint32_t kHeroBoneQueries[] = {Module::kMsgHeroLeanBone, Module::kMsgHeroCarryBone,
                                         Module::kMsgHeroFirstSideBone, Module::kMsgHeroSecondSideBone};
constexpr uint32_t kCarryBoneSlot = 1;
constexpr uint32_t kMotionBoneSlot = 4;
// Bone indices from this value up are taken as no bone.
constexpr uint32_t kNotSkeletonBone = 255;

// Play values.
constexpr uint32_t kModeLoop = AnimCueParams::kLoop;
// A one-shot play reports its end, which HandleAnimEnd relies on, and holds its last pose until
// something else is played.
constexpr uint32_t kModeOnce = AnimCueParams::kNotifyEnd | AnimCueParams::kHold;
// Asks for the message at the end of the blend that HandleMessageWhenActive uses to learn that the
// object has reached the hero.
constexpr uint32_t kModeCarryBase = AnimCueParams::kLoop | AnimCueParams::kStopTransitionMsg;
constexpr uint32_t kModeDrop = AnimCueParams::kNotifyEnd;
constexpr uint32_t kModeProc = 0x400;
constexpr uint32_t kPlayTransitionFlags = AnimCueParams::kDefaultTransitionFlags;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = AnimCueParams::kTransitionBlend;
constexpr uint8_t kTransitionBlendEnded = AnimCueParams::kTransitionBlendEnded;
constexpr float kfGroundBlend = 0.2f;
constexpr float kfAttachBlend = 0.1f;
constexpr float kfCarriedSwitchBlend = 0.4f;
constexpr float kfChainBackBlend = 0.2f;
constexpr float kfDropBlend = 0.2f;
constexpr float kfFullSpeed = 1.0f;
constexpr float kfFullWeight = 1.0f;
// A 15-bit draw of the shared generator as a fraction.
constexpr float kfRandFraction = 3.05185e-5f;

// The pick-up turns toward the hero: dead zone 2 degrees, full speed from
// pi, 2.5 to 600 degrees a second.
constexpr float kfFaceInnerAngle = 0.034906585f;
constexpr float kfFaceOuterAngle = 3.1415927f;
constexpr float kfFaceInnerSpeed = 0.04363323f;
constexpr float kfFaceOuterSpeed = 10.471975f;
constexpr float kfFaceMinDistance = 1e-3f;

// The carried body settles on its parent's frame.
constexpr float kfSettleRate = 4.0f;
constexpr float kfSettleOriRate = 3.0f;

// Fake ragdoll drive.
constexpr float kfBaseLean = 0.4406956f;
// An impossible lean that makes MoveLean take its first target at once.
constexpr float kfLeanUnset = FLT_MAX;
constexpr float kfYawRateFollow = 4.712389f;
constexpr float kfYawRateFlagScale = 0.65f;
constexpr float kfYawRateLimit = kfPi;
constexpr float kfYawRateFlagLimit = kfPi / 2.0f;
constexpr float kfMaxSpeed = 15.0f;
constexpr float kfVelocitySmoothing = 2.5f;
constexpr float kfBounceSmoothedScale = 2.0f;
// The lowest bounce times the scale gives -25 * 0.04 = -1, so the bounce angle runs from
// -kfBounceAngle, about -40 degrees, up to 0.
constexpr float kfBounceMin = -25.0f;
constexpr float kfBounceMax = 0.0f;
constexpr float kfBounceScale = 0.04f;
constexpr float kfBounceAngle = 0.6981317f;
constexpr float kfSideBoneOffset = 0.33161256f;
constexpr float kfSideLeanFactor = 0.65f;
constexpr float kfLeanSlowRate = 0.20943952f;
constexpr float kfLeanFastRate = 6.981317f;
constexpr float kfLeanSlowGap = 0.0872665f;
constexpr float kfLeanFastGap = 0.8726646f;
// The ramp's width and rate are the differences between the fast and slow gaps and rates, which
// keeps the speed free of jumps at both ends. Change the six values together.
constexpr float kfLeanRampWidth = 0.7853982f;
constexpr float kfLeanRampRate = 6.7718773f;
constexpr float kfInfinity = std::numeric_limits<float>::infinity();

// Infinity in a vector marks a value that has not been stored yet, so a real zero vector still
// counts as kept.
bool IsKept(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

BXVector3 NotKept()
{
    return BXVector3(kfInfinity, kfInfinity, kfInfinity);
}

// Brings an angle back into the range from -pi to pi by at most one full turn: 4.0 becomes about
// -2.28. Input further out than three pi stays out of range.
float WrapOnce(float angle)
{
    if (angle > kfPi)
        return angle - 2.0f * kfPi;
    if (angle < -kfPi)
        return angle + 2.0f * kfPi;
    return angle;
}

// One hero bone's world axes (rows right, up, at) and position.
void HeroBone(GameObjHandle hero, uint32_t bone, BXMatrix3& axes, BXVector3& position)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    gpAPI3dObj->BoneGetWorldPos(hero, nullptr, bone, &right, &up, &at, &position);
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, at);
}

// Builds a play record at full speed and weight; the callers differ in flags, transition, blend
// time and start time.
AnimCuePlayParams PlayRecord(ResourceHandle anim, uint32_t flags, uint8_t transition, float blend, float start)
{
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = anim;
    params.mfStartTime = start;
    params.mfSpeed = kfFullSpeed;
    params.mfWeight = kfFullWeight;
    params.mucTransition = transition;
    params.mfTransitionTime = blend;
    params.muiTransitionFlags = kPlayTransitionFlags;
    return params;
}

} // namespace

// Both animation helpers start on the object's own tree 0; GoBackpacking points the overlay helper
// at the carry animation's tree later. The resource group loaded here is released in the
// destructor.
HumanBackPackModule::HumanBackPackModule()
    : BaseModule(STATE_COUNT, kLayerCount), mBodyHelper(0, kSelf), mOverlayHelper(0, kSelf),
      muiCarryTree(AnimTreeHelper::kNoId), muiCustomAnim(kNoResourceHandle), muiInterruptedAnim(kNoResourceHandle),
      muiLastAdjustedFrame(kNone), mfBaseLean(kfBaseLean), mfLean(kfLeanUnset), mKeptFront(NotKept()),
      muiCarriedAnim(ANIM_CARRIED)
{
    SetStateFn(STATE_GROUND, nullptr, static_cast<TransitionFn>(&Module::EnterGround), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_PICK_UP, static_cast<StepFn>(&Module::UpdatePickUp),
               static_cast<TransitionFn>(&Module::EnterPickup), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_BACK_PACKING, static_cast<StepFn>(&Module::UpdateBackPacking),
               static_cast<TransitionFn>(&Module::EnterBackPacking), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_DROP, nullptr, static_cast<TransitionFn>(&Module::EnterDrop), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    std::fill(std::begin(maAnims), std::end(maAnims), kNoResourceHandle);
    std::fill(std::begin(mauiRagdollBones), std::end(mauiRagdollBones), kNoBone);
    std::fill(std::begin(mauiHeroBones), std::end(mauiHeroBones), kNoBone);
    std::fill(std::begin(maKeptPositions), std::end(maKeptPositions), NotKept());
    ResourceListGroupManager::LoadGroup(Enums::RESOURCELISTGROUP_2, true);
}

// Balances the load in the constructor.
HumanBackPackModule::~HumanBackPackModule()
{
    ResourceListGroupManager::LoadGroup(Enums::RESOURCELISTGROUP_2, false);
}

// Needs mpArgs. A name that is not set gives no handle, which the handlers test so that a missing
// animation is not mistaken for a match.
void HumanBackPackModule::InitAnimHandles()
{
    const auto find = [](uint32_t name) {
        return name == kNone ? kNoResourceHandle : gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
    };
    maAnims[ANIM_CARRY_BASE] = find(kCarryBaseCue);
    maAnims[ANIM_GROUND] = find(mpArgs->ReadField<uint32_t>(kArgGroundAnim, kNone));
    maAnims[ANIM_PICK_UP] = find(mpArgs->ReadField<uint32_t>(kArgPickUpAnim, kNone));
    maAnims[ANIM_DROP] = find(mpArgs->ReadField<uint32_t>(kArgDropAnim, kNone));
    maAnims[ANIM_CARRIED] = find(mpArgs->ReadField<uint32_t>(kArgCarriedAnim, kNone));
    maAnims[ANIM_CARRIED_SECOND] = find(mpArgs->ReadField<uint32_t>(kArgSecondCarriedAnim, kNone));
}

void HumanBackPackModule::Init(const BaseArgs* args)
{
    // Kept even when null; the later readers of the arguments test for that themselves.
    mpArgs = args;
    if (args == nullptr)
        return;
    InitAnimHandles();
    mfDropDistance = args->ReadField<float>(kArgDropDistance, 0.0f);
    muiDropValue = args->ReadField<uint32_t>(kArgDropValue, kNone);
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, args->ReadField<uint32_t>(kArgBone, kNone));
    // Without a usable bone the helper holds kNoId, which turns off the move-bone argument of the
    // PlayAndMove calls.
    mBodyHelper.muiMoveBone = bone < kNotSkeletonBone ? bone : AnimTreeHelper::kNoId;
    bool startOnGround = args->ReadField<uint32_t>(kArgStartOnGround, 0) != 0;
    if (startOnGround)
        SetNextState(STATE_GROUND, kStateSlot);

    const BaseArgs* config = nullptr;
    const uint32_t interaction = args->ReadField<uint32_t>(kArgInteraction, kNone);
    if (interaction != kNone) {
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, interaction);
        if (const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0))
            config = block->GetData();
    }
    // The owner is registered and the module placed on its layer before its Init runs.
    mInteraction.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mInteraction, kInteractionLayer);
    // Without an interaction resource nothing is offered (a null record
    // would have the module kill the body).
    if (config != nullptr)
        mInteraction.Init(config, &startOnGround);
    mSmoothedVelocity = BXVector3();
}

// The hero writes his answer over the fallback during the call, so the fallback comes back when
// there is no hero or he leaves the value alone.
uint32_t HumanBackPackModule::AskHero(uint32_t id, uint32_t fallback) const
{
    uint32_t answer = fallback;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero != kNoGameObjHandle)
        gpAPILogic->SendMessage(hero, nullptr, id, &answer);
    return answer;
}

// Posted rather than sent, so the hero deals with it after the caller has finished its own state
// change.
void HumanBackPackModule::TellHeroAttached()
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (hero != kNoGameObjHandle)
        gpAPILogic->PostMessage(hero, nullptr, kMsgHeroAttached, &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
}

// Switches the interaction's layer and its halo together, so the object does not glow without
// offering itself.
void HumanBackPackModule::SetInteraction(bool on)
{
    SetNextModule(on ? &mInteraction : nullptr, kInteractionLayer);
    if (on)
        mInteraction.ActivateHalo();
    else
        mInteraction.DeactivateHalo();
}

void HumanBackPackModule::FireList(size_t offset)
{
    // The offset counts from the start of the arguments; a record too short to hold the list's
    // header fires nothing.
    if (mpArgs == nullptr || !mpArgs->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset);
    TriggerUtil::SendActions(*mpArgs, *list, nullptr, TriggerDebugInfo{});
}

uint32_t HumanBackPackModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgProcCallback: {
        // Only the long form, which names its procedural, can be answered.
        auto* msg = static_cast<AnimCueProcUser_MsgData*>(data);
        if (msg != nullptr && msg->mHeader.muiSize == sizeof(AnimCueProcUser_MsgData))
            ProcAdjustBody(*msg);
        return 1;
    }
    case kMsgHeroOnGround:
        // Outside the carried state the message is accepted without effect.
        if (GetState() == STATE_BACK_PACKING)
            PlayBackpackingAnim(ANIM_CARRIED, kTransitionBlendEnded, kfAttachBlend);
        return 1;
    case kMsgRelease:
        // The object leaves its parent before the ground state hands the body back to physics.
        GLAPIGameObj::LeaveParent(kSelf, nullptr);
        SetNextState(STATE_GROUND, kStateSlot);
        return 1;
    case kMsgPickUp:
        SetNextState(STATE_PICK_UP, kStateSlot);
        return 1;
    case kMsgAttachNow:
        AttachNow();
        return 1;
    case kMsgIgnoredA:
    case kMsgIgnoredB:
        return 1;
    case kMsgRestoreOnHero:
        // The object goes straight onto the hero without a pick-up, so the interaction is
        // withdrawn first and the attaching is deferred to a posted message.
        SetInteraction(false);
        GoBackpacking(true);
        return 1;
    case kMsgGetDropValue:
        // Asking for the value also starts the drop, even when no place for the answer is given.
        if (data != nullptr)
            std::memcpy(data, &muiDropValue, sizeof(muiDropValue));
        SetNextState(STATE_DROP, kStateSlot);
        return 1;
    case kMsgFacesObject:
        if (data != nullptr) {
            // The answer is the reverse of the argument: 0 when the object is set to turn toward
            // the hero, 1 otherwise.
            const bool faceHero = mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgFaceHero, 0) != 0;
            *static_cast<uint8_t*>(data) = faceHero ? 0 : 1;
        }
        return 1;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

// Handles the notices that mark the steps of pick-up and attaching: the posted end of the pick-up,
// the end of the carry animation's blend and the end of a one-shot animation.
uint32_t HumanBackPackModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPickUpEnded:
        GoBackpacking(false);
        return 1;
    case kMsgStopTransition: {
        const auto* stop = static_cast<const AnimCueStopTransition_MsgData*>(data);
        // Also tests for no handle, since a missing carry animation would otherwise match a
        // message that names none.
        if (stop == nullptr || stop->muiCue != maAnims[ANIM_CARRY_BASE] || stop->muiCue == kNoResourceHandle)
            return 0;
        // From here on UpdateBackPacking settles the body, now that the blend no longer moves it.
        mbAttachPending = false;
        TellHeroAttached();
        return 1;
    }
    case kMsgAnimEnd:
        return data != nullptr ? HandleAnimEnd(*static_cast<AnimCueEnd_MsgData*>(data)) : 0;
    default:
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t HumanBackPackModule::HandleAnimEnd(AnimCueEnd_MsgData& end)
{
    const ResourceHandle anim = end.muiCue;
    if (anim == kNoResourceHandle)
        return 0;
    if (anim == maAnims[ANIM_PICK_UP]) {
        // Posted instead of calling GoBackpacking here, so the end notice is finished before the
        // next animation is started.
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPickUpEnded, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (anim == maAnims[ANIM_DROP]) {
        FireList(kArgDropEndList);
        return 1;
    }
    if (anim != muiCustomAnim)
        return 0;
    // The list goes first so that an action starting another custom anim
    // is not forgotten with this one.
    const GLArgBlockArray<GLActionArgs>* list = mpCustomEndList;
    // The list and its record are copied out and the members cleared before the actions go out. An
    // action that starts a new custom animation can then fill the members again without losing
    // them.
    const BaseArgs* record = mpCustomRecord;
    mpCustomEndList = nullptr;
    mpCustomRecord = nullptr;
    muiCustomAnim = kNoResourceHandle;
    // The answer goes back inside the message: it names the animation to follow, so the
    // interrupted one blends back in over 0.2 seconds.
    end.muiNextCue = muiInterruptedAnim;
    end.mucTransition = kTransitionBlendEnded;
    end.mfTransitionTime = kfChainBackBlend;
    muiInterruptedAnim = kNoResourceHandle;
    if (list != nullptr && record != nullptr)
        TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
    return 1;
}

uint32_t HumanBackPackModule::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseModule::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionPlayAnim:
        HandlePlayAnim(static_cast<const PlayArgs&>(*context->mpAction));
        return 1;
    case kActionEnableInteraction:
        // Puts the object back on the ground first, where the interaction then offers it.
        SetNextState(STATE_GROUND, kStateSlot);
        SetInteraction(true);
        mInteraction.Reset(false);
        return 1;
    case kActionDisableInteraction:
        SetInteraction(false);
        mInteraction.Reset(false);
        // Leaves the state without entering another, so the object keeps its current animation and
        // physics setting.
        SetNextState(kLeaveState, kStateSlot);
        return 1;
    default:
        return BaseModule::HandleAction(context);
    }
}

void HumanBackPackModule::HandlePlayAnim(const PlayArgs& record)
{
    // A new custom animation drops the end list of the one it replaces, so that list does not
    // fire.
    mpCustomEndList = nullptr;
    mpCustomRecord = nullptr;
    const bool loop = record.ReadField<uint32_t>(PlayArgs::kLoop, 0) == 1;
    // A looping animation has no end to report, so its list is not stored. Otherwise pointers into
    // the action record are kept until the animation ends, and the record has to live that long.
    if (!loop && record.Covers(PlayArgs::kEndList, sizeof(GLArgBlockArray<GLActionArgs>))) {
        const auto* list = reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(
            reinterpret_cast<const uint8_t*>(&record) + PlayArgs::kEndList);
        if (list->GetCount(record) != 0) {
            mpCustomEndList = list;
            mpCustomRecord = &record;
        }
    }
    const ResourceHandle anim =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, record.ReadField<uint32_t>(PlayArgs::kAnim, 0));
    float start = 0.0f;
    // Starts at a random time within the animation: a draw halfway through the generator's range
    // starts it halfway through its length.
    if (record.ReadField<uint32_t>(PlayArgs::kRandomStart, 0) == 1)
        start = static_cast<float>(MathUtil::smRandGen.Rand()) * AnimUtil::GetMinDuration(anim) * kfRandFraction;
    const float blend = record.ReadField<float>(PlayArgs::kBlendTime, 0.0f);
    // Saved just when no custom animation is running; otherwise a second one would note the first
    // as the animation to go back to.
    if (muiCustomAnim == kNoResourceHandle)
        muiInterruptedAnim = mOverlayHelper.GetPlaying(kSecondLayer);
    muiCustomAnim = anim;
    // A blend time of zero cuts to the animation without a transition.
    mOverlayHelper.Play(kSecondLayer,
                        PlayRecord(anim, loop ? kModeLoop : kModeOnce,
                                   blend != 0.0f ? kTransitionBlendEnded : kTransitionNone, blend, start));
}

// Physics takes the body back here, after EnterPickup or GoBackpacking took it out.
void HumanBackPackModule::EnterGround(uint32_t)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    mBodyHelper.Play(kMainLayer,
                     PlayRecord(maAnims[ANIM_GROUND], kModeLoop, kTransitionBlendEnded, kfGroundBlend, 0.0f));
}

// Takes the body out of physics so that the animation alone moves it, and fixes the direction to
// the hero once for the whole pick-up.
void HumanBackPackModule::EnterPickup(uint32_t)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
    mBodyHelper.Play(kMainLayer,
                     PlayRecord(maAnims[ANIM_PICK_UP], kModeOnce, kTransitionBlendEnded, kfGroundBlend, 0.0f));
    BXVector3 own;
    BXVector3 hero;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, nullptr, &hero);
    mWantedFront = hero - own;
    // The distance is compared squared. Closer than this the direction means nothing and
    // normalizing could divide by zero, so a fixed front along Z stands in.
    if (mWantedFront.SquaredLength() < kfFaceMinDistance * kfFaceMinDistance)
        mWantedFront = BXVector3(0.0f, 0.0f, 1.0f);
    else
        mWantedFront.Normalize();
}

// Turns the front a little each step toward the direction stored by EnterPickup, if the arguments
// ask for it. The up axis is passed back unchanged.
void HumanBackPackModule::UpdatePickUp(float dt)
{
    if (mpArgs == nullptr || mpArgs->ReadField<uint32_t>(kArgFaceHero, 0) == 0)
        return;
    BXVector3 up;
    BXVector3 at;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, nullptr);
    const BXVector3 front = MathUtil::DoZoneAngleInterpolation(dt, at, mWantedFront, kfFaceInnerAngle, kfFaceOuterAngle,
                                                               kfFaceInnerSpeed, kfFaceOuterSpeed);
    GLAPIGameObj::SetPosAt(kSelf, nullptr, &up, &front, nullptr);
}

// Puts the object on the hero's back in one of two ways. The deferred way posts a message, and
// AttachNow then places it without a blend. The direct way plays the carry animation, blending
// from the current pose to the hero's carry bone.
void HumanBackPackModule::GoBackpacking(bool deferred)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    if (deferred) {
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgAttachNow, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    const uint32_t bone = AskHero(kMsgHeroCarryBone, kNoBone);
    BXMatrix3 axes;
    BXVector3 position;
    HeroBone(PlayerData::smPlayerInfo.mhHero, bone, axes, position);
    muiCarryTree = mBodyHelper.PlayAndMove(
        kMainLayer, PlayRecord(maAnims[ANIM_CARRY_BASE], kModeCarryBase, kTransitionBlendEnded, kfAttachBlend, 0.0f),
        position, axes, mBodyHelper.muiMoveBone != AnimTreeHelper::kNoId, nullptr, 0);
    // Comes before the next two calls, because both play through the overlay helper and need it to
    // point at the carry tree.
    mOverlayHelper = AnimTreeHelper(muiCarryTree, kSelf);
    PlayBackpackingAnim(ANIM_CARRIED, kTransitionBlendEnded, kfAttachBlend);
    PlayAnimProc();
    // Holds UpdateBackPacking off until the blend reports its end; settling the body during the
    // blend would work against it.
    mbAttachPending = true;
    SetNextState(STATE_BACK_PACKING, kStateSlot);
}

// Places the object at the origin with unit axes, the same rest position UpdateBackPacking works
// toward. There is no blend to wait for, so the hero is told at once and the pending flag is
// cleared.
void HumanBackPackModule::AttachNow()
{
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 at(0.0f, 0.0f, 1.0f);
    const BXVector3 origin;
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &origin);
    PlayBackpackingAnim(ANIM_CARRIED, kTransitionBlendEnded, kfAttachBlend);
    TellHeroAttached();
    mbAttachPending = false;
    SetNextState(STATE_BACK_PACKING, kStateSlot);
}

// Starts the procedural layer whose callback leads to ProcAdjustBody. The motion history is
// cleared, so the first step sees no turn and no speed left over from an earlier carry.
void HumanBackPackModule::PlayAnimProc()
{
    AnimCueProcUser record;
    record.muiFlags = kModeProc;
    AnimCueGetParams cue = mOverlayHelper.GetCueQuery();
    cue.muiNameCRC = kProcLayer;
    gpAPIAnimation->AnimCuePlayProc(mOverlayHelper.GetObject(), nullptr, cue, &record, 1);
    mSmoothedVelocity = BXVector3();
    mKeptFront = NotKept();
    mfYawRate = 0.0f;
}

void HumanBackPackModule::PlayBackpackingAnim(uint32_t anim, uint8_t transition, float blend)
{
    BU_ASSERT(anim < ANIM_COUNT, "backpack anim out of range");
    // After a restore or an earlier drop the carry animation is not running on the main layer, so
    // it is started here together with its procedural. On the direct path GoBackpacking has
    // already started it.
    if (mBodyHelper.GetPlaying(kMainLayer) != maAnims[ANIM_CARRY_BASE]) {
        mBodyHelper.Play(kMainLayer, PlayRecord(maAnims[ANIM_CARRY_BASE], kModeLoop, kTransitionBlend, blend, 0.0f));
        PlayAnimProc();
    }
    // A running custom animation is not cut off; the wanted one is noted instead and HandleAnimEnd
    // goes back to it. An animation that is already playing is not started again.
    if (muiCustomAnim != kNoResourceHandle)
        muiInterruptedAnim = maAnims[anim];
    else if (mOverlayHelper.GetPlaying(kSecondLayer) != maAnims[anim])
        mOverlayHelper.Play(kSecondLayer, PlayRecord(maAnims[anim], kModeLoop, transition, blend, 0.0f));
    mbCarried = true;
    // Recorded even when a custom animation is running, so UpdateBackPacking does not ask for the
    // same change at each step.
    muiCarriedAnim = anim;
}

void HumanBackPackModule::EnterBackPacking(uint32_t)
{
    // The hero's bones are asked for once and kept. If the first answer is kNoBone, the next entry
    // into this state asks again.
    if (mauiHeroBones[kFirstHeroBone] == kNoBone) {
        for (uint32_t i = 0; i < std::size(kHeroBoneQueries); ++i)
            mauiHeroBones[i] = AskHero(kHeroBoneQueries[i], kNoBone);
        mauiHeroBones[kMotionBoneSlot] = PlayerData::smPlayerInfo.mauiBoneIndices[kPlayerRecordBone];
    }
    mfBaseLean = kfBaseLean;
    mfLean = kfLeanUnset;
    for (uint32_t i = 0; i < kRagdollBoneCount; ++i)
        mauiRagdollBones[i] = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kOwnBoneNames[i]);
    // Spring transforms kept from an earlier carry would be stale, so they are marked as not
    // stored.
    std::fill(std::begin(maKeptPositions), std::end(maKeptPositions), NotKept());
    InitFakeRagdoll();
}

// Eases the attached object toward its parent's frame and then picks between the two carried
// animations from the hero's state flags.
void HumanBackPackModule::UpdateBackPacking(float dt)
{
    if (mbAttachPending)
        return;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    GLAPIGameObj::GetLocalPos(kSelf, nullptr, &right, &up, &at, &position);
    BXMatrix3 local;
    local.SetRow(BXMatrix3::kRightRow, right);
    local.SetRow(BXMatrix3::kUpRow, up);
    local.SetRow(BXMatrix3::kAtRow, at);
    // Removes a part of the remaining offset: a step of 0.05 seconds takes away 4 * 0.05 = 20
    // percent. Limiting the part to 1 stops steps longer than a quarter second from overshooting.
    position = position * (1.0f - std::min(kfSettleRate * dt, 1.0f));
    // Easing alone would not reach zero, so a remainder shorter than 0.001 is dropped.
    if (position.SquaredLength() < kfTiny)
        position = BXVector3();
    local = MathUtil::DoLinearInterpolationOri(dt, local, BXMatrix3::sIdentity, kfSettleOriRate);
    const BXVector3 newUp = local.GetUp();
    const BXVector3 newAt = local.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &newUp, &newAt, &position);

    // With no second animation there is nothing to choose, and the hero need not be asked.
    if (maAnims[ANIM_CARRIED_SECOND] == kNoResourceHandle)
        return;
    const uint32_t flags = AskHero(kMsgHeroStateFlags, 0);
    const uint32_t wanted = (flags & kSecondCarriedStateBits) != 0 ? ANIM_CARRIED_SECOND : ANIM_CARRIED;
    // Plays just on a change, as the flags are read at each step.
    if (wanted != muiCarriedAnim)
        PlayBackpackingAnim(wanted, kTransitionBlend, kfCarriedSwitchBlend);
}

void HumanBackPackModule::EnterDrop(uint32_t)
{
    // The list goes out first, while the object still has its carried position and animation.
    FireList(kArgDropStartList);
    mbCarried = false;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
    BXMatrix3 orientation;
    orientation.SetRow(BXMatrix3::kRightRow, right);
    orientation.SetRow(BXMatrix3::kUpRow, up);
    orientation.SetRow(BXMatrix3::kAtRow, at);
    // The half turn comes before the placing, so subtracting the turned front moves the object
    // forward along its old one. With a level body and a drop distance of 0.5, it lands half a
    // unit ahead of where it was, facing back.
    orientation.Rotate(BXVector3(0.0f, 1.0f, 0.0f), kfPi);
    const BXVector3 placed = position - orientation.GetAt() * mfDropDistance;
    mBodyHelper.PlayAndMove(kMainLayer,
                            PlayRecord(maAnims[ANIM_DROP], kModeDrop, kTransitionBlendEnded, kfDropBlend, 0.0f), placed,
                            orientation, mBodyHelper.muiMoveBone != AnimTreeHelper::kNoId, nullptr, 0);
}

// Measures, about the right axis of the first hero bone, how far the second hero bone's up axis
// leans from the first's. The third and fourth hero bones can reduce that lean.
float HumanBackPackModule::LeanTarget(const BXMatrix3* heroAxes) const
{
    const BXVector3 axis = heroAxes[0].GetRight();
    const BXVector3 reference = heroAxes[0].GetUp();
    const float a = MathUtil::Get2DVectorAngle(reference, heroAxes[1].GetUp(), axis);
    const auto side = [&](const BXMatrix3& bone) {
        // The offset and the half turn can carry the angle out of range, so it is wrapped before
        // the two sides are compared.
        return WrapOnce(MathUtil::Get2DVectorAngle(reference, bone.GetRight(), axis) - kfPi + kfSideBoneOffset);
    };
    const float m = std::max(side(heroAxes[2]), side(heroAxes[3]));
    // Just the larger side angle counts, and just when positive: 0.2 radians takes 0.13 off the
    // lean.
    return m > 0.0f ? a - kfSideLeanFactor * m : a;
}

// Moves the lean toward its target, faster the wider the gap. A gap of 0.48 radians lies halfway
// up the ramp: 0.209 + 0.5 * 6.77 gives about 3.6 radians a second.
void HumanBackPackModule::MoveLean(float target, float dt)
{
    if (mfLean == kfLeanUnset) {
        mfLean = target;
        return;
    }
    const float gap = std::fabs(target - mfLean);
    float rate = kfLeanSlowRate;
    if (gap >= kfLeanFastGap)
        rate = kfLeanFastRate;
    else if (gap >= kfLeanSlowGap)
        rate = kfLeanSlowRate + (gap - kfLeanSlowGap) / kfLeanRampWidth * kfLeanRampRate;
    const float step = rate * dt;
    // Stops on the target when the step would reach or pass it, so the lean does not swing to and
    // fro around it.
    if (step >= gap)
        mfLean = target;
    else
        mfLean += target > mfLean ? step : -step;
}

void HumanBackPackModule::ProcAdjustBody(AnimCueProcUser_MsgData& msg)
{
    // Both are prepared by EnterBackPacking; before that there are no bones to read or turn.
    if (mauiHeroBones[kFirstHeroBone] == kNoBone || mpRagdollRoot == nullptr)
        return;
    const uint32_t frame = gpAPIEngine->GetFrameCount();
    // The smoothing below advances by a time step, so a second callback in the same frame would
    // advance it twice.
    if (frame == muiLastAdjustedFrame)
        return;
    muiLastAdjustedFrame = frame;
    const float dt = msg.mfStep;
    const bool flag = mbPlayerRecordFlag;

    // The hero's bones, the body's own axes and the hero's velocity.
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    BXMatrix3 heroAxes[kHeroBoneCount];
    BXVector3 heroPositions[kHeroBoneCount];
    for (uint32_t i = 0; i < kHeroBoneCount; ++i)
        HeroBone(hero, mauiHeroBones[i], heroAxes[i], heroPositions[i]);
    BXVector3 ownUp;
    BXVector3 ownAt;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &ownUp, &ownAt, nullptr);
    BXVector3 heroVelocity;
    gpAPIPhysic->GetLinearVelocity(hero, nullptr, heroVelocity);

    // The velocity in the motion bone's axes, and the turning rate.
    const BXMatrix3& motion = heroAxes[kMotionBoneSlot];
    // The products of two vectors are dot products, which give the velocity along the motion
    // bone's right, up and at axes.
    BXVector3 v(heroVelocity * motion.GetRight(), heroVelocity * motion.GetUp(), heroVelocity * motion.GetAt());
    float turnRate = 0.0f;
    // Without a front from an earlier step there is no turn to measure, and a zero step would
    // divide by zero; the rate is then 0.
    if (IsKept(mKeptFront) && dt > 0.0f)
        turnRate = MathUtil::Get2DVectorAngle(mKeptFront, ownAt, ownUp) / dt;
    mKeptFront = ownAt;
    // The sign is reversed, so the bones swing against the turn. With the player record's flag
    // set, the turn counts for less and its limit is halved.
    const float wantedRate = -turnRate * (flag ? kfYawRateFlagScale : 1.0f);
    const float rateLimit = flag ? kfYawRateFlagLimit : kfYawRateLimit;
    mfYawRate =
        std::clamp(MathUtil::DoProportionalInterpolation(dt, mfYawRate, wantedRate, kfYawRateFollow, -FLT_MAX, FLT_MAX),
                   -rateLimit, rateLimit);

    // Shortens the velocity but keeps its direction, so a sudden jump in speed cannot throw the
    // bones about.
    if (v.SquaredLength() > kfMaxSpeed * kfMaxSpeed)
        v.SetLength(kfMaxSpeed);
    mSmoothedVelocity = mSmoothedVelocity + (v - mSmoothedVelocity) * std::min(kfVelocitySmoothing * dt, 1.0f);
    // Compares the vertical speed with twice its smoothed value and keeps just the negative part.
    // A speed of -5 with a smoothed -1 gives -3, which scales to about -0.084 radians.
    const float bounce = std::clamp(v.y - kfBounceSmoothedScale * mSmoothedVelocity.y, kfBounceMin, kfBounceMax) *
                         kfBounceScale * kfBounceAngle;

    MoveLean(LeanTarget(heroAxes), dt);

    // The calls below get a copy, so the stored bone indices stay as they are.
    unsigned int bones[kRagdollBoneCount];
    std::copy(std::begin(mauiRagdollBones), std::end(mauiRagdollBones), bones);
    gpAPIAnimation->AnimProcUserInit(msg, bones, kRagdollBoneCount);
    BXVector3 positions[kRagdollBoneCount];
    BXMatrix3 matrices[kRagdollBoneCount];
    // Has to come before the ragdoll update, which turns these transforms in place.
    GetAdjustBoneTransforms(msg, positions, matrices);

    UpdateFakeRagdollIn input;
    // Just the lean beyond the base lean bends the bones; at the base lean the input is zero and
    // UpdateRagdoll leaves the animated pose alone.
    input.mfYaw = mfLean - mfBaseLean;
    input.mfBounce = bounce;
    input.mfSwing = mfYawRate;
    input.mOrientation = motion;
    input.mpPositions = positions;
    input.mpMatrices = matrices;
    input.mfDt = dt;
    mpRagdollRoot->UpdateRagdoll(input);

    // Bones 1 and 0, the limbs, then the spine up to the root.
    constexpr uint32_t kWorldFirst[] = {1, 0};
    // The springs are written back as local transforms because they were read as such; the other
    // bones were read, turned and written in world space.
    constexpr uint32_t kLocal[] = {5, 7, 6, 8};
    constexpr uint32_t kWorldLast[] = {2, 3, 4};
    for (uint32_t i : kWorldFirst)
        gpAPIAnimation->AnimProcUserSetWorldMat(msg, mauiRagdollBones[i], &matrices[i], &positions[i]);
    for (uint32_t i : kLocal)
        gpAPIAnimation->AnimProcUserSetLocalMat(msg, mauiRagdollBones[i], &matrices[i], &positions[i]);
    for (uint32_t i : kWorldLast)
        gpAPIAnimation->AnimProcUserSetWorldMat(msg, mauiRagdollBones[i], &matrices[i], &positions[i]);
    gpAPIAnimation->AnimProcUserTerminate(msg, true);
}

// Picks the space by the kind of bone: world for rigid bones, local for springs. A spring that is
// not animated gets the model's local transform instead.
void HumanBackPackModule::GetAdjustBoneTransform(AnimCueProcUser_MsgData& msg, BXVector3* positions,
                                                 BXMatrix3* matrices, unsigned int bone, bool animated)
{
    BU_ASSERT(bone < kRagdollBoneCount, "ragdoll bone out of range");
    const uint32_t index = mauiRagdollBones[bone];
    if (!maRagdollBones[bone].mbSpring)
        gpAPIAnimation->AnimProcUserGetWorldMat(msg, index, &matrices[bone], &positions[bone]);
    else if (animated)
        gpAPIAnimation->AnimProcUserGetLocalMat(msg, index, &matrices[bone], &positions[bone]);
    else
        gpAPIAnimation->AnimProcUserGetLocalModelMat(msg, index, &matrices[bone], &positions[bone]);
}

// Rigid bones are read afresh. A spring that was not used in this frame gets the transform kept
// from before, so it has a steady base to turn from.
void HumanBackPackModule::GetAdjustBoneTransforms(AnimCueProcUser_MsgData& msg, BXVector3* positions,
                                                  BXMatrix3* matrices)
{
    for (uint32_t bone = 0; bone < kRagdollBoneCount; ++bone) {
        if (!maRagdollBones[bone].mbSpring) {
            GetAdjustBoneTransform(msg, positions, matrices, bone, true);
            continue;
        }
        BXVector3& keptPosition = maKeptPositions[bone - kFirstSpringBone];
        BXMatrix3& keptMatrix = maKeptMatrices[bone - kFirstSpringBone];
        const bool used = gpAPIAnimation->WasBoneUsedThisFrame(kSelf, nullptr, mauiRagdollBones[bone]);
        // An unused spring with nothing kept goes on to the read below and takes the model's
        // transform as its first kept one.
        if (!used && IsKept(keptPosition)) {
            positions[bone] = keptPosition;
            matrices[bone] = keptMatrix;
            continue;
        }
        GetAdjustBoneTransform(msg, positions, matrices, bone, used);
        // Kept before UpdateRagdoll turns the bone, so the turn of one frame does not pile up on
        // that of the next.
        keptPosition = positions[bone];
        keptMatrix = matrices[bone];
    }
}
