#include "Gamelogic/Sample/SampleFrontScreen.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Input/3ds/INInputMgrImp.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerLoadModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Sample/SampleGameLayout.h"

namespace {

using SGM = SaveGameManager;

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kWaitState = 0;
constexpr uint32_t kPad = 0;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;
// Below the start-up's input mask.
constexpr uint32_t kInputMaskPriority = 0;
constexpr uint32_t kNewGameSlot = 0;
constexpr uint32_t kSectionMode = 0;

} // namespace

SampleFrontScreen::SampleFrontScreen(const BaseArgs* args) : BaseLogic(1, args)
{
    SetStateFn(kWaitState, static_cast<StepFn>(&SampleFrontScreen::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kWaitState, kExecutingSlot);
}

SampleFrontScreen::~SampleFrontScreen()
{
    if (HUDPopupManager::smhMyHandle == mhSelf)
        HUDPopupManager::smhMyHandle = kNoGameObjHandle;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
}

void SampleFrontScreen::Init()
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupFrontScreen);
    HUDPopupManager::smhMyHandle = mhSelf;
    // Every input counts once the start-up's own mask, above this one, is
    // gone.
    muiInputMaskKey = GameStateManager::smInputMask.AddMask(kAllMasks, kInputMaskPriority);
}

uint32_t SampleFrontScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GameManager::kMsgFrontScreen:
        mbShown = true;
        return 1;
    case SaveGameManagerLoadModule::kMsgLoadDoneAutoSave:
    case SaveGameManager_Module::kMsgDone:
        if (mbLoading)
            LoadDone();
        return 1;
    case HUDPopupManager::kMsgShowError:
        AnswerPopup(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void SampleFrontScreen::Update(float)
{
    // START held down counts as well as START pressed here.
    if (!mbShown || mbStarted || gpAPIInput->GetHWInputGamePad(kPad, INInputMgrImp::kSlotStart, kAllMasks) <= 0.0f)
        return;
    mbStarted = true;
    RequestLoad();
}

// The level's one section, then the save's load.
void SampleFrontScreen::RequestLoad()
{
    StreamedSection section;
    section.muiSectionId = samplegame::kLevelSection;
    section.mPackages.PushBack({samplegame::kLevelPackage, StreamedSection::kFlagActivateWithSection});
    gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                            LevelStreamingManager::kMsgAddSection, &section);
    mbLoading = true;
    SGM::SaveGameMgrMsgParameters request{mhSelf, 0, 0};
    gpAPILogic->SendMessage(SGM::smhSaveManager, nullptr, SGM::kMsgLoad, &request);
}

void SampleFrontScreen::LoadDone()
{
    mbLoading = false;
    uint32_t section = samplegame::kLevelSection;
    bool resumed = false;
    for (uint32_t slot = 0; slot < SaveGameData::kSlotCount && !resumed; ++slot) {
        if (!SGM::smSaveGameData.mSlots[slot].HoldsGame())
            continue;
        SGM::smuiCurrentSaveSlot = slot;
        SaveDataManager::LoadCommittedSaveData();
        section = GameManager::smuiCheckpointLevelSection;
        resumed = true;
    }
    if (!resumed) {
        SGM::smuiCurrentSaveSlot = kNewGameSlot;
        gpAPILogic->SendMessage(SGM::smhSaveManager, nullptr, SGM::kMsgNewGame, nullptr);
    }
    SGM::SetAutoSave(true);
    LevelStreamingManager::SetCurrentSection_MsgData request{section, kSectionMode};
    gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                            LevelStreamingManager::kMsgSetCurrentSection, &request);
}

void SampleFrontScreen::AnswerPopup(const void* data)
{
    if (data == nullptr)
        return;
    const auto* popup = static_cast<const HUDPopupManager_PopupMsgData*>(data);
    if (muiPopupCount < kMaxPopups)
        maucPopupKinds[muiPopupCount] = popup->mucKind;
    ++muiPopupCount;
    if (popup->mhRequester == kNoGameObjHandle)
        return;
    SaveGameManager_Module::PopupAnswer answer{HUDPopupManager::kNoAnswer, popup->mucKind};
    gpAPILogic->SendMessage(popup->mhRequester, nullptr, SaveGameManager_Module::kMsgPopupAnswer, &answer);
}
