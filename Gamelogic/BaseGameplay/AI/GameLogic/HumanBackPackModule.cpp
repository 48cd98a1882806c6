#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using Bone = HumanBackPackModule::FakeRagdollBone;
using Input = HumanBackPackModule::UpdateFakeRagdollIn;

constexpr float kfPi = std::numbers::pi_v<float>;
constexpr float kfDegToRad = kfPi / 180.0f;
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
constexpr int kXRow = 0;
constexpr int kZRow = 2;

// One row of the ragdoll's parameters; angles in degrees.
struct BoneParams {
    float yawWeight;
    float bounceWeight;
    float swingWeight;
    float twist;
    float yawMin;
    float yawMax;
    float swingMin;
    float swingMax;
    bool spring;
};

// Arm swing without the player record's flag.
constexpr float kfArmSwingFlagClear = 0.3f;
constexpr uint32_t kFirstArm = 5;
constexpr uint32_t kSecondArm = 6;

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
constexpr uint32_t kParents[HumanBackPackModule::kRagdollBoneCount] = {2, 0, 3, 4, kNoParent, 0, 0, 5, 6};

// A spring joint follows the wanted angle from its last one.
float Smooth(float dt, float& last, float angle, float rate)
{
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

HumanBackPackModule::FakeRagdollBone::FakeRagdollBone()
    : mfYawMin(-kfPi), mfYawMax(kfPi), mfSwingMin(-kfPi), mfSwingMax(kfPi), mfLastYaw(kfNoAngle), mfLastSwing(kfNoAngle)
{}

void HumanBackPackModule::FakeRagdollBone::UpdateRagdoll(const UpdateFakeRagdollIn& input)
{
    if (input.mpPositions == nullptr || input.mpMatrices == nullptr)
        return;
    BU_ASSERT(muiNumber < kRagdollBoneCount, "ragdoll bone not set up");
    UpdateFakeRagdollIn own = input;
    if (mpParent != nullptr && mfYawWeight > kfTiny && std::fabs(input.mfYaw) > kfTiny) {
        float yaw = mfYawWeight * input.mfYaw + mfBounceWeight * input.mfBounce;
        float blend = 1.0f;
        if (yaw <= kfSwingNoneYaw)
            blend = 0.0f;
        else if (yaw < kfSwingFullYaw)
            blend = (yaw - kfSwingNoneYaw) / (kfSwingFullYaw - kfSwingNoneYaw);
        const BXVector3 pivot = input.mpPositions[mpParent->muiNumber];
        const BXVector3 xAxis = input.mOrientation.GetRow(kXRow);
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

void HumanBackPackModule::FakeRagdollBone::RotateYWithAllChildrens(float dt, const BXVector3& pivot,
                                                                   const BXVector3& axis, float& angle,
                                                                   BXVector3* positions, BXMatrix3* matrices, bool move)
{
    BU_ASSERT(muiNumber < kRagdollBoneCount, "ragdoll bone not set up");
    angle = std::clamp(angle, mfYawMin, mfYawMax);
    BXMatrix3& matrix = matrices[muiNumber];
    if (mbSpring) {
        angle = Smooth(dt, mfLastYaw, angle, kfYawSmoothing);
        if (mfTwist != 0.0f)
            TurnLocalX(matrix, std::clamp(angle * mfTwist, -kfMaxTwist, kfMaxTwist));
        TurnLocalY(matrix, angle);
        return;
    }
    if (move)
        move = MovePosition(positions[muiNumber], pivot, axis, angle);
    matrix.Rotate(axis, angle);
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

HumanBackPackModule::HumanBackPackModule() : BaseModule(STATE_COUNT, kLayerCount) {}

HumanBackPackModule::~HumanBackPackModule() = default;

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
        if ((i == kFirstArm || i == kSecondArm) && !mbPlayerRecordFlag)
            bone.mfSwingWeight = kfArmSwingFlagClear;
        bone.mfTwist = p.twist;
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
        FakeRagdollBone** slot = std::find(std::begin(parent.mapChildren), std::end(parent.mapChildren), nullptr);
        BU_ASSERT(slot != std::end(parent.mapChildren), "ragdoll bone has too many children");
        *slot = &maRagdollBones[i];
    }
    mpRagdollRoot = &maRagdollBones[kRootBone];
}
