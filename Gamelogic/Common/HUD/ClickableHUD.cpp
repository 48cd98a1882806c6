/*
 * Makes a HUD window act as a touch button: clicks and touches send action lists from the object's
 * arguments, and actions sent to it force logic inputs, play sounds or swap its texture.
 * Activation picks its own or a borrowed window and registers it with the manager; deactivation
 * undoes this and any effect in progress. Timed colour and texture effects share one timer slot,
 * muiEffectTimer, and while it is taken, clicks and further effect messages are ignored.
 */
#include "Gamelogic/Common/HUD/ClickableHUD.h"

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/ForceInputData.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kNoWindowHash = 0xFFFFFFFFu;
// Action arguments follow the record head.
constexpr size_t kActionArg0 = BaseArgs::kHeaderSize;
// Arguments are packed 32-bit values, so the second starts 4 bytes after the first.
constexpr size_t kActionArg1 = kActionArg0 + sizeof(uint32_t);
constexpr float kByteScale = 255.0f;

// A forced input lasts as the input manager's flag 2 says; the record sets it.
constexpr uint16_t kForceFlags = 2;
constexpr uint8_t kForceSet = 1;
constexpr uint8_t kForceFrames = 1;
constexpr uint32_t kFirstPlayer = 0;
constexpr uint32_t kFirstMap = 0;

// The sound of a touch button has a key of its own on the button and no
// position object.
constexpr uint32_t kSoundKey = 255;
constexpr uint32_t kSoundFlags = 0;

// One row of the table below: the action's type id, the logic input it forces, and the value. Axis
// inputs have one row per direction, with 1 and -1.
struct ForcedInput {
    uint32_t muiAction;
    uint32_t muiInput;
    float mfValue;
};

// Logic inputs a tap can stand in for, beside the menu inputs.
constexpr uint32_t kInputPressStart = 5;
constexpr uint32_t kInputMenuTouch = 28;
constexpr uint32_t kInput32 = 32;
constexpr uint32_t kInputInteract = 57;
constexpr uint32_t kInputWebRushBack = 61;
constexpr uint32_t kInput64 = 64;
constexpr uint32_t kInputCamReset = 69;
constexpr uint32_t kInputPhotoStandby = 70;
constexpr uint32_t kInputDodge = 80;

// HandleAction searches this table before its switch, so a new forced input needs only a row here,
// and an id listed here never reaches the switch.
constexpr ForcedInput kForcedInputs[] = {
    {0x8D5355CEu, kInputPressStart, 1.0f},
    {0xA6E07555u, MenuKit::kInputMenuX, 1.0f},
    {0xE78EF611u, MenuKit::kInputMenuX, -1.0f},
    {0x81168142u, MenuKit::kInputMenuY, 1.0f},
    {0x4B628370u, MenuKit::kInputMenuY, -1.0f},
    {0x7155910Eu, MenuKit::kInputMenuSelect, 1.0f},
    {0xF027D04Eu, MenuKit::kInputMenuBack, 1.0f},
    {0x0783CA1Bu, MenuKit::kInputMenuStart, 1.0f},
    {0xE143ABF0u, MenuKit::kInputMenuPrevPage, 1.0f},
    {0xEF83688Cu, MenuKit::kInputMenuNextPage, 1.0f},
    {0x340192F7u, MenuKit::kInputMenuOpt1, 1.0f},
    {0xAD08C34Du, MenuKit::kInputMenuOpt2, 1.0f},
    {0xD921E961u, kInputMenuTouch, 1.0f},
    {0x3292E2C9u, kInput32, 1.0f},
    {0x69D6665Bu, kInputInteract, 1.0f},
    {ClickableHUD::kActionForceWebRushBack, kInputWebRushBack, 1.0f},
    {0xCE1E44DAu, kInput64, 1.0f},
    {0x7C71AD05u, kInputCamReset, 1.0f},
    {0xE69C6EB1u, kInputPhotoStandby, 1.0f},
    {0x63442027u, kInputDodge, 1.0f},
};

// Expects a channel between 0 and 1 and cuts off the fraction: 1.0 gives 255, 0.5 gives 127.5 and
// so 127. Larger or negative values do not fit the byte.
uint8_t ToByte(float channel)
{
    return static_cast<uint8_t>(channel * kByteScale);
}

RGBA ToBytes(const BXVector4& colour)
{
    return RGBA(ToByte(colour.x), ToByte(colour.y), ToByte(colour.z), ToByte(colour.w));
}

