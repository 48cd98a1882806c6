/*
 * Sorts the emotion score into three bands and publishes the matching animation type and tuned
 * delay together, so readers get a consistent pair.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionAnimManager.h"

#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"

void PlayerEmotionAnimManager::Update(float)
{
    const float score = EmotionMatrixData::sfEmotionScore;
    // Both bounds belong to the upper band: 0.66 is calm, 0.33 is neutral and 0.32 is stressed.
    if (score >= kCalmScore) {
        EmotionMatrixData::sAnimTypeWanted = kTypeCalm;
        EmotionMatrixData::sfAnimAdditiveRunDelay = TuningFloat(kCalmDelayOffset);
    } else if (score < kStressedScore) {
        EmotionMatrixData::sAnimTypeWanted = kTypeStressed;
        EmotionMatrixData::sfAnimAdditiveRunDelay = TuningFloat(kStressedDelayOffset);
    } else {
        EmotionMatrixData::sAnimTypeWanted = kTypeNeutral;
        EmotionMatrixData::sfAnimAdditiveRunDelay = TuningFloat(kNeutralDelayOffset);
    }
}
