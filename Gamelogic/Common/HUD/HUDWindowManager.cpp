/*
 * Runs queued dialogs through one shared frame as a state machine: idle, zoom in, optional delay,
 * loop, zoom out and back to idle. AddComponent fills a static place and may raise smbDirty; the
 * idle state then picks the strongest place into smpTopWindow, which the other states use without
 * a test. The loop sends updates to the dialog object until it reports done or a stronger dialog
 * raises smbDirty. A finished place is freed on entering idle, so it must not be cleared earlier.
 * Every state's update also runs AnimationStep, which moves the frame and the dim layer.
 */
#include "Gamelogic/Common/HUD/HUDWindowManager.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kOneSlot = 1;
constexpr uint32_t kSlot = 0;
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kZoomFlags = AnimatedHUD::kFlagTranslation | AnimatedHUD::kFlagSize;
constexpr float kHalf = 0.5f;

// A time of 0 gives rate 0, which AnimationStep takes as a jump straight to the target. An alpha
// of 0.65 over a time of 0.5 gives a rate of 1.3.
float RateFor(float alpha, float time)
{
    return time != 0.0f ? alpha / time : 0.0f;
}

} // namespace

BaseObject* GLInstanciateHUDWindowManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDWindowManager>(args, first, second);
}

HUDWindowManager::HUDWindowManager(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, kOneSlot)
{
    const uint32_t root = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&HUDWindowManager::UpdateIdle),
               static_cast<TransitionFn>(&HUDWindowManager::EnterIdle), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_IN, static_cast<StepFn>(&HUDWindowManager::UpdateIn),
               static_cast<TransitionFn>(&HUDWindowManager::EnterIn), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_IN_DELAY, static_cast<StepFn>(&HUDWindowManager::UpdateInDelay),
               static_cast<TransitionFn>(&HUDWindowManager::EnterInDelay), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_LOOP, static_cast<StepFn>(&HUDWindowManager::UpdateLoop),
               static_cast<TransitionFn>(&HUDWindowManager::EnterLoop),
               static_cast<TransitionFn>(&HUDWindowManager::ExitLoop), nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_OUT, static_cast<StepFn>(&HUDWindowManager::UpdateOut),
               static_cast<TransitionFn>(&HUDWindowManager::EnterOut), nullptr, nullptr, nullptr, nullptr, root);
    SetNextState(STATE_IDLE, kSlot);
}

HUDWindowManager::~HUDWindowManager()
{
    // Another manager may have registered itself since, and its handle must survive the
    // destruction of this one.
    if (smhMyID == mhSelf && mhSelf != kNoGameObjHandle)
        smhMyID = kNoGameObjHandle;
}

void HUDWindowManager::ResetStatics()
{
    for (WindowComponentParams& place : smWindows)
        place = WindowComponentParams{};
    smpTopWindow = nullptr;
    smbDirty = false;
    smhMyID = kNoGameObjHandle;
    smuiCounter = 0;
}

void HUDWindowManager::Init()
{
    // The places are static and outlive a manager, so entries left from an earlier one are dropped
    // here. smuiCounter keeps running, which keeps new dialog ids apart from those handed out
    // before.
    for (WindowComponentParams& place : smWindows)
        place = WindowComponentParams{};
    smpTopWindow = nullptr;
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyID = mhSelf;
    mFrame.Init(kFrameName);
    mCaption.Init(kCaptionName);
    mContent.Init(kContentName);
    mDimLayer.Init(kDimLayerName);
    mDimCover.Init(kDimCoverName);
    mNextCover.Init(kNextCoverName);
    mCaption.SetVisible(false);
    mContent.SetVisible(false);
    mDimCover.SetVisible(false);
    mNextCover.SetVisible(false);
    mDimLayer.SetAlpha(0.0f, false);
    mLoadedRect = mFrame.GetSizeAndPos();
    BuildZoom(true);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
}

// The update functions ignore the time they are passed and use this clamped step, which is 0
// without an engine interface.
float HUDWindowManager::Delta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

uint32_t HUDWindowManager::Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

