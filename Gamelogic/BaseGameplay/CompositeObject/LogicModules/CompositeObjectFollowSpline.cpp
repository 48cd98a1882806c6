/*
 * Moves a distance along a spline by speed and time, applies the end rule and turns the result
 * into a position, an orientation or both. Entering the single state looks the spline up and
 * resets the run; each step then advances the distance, samples the spline there and writes to the
 * object. When the position is not driven, the object's own place is projected back onto the
 * spline and replaces the distance for the next step. The speed is a plain field or a curve read
 * over the travelled fraction, and the once mode sends its end actions before it leaves the state.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowSpline.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectFollowSpline::Args;
constexpr uint32_t kNoState = 0xFFFF;
// The nearest-point query weighs every axis.
constexpr unsigned int kNoIgnoredAxis = 0;

} // namespace

uint32_t CompositeObjectFollowSplineCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectFollowSpline, Args>(buffer, args);
}

CompositeObjectFollowSpline::CompositeObjectFollowSpline(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CompositeObjectFollowSpline::UpdateActive),
               static_cast<TransitionFn>(&CompositeObjectFollowSpline::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

float CompositeObjectFollowSpline::Float(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CompositeObjectFollowSpline::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObjectFollowSpline::Fire(size_t list) const
{
    // The whole list header has to lie inside the record before it is read; a shorter record has
    // no end actions.
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectFollowSpline::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // The curve is prepared before the state is requested, so the first step can already sample
    // it.
    if (Word(kArgUseCurve) == 1 && mpArgs != nullptr && mpArgs->Covers(kArgSpeedCurve, sizeof(GLCurveArgs)))
        mSpeedCurve.Initialize(
            reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpArgs) + kArgSpeedCurve), *mpArgs);
    SetNextState(Word(kArgStartAtActivation) != 0 ? STATE_ACTIVE : kNoState, 0);
}

void CompositeObjectFollowSpline::EnterActive(uint32_t)
{
    // The spline is looked up again on each entry, and its length, the distance, the cursor and
    // the direction start afresh with it. A run therefore begins at distance 0 going forward and
    // never resumes an earlier one.
    mhSpline = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_SPLINE, Word(kArgSpline));
    mfDistance = 0.0f;
    mfLength = gpAPIBSpline->GetLength(mhSpline, nullptr);
    mCursor = BSplineCursor{};
    mbForward = true;
}

// The curve at the travelled fraction; a record of one key holds its value,
// one inside the record but with no keys gives 0.
float CompositeObjectFollowSpline::CurveSpeed() const
{
    // A spline of zero length gives fraction 0 instead of a division by zero. At distance 5 of 20
    // the curve is read at 0.25.
    const float t = mfLength > 0.0f ? std::clamp(mfDistance / mfLength, 0.0f, 1.0f) : 0.0f;
    // Held at the end keys, between them interpolated.
    if (mSpeedCurve.GetKeyCount() >= 2)
        return mSpeedCurve.Sample(t);
    if (mpArgs == nullptr || !mpArgs->Covers(kArgSpeedCurve, sizeof(GLCurveArgs)))
        return 0.0f;
    const auto* args = reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpArgs) + kArgSpeedCurve);
    // The key offset counts from kuiKeyOffsetBase bytes into the curve field, so both are added to
    // the field's own offset to get a position in the record. The key is checked against the
    // record's bounds before its value is read.
    const size_t keys = kArgSpeedCurve + GLCurveArgs::kuiKeyOffsetBase + args->muiKeyOffset;
    if (args->muiKeyCount == 0 || !mpArgs->Covers(keys, sizeof(CurveKey)))
        return 0.0f;
    return mpArgs->ReadField<float>(keys + offsetof(CurveKey, mfValue), 0.0f);
}

void CompositeObjectFollowSpline::UpdateDistance(float dt)
{
    const float speed = Word(kArgUseCurve) != 0 ? CurveSpeed() : Float(kArgSpeed);
    // Speed is distance per unit of dt; the direction flag alone turns the travel round, so the
    // speed field need not change sign on the way back.
    mfDistance += mbForward ? speed * dt : -speed * dt;
}

void CompositeObjectFollowSpline::UpdateActive(float dt)
{
    UpdateDistance(dt);
    switch (Word(kArgEndMode)) {
    case ENDMODE_BACK_AND_FORTH:
        // Overshoot is cut off at the end and the direction flips. With length 10, distance 9.9
        // and a step of 0.3, the sum 10.2 becomes 10 and the next equal step gives 9.7.
        if (mfDistance > mfLength) {
            mfDistance = mfLength;
            mbForward = false;
        } else if (mfDistance < 0.0f) {
            mfDistance = 0.0f;
            mbForward = true;
        }
        break;
    case ENDMODE_LOOP:
        // The overshoot is dropped, so 10.2 on a length of 10 restarts at 0 and not at 0.2.
        if (mfDistance > mfLength)
            mfDistance = 0.0f;
        break;
    case ENDMODE_ONCE:
        // The test is strict, so landing exactly on the end does not finish the run; the next
        // forward step does. The code below still runs after the state change is requested and
        // uses the clamped end distance.
        if (mfDistance > mfLength) {
            mfDistance = mfLength;
            Fire(kArgEndList);
            SetNextState(kNoState, 0);
        }
        break;
    default:
        break;
    }

    BUVector3 point(0.0f, 0.0f, 0.0f);
    BUVector3 tangent(0.0f, 0.0f, 1.0f);
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, mfDistance, &point, &tangent, &mCursor);
    BXVector3 at(tangent);
    // On the way back the object faces its travel direction, and since the frame below is built
    // from this vector, the front offset points that way too.
    if (!mbForward)
        at.Negate();

    const bool drive = Word(kArgDrivePosition) != 0;
    // The nearest point comes back as a fraction, so it is scaled by the length: 0.25 on a length
    // of 20 gives 5. This happens after the spline was sampled, so this step's orientation uses
    // the advanced distance and the next step starts from where the object really is.
    if (!drive) {
        BUVector3 own(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
        mfDistance = gpAPIBSpline->GetNearestPoint(mhSpline, nullptr, kNoIgnoredAxis, own, nullptr, nullptr) * mfLength;
    }

    const float offsetRight = Float(kArgOffsetRight);
    const float offsetUp = Float(kArgOffsetUp);
    const float offsetFront = Float(kArgOffsetFront);
    if (Word(kArgOrient) != 0) {
        BXMatrix3 frame;
        frame.FromAtAndWantedUp(at, BXVector3(0.0f, 1.0f, 0.0f));
        const BUVector3 up = frame.GetUp();
        const BUVector3 front = frame.GetAt();
        // Offsets are laid along the spline's frame here, so they turn with the path. Without
        // driving, the null position leaves the placing to whatever else moves the object.
        if (drive) {
            const BUVector3 position = BXVector3(point) + frame.GetRight() * offsetRight + frame.GetUp() * offsetUp +
                                       frame.GetAt() * offsetFront;
            gpAPIGameObj->SetPos(kSelf, nullptr, &up, &front, &position);
        } else {
            gpAPIGameObj->SetPos(kSelf, nullptr, &up, &front, nullptr);
        }
        return;
    }
    if (!drive)
        return;
    // With no turning along the spline, the offsets follow the object's current axes instead. They
    // are read from the object first, and only the position is written back.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, &right, &up, &front, nullptr);
    const BUVector3 position =
        BXVector3(point) + BXVector3(right) * offsetRight + BXVector3(up) * offsetUp + BXVector3(front) * offsetFront;
    gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &position);
}

uint32_t CompositeObjectFollowSpline::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionStart) {
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
