/*
 * Runs a pause menu as a chain of messages around two states. An activate message stores the
 * sender, borrows a texture and starts a screen grab; the ready message puts the grab behind the
 * menu and enters the active state, where input moves the selection or calls the selected option's
 * handler. Quitting goes through the host's confirmation, a delayed message and the closing state,
 * which waits for a running save before the sender is told and the front end returns. SetLinks
 * supplies the objects and animations, PostInit the handlers, and both must come before the menu
 * is opened.
 */
#include "Gamelogic/Common/HUD/HUDPauseMenu.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
constexpr uint32_t kNoTree = AnimTreeHelper::kNoId;
// Texture records for the manager: any kind-0 texture, size left to it.
constexpr uint8_t kLendKind = 0;
constexpr uint8_t kReleaseKind = 2;
constexpr uint16_t kAnySize = 0xFFFF;
constexpr uint32_t kNoCancelMask = 0;
// Activate mode that switches the object off and keeps it registered.
constexpr unsigned int kActivateOff = 0;
constexpr float kNoDelay = 0.0f;
// The engine's animation-end record: the ended resource is its fourth word.
constexpr size_t kAnimEndResourceOffset = 3 * sizeof(uint32_t);
// Button-helper icons shown while the menu is active.
constexpr HUDButtonHelperFlag_e kButtons[] = {1, 6, 21};
// Confirmation: no default answer, a yes/no question.
constexpr uint8_t kConfirmDefault = 0;
constexpr uint8_t kConfirmYesNo = 1;
// Material-animation play flags: once, no end report.
constexpr uint32_t kMatPlayFlags = 0;

using ActionList = GLArgBlockArray<GLActionArgs>;

// Turns kSelf into an actual handle, for records read by other objects and for messages posted
// back to this menu.
GameObjHandle Self()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

// Delivers at once, so a record can be read back after the call, as Open does with its texture
// request. A result of 0 may mean that nothing was sent or that the receiver answered 0.
uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    if (gpAPILogic == nullptr || to == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

void Post(GameObjHandle to, uint32_t id, const void* data, uint32_t length)
{
    if (gpAPILogic != nullptr && to != kNoGameObjHandle)
        gpAPILogic->PostMessage(to, nullptr, id, data, length, ENGINE_STATE_CURRENT_PHASE);
}

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : BaseWindowComponent::kNoString;
}

// Blocks the input in UpdateActive and holds the menu in the closing state for as long as a save
// has its busy flag raised.
bool SaveRunning()
{
    return GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_SAVEGAME) != 0;
}

} // namespace

BaseObject* GLInstanciateHUDPauseMenu(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDPauseMenu>(args, first, second);
}