uint32_t HUDWindowManager::AddComponent(BaseWindowComponent* component)
{
    if (component == nullptr)
        return kNoDialog;
    uint32_t index = 0;
    while (index < kPlaces && smWindows[index].mhDialog != kNoGameObjHandle)
        ++index;
    if (index == kPlaces)
        return kNoDialog;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, BaseWindowComponentObj::kTemplateName);
    const GameObjHandle dialog =
        gpAPIGameObj != nullptr ? gpAPIGameObj->Copy(source, nullptr, nullptr, 0) : kNoGameObjHandle;
    // Without a dialog object nothing would ever run or answer the component.
    if (dialog == kNoGameObjHandle)
        return kNoDialog;
    WindowComponentParams& place = smWindows[index];
    place = WindowComponentParams{};
    place.mhDialog = dialog;
    ++smuiCounter;
    // The low 16 bits hold the place and the high 16 the counter, so a reused place gets a
    // different id: place 2 with counter 5 gives 0x00050002. The counter wraps to 0 after 65535.
    const uint32_t id = index | (static_cast<uint32_t>(smuiCounter) << kIdBits);
    BaseWindowComponentObj::Attach_MsgData attach{component, GLAPIGameObj::GetGameObj(kSelf, nullptr), id};
    Send(dialog, BaseWindowComponentObj::kMsgAttach, &attach);
    place.mucPriority = component->mucPriority;
    place.mfInTime = component->mfInTime;
    place.mfOutTime = component->mfOutTime;
    place.mfDimAlpha = component->mfDimAlpha;
    place.mbDim = (component->mucFlags & BaseWindowComponent::kFlagDim) != 0;
    place.mfLoopDelay = component->mfLoopDelay;
    // Only a strictly stronger dialog interrupts the shown one. An equal or weaker one waits
    // without raising the flag and is found once the shown dialog finishes and UpdateLoop raises
    // smbDirty.
    if (smpTopWindow == nullptr || place.mucPriority > smpTopWindow->mucPriority)
        smbDirty = true;
    return id;
}

uint32_t HUDWindowManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgResize:
        if (data != nullptr) {
            const auto* size = static_cast<const Resize_MsgData*>(data);
            mbResized = true;
            mFrame.SetSize(BXVector2(size->mfWidth, size->mfHeight));
            mFrame.CenterInParent();
            // The zoom end points are read from the window, so this has to follow the new size and
            // position. mLoadedRect is not touched, so several resizes in a row still restore to
            // the loaded size.
            BuildZoom(false);
            mFrame.AnimReset();
        }
        break;
    case kMsgRestoreSize:
        if (mbResized) {
            mFrame.SetSizeAndPos(mLoadedRect);
            mbResized = false;
            BuildZoom(false);
        }
        break;
    default:
        break;
    }
    return 1;
}

// Builds the zoom so that the frame grows around its own centre. A 200 by 100 frame at (50, 30)
// starts as 20 by 10 at (140, 75), and both rectangles are centred on (150, 80). Colour end points
// are set by Init alone; later size changes leave them as they are.
void HUDWindowManager::BuildZoom(bool withColour)
{
    const BURect rect = mFrame.GetSizeAndPos();
    const BXVector2 size(rect.mWidth, rect.mHeight);
    const BXVector2 pos(rect.mX, rect.mY);
    const BXVector2 startSize(size.x * kZoomStart, size.y * kZoomStart);
    const BXVector2 startPos(pos.x - (startSize.x - size.x) * kHalf, pos.y - (startSize.y - size.y) * kHalf);
    mFrame.AnimSetTranslation(startPos, pos, kNoResourceHandle, kNoResourceHandle);
    mFrame.AnimSetScaling(startSize, size, kNoResourceHandle, kNoResourceHandle);
    if (withColour) {
        const BXVector4 colour = mFrame.GetColor();
        BXVector4 clear = colour;
        clear.w = 0.0f;
        mFrame.AnimSetColor(clear, colour, kNoResourceHandle, false);
    }
}

bool HUDWindowManager::FrameDone(float duration) const
{
    return mFrame.GetTime() >= duration;
}

void HUDWindowManager::SendShown(bool shown)
{
    BU_ASSERT(smpTopWindow != nullptr, "a dialog is shown or hidden without a shown place");
    BaseWindowComponentObj::Shown_MsgData message{shown, mContent, mCaption};
    Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgShown, &message);
}

