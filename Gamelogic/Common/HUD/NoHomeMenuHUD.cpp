/*
 * Runs a notice window through a fade in, a hold and a fade out, with kNoState as the hidden
 * condition. A kMsgShow message reaches Show, which raises the busy flag and requests
 * STATE_FADING; UpdateFading leads on to STATE_SHOWN, UpdateActive leads back to STATE_FADING, and
 * the second fade ends in kNoState. The two fades share one state: mbFadingIn gives the direction
 * and mfTimer the time left, so both are set before STATE_FADING is requested. The handles of the
 * notice and of the game-state manager are static, so either object can come up first.
 */
#include "Gamelogic/Common/HUD/NoHomeMenuHUD.h"

#include <algorithm>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
constexpr unsigned int kNoPackagePause = 0;
constexpr uint32_t kMainSlot = 0;
// Window flag: shown.
constexpr uint32_t kFlagVisible = 0x1;

} // namespace

BaseObject* GLInstanciateNoHomeMenuHUD(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<NoHomeMenuHUD>(args, first, second);
}

NoHomeMenuHUD::NoHomeMenuHUD(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    SetStateFn(STATE_SHOWN, static_cast<StepFn>(&NoHomeMenuHUD::UpdateActive),
               static_cast<TransitionFn>(&NoHomeMenuHUD::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADING, static_cast<StepFn>(&NoHomeMenuHUD::UpdateFading), nullptr,
               static_cast<TransitionFn>(&NoHomeMenuHUD::ExitFading), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Show accepts a new notice only while the next state is kNoState, so the object has to start
    // out there.
    SetNextState(kNoState, kMainSlot);
    if (gpAPIHUD != nullptr) {
        mhNoticeWindow = gpAPIHUD->FindHUDWndFromCRC(kNoticeWindowName);
        mhFadeWindow = gpAPIHUD->FindHUDWndFromCRC(kFadeWindowName);
    }
    muiBusyFlag = kNoBusyFlag;
    smhNoHome = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    SetActive(false);
    smbLegalMustWait = false;
}

NoHomeMenuHUD::~NoHomeMenuHUD()
{
    // The key of the raised flag lives in this object, so it has to be handed back before the
    // object goes.
    ReleaseBusyFlag();
    // The handle must not outlive the object: registering later finds none.
    if (smhNoHome == gpAPIGameObj->GetGameObj(kSelf, nullptr))
        smhNoHome = kNoGameObjHandle;
}

void NoHomeMenuHUD::Init()
{
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPackagePause);
}

void NoHomeMenuHUD::RegisterGameStateManager(GameObjHandle manager)
{
    // The handle is stored before the message goes out, because the handler calls AskBusyFlag,
    // which returns at once while no manager is known.
    smhGameStateManager = manager;
    if (smhNoHome != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhNoHome, nullptr, kMsgManagerRegistered, nullptr);
}

void NoHomeMenuHUD::SetActive(bool active)
{
    gpAPIGameObj->Activate(kSelf, nullptr, active ? GLAPIGameObj::kActivateOn : kActivateOff);
}

float NoHomeMenuHUD::UnscaledDelta() const
{
    // Both step functions ignore the step they are passed and count down with this value. Without
    // an engine it is 0, so the timers stand still.
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

void NoHomeMenuHUD::SetWndAlpha(HUDWndHandle window, float alpha)
{
    if (gpAPIHUD == nullptr)
        return;
    // The step that ends a fade leaves mfTimer at or below zero. With -0.01 left of a 0.33 fade
    // out the alpha asked for is about -0.03, which becomes 0 here.
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    BUVector4 corners[4];
    // The colours are read back first so that only the alpha of the four corners changes and their
    // tint is kept.
    gpAPIHUD->WndGetColors(window, corners[0], corners[1], corners[2], corners[3]);
    for (BUVector4& corner : corners)
        corner.w = clamped;
    gpAPIHUD->WndSetColors(window, corners[0], corners[1], corners[2], corners[3]);
}

// The manager raises busy flag 15 and writes its key into the field.
void NoHomeMenuHUD::AskBusyFlag()
{
    // One key is held at a time: asking again while one is held would overwrite it, and the first
    // flag could no longer be removed.
    if (smhGameStateManager == kNoGameObjHandle || muiBusyFlag != kNoBusyFlag)
        return;
    gpAPILogic->SendMessage(smhGameStateManager, nullptr, GameStateManager::kMsgAddBusy, &muiBusyFlag);
}

void NoHomeMenuHUD::ReleaseBusyFlag()
{
    if (smhGameStateManager == kNoGameObjHandle || muiBusyFlag == kNoBusyFlag)
        return;
    gpAPILogic->SendMessage(smhGameStateManager, nullptr, GameStateManager::kMsgRemoveBusy, &muiBusyFlag);
    // Clearing the key makes a further release do nothing, so the posted kMsgReleaseBusy and the
    // destructor can both call this.
    muiBusyFlag = kNoBusyFlag;
}

void NoHomeMenuHUD::Show(bool show)
{
    // A pending request counts: a second show in the same frame finds the
    // notice already on its way.
    const uint32_t next = GetNextState(kMainSlot);
    if (show) {
        if (next != kNoState)
            return;
        SetActive(true);
        AskBusyFlag();
        // The alpha goes to zero before the notice gets its visible flag, so the fade starts from
        // nothing.
        SetWndAlpha(mhFadeWindow, 0.0f);
        if (gpAPIHUD != nullptr)
            gpAPIHUD->WndAddFlags(mhNoticeWindow, kFlagVisible);
        mbFadingIn = true;
        mfTimer = kFadeInTime;
        SetNextState(STATE_FADING, kMainSlot);
        return;
    }
    // A hide cuts short only the hold. During a fade in it is dropped, and the notice then stays
    // for its full time.
    if (next != STATE_SHOWN)
        return;
    mbFadingIn = false;
    mfTimer = kFadeOutTime;
    SetNextState(STATE_FADING, kMainSlot);
}

uint32_t NoHomeMenuHUD::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShow:
        // A request that arrives while this object is paused is dropped, yet still answered as
        // handled.
        if (data != nullptr && !GLAPIGameObj::IsPaused(kSelf, nullptr))
            Show(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgLegalWaitOn:
        smbLegalMustWait = true;
        return 1;
    case kMsgLegalWaitOff:
        smbLegalMustWait = false;
        return 1;
    case kMsgReleaseBusy:
        ReleaseBusyFlag();
        return 1;
    case kMsgManagerRegistered:
        // A manager that registers late still gets the busy flag if a notice is up or about to be.
        if (GetCurrentState(kMainSlot) != kNoState || GetNextState(kMainSlot) != kNoState)
            AskBusyFlag();
        return 1;
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

void NoHomeMenuHUD::EnterActive(uint32_t)
{
    mfTimer = kShownTime;
}

void NoHomeMenuHUD::UpdateActive(float)
{
    mfTimer -= UnscaledDelta();
    if (mfTimer > 0.0f)
        return;
    mbFadingIn = false;
    mfTimer = kFadeOutTime;
    SetNextState(STATE_FADING, kMainSlot);
}

void NoHomeMenuHUD::UpdateFading(float)
{
    mfTimer -= UnscaledDelta();
    // The share of the fade still to go, from 1 down to 0. With 0.11 left of the 0.33 fade out it
    // is about 0.33 and is used as the alpha; with 0.02 left of the 0.0833 fade in it is about
    // 0.24, giving an alpha of about 0.76.
    const float progress = mfTimer / (mbFadingIn ? kFadeInTime : kFadeOutTime);
    SetWndAlpha(mhFadeWindow, mbFadingIn ? 1.0f - progress : progress);
    if (mfTimer > 0.0f)
        return;
    if (mbFadingIn) {
        SetWndAlpha(mhFadeWindow, 1.0f);
        SetNextState(STATE_SHOWN, kMainSlot);
        return;
    }
    SetWndAlpha(mhFadeWindow, 0.0f);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndRemoveFlags(mhNoticeWindow, kFlagVisible);
    SetNextState(kNoState, kMainSlot);
}

void NoHomeMenuHUD::ExitFading(uint32_t next)
{
    if (next == kNoState)
        SetActive(false);
    // mbFadingIn still tells which fade has ended. After a fade in the flag is kept for the hold;
    // after a fade out it is given back through a posted message that HandleMessage passes to
    // ReleaseBusyFlag.
    if (!mbFadingIn)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgReleaseBusy, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}