HUDPauseMenu::HUDPauseMenu(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), mAnimTree(kNoTree, kSelf)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDPauseMenu::UpdateActive),
               static_cast<TransitionFn>(&HUDPauseMenu::EnterActive),
               static_cast<TransitionFn>(&HUDPauseMenu::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Closing has only a step function; entering it merely starts the polling for the end of the
    // save.
    SetStateFn(STATE_CLOSING, static_cast<StepFn>(&HUDPauseMenu::UpdateClosing), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

HUDPauseMenu::~HUDPauseMenu()
{
    const GameObjHandle settings = mLinks.mhSettingsScreen;
    if (settings != kNoGameObjHandle) {
        GLAPIGameObj::LeaveParentResetScale(settings, nullptr);
        BXVector3 front = BXVector3::sUnitY;
        BXVector3 up = BXVector3::sUnitZ;
        BXVector3 origin = BXVector3::sZero;
        GLAPIGameObj::SetPos(settings, nullptr, &up, &front, &origin);
    }
    // A menu destroyed while it still holds the borrowed texture gives it back here.
    ReleaseTexture();
    GLAPIGameObj::UnloadUsedResourcesDiscardableData(kSelf, nullptr);
}

void HUDPauseMenu::PostInit()
{
    GLAPIGameObj::LoadUsedResourcesDiscardableData(kSelf, nullptr);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    mhSender = kNoGameObjHandle;
    miTexture = kNoTexture;
    mhBackground = gpAPIResource != nullptr
                       ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kBackgroundTextureName)
                       : kNoResourceHandle;
    mpSounds = BaseWindowComponent::FindMenuSounds();
    // The handlers are indexed by Option_e, as are kLabelNames and the linked option objects, so a
    // new or moved option must change in all of them.
    maOptions[OPTION_CONTINUE].mpHandler = &HUDPauseMenu::Continue;
    maOptions[OPTION_SETTINGS].mpHandler = &HUDPauseMenu::Settings;
    maOptions[OPTION_QUIT].mpHandler = &HUDPauseMenu::Quit;
}

void HUDPauseMenu::SetLinks(const Links& links)
{
    mLinks = links;
    // The option code reads its objects from maOptions, not from mLinks, so the handles are copied
    // over whenever links are set.
    for (uint32_t i = 0; i < OPTION_COUNT; ++i)
        maOptions[i].mhObject = links.mahOptions[i];
}

uint32_t HUDPauseMenu::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        if (FromSettingsScreen()) {
            BackFromSettings();
            return 1;
        }
        Open(data);
        return 1;
    case kMsgScreenshotReady:
        ScreenshotReady();
        return 1;
    case kMsgAnimEnd:
        // Only the end of the opening animation starts the idle one. An unset opening animation is
        // ruled out first, since a record holding kNoResourceHandle would otherwise match it.
        if (data != nullptr && mLinks.maAnims[ANIM_OPEN] != kNoResourceHandle) {
            uint32_t ended = 0;
            std::memcpy(&ended, static_cast<const uint8_t*>(data) + kAnimEndResourceOffset, sizeof(ended));
            if (ended == mLinks.maAnims[ANIM_OPEN])
                PlayAnim(ANIM_IDLE, 0);
        }
        return 1;
    case kMsgSettingsClosed:
        BackFromSettings();
        return 1;
    case kMsgForwardToHost:
        // The record is passed on untouched, under the id the host expects for its confirmation.
        Send(mLinks.mhHost, kMsgShowConfirmation, data);
        return 1;
    case kMsgQuitAnswer:
        QuitAnswered(data);
        return 1;
    case kMsgStartClosing:
        SetNextState(STATE_CLOSING, kMainSlot);
        return 1;
    case kMsgSaveFinished:
        SaveFinished();
        return 1;
    case kMsgExitMenu:
        Close();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDPauseMenu::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionClose)
        return BaseLogic::HandleAction(context);
    // Unlike Close, this gives the texture back at once and posts the exit message instead of
    // sending it.
    ReleaseTexture();
    ResetHost();
    Post(mhSender, kMsgExitMenu, nullptr, 0);
    return 1;
}

// A texture still held from an earlier opening goes back first, so that
// each opening borrows exactly one.
void HUDPauseMenu::Open(const void* data)
{
    // Without data the sender of the previous opening stays in place.
    if (data != nullptr)
        std::memcpy(&mhSender, data, sizeof(mhSender));
    if (mLinks.mhHost != kNoGameObjHandle)
        GLAPIGameObj::Activate(mLinks.mhHost, nullptr, kActivateOff);
    ReleaseTexture();
    // The manager writes the lent handle into this same record. If nobody answers, it keeps
    // kNoTexture and no grab is started.
    DynamicTextureManager::LendRequest request{DynamicTextureManager::kNoTexture, kLendKind, kAnySize, kAnySize};
    Send(DynamicTextureManager::smhDynamicTextureManager, DynamicTextureManager::kMsgLend, &request);
    miTexture = static_cast<int32_t>(request.mhTexture);
    // The grab completes later; opening continues in ScreenshotReady when kMsgScreenshotReady
    // arrives.
    if (miTexture != kNoTexture)
        gpAPIGraphics->DynamicTextureGrabScreenshot(miTexture, Self(), nullptr, true);
    // Reset here and not in EnterActive, which also runs on the return from the settings and must
    // keep the selection.
    muiSelected = OPTION_CONTINUE;
}

