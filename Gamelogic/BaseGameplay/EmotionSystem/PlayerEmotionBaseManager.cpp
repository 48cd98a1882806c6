/*
 * Gives the emotion channels guarded access to their tuning block, looked up once at construction,
 * and to the active camera. Missing data yields defaults, so channels can read without checking
 * first.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/LevelUtil.h"

PlayerEmotionBaseManager::PlayerEmotionBaseManager(uint32_t tuningBlock) : mpTuning(LevelUtil::FindBlock(tuningBlock))
{}

float PlayerEmotionBaseManager::TuningFloat(size_t offset) const
{
    return mpTuning != nullptr ? mpTuning->ReadField<float>(offset, 0.0f) : 0.0f;
}

BXVector3 PlayerEmotionBaseManager::TuningVector(size_t offset) const
{
    // All three floats must fit, or the default vector is returned instead of a partly read one.
    if (mpTuning == nullptr || !mpTuning->Covers(offset, 3 * sizeof(float)))
        return BXVector3();
    return BXVector3(TuningFloat(offset), TuningFloat(offset + sizeof(float)), TuningFloat(offset + 2 * sizeof(float)));
}

GameObjHandle PlayerEmotionBaseManager::GetActiveCamera()
{
    // Stays the empty handle if the message leaves it unwritten.
    GameObjHandle active = kNoGameObjHandle;
    if (gpAPILogic != nullptr && CameraManager::smhMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetActiveCamHandle, &active);
    return active;
}