bool IsActive()
{
    return GLAPIGameObj::IsActive(kSelf, nullptr);
}

// Changes only the object's active state. The window and manager side is done by Activate and
// Deactivate, so the message handlers call both.
void SetActive(bool active)
{
    GLAPIGameObj::Activate(kSelf, nullptr, active ? GLAPIGameObj::kActivateOn : kActivateOff);
}

} // namespace

BaseObject* GLInstanciateClickableHUD(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ClickableHUD>(args, first, second);
}

ClickableHUD::ClickableHUD(const BaseArgs* args) : BaseObject(0, args, false, 1) {}

ClickableHUD::~ClickableHUD()
{
    // Only the object's own window is hidden; a borrowed one is left to whoever lent it.
    if (!mbBorrowed)
        mOwnWindow.SetVisible(false);
    PostToManager(ClickableHUDManager::kMsgUnregisterHUD, HUD::kNoWindow);
}

void ClickableHUD::Init()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    mpArgs = GetArgs();
    // Without arguments or without the field the own window stays unbound, and the object can then
    // only be activated with a borrowed window.
    const uint32_t own = mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(kArgOwnWindow, kNoWindowHash) : kNoWindowHash;
    if (own != kNoWindowHash)
        mOwnWindow.Init(own);
    muiEffectTimer = kNoTimer;
    mbBorrowed = false;
    mhSavedTexture = kNoResourceHandle;
    mhActivatingSender = kNoGameObjHandle;
    // Needed before Activate below, because the register message identifies the button by this
    // handle.
    mhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // An object that starts active has to be set up here: the activate messages do nothing while
    // it is already active.
    if (IsActive())
        Activate(nullptr);
    BaseObject::Init();
}

// When the field is missing or 0, activating and deactivating leave the window's visibility alone.
bool ClickableHUD::ShowsWindow() const
{
    return mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgShowWindow, 0) != 0;
}

void ClickableHUD::SetVisible(bool visible)
{
    if (ShowsWindow())
        Window().SetVisible(visible);
}

void ClickableHUD::FireList(uint32_t offset) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    // An argument record too short to contain the list at this offset simply has no actions to
    // send.
    if (mpArgs == nullptr || !mpArgs->Covers(offset, sizeof(ActionList)))
        return;
    // The list lies inside the argument record itself, so the offset is counted in bytes from the
    // record's start.
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset);
    TriggerUtil::SendActions(*mpArgs, *list, nullptr, TriggerDebugInfo{});
}

void ClickableHUD::PostToManager(uint32_t id, HUDWndHandle window) const
{
    if (gpAPILogic == nullptr)
        return;
    const ClickableHUDManager::RegisterHUDMsg message{mhMyHandle, window};
    // The manager is looked up by name for each message, so no handle to it has to be kept up to
    // date.
    const GameObjHandle manager = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, ClickableHUDManager::kObjectName);
    gpAPILogic->PostMessage(manager, nullptr, id, &message, sizeof(message), ENGINE_STATE_CURRENT_PHASE);
}

void ClickableHUD::Activate(const HUD* borrowed)
{
    if (borrowed != nullptr) {
        mBorrowedWindow = *borrowed;
        mbBorrowed = true;
    } else {
        mbBorrowed = false;
        // The message handlers have already switched the object on, so without a usable window it
        // switches itself off again and is never registered.
        if (!mOwnWindow.IsValid()) {
            SetActive(false);
            return;
        }
    }
    // Records the colour before any effect can change it; Deactivate and EndEffect put it back.
    mSavedColour = ToBytes(Window().GetColor());
    PostToManager(ClickableHUDManager::kMsgRegisterHUD, Window().GetHandle());
    if (ShowsWindow())
        Window().SetVisible(true);
}

void ClickableHUD::RestoreSavedTexture()
{
    if (mhSavedTexture == kNoResourceHandle)
        return;
    Window().SetTexture(mhSavedTexture);
    // Emptying the slot makes a repeated call harmless, as in Deactivate, which can get here for
    // the toggle and again for a timer.
    mhSavedTexture = kNoResourceHandle;
}