// The settings screens hand back with ACTIVATE to whoever opened them: from
// the settings screen it is a return, not a new opening (which would grab
// the screen again, tell the sender twice and lose the selection).
bool HUDPauseMenu::FromSettingsScreen() const
{
    // An unset settings screen is ruled out first, so that a message without a sender cannot pass
    // for a return from it.
    return mLinks.mhSettingsScreen != kNoGameObjHandle && gpAPILogic != nullptr &&
           gpAPILogic->GetSender() == mLinks.mhSettingsScreen;
}

// Reached by the settings-closed message as well as by a returning activate. Entering the active
// state again restores the buttons, cheat detection and input without a new grab or a second
// kMsgOpened.
void HUDPauseMenu::BackFromSettings()
{
    PlayAnim(ANIM_FROM_SETTINGS, 0);
    SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDPauseMenu::ScreenshotReady()
{
    // The background is swapped before the opening animation starts, so the menu opens over the
    // grabbed screen.
    if (miTexture != kNoTexture && mhBackground != kNoResourceHandle)
        gpAPIGraphics->DynamicTextureReplaceTexture(miTexture, mhBackground);
    Send(mhSender, kMsgOpened, nullptr);
    SetNextState(STATE_ACTIVE, kMainSlot);
    PlayAnim(ANIM_OPEN, kOpenPlayFlags);
    FireActions(kArgOnOpenedActions);
}

void HUDPauseMenu::EnterActive(uint32_t)
{
    SetCheats(true);
    mfRepeatTimer = 0.0f;
    // The selected option gets both animations, so its selected one has to come after the normal
    // ones.
    for (uint32_t i = 0; i < OPTION_COUNT; ++i)
        PlayOptionAnim(i, MATVALUE_NORMAL);
    PlayOptionAnim(muiSelected, MATVALUE_SELECTED);
    for (uint32_t i = 0; i < OPTION_COUNT; ++i) {
        const GameObjHandle object = maOptions[i].mhObject;
        if (object == kNoGameObjHandle || gpAPI3dObj == nullptr)
            continue;
        // The label goes only on the first linked material; an option object without that material
        // keeps its text.
        const uint32_t material = MenuUtil::FindMaterial(object, mLinks.maMaterialValues[MATERIAL_A][MATVALUE_NAME]);
        if (material != MenuUtil::kNoMaterial)
            gpAPI3dObj->MaterialSetText(object, nullptr, material, FindString(kLabelNames[i]));
    }
    // Clearing the layer first leaves exactly the buttons in kButtons on it.
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    for (HUDButtonHelperFlag_e button : kButtons)
        HUDButtonHelper::AddButton(button, HUDBUTTONHELPERLAYER_2);
    // Quit switches input off while its question is open, so each entry switches it on again.
    mbInputEnabled = true;
}

void HUDPauseMenu::ExitActive(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    SetCheats(false);
}

void HUDPauseMenu::UpdateActive(float)
{
    // Uses the engine's clamped frame time, not the step's own argument. The timer runs down even
    // while input is blocked.
    mfRepeatTimer -= gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
    // The repeat delay after a move holds back start, cancel and select too, not just the next
    // move.
    if (mfRepeatTimer > 0.0f || !mbInputEnabled || SaveRunning() || gpAPIInput == nullptr)
        return;
    if (gpAPIInput->IsInputDown(kInputMenuStart, kMenuInputContext) ||
        gpAPIInput->IsInputDown(kInputMenuCancel, kMenuInputContext)) {
        // Start and cancel both act as Continue, whichever option is selected, and win over select
        // in the same step.
        Continue();
        return;
    }
    if (gpAPIInput->IsInputDown(kInputMenuSelect, kMenuInputContext)) {
        PlaySound(BaseWindowComponent::kSoundConfirm);
        BU_ASSERT(muiSelected < OPTION_COUNT, "the selection stays on an option");
        const HUDPauseMenuOption::Handler handler = maOptions[muiSelected].mpHandler;
        BU_ASSERT(handler != nullptr, "every option has its handler from PostInit");
        if (handler != nullptr)
            (this->*handler)();
        return;
    }
    const float y = gpAPIInput->GetInput(kInputMenuY, kMenuInputContext);
    // A deflection exactly at the threshold does not count. A held stick moves again each time the
    // repeat delay has run out.
    if (std::fabs(y) > kAxisThreshold)
        Move(y > 0.0f ? 1 : -1);
}

void HUDPauseMenu::Move(int step)
{
    PlayOptionAnim(muiSelected, MATVALUE_DESELECTED);
    // Going back adds OPTION_COUNT - 1 because the index is unsigned: from 0, (0 + 2) % 3 gives 2,
    // the last option. Subtracting 1 from 0 would wrap to 0xFFFFFFFF, which modulo 3 is 0, and the
    // selection would stay put. Going forward from 2, (2 + 1) % 3 gives 0.
    muiSelected = (muiSelected + (step > 0 ? 1u : OPTION_COUNT - 1u)) % OPTION_COUNT;
    PlayOptionAnim(muiSelected, MATVALUE_SELECTED);
    PlaySound(step > 0 ? BaseWindowComponent::kSoundNext : BaseWindowComponent::kSoundPrevious);
    mfRepeatTimer = kRepeatDelay;
}

// Closing is left once: the front-end return must happen only once, and the
// sender must hear the close only once.
void HUDPauseMenu::UpdateClosing(float)
{
    // May post more than once before the state is left; SaveFinished drops the extra messages by
    // checking the state. When no save is running, the first step already posts.
    if (!SaveRunning())
        Post(Self(), kMsgSaveFinished, nullptr, 0);
}

// Does not tell the sender itself; that happens when kMsgExitMenu or kActionClose arrives.
void HUDPauseMenu::Continue()
{
    FireActions(kArgOnContinueActions);
    PlayAnim(ANIM_CLOSE, 0);
    SetNextState(kNoState, kMainSlot);
}

void HUDPauseMenu::Settings()
{
    PlayAnim(ANIM_TO_SETTINGS, 0);
    GameObjHandle self = Self();
    // Sends the menu's own handle the same way Open receives its sender, so the settings screen
    // knows whom to hand back to.
    Send(mLinks.mhSettingsScreen, kMsgActivate, &self);
    SetNextState(kNoState, kMainSlot);
}

// The menu stays in its active state behind the question, so refusing only needs input switched on
// again.
void HUDPauseMenu::Quit()
{
    Confirmation record{Self(), {}, kConfirmDefault, kConfirmYesNo};
    for (uint32_t i = 0; i < kConfirmStringCount; ++i)
        record.mahStrings[i] = FindString(kConfirmStrings[i]);
    Send(mLinks.mhHost, kMsgShowConfirmation, &record);
    mbInputEnabled = false;
}

void HUDPauseMenu::QuitAnswered(const void* data)
{
    // Starts at 0, so a message without data counts as a yes to quitting.
    uint32_t answer = 0;
    if (data != nullptr)
        std::memcpy(&answer, data, sizeof(answer));
    if (answer != 0) {
        mbInputEnabled = true;
        return;
    }
    // Closing starts ten frames from now, and only then does UpdateClosing look at the save flag.
    // A save that raises its flag within those frames keeps the menu closing until it is done.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostDelayedMessage(Self(), nullptr, kMsgStartClosing, nullptr, 0, kClosingDelayFrames,
                                       MSG_TIME_DELAY_FRAMES_ONLY, kNoDelay, kNoCancelMask);
    SaveDataManager::CommitPersitentData();
    // The persistent data is committed either way. Without auto-save no request is sent, and the
    // delayed message still closes the menu.
    if (!SaveGameManager::IsAutoSave())
        return;
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    SaveGameManager::SaveGameMgrMsgParameters request{Self(), 0, 0};
    Send(SaveGameManager::smhSaveManager, SaveGameManager::kMsgSave, &request);
}

