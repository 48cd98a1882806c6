/*
 * Links the front end, the level's streamed section and the vigilante level by loading and
 * unloading the front-end package. Messages drive most of it: the front-screen request declares
 * the sections, a section becoming current may drop the package, and an error pop-up is answered
 * at once. Update polls for what no message here reports: whether the vigilante level is wanted,
 * and whether the game state has passed the title. Init must run first, since it stores the handle
 * that the sections carry and through which pop-up requests find this object.
 */
#include "Gamelogic/Sample/SampleFrontScreen.h"

#include <utility>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleVigilanteLayout.h"

namespace {

constexpr uint32_t kWaitState = 0;
// Game states: the title sets the second once its load has finished.
constexpr uint32_t kNoGameState = 0xFFFFFFFFu;
constexpr uint32_t kPassedTitleState = 2;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;
// Below the start-up's input mask.
constexpr uint32_t kInputMaskPriority = 0;

} // namespace

SampleFrontScreen::SampleFrontScreen(const BaseArgs* args) : BaseLogic(1, args)
{
    SetStateFn(kWaitState, static_cast<StepFn>(&SampleFrontScreen::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kWaitState, kExecutingSlot);
}

SampleFrontScreen::~SampleFrontScreen()
{
    // Clears the shared handle only while it still names this object, so that another pop-up
    // manager registered since then keeps its place.
    if (HUDPopupManager::smhMyHandle == mhSelf)
        HUDPopupManager::smhMyHandle = kNoGameObjHandle;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
}

void SampleFrontScreen::Init()
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupFrontScreen);
    // Taking the pop-up manager's handle makes this object the target of messages sent through it,
    // which is how kMsgShowError gets to AnswerPopup.
    HUDPopupManager::smhMyHandle = mhSelf;
    // Every input counts once the start-up's own mask, above this one, is
    // gone.
    muiInputMaskKey = GameStateManager::smInputMask.AddMask(kAllMasks, kInputMaskPriority);
}

uint32_t SampleFrontScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GameManager::kMsgFrontScreen:
        // A repeated request is still acknowledged with 1, but the sections are declared only the
        // first time.
        if (!mbShown)
            DeclareSections();
        mbShown = true;
        return 1;
    case LevelStreamingManager::kMsgCurrentLevelSection:
        SectionCurrent(data);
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
    // Runs before the early return below, because the vigilante level must still be followed after
    // automatic saving has been settled.
    FollowVigilante();
    if (mbSavingKept || !mbShown)
        return;
    // Preset so that a missing reply can be told apart: kNoGameState is the largest uint32_t and
    // would otherwise pass the "not below 2" test as a state beyond the title.
    uint32_t state = kNoGameState;
    gpAPILogic->SendMessage(GameStateManager::smhGameStateManagerHandle, nullptr, GameStateManager::kMsgGetState,
                            &state);
    if (state == kNoGameState || state < kPassedTitleState)
        return;
    SaveGameManager::SetAutoSave(true);
    // Latches, so automatic saving is switched on once and this step does not force it again
    // afterwards.
    mbSavingKept = true;
}

// The level's one section and the front screen's, each its package
// activated with it: the main menu's story start goes to the first, a quit
// from the level to the second, which drops the level for the front end.
void SampleFrontScreen::DeclareSections()
{
    // Two passes: the level's section with package 20, then section 2 with package 2, the front
    // end.
    for (const auto& [id, package] : {std::pair{samplegame::kLevelSection, samplegame::kLevelPackage},
                                     std::pair{samplegame::kFrontScreenSection, samplegame::kFrontEndPackage}}) {
        StreamedSection section;
        section.muiSectionId = id;
        section.mhDeclaringController = mhSelf;
        section.mPackages.PushBack({package, StreamedSection::kFlagActivateWithSection});
        // The message points at a local that ends with this pass of the loop, so the pointer is
        // good only during the call.
        gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                                LevelStreamingManager::kMsgAddSection, &section);
    }
}

void SampleFrontScreen::SectionCurrent(const void* data)
{
    const auto* section = static_cast<const StreamedSection*>(data);
    // Any other section, the front screen's own included, leaves the front-end package alone.
    if (section == nullptr || section->muiSectionId != samplegame::kLevelSection || gpAPIPackage == nullptr)
        return;
    // A package still loading is unloaded too; checking only for a loaded one would let it come up
    // during play.
    if (gpAPIPackage->IsLoaded(samplegame::kFrontEndPackage) || gpAPIPackage->IsLoading(samplegame::kFrontEndPackage))
        gpAPIPackage->Unload(samplegame::kFrontEndPackage);
}

void SampleFrontScreen::FollowVigilante()
{
    const LevelManager::Level* level = LevelManager::FindLevel(samplegame::vigilante::kPackage, false);
    const bool wanted = level != nullptr && level->muiWantedState == LevelManager::LEVELSTATE_ACTIVE;
    // Acts only on a change, so the package calls are not repeated every step. Without the package
    // API it returns before mbInVigilante is updated, and the change is picked up again on a later
    // step.
    if (wanted == mbInVigilante || gpAPIPackage == nullptr)
        return;
    mbInVigilante = wanted;
    if (!wanted) {
        // Reached only after the level had been wanted, never at the start, because mbInVigilante
        // begins false.
        LevelManager::ActivateLevel(samplegame::kFrontEndPackage, nullptr);
        return;
    }
    if (gpAPIPackage->IsLoaded(samplegame::kFrontEndPackage) || gpAPIPackage->IsLoading(samplegame::kFrontEndPackage))
        gpAPIPackage->Unload(samplegame::kFrontEndPackage);
}

void SampleFrontScreen::AnswerPopup(const void* data)
{
    if (data == nullptr)
        return;
    const auto* popup = static_cast<const HUDPopupManager_PopupMsgData*>(data);
    // The count goes on past the array while the kinds stop at kMaxPopups: after a fifth pop-up
    // the count is 5 but only kinds 0 to 3 are kept, so index 4 fails GetPopupKind's assertion.
    if (muiPopupCount < kMaxPopups)
        maucPopupKinds[muiPopupCount] = popup->mucKind;
    ++muiPopupCount;
    // A pop-up without a requester is counted, but there is nobody to answer.
    if (popup->mhRequester == kNoGameObjHandle)
        return;
    // The answer carries the pop-up's own kind back, so the requester can tell which question it
    // belongs to.
    SaveGameManager_Module::PopupAnswer answer{HUDPopupManager::kNoAnswer, popup->mucKind};
    gpAPILogic->SendMessage(popup->mhRequester, nullptr, SaveGameManager_Module::kMsgPopupAnswer, &answer);
}
