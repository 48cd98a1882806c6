/*
 * Drives a goal strip through four states: waiting out an initial delay, shown, away until a
 * repeat is due, and disabled. Messages set the goal and the hold flag and ask for states, while
 * the step functions advance mfElapsed and compare it with the times of the current goal. One
 * slide animation serves both ways, forwards to appear and reversed to leave. Each state's step
 * keeps updating it, so a slide begun in one state can finish in the next. The object's handle is
 * published in a static from construction to destruction.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDGoalReminder.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kFirstParamBlock = 0;
constexpr uint32_t kNoSound = 0xFFFFFFFFu;

GameObjHandle Self()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

} // namespace

BaseObject* GLInstanciateHUDGoalReminder(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDGoalReminder>(args, first, second);
}

HUDGoalReminder::HUDGoalReminder(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INITIAL_DELAY, static_cast<StepFn>(&HUDGoalReminder::UpdateInitialDelay),
               static_cast<TransitionFn>(&HUDGoalReminder::EnterInitialDelay), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDGoalReminder::UpdateActive),
               static_cast<TransitionFn>(&HUDGoalReminder::EnterActive),
               static_cast<TransitionFn>(&HUDGoalReminder::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TIMED_OUT, static_cast<StepFn>(&HUDGoalReminder::UpdateTimedOut),
               static_cast<TransitionFn>(&HUDGoalReminder::EnterTimedOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DISABLED, static_cast<StepFn>(&HUDGoalReminder::UpdateDisabled), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    smGoalReminderObj = Self();
    gpAPIGameObj->SetScaleWithEngine(kSelf, nullptr, false);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    if (gpAPIResource != nullptr) {
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundBlockName);
        const GLParamBlock* block =
            resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, kFirstParamBlock) : nullptr;
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        // The type is checked because PlaySound reads at fixed offsets. Without a matching block
        // the pointer stays null and the strip makes no sound.
        if (data != nullptr && data->muiTypeId == kSoundBlockType)
            mpSoundBlock = data;
    }
    // Nothing is shown until a goal is set or held.
    SetNextState(STATE_DISABLED, 0);
}

HUDGoalReminder::~HUDGoalReminder()
{
    smGoalReminderObj = kNoGameObjHandle;
}

// Parked off screen: the slide at its start, to the left of the strip's place.
void HUDGoalReminder::Init()
{
    BaseLogic::Init();
    mStrip.Init(kStripName);
    mStrip.SetVisible(true);
    const BXVector2 home = mStrip.GetPos();
    // With a width of 300 and a home of (20, 50), the slide runs from (-300, 50) to (20, 50). The
    // home position has to be read before the animation moves the strip.
    mStrip.AnimSetTranslation(BXVector2(-mStrip.GetWidth(), home.y), home, kNoResourceHandle, kNoResourceHandle);
    mStrip.AnimSetNotifications(kSelf, 0);
    mStrip.SetFlags(mStrip.GetFlags() | AnimatedHUD::kFlagReverse);
    mStrip.AnimSetTime(1.0f);
    mText.Init(kTextName);
    mText.SetAlternateTextColor(kAlternateColorSlot, kAlternateColor);
}

// The step functions take their time from here and ignore the step passed to them.
float HUDGoalReminder::Delta() const
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

uint32_t HUDGoalReminder::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAppear:
    case kMsgVisible:
        if (data != nullptr)
            mStrip.SetVisible(*static_cast<const uint8_t*>(data) != 0);
        break;
    case kMsgShowStrip:
        mStrip.SetVisible(true);
        break;
    case kMsgHideStrip:
        mStrip.SetVisible(false);
        break;
    case kMsgSetGoal:
        if (data != nullptr)
            SetGoal(*static_cast<const GoalMsg*>(data));
        break;
    case kMsgHold:
        // Holding needs a text. A null payload, a zero byte or an empty goal releases the hold
        // instead; a release asks for no state and just lets the display time run on.
        mbHeld = data != nullptr && *static_cast<const uint8_t*>(data) != 0 && muiLength != 0;
        if (mbHeld)
            SetNextState(STATE_ACTIVE, 0);
        break;
    case kMsgClear:
        // The stored goal is not wiped here but in UpdateDisabled. A goal set before that takes
        // the request back.
        mbClearRequested = true;
        SetNextState(STATE_DISABLED, 0);
        break;
    case kMsgGetWindow:
        if (data != nullptr)
            *static_cast<HUDWndHandle*>(data) = mStrip.GetHandle();
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

// Level data may fill all 128 characters without a terminator: at most
// 127 are taken and the copy always ends with one.
void HUDGoalReminder::SetGoal(const GoalMsg& goal)
{
    muiLength = 0;
    while (muiLength < kTextUnits - 1 && goal.text[muiLength] != 0) {
        maText[muiLength] = goal.text[muiLength];
        ++muiLength;
    }
    maText[muiLength] = 0;
    BU_ASSERT(muiLength < kTextUnits, "goal text past its buffer");
    mfDisplayTime = goal.displayTime;
    mfInitialDelay = goal.initialDelay;
    mfRepeatInterval = goal.repeatInterval;
    mbClearRequested = false;
    // A new goal during the delay starts the delay again. While the strip is shown, the text is
    // swapped in place and its time restarts, with no new slide or sound. From the other two
    // states the goal goes through its delay, or straight to active if the delay is 0 or less.
    switch (GetCurrentState(0)) {
    case STATE_INITIAL_DELAY:
        mfElapsed = 0.0f;
        break;
    case STATE_ACTIVE:
        mfElapsed = 0.0f;
        ShowText();
        break;
    default:
        SetNextState(mfInitialDelay <= 0.0f ? STATE_ACTIVE : STATE_INITIAL_DELAY, 0);
        break;
    }
}

void HUDGoalReminder::ShowText()
{
    // Upper case is made in a copy, so GetText keeps returning the text as it was set. The zeroed
    // buffer also terminates the copy, since muiLength is at most 127.
    char16_t upper[kTextUnits] = {};
    for (uint32_t i = 0; i < muiLength; ++i)
        upper[i] = maText[i];
    if (gpAPIString != nullptr)
        gpAPIString->WStrUpper(upper);
    mText.FitString(upper, muiLength);
}

void HUDGoalReminder::PlaySound(uint32_t offset)
{
    const uint32_t sound = mpSoundBlock != nullptr ? mpSoundBlock->ReadField<uint32_t>(offset, kNoSound) : kNoSound;
    if (sound != kNoSound)
        AudioUtilStandIn::TriggerAudioEvent(sound, Self(), AudioUtil::kWholeObjectKey);
}

void HUDGoalReminder::Slide(bool in, float time)
{
    const uint32_t flags = mStrip.GetFlags();
    // Only the reverse bit changes; the strip's other flags are kept.
    mStrip.SetFlags(in ? flags & ~AnimatedHUD::kFlagReverse : flags | AnimatedHUD::kFlagReverse);
    mStrip.AnimSetTiming(time, 0.0f);
    mStrip.AnimReset();
}

void HUDGoalReminder::EnterInitialDelay(uint32_t)
{
    mfElapsed = 0.0f;
}

void HUDGoalReminder::UpdateInitialDelay(float)
{
    const float dt = Delta();
    mStrip.AnimUpdate(dt);
    // A hold cuts the wait short: with a delay of 2 and a step of 0.1, elapsed becomes 2.1, which
    // is past the delay, and the active state is asked for.
    if (mbHeld)
        mfElapsed = mfInitialDelay;
    mfElapsed += dt;
    if (mfElapsed > mfInitialDelay)
        SetNextState(STATE_ACTIVE, 0);
}

void HUDGoalReminder::EnterActive(uint32_t)
{
    mfElapsed = 0.0f;
    ShowText();
    PlaySound(kShowSoundOffset);
    Slide(true, kSlideInTime);
}

void HUDGoalReminder::UpdateActive(float)
{
    const float dt = Delta();
    mStrip.AnimUpdate(dt);
    // The slide still advances while held, but the clock stands still, so the display time cannot
    // run out.
    if (mbHeld)
        return;
    mfElapsed += dt;
    // A repeat interval of 0 or less makes this a one-time goal that ends up disabled.
    if (mfElapsed > mfDisplayTime)
        SetNextState(mfRepeatInterval > 0.0f ? STATE_TIMED_OUT : STATE_DISABLED, 0);
}

// A held strip does not leave: Active is asked for again.
void HUDGoalReminder::ExitActive(uint32_t)
{
    if (mbHeld) {
        SetNextState(STATE_ACTIVE, 0);
        return;
    }
    // The slide begun here plays on in the timed-out or disabled state, whose steps update the
    // strip.
    PlaySound(kHideSoundOffset);
    Slide(false, kSlideOutTime);
}

void HUDGoalReminder::EnterTimedOut(uint32_t)
{
    mfElapsed = 0.0f;
}

void HUDGoalReminder::UpdateTimedOut(float)
{
    const float dt = Delta();
    mStrip.AnimUpdate(dt);
    mfElapsed += dt;
    // A repeat goes straight to active without the initial delay. With an interval of 20, the
    // strip returns on the first update past 20.
    if (mfElapsed > mfRepeatInterval)
        SetNextState(STATE_ACTIVE, 0);
}

void HUDGoalReminder::UpdateDisabled(float)
{
    mStrip.AnimUpdate(Delta());
    // The slide is updated before this test, so a strip on its way out keeps moving with or
    // without a clear.
    if (!mbClearRequested)
        return;
    // Only the stored goal is wiped. The text window is left alone, so the strip does not go blank
    // while it slides out. With the length at 0, a hold is refused until a new goal arrives.
    maText[0] = 0;
    muiLength = 0;
    mfDisplayTime = 0.0f;
    mfInitialDelay = 0.0f;
    mfRepeatInterval = 0.0f;
    mbClearRequested = false;
}