void HUDPauseMenu::SaveFinished()
{
    if (GetCurrentState(kMainSlot) != STATE_CLOSING)
        return;
    // The state is left before the messages go out, and the sender hears of the exit through Close
    // before the return to the front end is requested.
    SetNextState(kNoState, kMainSlot);
    Send(Self(), kMsgExitMenu, nullptr);
    GameManager::ReturnToFrontScreen(true);
}

// Leaves the borrowed texture held; the next opening, kActionClose or the destructor gives it
// back.
void HUDPauseMenu::Close()
{
    Send(mhSender, kMsgExitMenu, nullptr);
    ResetHost();
}

void HUDPauseMenu::ReleaseTexture()
{
    if (miTexture == kNoTexture)
        return;
    // The background gets its own texture back before the borrowed one is returned, or it would go
    // on showing a texture the manager can lend to someone else.
    if (mhBackground != kNoResourceHandle)
        gpAPIGraphics->DynamicTextureRestoreTexture(miTexture, mhBackground);
    DynamicTextureManager::TextureRecord release{static_cast<DynamicTextureHandle>(miTexture), kReleaseKind, 0,
                                                 kAnySize, kAnySize};
    Send(DynamicTextureManager::smhDynamicTextureManager, DynamicTextureManager::kMsgRelease, &release);
    // Makes a second call do nothing, so the several closing paths can each call this freely.
    miTexture = kNoTexture;
}