void HUDWindowManager::EnterIdle(uint32_t)
{
    mfTimer = 0.0f;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_0);
    // A dialog that was pushed out still has mbKeep set, so its place stays queued for another
    // turn. A finished one gets kMsgFree before its object is killed, while there is still a
    // receiver, and then its place is cleared for reuse.
    if (smpTopWindow != nullptr && !smpTopWindow->mbKeep) {
        Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgFree, nullptr);
        if (gpAPIGameObj != nullptr)
            gpAPIGameObj->Kill(smpTopWindow->mhDialog, nullptr);
        *smpTopWindow = WindowComponentParams{};
    }
    smpTopWindow = nullptr;
}

void HUDWindowManager::UpdateIdle(float)
{
    const float dt = Delta();
    mfTimer += dt;
    if (smbDirty) {
        WindowComponentParams* best = nullptr;
        // Priority 0 is never chosen. The strict comparison lets the lowest place win among
        // equals, so a dialog in a reused low place can come before one that was queued earlier.
        for (WindowComponentParams& place : smWindows) {
            if (place.mhDialog != kNoGameObjHandle && place.mucPriority > 0 &&
                (best == nullptr || place.mucPriority > best->mucPriority))
                best = &place;
        }
        if (best != nullptr) {
            smpTopWindow = best;
            SetNextState(STATE_IN, kSlot);
            mfTargetDimAlpha = best->mfDimAlpha;
            mfFadeInRate = RateFor(best->mfDimAlpha, best->mfInTime);
            mfFadeOutRate = RateFor(best->mfDimAlpha, best->mfOutTime);
        } else {
            // With nothing left to show, the dim layer fades out at the rate of the dialog shown
            // last. Between two dialogs the target goes from one alpha to the next without passing
            // through 0.
            mfTargetDimAlpha = 0.0f;
        }
        smbDirty = false;
    }
    AnimationStep(dt);
}

void HUDWindowManager::EnterIn(uint32_t)
{
    BU_ASSERT(smpTopWindow != nullptr, "zooming in without a dialog to show");
    // EnterOut leaves the reverse flag set, which would play the zoom backwards here.
    mFrame.SetFlags((mFrame.GetFlags() | kZoomFlags) & ~AnimatedHUD::kFlagReverse);
    mFrame.AnimSetTiming(smpTopWindow->mfInTime, 0.0f);
    mFrame.AnimReset();
    mFrame.SetVisible(true);
    mDimCover.SetVisible(smpTopWindow->mbDim);
    if (smpTopWindow->mbDim)
        DimScreen();
}

void HUDWindowManager::DimScreen()
{
    // The flag keeps a repeated call from saving the 0 written here as the value to restore.
    if (!mbDisplayChanged) {
        DisplayParams params;
        DisplayParamsStandIn::GetDisplayParameters(params);
        mfSavedDisplayValue = params.mfDisplayValue2;
        params.mfDisplayValue2 = 0.0f;
        DisplayParamsStandIn::SetDisplayParameters(params);
        mbDisplayChanged = true;
    }
    HUD side(kSideWindowName);
    if (!mbSideWindowHidden && side.IsVisible() && gpAPIHUD != nullptr) {
        gpAPIHUD->Activate(side.GetHandle(), false);
        mbSideWindowHidden = true;
    }
}

void HUDWindowManager::RestoreScreen()
{
    if (mbDisplayChanged) {
        DisplayParams params;
        DisplayParamsStandIn::GetDisplayParameters(params);
        params.mfDisplayValue2 = mfSavedDisplayValue;
        DisplayParamsStandIn::SetDisplayParameters(params);
        mbDisplayChanged = false;
    }
    // Between two dimming dialogs the side window stays down.
    if (mbSideWindowHidden && !mNextCover.IsVisible() && gpAPIHUD != nullptr) {
        gpAPIHUD->Activate(HUD(kSideWindowName).GetHandle(), true);
        mbSideWindowHidden = false;
    }
}

void HUDWindowManager::UpdateIn(float)
{
    const float dt = Delta();
    // The time is tested before AnimationStep advances it, so the end of the zoom is noticed one
    // update after it is reached. mNextCover is dropped only now because it bridges the gap until
    // this frame is fully open.
    if (FrameDone(smpTopWindow->mfInTime)) {
        mCaption.SetVisible(true);
        mContent.SetVisible(true);
        mNextCover.SetVisible(false);
        SendShown(true);
        SetNextState(smpTopWindow->mfLoopDelay > 0.0f ? STATE_IN_DELAY : STATE_LOOP, kSlot);
    }
    AnimationStep(dt);
}

