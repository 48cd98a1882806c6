/*
 * Builds a table of how far a bone chain reaches between a curled and a straight pose, and looks
 * poses up in it. Initalize derives both poses of each bone from the rest matrices, and
 * ComputeSamples walks the chain at 32 values of t to record its end and its centre.
 * ComputeLerpCoef then turns a wanted distance into t, and ComputeBoneMatrix turns t into a bone's
 * local matrix. The poses must be complete before sampling, since the samples are made from them.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKModel.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIK.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKSkeleton.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// How much of the full fold each bone takes in the curled pose: the first
// moving bone a little, the rest almost all of it.
constexpr float kfFirstCurl = 0.4f;
constexpr float kfLaterCurl = 0.9f;
// Cosines this close to a half turn fold about the exact half turn.
constexpr float kfHalfTurnCos = -0.999999f;

const BXVector3 kFoldDirection(-1.0f, 0.0f, 0.0f);

} // namespace

// Gives the rotation that takes a bone's x row onto the fold direction, as axis and half angle. An
// x row of (0, 1, 0) is 90 degrees away, so the result is a quarter turn about z. A row of no
// length, or one parallel to the fold direction, has no usable axis and gives the identity.
BXQuaternion NBonesIKModel::CurlOf(const BXVector3& xRow)
{
    const float length = xRow.Length();
    if (length < skfLengthEpsilon)
        return BXQuaternion::sIdentity;
    const float c = std::clamp((xRow * kFoldDirection) / length, -1.0f, 1.0f);
    BXVector3 axis = xRow ^ kFoldDirection;
    if (std::fabs(1.0f - c) < skfLengthEpsilon || axis.Length() <= skfLengthEpsilon)
        return BXQuaternion::sIdentity;
    axis.Normalize();
    const float angle = c <= kfHalfTurnCos ? skfPi : std::acos(c);
    const float s = std::sin(angle * 0.5f);
    BXQuaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    q.Normalize();
    return q;
}

void NBonesIKModel::Initalize(const NBonesIK& ik)
{
    const uint32_t n = ik.GetChainLength();
    mPoses.Initialize(n);
    muiBoneCount = mPoses.GetCount();
    muiSampleCount = kuiSampleCount;
    if (muiBoneCount == 0)
        return;
    mBaseFrame = ik.GetRestLocalMatrix(0);
    for (uint32_t j = 0; j < n; ++j) {
        BonePose& pose = mPoses[j];
        const BXMatrix4 rest = ik.GetRestLocalMatrix(j);
        pose.mOffsetA = pose.mOffsetB = rest.GetTranslation();
        if (j == 0) {
            // The root bone has the same pose at both ends, so t leaves it at rest; the solver
            // aims it instead.
            pose.mA = pose.mB = rest;
            pose.mqA = pose.mqB = BXQuaternion(rest);
            continue;
        }
        // A partial fold, deliberately not renormalised: the curled pose
        // keeps the slight scale the blend gives it.
        const float share = j == 1 ? kfFirstCurl : kfLaterCurl;
        // For a 90 degree fold and a share of 0.4 this gives z = 0.283 and w = 0.883, a turn of
        // about 35 degrees.
        const BXQuaternion partial =
            BXQuaternion::sIdentity + (CurlOf(rest.GetRow(0)) - BXQuaternion::sIdentity) * share;
        BXMatrix4 fold;
        partial.ToRotationMatrix(fold);
        // The fold turns the bone in its own space and keeps its offset.
        pose.mA = fold * rest;
        pose.mqA = BXQuaternion(pose.mA);
        pose.mB = BXMatrix4::sIdentity;
        pose.mB.SetTranslation(rest.GetTranslation());
        pose.mqB = BXQuaternion::sIdentity;
    }
    ComputeSamples();
}

void NBonesIKModel::ComputeBoneMatrix(BXMatrix4& out, uint32_t bone, float t) const
{
    BU_ASSERT(bone < muiBoneCount, "chain bone outside the model");
    const BonePose& pose = mPoses[bone];
    BXQuaternion a = pose.mqA;
    // q and -q are the same rotation; flipping the sign makes the blend take the shorter way
    // round.
    if (a.Dot(pose.mqB) < 0.0f)
        a = -a;
    BXQuaternion q = a + (pose.mqB - a) * t;
    q.Normalize();
    q.ToRotationMatrix(out);
    out.SetTranslation(pose.mOffsetA + (pose.mOffsetB - pose.mOffsetA) * t);
}

void NBonesIKModel::ComputeSamples()
{
    const float last = static_cast<float>(kuiSampleCount - 1);
    for (uint32_t i = 0; i < kuiSampleCount; ++i) {
        const float t = static_cast<float>(i) / last;
        BXMatrix4 chain = BXMatrix4::sIdentity;
        BXVector3 previous;
        BXVector3 weighted;
        float total = 0.0f;
        // The walk starts at bone 1, so reach is measured from the root bone's origin in its own
        // space.
        for (uint32_t j = 1; j < muiBoneCount; ++j) {
            BXMatrix4 local;
            ComputeBoneMatrix(local, j, t);
            chain = local * chain;
            const float length = mPoses[j].mOffsetA.Length();
            // Segment midpoints are weighted by segment length: lengths 2 and 4 on a straight line
            // give (2 * 1 + 4 * 4) / 6 = 3.
            weighted = weighted + (previous + chain.GetTranslation()) * (0.5f * length);
            total += length;
            previous = chain.GetTranslation();
        }
        maEnds[i] = chain.GetTranslation();
        maCentres[i] = total > 0.0f ? weighted * (1.0f / total) : BXVector3(skfMaxFloat, skfMaxFloat, skfMaxFloat);
        mafEndDistances[i] = maEnds[i].Length();
        mafCentreDistances[i] = maCentres[i].Length();
    }
    mfMinReach = mafEndDistances[0];
    mfMaxReach = mafEndDistances[kuiSampleCount - 1];
    mfRange = mfMaxReach - mfMinReach;
    // A chain that cannot bend has no range to divide by.
    mfInvRange = std::fabs(mfRange) > skfLengthEpsilon ? 1.0f / mfRange : 0.0f;
}

float NBonesIKModel::ComputeLerpCoef(float& d, BXMatrix4& outMatrix, BXVector3& outEnd, BXVector3& outCentre,
                                     LerpMode_e mode) const
{
    BU_ASSERT(muiBoneCount > 0, "reach asked of an empty model");
    const float* table = mode == LERP_END ? mafEndDistances : mafCentreDistances;
    const uint32_t last = kuiSampleCount - 1;
    // Outside the table the distance is clamped in place, so the caller learns the reach it really
    // gets.
    if (d <= table[0]) {
        d = table[0];
        outEnd = maEnds[0];
        outCentre = maCentres[0];
        outMatrix = mPoses[0].mA;
        return 0.0f;
    }
    if (d >= table[last]) {
        d = table[last];
        outEnd = maEnds[last];
        outCentre = maCentres[last];
        outMatrix = mPoses[0].mB;
        return 1.0f;
    }
    uint32_t i = 1;
    while (i < last && d >= table[i])
        ++i;
    // The search stops with table[i - 1] <= d < table[i], so the divisor is above zero.
    const float f = (d - table[i - 1]) / (table[i] - table[i - 1]);
    outEnd = maEnds[i - 1] + (maEnds[i] - maEnds[i - 1]) * f;
    outCentre = maCentres[i - 1] + (maCentres[i] - maCentres[i - 1]) * f;
    // Halfway between samples 2 and 3, t is 2.5 / 31, about 0.081.
    const float t = (static_cast<float>(i - 1) + f) / static_cast<float>(last);
    ComputeBoneMatrix(outMatrix, 0, t);
    return t;
}
