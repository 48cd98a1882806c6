/*
 * Runs the child under a time limit, or acts as a plain wait when there is no child. The
 * constructor draws the limit, Setup stamps the start from the AI bank's clock, and Run compares
 * the two after the child has had its turn. Teardown then ends a child that the limit cut short.
 */
#include "Gamelogic/BaseGameplay/BT/Modifier/DurationDecorator.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// One 32767th: a 15-bit draw scaled to [0, 1].
constexpr float kDrawScale = 3.0518499e-5f;

} // namespace

// With min 2, max 6 and a draw of 16384 the duration is about 4. It is drawn here, so later
// set-ups of the same node reuse it.
DurationDecorator::DurationDecorator(float min, float max)
    : mfDuration(min + static_cast<float>(MathUtil::smRandGen.Rand()) * (max - min) * kDrawScale)
{}

void DurationDecorator::Reset(BaseBehaviorNodeUpdateInfo* info)
{
    if (GetFirstChild() != nullptr)
        GetFirstChild()->Reset(info);
}

void DurationDecorator::Setup(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseModifier::Setup(info);
    const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
    if (bank != nullptr)
        mfStartTime = bank->mfClock;
}

AIBehaviorStatus_e DurationDecorator::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    AIBehaviorStatus_e result = AIBEHAVIORSTATUS_RUNNING;
    if (GetFirstChild() != nullptr) {
        result = BTBaseModifier::Run(dt, info);
        // A child that finishes in the evaluation where time runs out still decides the result.
        if (result != AIBEHAVIORSTATUS_RUNNING)
            return result;
    }
    // A duration of zero or less means no limit. A time-out reports success and leaves the child
    // set up until Teardown.
    if (mfDuration > 0.0f && bank->mfClock - mfStartTime > mfDuration)
        return AIBEHAVIORSTATUS_SUCCESS;
    return result;
}

void DurationDecorator::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    if (GetFirstChild() != nullptr && GetFirstChild()->IsSetup())
        GetFirstChild()->Teardown(info);
    BTBaseNode::Teardown(info);
}
