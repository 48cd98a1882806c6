/*
 * Play walks up the hierarchy from each record's end bone to find its two ancestors, and keeps the
 * targets beside the chains. UpdateUser gathers the bones of the complete chains into one list,
 * opens the user bone table with it, solves the chains one after another on world matrices and
 * closes the table again. ComputeIK places the elbow with the law of cosines, then turns the upper
 * bone and after it the middle bone, an order the second turn relies on.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralIK.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/Procedural/ANProcMath.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

constexpr unsigned int kUpper = 0;
constexpr unsigned int kMiddle = 1;
constexpr unsigned int kEnd = 2;
constexpr unsigned int kNoBone = 255;

} // namespace

// A chain whose end bone has no parent or grandparent stays empty.
void ANProceduralIK::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    const auto* records = static_cast<const AnimCueProcIK*>(params);
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    muiChainCount = std::min(count, kMaxChains);
    for (unsigned int i = 0; i < muiChainCount; ++i) {
        maTargets[i] = records[i].mTarget;
        unsigned int* chain = maChains[i];
        chain[kEnd] = records[i].muiEndBone;
        // Both stay kNoBone until the whole line of parents is found, so testing the upper bone
        // alone tells whether a chain can be solved.
        chain[kMiddle] = chain[kUpper] = kNoBone;
        if (hierarchy == nullptr || chain[kEnd] >= hierarchy->GetNodeCount())
            continue;
        // A parent index at or past the node count means the walk has run out of bones.
        const unsigned int middle = hierarchy->GetNodes()[chain[kEnd]].muiParent;
        if (middle >= hierarchy->GetNodeCount())
            continue;
        const unsigned int upper = hierarchy->GetNodes()[middle].muiParent;
        if (upper >= hierarchy->GetNodeCount())
            continue;
        chain[kMiddle] = middle;
        chain[kUpper] = upper;
    }
    ANProceduralUser::PlayProc(handler, params, count);
}

void ANProceduralIK::UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    // Records match chains by index, so a different count is refused as a whole.
    if (params == nullptr || muiChainCount == 0 || count != muiChainCount ||
        params->mHeader.muiSize < sizeof(AnimCueProcIK))
        return;
    const auto* records = static_cast<const AnimCueProcIK*>(params);
    for (unsigned int i = 0; i < count; ++i) {
        // A bad record leaves its own chain's target as it was while the others are still taken.
        // The end bone is checked but not adopted: the chain keeps the bones found at play.
        if (ANProcTargetInfo::ValidateTarget(records[i].mTarget) &&
            ANValidation::ValidateBone(handler, records[i].muiEndBone))
            maTargets[i] = records[i].mTarget;
    }
}

bool ANProceduralIK::UpdateUser(ANAnimationHandler& handler, float)
{
    // Room for four chains of three bones and the extra highest entry, 13 in all.
    unsigned int list[kMaxChains * kChainBones + 1];
    unsigned int length = 0;
    unsigned int highest = 0;
    for (unsigned int i = 0; i < muiChainCount; ++i) {
        if (maChains[i][kUpper] == kNoBone)
            continue;
        for (unsigned int b = 0; b < kChainBones; ++b) {
            list[length++] = maChains[i][b];
            highest = std::max(highest, maChains[i][b]);
        }
    }
    if (length == 0)
        return false;
    // The table reaches the highest bone whatever the records' order.
    list[length++] = highest;
    if (!UserInit(list, length))
        return false;
    UserUseResultBuffer();
    bool solved = false;
    for (unsigned int i = 0; i < muiChainCount; ++i) {
        BUVector3 target;
        if (maChains[i][kUpper] == kNoBone ||
            !ANProcTargetInfo::ComputeTargetWorld(handler, maTargets[i], target, nullptr))
            continue;
        ComputeIK(maChains[i], target);
        // A chain with a target counts here even when ComputeIK leaves it alone because its end is
        // already there.
        solved = true;
    }
    UserTerminate(solved);
    return solved;
}

void ANProceduralIK::TurnBone(unsigned int bone, const BUVector3& from, const BUVector3& to)
{
    BUVector3 a = from;
    BUVector3 b = to;
    if (!ANProcMath::Normalise(a) || !ANProcMath::Normalise(b))
        return;
    const BUQuaternion q = BUQuaternion::ShortestArcQuat(a, b);
    // The w of a unit quaternion is the cosine of half the angle, so 0.7071 gives about 90
    // degrees. The clamp keeps a rounding error past 1 from making acos return NaN.
    const float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    BUVector3 axis(q.x, q.y, q.z);
    // Equal directions leave no axis, but the angle is then about zero and the one put in turns
    // nothing.
    if (!ANProcMath::Normalise(axis))
        axis = BUVector3(0.0f, 1.0f, 0.0f);
    BUMatrix world = UserGetWorldMat(bone);
    world.Rotate(axis, angle);
    UserSetWorldMat(bone, world);
}

// The elbow goes where both segments keep their lengths, on the side the
// chain already bends to (about the upper bone's z axis for a straight
// chain); out of reach the chain points straight at the target.
bool ANProceduralIK::ComputeIK(const unsigned int* chain, const BUVector3& target)
{
    const BUVector3 pu = UserGetWorldMat(chain[kUpper]).GetRow(3);
    const BUVector3 pm = UserGetWorldMat(chain[kMiddle]).GetRow(3);
    const BUVector3 pe = UserGetWorldMat(chain[kEnd]).GetRow(3);
    if ((pe - target).Length() <= kReached)
        return false;
    const BUVector3 upper = pm - pu;
    const BUVector3 lower = pe - pm;
    const float l0 = upper.Length();
    const float l1 = lower.Length();
    BUVector3 toTarget = target - pu;
    const float d = toTarget.Length();
    // A segment without length or a target on the upper bone would leave a zero divisor or no
    // direction below.
    if (l0 < ANProcMath::kMinLength || l1 < ANProcMath::kMinLength || !ANProcMath::Normalise(toTarget))
        return false;
    BUVector3 elbow = toTarget * l0;
    if (d < l0 + l1) {
        // The part of the upper segment that lies across the line to the target shows which way
        // the chain bends.
        BUVector3 side = upper - toTarget * upper.Dot(toTarget);
        if (!ANProcMath::Normalise(side)) {
            BUVector3 bend = UserGetWorldMat(chain[kUpper]).GetRow(2);
            side = bend ^ toTarget;
            if (!ANProcMath::Normalise(side))
                return false;
        }
        // Law of cosines at the upper bone. With l0 = 3, l1 = 4 and d = 5 the cosine is 18 / 30 =
        // 0.6, which puts the elbow 1.8 along the line and 2.4 to the side. A target too near for
        // the two lengths gives a value outside -1 to 1; the clamp keeps the square root real.
        const float cosine = std::clamp((l0 * l0 + d * d - l1 * l1) / (2.0f * l0 * d), -1.0f, 1.0f);
        elbow = (toTarget * cosine + side * std::sqrt(1.0f - cosine * cosine)) * l0;
    }
    TurnBone(chain[kUpper], upper, elbow);
    // Both positions are read again because the second turn has to start from where the first one
    // left the bones.
    const BUVector3 middle = UserGetWorldMat(chain[kMiddle]).GetRow(3);
    TurnBone(chain[kMiddle], UserGetWorldMat(chain[kEnd]).GetRow(3) - middle, target - middle);
    return true;
}
