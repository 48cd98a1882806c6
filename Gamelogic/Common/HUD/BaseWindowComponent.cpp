/*
 * Supplies what dialog components share: default settings, two extra windows, the result message
 * to the requester, menu sounds, input polling, touch tests and text output. Initialize sets the
 * defaults and looks up the sound record that PlaySound later reads. TouchedWindow finds the
 * window under the touch, and Touches tells whether that hit belongs to a given entry. Format and
 * ShowText work as a pair, with the plain text as the fallback. The gpAPI pointers are tested for
 * null, so a missing service gives an empty result or no action.
 */
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"

#include <algorithm>
#include <string>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Graphics/GRScreens.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kFirstBlock = 0;
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
constexpr float kAxisLimit = 1.0f;

} // namespace

const BaseArgs* BaseWindowComponent::FindMenuSounds()
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kMenuSoundsName);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstBlock);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // The type id is compared before the record is handed out, because PlaySound reads fields from
    // it by plain offset.
    return data != nullptr && data->muiTypeId == kMenuSoundsType ? data : nullptr;
}

BaseWindowComponent::~BaseWindowComponent()
{
    // DropComponent has to clear mpHolder as well, which the assert below checks.
    if (mpHolder != nullptr)
        mpHolder->DropComponent();
    BU_ASSERT(mpHolder == nullptr, "a dialog object still holds a destroyed component");
}

void BaseWindowComponent::Initialize(bool ownedByCreator, bool showSecondWindow)
{
    mucPriority = kDefaultPriority;
    muiInputFlags = kInputButtons;
    mfLoopDelay = 0.0f;
    mfInTime = kDefaultInTime;
    mfOutTime = kDefaultOutTime;
    mfDimAlpha = kDefaultDimAlpha;
    mucFlags = ownedByCreator ? kFlagOwned : 0;
    std::fill(std::begin(mahCaptions), std::end(mahCaptions), kNoString);
    muiCaptionCount = 1;
    muiCaptionIndex = 0;
    mpMenuSounds = FindMenuSounds();
    mbShowSecondWindow = showSecondWindow;
}

void BaseWindowComponent::NotifyVisible(bool shown)
{
    mExtraWindow1.SetVisible(shown);
    // Hiding hides both windows, but showing brings up the second one only when mbShowSecondWindow
    // is set.
    mExtraWindow2.SetVisible(shown && mbShowSecondWindow);
}

void BaseWindowComponent::SendResult(unsigned int id, GameObjHandle requester)
{
    Answer(id, requester, BaseWindowComponentResult::KIND_BASE, 0);
}

void BaseWindowComponent::Answer(unsigned int id, GameObjHandle requester, uint8_t kind, uint8_t answer)
{
    // The result lives in this stack frame, so a receiver has to copy what it wants to keep.
    BaseWindowComponentResult result{id, kind, answer};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(requester, nullptr, kMsgResult, &result);
}

void BaseWindowComponent::PlaySound(uint32_t offset, bool onSoundObject) const
{
    if (mpMenuSounds == nullptr)
        return;
    // kNoEvent is both the fallback for the read and the mark of a silent entry, so one test
    // covers the two.
    const uint32_t event = mpMenuSounds->ReadField<uint32_t>(offset, kNoEvent);
    if (event == kNoEvent)
        return;
    const GameObjHandle object = onSoundObject ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSoundObjectName)
                                               : GLAPIGameObj::GetGameObj(kSelf, nullptr);
    AudioUtilStandIn::TriggerAudioEvent(event, object, kSoundPriority);
}

bool BaseWindowComponent::IsDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kInputMask);
}

float BaseWindowComponent::Axis(uint32_t input)
{
    const float value = gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kInputMask) : 0.0f;
    // Keeps a reading within -1 to 1: 1.25 becomes 1, and -0.5 stays as it is.
    return std::clamp(value, -kAxisLimit, kAxisLimit);
}

HUDWndHandle BaseWindowComponent::TouchedWindow()
{
    // IsDown is false without an input API, so the reads below need no null test of their own.
    if (gpAPIHUD == nullptr || !IsDown(kInputTouch))
        return HUD::kNoWindow;
    // The position is scaled to a fraction of the lower screen: an x of half kWidth gives 0.5.
    const BUVector2 point(gpAPIInput->GetInput(kInputTouchX, kInputMask) / LowerScreenStandIn::kWidth,
                          gpAPIInput->GetInput(kInputTouchY, kInputMask) / LowerScreenStandIn::kHeight);
    return gpAPIHUD->HitTest(point, SCREEN_BOTTOM);
}

bool BaseWindowComponent::Touches(HUDWndHandle hit, const HUD& window)
{
    if (hit == HUD::kNoWindow || !window.IsValid())
        return false;
    HUD at;
    at.InitFromHandle(hit);
    // A hit on a text or picture inside the entry counts as the entry.
    for (; at.IsValid(); at = at.GetParent()) {
        // This test comes before the one for the roots, so a root passed as window still matches
        // itself.
        if (at.GetHandle() == window.GetHandle())
            return true;
        if (at.GetHandle() == HUDWindowBC::kLowerRoot || at.GetHandle() == HUD::kUpperRoot)
            return false;
    }
    return false;
}

ResourceHandle BaseWindowComponent::FindStyle(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXT_STYLE, name)
                                    : kNoResourceHandle;
}

void BaseWindowComponent::Highlight(HUD& window, bool highlighted)
{
    window.SetTextStyle(FindStyle(highlighted ? kStyleHighlighted : kStyleNormal));
}

std::unique_ptr<char16_t[]> BaseWindowComponent::Format(uint32_t units, StringHandle text, va_list args)
{
    if (gpAPIString == nullptr || units == 0)
        return nullptr;
    // The size counts char16_t units with the terminator, so 32 units leave room for 31 units of
    // text. Zero was refused above because the last element is written below.
    auto buffer = std::make_unique<char16_t[]>(units);
    gpAPIString->VFormatWString(buffer.get(), units, text, args);
    // The buffer always ends its text.
    buffer[units - 1] = u'\0';
    return buffer;
}

void BaseWindowComponent::ShowText(HUD& window, const char16_t* formatted, StringHandle text)
{
    // Format returns null when it has no string API or no room, and the unformatted text is shown
    // then.
    if (formatted != nullptr)
        window.SetString(formatted, static_cast<unsigned int>(std::char_traits<char16_t>::length(formatted)));
    else
        window.SetText(text);
}

void BaseWindowComponent::BindLowerHidden(HUD& window, uint32_t name)
{
    window.Init(name);
    // Hidden before it is moved under the lower root, so it does not appear there until it is
    // shown.
    window.SetVisible(false);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndSetParent(window.GetHandle(), HUDWindowBC::kLowerRoot);
}
