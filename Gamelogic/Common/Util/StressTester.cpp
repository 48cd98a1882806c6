/*
 * Loads the levels of a list one after another, round and round, while a clock in the HUD shows
 * the time since activation. The activation message starts the clock, a repeating display timer
 * and the state whose Enter starts a load timer. When that fires, OnTimer activates the current
 * level, and the message that this level is active lets Update count the waiting time. Update then
 * steps the index and starts the next load timer, which closes the loop.
 */
#include "Gamelogic/Common/Util/StressTester.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTesterState = 0;
// The window flag that shows the clock.
constexpr uint32_t kShowFlag = 0x1;

} // namespace

const StressTester::LevelEntry StressTester::smLevelList[kLevelCount] = {{0, 0, 0}};

BaseObject* GLInstanciateStressTester(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StressTester>(args, first, second);
}

StressTester::StressTester(const BaseArgs* args) : BaseLogic(1, args)
{
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

void StressTester::Init()
{
    if (mbActive)
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
    SetStateFn(kTesterState, static_cast<StepFn>(&StressTester::Update),
               static_cast<TransitionFn>(&StressTester::Enter), nullptr, nullptr, nullptr, nullptr, kNoState);
    mClock = {};
}

uint32_t StressTester::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Activate();
        return 1;
    case kMsgIsActive:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mbActive;
        return 1;
    // Only the level the current entry asked for starts the waiting time; a message about another
    // level is accepted but changes nothing.
    case kMsgLevelActivated:
        if (data != nullptr && *static_cast<const uint32_t*>(data) == smLevelList[muiLevelIndex].muiLevel)
            mbLevelActivated = 1;
        return 1;
    case GOTimer::kMsgTimerFired:
        if (data != nullptr)
            OnTimer(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void StressTester::Activate()
{
    mbActive = 1;
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    // Must be set before Update steps the index, which takes a remainder by it.
    muiCycleLength = kLevelCount;
    GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const GameObjHandle notified = GLAPIGameObj::FindGameObjFromCRC(kNotifiedObjectType, kNotifiedObjectId);
    // The message carries the address of the local self, so the receiver can use it only during
    // the call.
    if (gpAPILogic != nullptr && notified != GOGameObj::kNoHandle)
        gpAPILogic->SendMessage(notified, nullptr, kMsgNotifyStart, &self);
    mClock = {};
    muiTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kDisplayTimerValue);
    GLAPIGameObj::TimerSetInterval(muiTimer, kDisplayInterval);
    GLAPIGameObj::TimerStart(muiTimer);
    SetNextState(kTesterState, kExecutingSlot);
}

void StressTester::OnTimer(void* data)
{
    GOTimer::Message* timer = static_cast<GOTimer::Message*>(data);
    if (timer->id == kLoadTimerValue) {
        const LevelEntry& entry = smLevelList[muiLevelIndex];
        CheckpointUtil::Reset();
        GameManager::SetCheckpointSectionIndex(entry.muiSection, entry.muiCheckpoint);
        LevelManager::ActivateLevel(entry.muiLevel, nullptr);
        RefreshClockText();
        // Each load gets a fresh timer from StartLoadTimer, so this one asks to be deleted. The
        // display timer is created once per activation and replies 0.
        timer->reply = GOTimer::kReplyDelete;
        return;
    }
    if (timer->id == kDisplayTimerValue) {
        RefreshClockText();
        timer->reply = 0;
    }
}

void StressTester::Enter(uint32_t)
{
    muiLevelIndex = 0;
    mbLevelActivated = 0;
    mfWaitTime = 0.0f;
    gpAPIHUD->WndAddFlags(gpAPIHUD->FindHUDWndFromCRC(kClockWindowId), kShowFlag);
    RefreshClockText();
    StartLoadTimer();
}

void StressTester::Update(float dt)
{
    // The clock also runs while a level loads, but the waiting time counts only once the level is
    // active.
    mClock.Advance(dt);
    if (!mbLevelActivated)
        return;
    mfWaitTime += dt;
    if (mfWaitTime <= kLevelWaitTime)
        return;
    // Cleared so that waiting begins again only when the next level reports in. The remainder
    // wraps the index: with a cycle of 3, index 2 is followed by 0.
    mbLevelActivated = 0;
    mfWaitTime = 0.0f;
    muiLevelIndex = (muiLevelIndex + 1) % muiCycleLength;
    StartLoadTimer();
}

void StressTester::StartLoadTimer()
{
    const unsigned int timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kLoadTimerValue);
    GLAPIGameObj::TimerSetInterval(timer, kLoadDelay);
    GLAPIGameObj::TimerStart(timer);
}

void StressTester::RefreshClockText()
{
    // The casts give %02d the int it expects and cut off fractions: 1 hour, 2 minutes and 3.7
    // seconds read 01.02.03.
    char text[kClockTextLength];
    gpAPIString->SPrintF(text, "%02d.%02d.%02d", static_cast<int>(mClock.muiHours), static_cast<int>(mClock.muiMinutes),
                         static_cast<int>(mClock.mfSeconds));
    char16_t wide[kClockTextLength] = {};
    gpAPIString->FormatCharString(wide, kClockTextLength, text);
    gpAPIHUD->TextWndSetText(gpAPIHUD->FindHUDWndFromCRC(kClockWindowId), gpAPIHUD->FindStringFromCRC(kClockStringId),
                             wide);
}
