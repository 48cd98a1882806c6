/*
 * Publishes the scaled camera-to-hero distance and a breathing type picked from score and
 * activity. The lower threshold must be tested first, as a score under it also passes the second
 * test.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionSFXManager.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

void PlayerEmotionSFXManager::Update(float)
{
    BXVector3 camera;
    GLAPIGameObj::GetPos(GetActiveCamera(), nullptr, nullptr, nullptr, nullptr, &camera);
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    // An offset of (3, 0, 4) has squared length 25, so distance 5 and a ratio of 25.
    EmotionMatrixData::sfSFXBreathDistanceRatio = kDistanceRatioScale * std::sqrt((camera - hero).SquaredLength());

    const float score = EmotionMatrixData::sfEmotionScore;
    const uint8_t action = EmotionMatrixData::sActionCurrent;
    uint8_t breath = kBreathType0;
    if (score <= TuningFloat(kThresholdAOffset)) {
        if (action == kActionStill)
            breath = kBreathType2;
        else if (action <= kLastMovingAction)
            breath = kBreathType1;
        else
            breath = kBreathType3;
    } else if (score <= TuningFloat(kThresholdBOffset)) {
        // Standing still is not told apart from moving here: activity 0 also gives type 1.
        breath = action > kLastMovingAction ? kBreathType3 : kBreathType1;
    }
    EmotionMatrixData::sSFXBreathTypeSuggested = breath;
}
