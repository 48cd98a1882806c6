/*
 * Gates the child behind a timer that is kept as flags, a start time and two copies of the child's
 * last result. Run checks the timer and records what the child returned, Teardown uses that record
 * to decide whether to arm again, and Reset puts the flags back to their constructed state. Time
 * comes from the AI bank's clock, not from dt.
 */
#include "Gamelogic/BaseGameplay/BT/Modifier/BaseTimerDecorator.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

BaseTimerDecorator::BaseTimerDecorator(bool armedAfterReset, Enums::BTTimerResetType_e resetType,
                                       bool restartWhenInterrupted)
    : muiFlags(armedAfterReset ? kFlagArmedAfterReset | kFlagArmed : 0), muiResetType(static_cast<uint8_t>(resetType)),
      mbRestartWhenInterrupted(restartWhenInterrupted)
{}

float BaseTimerDecorator::GetWantedTime(BaseBehaviorNodeUpdateInfo*)
{
    return 0.0f;
}

AIBehaviorStatus_e BaseTimerDecorator::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    if (IsArmed()) {
        // An armed timer needs the clock: without an AI bank it fails.
        const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
        if (bank == nullptr)
            return AIBEHAVIORSTATUS_FAILURE;
        const float now = bank->mfClock;
        // The countdown begins at the first armed evaluation, not when the flag is set, because
        // the clock is not known at construction or reset.
        if (mfStartTime < 0.0f)
            mfStartTime = now;
        // The elapsed time must exceed the wanted time: with 3 wanted and a start at 10, a clock
        // of 13 still fails and 13.1 lets the child run. A wanted time of 0 therefore still fails
        // the evaluation that starts the countdown.
        if (GetWantedTime(info) >= now - mfStartTime)
            return AIBEHAVIORSTATUS_FAILURE;
    }
    const AIBehaviorStatus_e result = BTBaseModifier::Run(dt, info);
    muiLastResult = static_cast<uint8_t>(result);
    muiResultSinceReset = muiLastResult;
    return result;
}

bool BaseTimerDecorator::ShouldRearm() const
{
    if (muiLastResult == AIBEHAVIORSTATUS_RUNNING && mbRestartWhenInterrupted)
        return true;
    const bool succeeded = muiLastResult == AIBEHAVIORSTATUS_SUCCESS;
    const bool failed = muiLastResult == AIBEHAVIORSTATUS_FAILURE;
    switch (muiResetType) {
    case Enums::BTTIMERRESETTYPE_SUCCESS:
        return succeeded;
    case Enums::BTTIMERRESETTYPE_FAILURE:
        return failed;
    case Enums::BTTIMERRESETTYPE_EITHER:
        return succeeded || failed;
    default:
        return false;
    }
}

void BaseTimerDecorator::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseModifier::Teardown(info);
    const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
    // ShouldRearm reads muiLastResult, so this has to come before that field is cleared below.
    // When the result does not match, the flag and start time stay as they were.
    if (bank != nullptr && ShouldRearm()) {
        mfStartTime = bank->mfClock;
        muiFlags |= kFlagArmed;
    }
    muiLastResult = kNoResult;
}

void BaseTimerDecorator::Reset(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseModifier::Reset(info);
    // A countdown whose child has not run since the last reset keeps its start time, unless
    // restarting was asked for. Started at 10 with 5 wanted and reset at 12, it still opens just
    // after 15.
    if (mbRestartWhenInterrupted || muiResultSinceReset != kNoResult)
        mfStartTime = kNotStarted;
    muiFlags =
        static_cast<uint8_t>((muiFlags & ~kFlagArmed) | ((muiFlags & kFlagArmedAfterReset) != 0 ? kFlagArmed : 0));
    muiLastResult = kNoResult;
    muiResultSinceReset = kNoResult;
}