void ClickableHUD::Deactivate()
{
    if (ShowsWindow())
        Window().SetVisible(false);
    // A toggled texture has no timer of its own, so the timer check below would miss it.
    if (mbTextureToggled) {
        RestoreSavedTexture();
        mbTextureToggled = false;
    }
    if (muiEffectTimer != kNoTimer) {
        // What the effect replaced comes back, as at the timer's end: a
        // colour left in place would be saved as the button's own on the
        // next activation.
        if (muiEffectKind == kTimerColour)
            Window().SetColor(mSavedColour, false);
        else
            RestoreSavedTexture();
        // EndEffect goes by the kind of effect and not by the timer's handle, so a timer left
        // running could cut short an effect started after the next activation.
        GLAPIGameObj::TimerKill(muiEffectTimer);
        muiEffectTimer = kNoTimer;
    }
    PostToManager(ClickableHUDManager::kMsgUnregisterHUD, HUD::kNoWindow);
}

// The id is the effect kind given to TimerSingleShot, not the timer handle kept in muiEffectTimer.
void ClickableHUD::EndEffect(uint32_t timerId)
{
    if (timerId == kTimerTexture) {
        // An empty slot means there was no texture to save when the effect began, so the effect's
        // texture is cleared instead of replaced.
        if (mhSavedTexture != kNoResourceHandle)
            Window().SetTexture(mhSavedTexture);
        else
            Window().ClearTexture();
        mhSavedTexture = kNoResourceHandle;
    } else if (timerId == kTimerColour) {
        Window().SetColor(mSavedColour, false);
    }
    // Frees the slot, which lets clicks and new effects through again.
    muiEffectTimer = kNoTimer;
}

void ClickableHUD::StartEffectTimer(uint32_t kind, float duration)
{
    const unsigned int timer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kind, duration, false);
    // A result of 0 is stored as kNoTimer, so the button does not go on ignoring clicks while
    // waiting for a timer that will never fire.
    muiEffectTimer = timer != 0 ? timer : kNoTimer;
    muiEffectKind = kind;
}

void ClickableHUD::StartColorEffect(const SetColor_MsgData& request)
{
    // Read again here because the colour may have changed since activation; it must come before
    // SetColor, or the effect's own colour would be saved.
    mSavedColour = ToBytes(Window().GetColor());
    Window().SetColor(request.mColour, false);
    StartEffectTimer(kTimerColour, request.mfDuration);
}

void ClickableHUD::StartTextureEffect(const SetTexture_MsgData& request)
{
    // Has to be read before the new texture is set, since EndEffect restores whatever is in this
    // slot.
    mhSavedTexture = Window().GetTexture();
    Window().SetTexture(request.mhTexture);
    StartEffectTimer(kTimerTexture, request.mfDuration);
}

uint32_t ClickableHUD::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired:
        if (data != nullptr)
            EndEffect(static_cast<const GOTimer::Message*>(data)->id);
        return 1;
    case kMsgRestoreToggledTexture:
        if (mbTextureToggled) {
            RestoreSavedTexture();
            mbTextureToggled = false;
        }
        return 1;
    case kMsgGetWindow:
        if (data != nullptr)
            *static_cast<HUDWndHandle*>(data) = GetWindow().GetHandle();
        return 1;
    case kMsgSetColor:
        // A request during a running effect is dropped, not queued. Starting it would save the
        // effect's colour as the one to return to.
        if (data != nullptr && muiEffectTimer == kNoTimer)
            StartColorEffect(*static_cast<const SetColor_MsgData*>(data));
        return 1;
    case kMsgSetTexture:
        if (data != nullptr && muiEffectTimer == kNoTimer)
            StartTextureEffect(*static_cast<const SetTexture_MsgData*>(data));
        return 1;
    case kMsgDeactivateKeepVisible:
        if (IsActive()) {
            SetActive(false);
            Deactivate();
            // Deactivate has just hidden the window, so it is shown again; the button stops
            // reacting but stays on screen.
            if (ShowsWindow())
                Window().SetVisible(true);
        }
        // Cleared even if the object was already inactive; from then on ForwardToSender returns 0
        // until another sender activates the button.
        mhActivatingSender = kNoGameObjHandle;
        return 1;
    case kMsgActivate:
        if (!IsActive()) {
            // Comes before Activate, which may switch the object off again when it has no window.
            // The payload may be null, which selects the own window.
            SetActive(true);
            Activate(static_cast<const HUD*>(data));
        }
        return 1;
    case kMsgActivateForSender:
        if (!IsActive()) {
            SetActive(true);
            // Remembered as the target for ForwardToSender. Plain kMsgActivate does not touch it.
            mhActivatingSender = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
            Activate(nullptr);
        }
        return 1;
    case kMsgDeActivate:
        if (IsActive()) {
            SetActive(false);
            Deactivate();
        }
        return 1;
    case kMsgClick:
        // Clicks are ignored while a timed effect runs. A texture toggled without a duration sets
        // no timer and so does not block them; the enter and leave lists are sent either way.
        if (muiEffectTimer == kNoTimer)
            FireList(kArgClickList);
        return 1;
    case kMsgTouchEnter:
        FireList(kArgTouchEnterList);
        return 1;
    case kMsgTouchLeave:
        FireList(kArgTouchLeaveList);
        return 1;
    case TriggerUtil::kMsgDoAction:
        return HandleAction(static_cast<const ActionContext*>(data));
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

