/*
 * Holds the rules that turn a displacement into one or two additive reactions and time their
 * easing. ComputeInertia leads: UpdateDisplacement supplies the displacement, UpdateImpulse
 * filters and stores it, and ChooseAnimFromImpulse picks the slots. The state flags then go from
 * easing in, through plain playing, to easing out. A non-zero mImpulse marks a reaction as under
 * way and keeps another from replacing it. Evaluation itself is inherited from the parent class.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralAutoAddInertia.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"

namespace {

// Past this many quiet evaluations a displacement counts for more.
constexpr uint32_t kQuietCount = 10;
// Times kQuietCount this is 1, so the scaling begins without a jump: 11 quiet evaluations give
// 1.1, 20 give 2.
constexpr float kQuietScale = 0.1f;
// Below this an impulse is ignored; above kMaxImpulse it is scaled down.
constexpr float kMinImpulse = 0.05f;
constexpr float kMaxImpulse = 1.0f;
constexpr float kImpulseMargin = 0.001f;
// Below this along an axis no reaction is chosen for it.
constexpr float kMinReaction = 0.01f;
// Below this cosine with the previous displacement the direction turned.
constexpr float kTurnCosine = 0.98f;
// A turn cuts the quiet count to a quarter, for example from 12 to 3.
constexpr uint32_t kTurnDivisor = 4;

// Exact comparison is enough because zero is assigned as the mark for "none".
bool IsZero(const BUVector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

void ANProceduralAutoAddInertia::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params,
                                          unsigned int count)
{
    const auto& record = *static_cast<const AnimCueProcAutoAddInertia*>(params);
    muiOptions = record.muiOptions;
    // Calls past the parent's PlayProc, which would read these params as its own, different
    // record.
    ANProcedural::PlayProc(handler, params, count);
    for (unsigned int slot = 0; slot < kSlots; ++slot) {
        // All the reactions are required: the first refused one ends the setup before Reset and
        // ComputeInertia.
        if (!AddAnim(handler, slot, record.mauiReactions[slot]))
            return;
        // AddAnim leaves the duration in mfTime. It is copied because ComputeInertia reuses mfTime
        // as a clock starting at 0.
        mafDurations[slot] = maSlots[slot].mfTime;
    }
    Reset();
    ComputeInertia(handler, 0.0f);
}

void ANProceduralAutoAddInertia::Reset()
{
    mPrevDisplacement = mKeptDisplacement = mImpulse = BUVector3(0.0f, 0.0f, 0.0f);
    muiStateFlags = 0;
    muiQuietCount = 0;
    meMain = meSecond = AANDIR_NONE;
    mfTimer = mfLength = 0.0f;
    mfSpeed = 1.0f;
}

bool ANProceduralAutoAddInertia::ComputeInertia(ANAnimationHandler& handler, float step)
{
    BUVector3 displacement;
    // True only for a newly accepted impulse, so the block below starts a reaction and does not
    // run again while one is under way.
    if (UpdateDisplacement(handler, displacement) > 0.0f && UpdateImpulse(displacement)) {
        mfTimer = mfLength = 0.0f;
        muiStateFlags &= ~(kEasingIn | kEasingOut);
        float mainFactor = 0.0f;
        float secondFactor = 0.0f;
        if (!ChooseAnimFromImpulse(handler, mImpulse, meMain, meSecond, mainFactor, secondFactor)) {
            // The impulse must be cleared when no direction is found, or UpdateImpulse would treat
            // it as a running reaction and refuse later ones.
            mImpulse = BUVector3(0.0f, 0.0f, 0.0f);
            return false;
        }
        muiStateFlags |= kEasingIn | kPlaying;
        mfLength = kInitialDuration;
        // The direction values double as slot indices. AANDIR_NONE lies one past the last slot,
        // hence the test before the second one is used.
        maSlots[meMain].mfLastFactor = mainFactor;
        maSlots[meMain].mfTime = 0.0f;
        if (meSecond != AANDIR_NONE) {
            maSlots[meSecond].mfLastFactor = secondFactor;
            maSlots[meSecond].mfTime = 0.0f;
        }
    }
    if (meMain == AANDIR_NONE)
        return false;
    const float s = mfSpeed * step;
    // The end test uses the time before this step.
    const float before = maSlots[meMain].mfTime;
    maSlots[meMain].mfTime += s;
    if (muiStateFlags & kEasingIn) {
        mfTimer += s;
        if (mfTimer > mfLength) {
            muiStateFlags &= ~kEasingIn;
            mfTimer = mfLength = 0.0f;
        }
    } else if (muiStateFlags & kEasingOut) {
        mfTimer += s;
        if (mfTimer > mfLength) {
            // Back to idle: clearing the impulse lets another reaction start, and the speed gained
            // from repeated impulses is dropped.
            muiQuietCount = 0;
            mfTimer = mfLength = 0.0f;
            meMain = AANDIR_NONE;
            mImpulse = BUVector3(0.0f, 0.0f, 0.0f);
            muiStateFlags &= ~(kEasingOut | kPlaying);
            mfSpeed = 1.0f;
            return false;
        }
    } else if (mafDurations[meMain] <= before + kEndDuration) {
        muiStateFlags |= kEasingOut;
        mfTimer = s;
        // This equals the time left: with a duration of 1 and 0.92 played, the length is 0.1 -
        // 0.02 = 0.08. The timer already contains this step.
        mfLength = kEndDuration - (before + kEndDuration - mafDurations[meMain]);
    }
    // The second reaction follows the main one's clock and ends with it; its own duration is not
    // tested.
    if (meSecond != AANDIR_NONE)
        maSlots[meSecond].mfTime += s;
    return true;
}

bool ANProceduralAutoAddInertia::UpdateImpulse(BUVector3 displacement)
{
    if (muiQuietCount > kQuietCount)
        displacement *= static_cast<float>(muiQuietCount) * kQuietScale;
    const float length = displacement.Length();
    if (length < kMinImpulse)
        return false;
    // A length of 2 is multiplied by 1/1.999 and becomes about 1.0005. ChooseAnimFromImpulse
    // clamps the small excess.
    if (length > kMaxImpulse)
        displacement *= 1.0f / (length - kImpulseMargin);
    muiQuietCount = 0;
    // During a reaction a further impulse only quickens it by kSpeedIncrement.
    if (!IsZero(mImpulse)) {
        mfSpeed += kSpeedIncrement;
        return false;
    }
    mImpulse = displacement;
    return true;
}

// The measured motion is none: the object's displacement is not tracked
// by this kind, so only a kept or reversed displacement can come back.
float ANProceduralAutoAddInertia::UpdateDisplacement(ANAnimationHandler&, BUVector3& out)
{
    const BUVector3 measured(0.0f, 0.0f, 0.0f);
    out = BUVector3(0.0f, 0.0f, 0.0f);
    float length = 0.0f;
    // A displacement is handed out only when the previous one was zero. One stored under the
    // keep-last option therefore comes out an evaluation later, and is cleared once returned.
    if (!IsZero(mPrevDisplacement)) {
        mKeptDisplacement = BUVector3(0.0f, 0.0f, 0.0f);
        if (!IsZero(measured))
            muiQuietCount = DirectionChanging(measured) ? muiQuietCount / kTurnDivisor : muiQuietCount + 1;
        else if (muiOptions & AnimCueProcAutoAddInertia::kOptionKeepLast)
            mKeptDisplacement = mPrevDisplacement;
    } else {
        if (IsZero(measured)) {
            out = mKeptDisplacement;
            length = out.Length();
        } else if (muiOptions & AnimCueProcAutoAddInertia::kOptionReverse) {
            out = -measured;
            length = out.Length();
        }
        mKeptDisplacement = BUVector3(0.0f, 0.0f, 0.0f);
    }
    // Replaced last, because DirectionChanging compares against the old value.
    mPrevDisplacement = measured;
    return length;
}

bool ANProceduralAutoAddInertia::DirectionChanging(const BUVector3& displacement) const
{
    const float lengths = displacement.Length() * mPrevDisplacement.Length();
    // The limit is about 11.5 degrees. A zero vector counts as not turning, which also avoids
    // dividing by zero.
    return lengths > 0.0f && displacement.Dot(mPrevDisplacement) / lengths < kTurnCosine;
}

bool ANProceduralAutoAddInertia::ChooseAnimFromImpulse(ANAnimationHandler& handler, const BUVector3& impulse,
                                                       AANAutoAddAnimDir_e& main, AANAutoAddAnimDir_e& second,
                                                       float& mainFactor, float& secondFactor) const
{
    BUMatrix object;
    ANProcTargetInfo::GetObjectMatWS(handler, object);
    const float z = std::clamp(impulse.Dot(object.GetRow(2)), -1.0f, 1.0f);
    const float x = std::clamp(impulse.Dot(object.GetRow(0)), -1.0f, 1.0f);
    const AANAutoAddAnimDir_e zDir = z > kMinReaction ? AANDIR_FORWARD : z < -kMinReaction ? AANDIR_BACK : AANDIR_NONE;
    const AANAutoAddAnimDir_e xDir =
        x > kMinReaction ? AANDIR_SIDE_PLUS_X : x < -kMinReaction ? AANDIR_SIDE_MINUS_X : AANDIR_NONE;
    if (zDir == AANDIR_NONE && xDir == AANDIR_NONE) {
        main = second = AANDIR_NONE;
        return false;
    }
    // The stronger axis leads and z wins a tie, so main is valid whenever either axis passes the
    // threshold. With axis-aligned rows, an impulse of (0.3, 0, -0.6) gives back at 0.6 and then
    // +x side at 0.3.
    const bool zFirst = std::fabs(z) >= std::fabs(x);
    main = zFirst ? zDir : xDir;
    second = zFirst ? xDir : zDir;
    mainFactor = std::fabs(zFirst ? z : x);
    secondFactor = std::fabs(zFirst ? x : z);
    return true;
}
