/*
 * Takes a save slot number by one message and, on a second, prepares and commits a new game in it;
 * other messages go to the base class. The two meet only in muiSlot, so the slot has to be named
 * before the activation, or slot 0 is used.
 */
#include "Gamelogic/Sample/SampleNewGame.h"

#include <cstring>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Sample/SampleGameLayout.h"

namespace {

// The level's checkpoints are counted from the first.
constexpr uint32_t kFirstCheckpoint = 0;

} // namespace

SampleNewGame::SampleNewGame(const BaseArgs* args) : BaseLogic(1, args) {}

uint32_t SampleNewGame::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgSetSaveSlot:
        KeepSlot(data);
        return 1;
    case FrontScreenKit::kMsgActivate:
        Prepare();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void SampleNewGame::KeepSlot(const void* data)
{
    if (data == nullptr)
        return;
    uint32_t slot = 0;
    std::memcpy(&slot, data, sizeof(slot));
    // The unsigned test turns away negative numbers too: -1 reads as 0xFFFFFFFF, and the slot kept
    // before stays.
    if (slot < SaveGameData::kSlotCount)
        muiSlot = slot;
}

// The new game's data, committed to the slot's image so that the story's
// start loads it back at the level's section.
void SampleNewGame::Prepare()
{
    // The slot is chosen before the save manager is asked for the new game, and the checkpoint set
    // before the commit, or the committed data would lack the level's section.
    SaveGameManager::smuiCurrentSaveSlot = muiSlot;
    gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgNewGame, nullptr);
    GameManager::SetCheckpointSectionIndex(samplegame::kLevelSection, kFirstCheckpoint);
    SaveDataManager::CommitProgressionData(nullptr);
    FrontScreenKit::SendToNamed(FrontScreenKit::kMainMenuName, FrontScreenKit::kMsgActivate, nullptr);
}