// Returns 1 when the action was recognised and 0 for an unknown id or a missing action; forwarding
// also returns 0 when it has no target.
uint32_t ClickableHUD::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    const uint32_t id = action->muiTypeId;
    // For example, kActionForceWebRushBack matches its row, forces kInputWebRushBack to 1.0 for
    // the first player and returns without reaching the switch.
    for (const ForcedInput& forced : kForcedInputs) {
        if (forced.muiAction != id)
            continue;
        ForceInputData force;
        force.muiLogicInput = forced.muiInput;
        force.muiPlayer = kFirstPlayer;
        force.muiMap = kFirstMap;
        force.muiFlags = kForceFlags;
        force.mfValue = forced.mfValue;
        force.mfTime = 0.0f;
        force.mucSet = kForceSet;
        force.mucFrames = kForceFrames;
        InputManager::ForceInput(force);
        return 1;
    }
    switch (id) {
    case kActionPlaySound:
        PlaySound(action->ReadField<uint32_t>(kActionArg0, 0));
        return 1;
    case kActionToggleTexture:
        return ToggleTexture(action);
    case kActionForwardToSender:
        return ForwardToSender(action);
    default:
        return 0;
    }
}

uint32_t ClickableHUD::ToggleTexture(const BaseArgs* action)
{
    // The second action only undoes the first: it returns before reading its arguments, so the
    // texture it names is not used.
    if (mbTextureToggled) {
        RestoreSavedTexture();
        mbTextureToggled = false;
        return 1;
    }
    const uint32_t name = action->ReadField<uint32_t>(kActionArg0, 0);
    // A missing duration reads as 0, which means the texture stays until it is toggled back.
    const float duration = action->ReadField<float>(kActionArg1, 0.0f);
    const ResourceHandle texture =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
    mhSavedTexture = Window().GetTexture();
    Window().SetTexture(texture);
    // With 0 the texture stays until the next toggle, kMsgRestoreToggledTexture or Deactivate.
    // With 2.0 a timer is started instead, EndEffect restores the texture when it fires, and
    // clicks are ignored until then. The exact comparison works because the value is read from the
    // record and not computed.
    if (duration == 0.0f) {
        mbTextureToggled = true;
        return 1;
    }
    StartEffectTimer(kTimerTexture, duration);
    return 1;
}

uint32_t ClickableHUD::ForwardToSender(const BaseArgs* action)
{
    if (mhActivatingSender == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    // Points at the arguments just behind the action's header, not at a copy. The cast only
    // satisfies SendMessage's parameter type; the receiver must treat the data as read-only.
    void* record = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(action) + kActionArg0);
    gpAPILogic->SendMessage(mhActivatingSender, nullptr, kMsgForwarded, record);
    return 1;
}

void ClickableHUD::PlaySound(uint32_t eventName)
{
    if (gpAPIResource == nullptr || gpAPIAudio2 == nullptr || gpAPILogic == nullptr)
        return;
    const ResourceHandle event = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, eventName);
    // The sound is triggered on this object, so nothing is played for an unknown event or once the
    // object has been killed.
    if (event == kNoResourceHandle || GLAPIGameObj::IsKilled(kSelf, nullptr))
        return;
    const AudioHandle sound =
        gpAPIAudio2->TriggerEvent(kSelf, nullptr, kSoundKey, event, kNoGameObjHandle, nullptr, kSoundFlags);
    // Needs the handle of the triggered sound, so it can only follow TriggerEvent.
    AudioUtil::ApplyLoadTimePauseRule(sound, event);
}
