/*
 * Advances the time since the last reaction, then publishes whether a passer-by may react and in
 * which manner.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionVOManager.h"

#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"

void PlayerEmotionVOManager::Update(float dt)
{
    EmotionMatrixData::sfNPCTimeSinceLastReaction += dt;
    // The timer already includes this frame's dt. The reaction kind below is written even when
    // none is allowed.
    EmotionMatrixData::sbNPCIsReactionAllowed =
        EmotionMatrixData::sActionCurrent <= kMaxReactiveAction &&
        EmotionMatrixData::sfNPCTimeSinceLastReaction >= TuningFloat(kMinTimeOffset);
    const float score = EmotionMatrixData::sfEmotionScore;
    if (score < kStressedScore)
        EmotionMatrixData::sNPCReaction = kReactionStressed;
    else if (score < kNeutralScore)
        EmotionMatrixData::sNPCReaction = kReactionNeutral;
    else
        EmotionMatrixData::sNPCReaction = kReactionCalm;
}
