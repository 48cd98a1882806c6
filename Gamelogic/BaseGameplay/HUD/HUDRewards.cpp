/*
 * Runs a message through intro, active and outro states, driven by level actions. The show action
 * stores time, text and colour in members, and Start then switches the object on and requests the
 * intro. Each state requests the next one: the intro when its slide ends, the active state on
 * confirm or timeout, and the outro ends in no state. Leaving the outro hides the window, switches
 * the object off and resets the stored values, which makes room for the next show.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDRewards.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr size_t kFirstArgOffset = BaseArgs::kHeaderSize;
constexpr size_t kArgWord = sizeof(uint32_t);
// Positions of the show action's arguments, counted in 4-byte words after the header: SHOW_BLUE is
// 4, so it is read 16 bytes past the header. The order must match the action's layout.
enum ShowArg_e : uint32_t { SHOW_TIME, SHOW_STRING, SHOW_RED, SHOW_GREEN, SHOW_BLUE, SHOW_ALPHA };
constexpr float kByteScale = 255.0f;
constexpr unsigned int kActivateOff = 0;
const RGBA kDefaultColour(0, 0, 0, 255);
// The message rises from one screen height below.
const BXVector2 kSlideFrom(0.0f, 1.0f);

// Turns a 0 to 1 float into a byte, dropping the fraction: 1.0 gives 255 and 0.5 gives 127, from
// 127.5. A missing field falls back to 0.
uint8_t Channel(const BaseArgs* action, uint32_t index)
{
    const float unit = action->ReadField<float>(kFirstArgOffset + index * kArgWord, 0.0f);
    return static_cast<uint8_t>(unit * kByteScale);
}

} // namespace

BaseObject* GLInstanciateHUDRewards(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDRewards>(args, first, second);
}

// Only the outro has an exit function, because the clean-up belongs to the end of the whole
// sequence.
HUDRewards::HUDRewards(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mhText(HUDTxtChars::kNoString), mColour(kDefaultColour)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDRewards::UpdateIntro),
               static_cast<TransitionFn>(&HUDRewards::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDRewards::UpdateActive),
               static_cast<TransitionFn>(&HUDRewards::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDRewards::UpdateOutro),
               static_cast<TransitionFn>(&HUDRewards::EnterOutro), static_cast<TransitionFn>(&HUDRewards::ExitOutro),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void HUDRewards::Init()
{
    BaseLogic::Init();
    mRoot.Init(kRootName);
    HUD lowerRoot;
    lowerRoot.InitFromHandle(HUDWindowBC::kLowerRoot);
    mRoot.SetParent(lowerRoot);
    // The resting place is taken once, before any slide has moved the root; both slides are
    // computed from it.
    mvStart = mRoot.GetPos();
    mText.Init(kTextName);
}

void HUDRewards::Start()
{
    // ExitOutro switches the object off, so a later message has to switch it on again.
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_INTRO, 0);
}

// Starts the sequence with whatever is stored. After a finished message that means no text, the
// default colour and a display time of 0, so it waits for confirm.
uint32_t HUDRewards::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    Start();
    return 1;
}

uint32_t HUDRewards::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionShow: {
        // One message at a time: a show while one is up is dropped.
        if (GetCurrentState(0) != kNoState || GetNextState(0) != kNoState)
            return 1;
        mfDisplayTime = action->ReadField<float>(kFirstArgOffset + SHOW_TIME * kArgWord, 0.0f);
        const uint32_t name = action->ReadField<uint32_t>(kFirstArgOffset + SHOW_STRING * kArgWord, kNoName);
        // Without the HUD interface the text stays kNoString, and EnterIntro then clears the text
        // window.
        mhText = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : HUDTxtChars::kNoString;
        mColour = RGBA(Channel(action, SHOW_RED), Channel(action, SHOW_GREEN), Channel(action, SHOW_BLUE),
                       Channel(action, SHOW_ALPHA));
        Start();
        return 1;
    }
    case kActionHide:
        SetNextState(STATE_OUTRO, 0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// Both directions use the same path, from one unit below the resting place up to it; the reverse
// flag alone makes it a slide out. With a rest position of (0.2, 0.3) the path runs from (0.2,
// 1.3) to (0.2, 0.3). The reset comes last, once flags, timing and path are set.
void HUDRewards::Slide(bool in)
{
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, MenuKit::kSlideCurveName)
                                     : kNoResourceHandle;
    mRoot.SetFlags(in ? 0u : uint32_t{AnimatedHUD::kFlagReverse});
    mRoot.AnimSetTiming(kSlideTime, 0.0f);
    mRoot.AnimSetTranslation(mvStart + kSlideFrom, mvStart, curve, curve);
    mRoot.AnimReset();
}

void HUDRewards::EnterIntro(uint32_t)
{
    Slide(true);
    if (mhText != HUDTxtChars::kNoString)
        mText.SetText(mhText);
    else
        mText.ClearText();
    mRoot.SetColor(mColour, false);
    mRoot.SetVisible(true);
    mText.SetVisible(true);
}

void HUDRewards::UpdateIntro(float dt)
{
    mRoot.AnimUpdate(dt);
    if (mRoot.GetTime() >= mRoot.GetDuration())
        SetNextState(STATE_ACTIVE, 0);
}

void HUDRewards::EnterActive(uint32_t)
{
    // Only a message without a time limit shows the confirm icon, and the button layer is cleared
    // first so that no earlier buttons stay beside it. The confirm input also closes a timed
    // message.
    if (mfDisplayTime == 0.0f) {
        HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
        HUDButtonHelper::AddButton(kConfirmIcon, HUDBUTTONHELPERLAYER_2);
    }
    mfElapsed = 0.0f;
}

void HUDRewards::UpdateActive(float dt)
{
    mfElapsed += dt;
    const bool confirmed =
        gpAPIInput != nullptr && gpAPIInput->GetInput(kConfirmInput, MenuKit::kMenuInputContext) != 0.0f;
    // The test against 0 is needed because the elapsed time is at once at or above 0, which would
    // close an untimed message on its first update. With a display time of 3 the message leaves
    // when the elapsed time reaches 3.
    if (confirmed || (mfDisplayTime != 0.0f && mfElapsed >= mfDisplayTime))
        SetNextState(STATE_OUTRO, 0);
}

void HUDRewards::EnterOutro(uint32_t)
{
    Slide(false);
}

void HUDRewards::UpdateOutro(float dt)
{
    mRoot.AnimUpdate(dt);
    // Going to no state runs ExitOutro and lets HandleAction accept a new show.
    if (mRoot.GetTime() >= mRoot.GetDuration())
        SetNextState(kNoState, 0);
}

void HUDRewards::ExitOutro(uint32_t)
{
    mRoot.SetVisible(false);
    gpAPIGameObj->Activate(kSelf, nullptr, kActivateOff);
    // Resetting the stored values keeps a later activate message from repeating this message's
    // text and colour.
    mfDisplayTime = 0.0f;
    mhText = HUDTxtChars::kNoString;
    mColour = kDefaultColour;
}