void HUDWindowManager::EnterInDelay(uint32_t)
{
    mfTimer = 0.0f;
}

void HUDWindowManager::UpdateInDelay(float)
{
    const float dt = Delta();
    if (smpTopWindow->mfLoopDelay >= 0.0f) {
        mfTimer += dt;
        if (mfTimer >= smpTopWindow->mfLoopDelay)
            SetNextState(STATE_LOOP, kSlot);
    }
    AnimationStep(dt);
}

void HUDWindowManager::EnterLoop(uint32_t)
{
    bool active = true;
    Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgActive, &active);
}

void HUDWindowManager::UpdateLoop(float)
{
    const float dt = Delta();
    // A negative delay keeps the dialog open with animation only: it gets no update message, and a
    // stronger dialog does not push it out.
    if (smpTopWindow->mfLoopDelay < 0.0f) {
        AnimationStep(dt);
        return;
    }
    if (smbDirty) {
        // Pushed out: the place stays queued and is shown again later.
        SetNextState(STATE_OUT, kSlot);
    } else {
        // The dialog answers in the same structure. mbDone is read straight after sending, so the
        // message has to be handled before Send returns.
        BaseWindowComponentObj::Update_MsgData update{dt, false};
        Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgUpdate, &update);
        if (update.mbDone) {
            // Clearing mbKeep lets EnterIdle free the place, and smbDirty makes UpdateIdle look
            // for the next dialog; without it the remaining ones would stay queued unseen.
            smpTopWindow->mbKeep = false;
            smbDirty = true;
            Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgClosed, nullptr);
            SetNextState(STATE_OUT, kSlot);
        }
    }
    AnimationStep(dt);
}

void HUDWindowManager::ExitLoop(uint32_t)
{
    bool active = false;
    Send(smpTopWindow->mhDialog, BaseWindowComponentObj::kMsgActive, &active);
}

void HUDWindowManager::EnterOut(uint32_t)
{
    // Looks ahead with the same choice as UpdateIdle, leaving out the closing dialog. If the next
    // one dims, mNextCover goes up now, which also tells RestoreScreen to keep the side window
    // down.
    const WindowComponentParams* next = nullptr;
    for (const WindowComponentParams& place : smWindows) {
        if (&place != smpTopWindow && place.mhDialog != kNoGameObjHandle && place.mucPriority > 0 &&
            (next == nullptr || place.mucPriority > next->mucPriority))
            next = &place;
    }
    if (next != nullptr && next->mbDim)
        mNextCover.SetVisible(true);
    SendShown(false);
    mFrame.SetFlags(mFrame.GetFlags() | kZoomFlags | AnimatedHUD::kFlagReverse);
    mFrame.AnimSetTiming(smpTopWindow->mfOutTime, 0.0f);
    mFrame.AnimReset();
    mCaption.SetVisible(false);
    mContent.SetVisible(false);
}

void HUDWindowManager::UpdateOut(float)
{
    const float dt = Delta();
    if (FrameDone(smpTopWindow->mfOutTime)) {
        SetNextState(STATE_IDLE, kSlot);
        mFrame.SetVisible(false);
        mDimCover.SetVisible(false);
        RestoreScreen();
    }
    AnimationStep(dt);
}

void HUDWindowManager::AnimationStep(float dt)
{
    mFrame.AnimUpdate(dt);
    if (std::fabs(mfTargetDimAlpha - mfDimAlpha) < kDimSnap) {
        mfDimAlpha = mfTargetDimAlpha;
        mDimLayer.SetVisible(mfTargetDimAlpha > kDimVisible);
        return;
    }
    const bool rising = mfTargetDimAlpha > mfDimAlpha;
    const float rate = rising ? mfFadeInRate : mfFadeOutRate;
    if (rate == 0.0f)
        mfDimAlpha = mfTargetDimAlpha;
    else if (rising)
        mfDimAlpha = std::fmin(mfDimAlpha + rate * dt, mfTargetDimAlpha);
    else
        mfDimAlpha = std::fmax(mfDimAlpha - rate * dt, mfTargetDimAlpha);
    mDimLayer.SetAlpha(mfDimAlpha, false);
    mDimLayer.SetVisible(true);
}
