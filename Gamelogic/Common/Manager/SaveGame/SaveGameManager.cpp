#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/Common/Util/TimeStamp.h"

namespace {

SaveGameSlot* CurrentSlot()
{
    if (SaveGameManager::smuiCurrentSaveSlot >= SaveGameData::kSlotCount)
        return nullptr;
    return &SaveGameManager::smSaveGameData.mSlots[SaveGameManager::smuiCurrentSaveSlot];
}

} // namespace

SaveGameData SaveGameManager::smSaveGameData;

AllGameSaveData* SaveGameManager::GetCurSlotData()
{
    SaveGameSlot* slot = CurrentSlot();
    return slot != nullptr ? &slot->mData : nullptr;
}

void SaveGameManager::SetCurSlotData(const AllGameSaveData& data)
{
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    slot->mData = data;
    slot->muiState = SaveGameSlot::kStateGame;
}

void SaveGameManager::UpdateSaveDataForCurrentSlot()
{
    smSaveGameData.muiVersion = SaveGameData::kVersion;
    smSaveGameData.muiSize = SaveGameData::kSize;
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    gpAPIEngine->GetSysClock(&slot->mSaveTime);
    slot->muiPlayHours = TimeStamp::smPlayTime.muiHours;
    slot->muiPlayMinutes = TimeStamp::smPlayTime.muiMinutes;
    slot->mfPlaySeconds = TimeStamp::smPlayTime.mfSeconds;
}

void SaveGameManager::ClearSaveGame()
{
    for (SaveGameSlot& slot : smSaveGameData.mSlots)
        slot.muiState = SaveGameSlot::kStateEmpty;
}

void SaveGameManager::SetSaveData(const SaveGameData* data)
{
    if (data == nullptr || data == &smSaveGameData)
        return;
    for (uint32_t i = 0; i < SaveGameData::kSlotCount; ++i)
        smSaveGameData.mSlots[i] = data->mSlots[i];
    smbSaveDisabledByCheat = false;
}
