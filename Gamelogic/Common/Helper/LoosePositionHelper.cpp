/*
 * Makes a position trail its true one by a bounded lag. Update measures how far the previous
 * result lies from the new true position, limits that offset along each reference axis, shrinks it
 * and adds it to the true position. GetPos hands out the stored result, so a lagging position
 * moves only when Update runs.
 */
#include "Gamelogic/Common/Helper/LoosePositionHelper.h"

#include <algorithm>
#include <cfloat>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Limits of at most this squared length mean no lag at all.
constexpr float kfNoLimitsSquared = 1e-6f;
// A lag of at most this squared length is not worth trailing.
constexpr float kfNoLagSquared = 1e-4f;

float Component(const BXVector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

LoosePositionHelper::LoosePositionHelper() : mhReference(GOGameObj::kNoHandle), mhUpReference(GOGameObj::kNoHandle) {}

void LoosePositionHelper::InitLooseness(const BXVector3& rates, const BXVector3& limits, GameObjHandle reference,
                                        unsigned int mode, GameObjHandle upReference)
{
    mRates = rates;
    mLimits = limits;
    mhReference = reference;
    muiMode = mode;
    mhUpReference = upReference;
    // A step of 0 makes Update return once it has copied the true position, so no lag is carried
    // over from earlier use.
    Update(0.0f);
}

void LoosePositionHelper::EnableLooseness(bool enable)
{
    if (enable)
        muiMode &= ~kuiModeOff;
    else
        muiMode |= kuiModeOff;
}

void LoosePositionHelper::Update(float dt)
{
    BXVector3 truePos;
    GetTruePos(truePos);
    const BXVector3 lag = mLoosePos - truePos;
    // Set before the tests, so that an early return leaves no lag.
    mLoosePos = truePos;
    if (muiMode == 0 || dt == 0.0f || mLimits.SquaredLength() <= kfNoLimitsSquared ||
        lag.SquaredLength() <= kfNoLagSquared)
        return;
    BXMatrix3 reference;
    GetRefOri(reference);
    for (int axis = 0; axis < 3; ++axis) {
        const float limit = Component(mLimits, axis);
        if (limit <= 0.0f)
            continue;
        // Two bits per axis: for y, 0x2 << 2 is 0x8. With limit 2 and only the negative bit set, a
        // lag of -3 is cut to -2 and one of +3 to 0.
        const float high = (muiMode & (kuiModePositiveX << (2 * axis))) ? limit : 0.0f;
        const float low = (muiMode & (kuiModeNegativeX << (2 * axis))) ? -limit : 0.0f;
        const BXVector3 direction = reference.GetRow(axis);
        const float kept = std::clamp(lag * direction, low, high);
        const float trailed =
            MathUtil::DoProportionalInterpolation(dt, kept, 0.0f, Component(mRates, axis), -FLT_MAX, FLT_MAX);
        mLoosePos = mLoosePos + direction * trailed;
    }
}

BXVector3 LoosePositionHelper::GetPos() const
{
    BXVector3 out;
    GetPos(out);
    return out;
}

void LoosePositionHelper::GetPos(BXVector3& out) const
{
    if (muiMode == 0 || (muiMode & kuiModeOff))
        GetTruePos(out);
    else
        out = mLoosePos;
}

void LoosePositionHelper::GetTruePos(BXVector3& out) const
{
    // Qualified, because a plain GetPos would find this class's own, which calls back here.
    PositionHelper::GetPos(out);
}

void LoosePositionHelper::GetRefOri(BXMatrix3& out) const
{
    if (mhReference == GOGameObj::kNoHandle) {
        out = BXMatrix3::sIdentity;
        return;
    }
    BXVector3 axes[3];
    GLAPIGameObj::GetPos(mhReference, nullptr, &axes[0], &axes[1], &axes[2], nullptr);
    for (int row = 0; row < 3; ++row)
        out.SetRow(row, axes[row]);
    if (mhUpReference == mhReference)
        return;
    BXVector3 up(0.0f, 1.0f, 0.0f);
    if (mhUpReference != GOGameObj::kNoHandle)
        GLAPIGameObj::GetPos(mhUpReference, nullptr, nullptr, &up, nullptr, nullptr);
    const BXVector3 at = out.GetAt();
    // An at equal to up gives no heading. An object pitched straight up from facing +z has up (0,
    // 0, -1), so its negated up still points to +z.
    const bool atIsUp = at.x == up.x && at.y == up.y && at.z == up.z;
    out.FromUpAndWantedAt(up, atIsUp ? -out.GetUp() : at);
}
