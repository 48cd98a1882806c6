/*
 * Writes a text into a HUD window and takes the window down again on a timer, an action or a
 * message. The constructor looks up the string and Init the window; a show request then only sets
 * STATE_SHOWN, and EnterShown does the work and may start a timer. Hiding takes two steps: Hide
 * leaves the state and posts kMsgHidden, whose handler switches the window off and fires the
 * hidden list. muiTimer decides which timer message counts, so it has to follow each start and
 * hide.
 */
#include "Gamelogic/BaseGameplay/Trigger/DebugGameText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// The respawn broadcasts it answers.
constexpr uint32_t kGroups = TriggerHelper::kGroupRespawnPreparation | TriggerHelper::kGroupPostRespawn;

constexpr bool kScaledTime = true;

} // namespace

BaseObject* GLInstanciateDebugGameText(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DebugGameText>(args, first, second);
}

DebugGameText::DebugGameText(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Only an enter function is set, so the state does no work per update and lasts until a
    // message or action ends it.
    SetStateFn(STATE_SHOWN, nullptr, static_cast<TransitionFn>(&DebugGameText::EnterShown), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, kGroups);
    const uint32_t name =
        args != nullptr ? args->ReadField<uint32_t>(kStringOffset, TriggerHelper::kNoName) : TriggerHelper::kNoName;
    // Without the HUD API the handle is kNoString, the same value that makes EnterShown turn to
    // the inline text.
    muiText = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : HUDTxtChars::kNoString;
}

DebugGameText::~DebugGameText()
{
    if (muiTimer != kNoTimer)
        SwitchWindow(false);
}

void DebugGameText::Init()
{
    const BaseArgs* args = GetArgs();
    uint32_t name =
        args != nullptr ? args->ReadField<uint32_t>(kWindowOffset, TriggerHelper::kNoName) : TriggerHelper::kNoName;
    if (name == TriggerHelper::kNoName)
        name = kDefaultWindow;
    if (gpAPIHUD != nullptr)
        muiWindow = gpAPIHUD->FindHUDWndFromCRC(name);
}

uint32_t DebugGameText::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionShow:
        SetNextState(STATE_SHOWN, kExecutingSlot);
        return 1;
    case kActionHide:
        Hide();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t DebugGameText::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired:
        // Only the timer held in muiTimer may hide the text. If a second show has replaced timer A
        // with B, A's message goes to the base class and B's hides the window.
        if (data == nullptr || muiTimer == kNoTimer || static_cast<GOTimer::Message*>(data)->handle != muiTimer)
            return BaseLogic::HandleMessage(id, data);
        Hide();
        return 1;
    case TriggerHelper::kMsgRespawnPreparation:
        // Gone without the hidden list.
        if (muiTimer != kNoTimer)
            GLAPIGameObj::TimerKill(muiTimer);
        muiTimer = kNoTimer;
        SetNextState(kNoState, kExecutingSlot);
        return 1;
    case kMsgHidden:
        SwitchWindow(false);
        TriggerHelper::Fire(GetArgs(), kHiddenListOffset);
        return 1;
    case kMsgSwitch: {
        // The first byte of the payload is the switch; a missing payload counts as off.
        const bool on = data != nullptr && *static_cast<const uint8_t*>(data) != 0;
        GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr,
                               on ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
        if (on)
            SetNextState(STATE_SHOWN, kExecutingSlot);
        else
            Hide();
        return 1;
    }
    case kMsgCount: {
        uint32_t count = 0;
        // The count stays 0 without a payload. With the inline text "Wave" and a count of 3 the
        // line becomes "Wavex3"; the localised string plays no part here.
        if (data != nullptr)
            std::memcpy(&count, data, sizeof(count));
        char text[kTextBufferSize];
        GetInlineText(text);
        char line[kTextBufferSize];
        // An over-long text is cut to the buffer.
        if (std::snprintf(line, sizeof(line), "%sx%i", text, static_cast<int>(count)) < 0)
            return 1;
        // The line goes through "%s", so a percent sign in the text is printed and not read as a
        // format.
        if (gpAPIHUD != nullptr)
            gpAPIHUD->TextWndSetString(muiWindow, "%s", line);
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void DebugGameText::EnterShown(uint32_t)
{
    if (gpAPIHUD != nullptr) {
        if (muiText != HUDTxtChars::kNoString) {
            gpAPIHUD->TextWndSetText(muiWindow, muiText);
        } else {
            char text[kTextBufferSize];
            GetInlineText(text);
            gpAPIHUD->TextWndSetString(muiWindow, "%s", text);
        }
    }
    // The text is set before the window comes on, so the window does not appear with its previous
    // content.
    SwitchWindow(true);
    const BaseArgs* args = GetArgs();
    const float time = args != nullptr ? args->ReadField<float>(kDisplayTimeOffset, 0.0f) : 0.0f;
    if (time > 0.0f)
        muiTimer = GLAPIGameObj::TimerSingleShot(TriggerHelper::kSelf, nullptr, kTimerValue, time, kScaledTime);
}

// The window goes off and the list fires at the next flush.
void DebugGameText::Hide()
{
    SetNextState(kNoState, kExecutingSlot);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TriggerHelper::kSelf, nullptr, kMsgHidden, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // The timer is forgotten, not killed. Its message may still arrive, but it then fails the
    // handle test in HandleMessage and cannot hide a later show.
    muiTimer = kNoTimer;
}

void DebugGameText::SwitchWindow(bool on) const
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Activate(muiWindow, on);
}

void DebugGameText::GetInlineText(char* out) const
{
    // Terminating the buffer first makes each early return below yield an empty string.
    out[0] = '\0';
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kInlineTextOffset, sizeof(uint16_t)))
        return;
    const uint16_t link = args->ReadField<uint16_t>(kInlineTextOffset, 0);
    // The link counts from its own field, not from the start of the record: a link of 8 gives 20 +
    // 8 = 28.
    const size_t start = kInlineTextOffset + link;
    if (link == 0 || start >= args->muiSize)
        return;
    const char* text = reinterpret_cast<const char*>(args) + start;
    // The scan stops at the record's end even if no terminator is there, and at 255 characters to
    // leave room for one. In a 40-byte record with the text at 28, at most 12 bytes are read.
    const size_t length = strnlen(text, std::min<size_t>(args->muiSize - start, kTextBufferSize - 1));
    std::memcpy(out, text, length);
    out[length] = '\0';
}