void HUDPauseMenu::ResetHost() const
{
    const GameObjHandle host = mLinks.mhHost;
    if (host == kNoGameObjHandle)
        return;
    GLAPIGameObj::LeaveParentResetScale(host, nullptr);
    BXVector3 front = BXVector3::sUnitY;
    BXVector3 up = BXVector3::sUnitZ;
    BXVector3 origin = BXVector3::sZero;
    GLAPIGameObj::SetPos(host, nullptr, &up, &front, &origin);
}

void HUDPauseMenu::PlayAnim(Anim_e anim, uint32_t flags)
{
    const ResourceHandle resource = mLinks.maAnims[anim];
    // An animation that was not linked is skipped silently; the state changes around it do not
    // depend on it.
    if (resource != kNoResourceHandle && gpAPIAnimation != nullptr)
        MenuUtil::PlayOnMenuCue(mAnimTree, resource, flags);
}

void HUDPauseMenu::PlayOptionAnim(uint32_t option, MaterialValue_e value) const
{
    const GameObjHandle object = maOptions[option].mhObject;
    if (object == kNoGameObjHandle)
        return;
    // Each row holds a material's name followed by its animations, so the value doubles as a
    // column: MATVALUE_SELECTED plays column 1 of both rows. MATVALUE_NAME must not be passed, as
    // it would play the name hash as an animation.
    for (const auto& material : mLinks.maMaterialValues) {
        const uint32_t index = MenuUtil::FindMaterial(object, material[MATVALUE_NAME]);
        MenuUtil::PlayMaterialAnim(object, index, material[value], kMatPlayFlags, kNoGameObjHandle);
    }
}

void HUDPauseMenu::PlaySound(uint32_t offset) const
{
    if (mpSounds == nullptr)
        return;
    // The offset picks a field in the menu sound arguments, and that field holds the event; a
    // field left at kNoEvent stays silent.
    const uint32_t event = mpSounds->ReadField<uint32_t>(offset, kNoEvent);
    if (event != kNoEvent)
        AudioUtilStandIn::TriggerAudioEvent(event, Self(), BaseWindowComponent::kSoundPriority);
}

void HUDPauseMenu::FireActions(uint32_t offset)
{
    const BaseArgs* args = GetArgs();
    // The block has to reach past the whole list header before it is read in place: for offset 16,
    // bytes 16 up to 16 + sizeof(ActionList).
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

// Detection is on only between EnterActive and ExitActive, so it is also off while the settings
// screen is up.
void HUDPauseMenu::SetCheats(bool enabled) const
{
    const CheatsManagerKVR300::SetDetection_MsgData data{static_cast<uint8_t>(enabled ? 1 : 0), 0};
    Post(CheatsManagerKVR300::smhMyID, CheatsManagerKVR300::kMsgSetDetection, &data, sizeof(data));
}
