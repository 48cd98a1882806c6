/*
 * A touch button whose game object starts inactive and is then switched by messages. The end of a
 * cutscene and a respawn turn on both the object and the clickable base, while a cutscene start
 * and the death transition turn both off. A separate visibility message passes through
 * ApplyVisibility, where the hero's power state may replace the requested value.
 */
#include "Gamelogic/Common/HUD/InGameClickButton.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;

// What a power state asks of the window: shown, hidden, or left alone.
enum class PowerVisibility { Shown, Hidden, Unchanged };

PowerVisibility ForPowerState(uint8_t state)
{
    switch (state) {
    case 1:
    case 2:
    case 4:
        return PowerVisibility::Shown;
    case 0:
    case 3:
        return PowerVisibility::Hidden;
    default:
        return PowerVisibility::Unchanged;
    }
}

} // namespace

BaseObject* GLInstanciateInGameClickButton(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* button = GLInstanciate<InGameClickButton>(args, first, second);
    // Created inactive: the lower-screen HUD activates it.
    if (button != nullptr && GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    return button;
}

InGameClickButton::InGameClickButton(const BaseArgs* args) : ClickableHUD(args) {}

void InGameClickButton::Init()
{
    ClickableHUD::Init();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    mpButtonArgs = GetArgs();
}

void InGameClickButton::ApplyVisibility(bool visible)
{
    // Until Init has cached the arguments the rule reads as 0, so the requested flag is used as it
    // is.
    const uint32_t rule = mpButtonArgs != nullptr ? mpButtonArgs->ReadField<uint32_t>(kArgVisibilityRule, 0) : 0;
    if (rule == kRuleFollowPowerState) {
        // Under this rule the caller's flag is discarded: state 3 hides the window even when asked
        // to show it, and state 2 shows it even when asked to hide it. State 7 leaves it as it
        // was. The state is read only when a visibility message arrives, so a later change of
        // power needs another message to take effect.
        const PowerVisibility power = ForPowerState(PlayerData::smPlayerInfo.muiPowerState);
        if (power == PowerVisibility::Unchanged)
            return;
        visible = power == PowerVisibility::Shown;
    }
    SetVisible(visible);
}

uint32_t InGameClickButton::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCutsceneEnd:
    case kMsgPostRespawn:
        if (!GLAPIGameObj::IsActive(kSelf, nullptr))
            GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        // Runs even when the object was already active, so the base's own state is renewed on each
        // of these messages.
        Activate(nullptr);
        return 1;
    case kMsgCutsceneStart:
    case kMsgDeathTransition:
        if (GLAPIGameObj::IsActive(kSelf, nullptr))
            GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
        Deactivate();
        return 1;
    case kMsgSetVisible:
        // Null data changes nothing, yet the message still returns 1 and does not reach the base
        // class.
        if (data != nullptr)
            ApplyVisibility(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    default:
        return ClickableHUD::HandleMessage(id, data);
    }
}
