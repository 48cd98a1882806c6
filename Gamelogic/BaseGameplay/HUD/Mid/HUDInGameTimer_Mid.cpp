/*
 * Shows the time of another object as a clock. The object that sends the bind action becomes the
 * timer, and while it is bound each update asks it for its time by message and rewrites the text
 * if the value changed. After an unbind the last time stays on screen for a linger period, and
 * then the HUD manager is asked to hide the entry.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInGameTimer_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = BaseHUDElement::STATE_COUNT;
constexpr float kSecondsPerMinute = 60.0f;
// Minutes are padded with a space and seconds with a zero, so 65 seconds reads " 1:05".
constexpr char kClockFormat[] = "%2d:%02d";

} // namespace

BaseObject* GLInstanciateHUDInGameTimer_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDInGameTimer_Mid>(args, first, second);
}

HUDInGameTimer_Mid::HUDInGameTimer_Mid(const BaseArgs* args) : BaseHUDElement(args, false, kStateCount, kElementSlot)
{
    SetTransitions(TRANSITION_DOWN, TRANSITION_UP);
}

HUDInGameTimer_Mid::~HUDInGameTimer_Mid()
{
    HUDManager::RemoveHUD(kHUDEntry);
}

void HUDInGameTimer_Mid::Init()
{
    SetBaseWindow(HUD(kBaseWindowName).GetHandle());
    BaseHUDElement::Init();
}

void HUDInGameTimer_Mid::PostInit()
{
    // The element starts in no state; binding a timer is what brings it up.
    SetNextState(kNoState, kElementSlot);
    HUDManager::AddHUD(kHUDEntry, kSelf, 1, 0.0f);
}

uint32_t HUDInGameTimer_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseHUDElement::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionBind:
        mhTimerObject = context->mhSender;
        if (mhTimerObject != kNoGameObjHandle) {
            // The text is written before the element is shown, so it does not appear with an older
            // time.
            ShowTime();
            HUDManager::ShowHUDElement(kHUDEntry, true, true);
        }
        return 1;
    case kActionUnbind:
        mhTimerObject = kNoGameObjHandle;
        // The countdown starts afresh at each unbind and is run down in UpdateImp.
        mfLingerTime = kLingerTime;
        return 1;
    default:
        return BaseHUDElement::HandleAction(context);
    }
}

void HUDInGameTimer_Mid::UpdateImp(float dt)
{
    // A timer object that was killed without unbinding is treated as gone too, so no message is
    // sent to it.
    if (mhTimerObject == kNoGameObjHandle || GLAPIGameObj::IsKilled(mhTimerObject, nullptr)) {
        mfLingerTime -= dt;
        if (mfLingerTime < 0.0f)
            HUDManager::ShowHUDElement(kHUDEntry, false, true);
        return;
    }
    ShowTime();
}

void HUDInGameTimer_Mid::ShowTime()
{
    BU_ASSERT(mhTimerObject != kNoGameObjHandle, "showing the time with no timer bound");
    // Stays 0 if the object does not write an answer.
    float time = 0.0f;
    gpAPILogic->SendMessage(mhTimerObject, nullptr, kMsgGetTime, &time);
    // An unchanged time skips the formatting and the text update.
    if (time == mfShownTime)
        return;
    mfShownTime = time;
    // Both casts drop the fraction: 75.5 gives 1 minute, and the remaining 15.5 gives 15 seconds.
    const int minutes = static_cast<int>(time * (1.0f / kSecondsPerMinute));
    const int seconds = static_cast<int>(time - static_cast<float>(minutes) * kSecondsPerMinute);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndSetString(mHud.GetHandle(), kClockFormat, minutes, seconds);
}
