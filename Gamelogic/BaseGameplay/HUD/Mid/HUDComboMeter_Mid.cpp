/*
 * Turns value messages into a count shown on one of two panels, with a short pop at each change.
 * HandleMessage stores the new count and maximum and calls UpdateValue, which picks the panel and
 * starts the pops; UpdateImp then advances the running animations. A count of zero means there is
 * nothing to show, and Appear refuses to show it.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDComboMeter_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = BaseHUDElement::STATE_COUNT;
// A pop goes out and back once, while the glow repeats for as long as it is updated.
constexpr uint32_t kPopFlags = AnimatedHUD::kFlagPingPong;
constexpr uint32_t kGlowFlags = AnimatedHUD::kFlagPingPong | AnimatedHUD::kFlagLoop;

} // namespace

BaseObject* GLInstanciateHUDComboMeter_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDComboMeter_Mid>(args, first, second);
}

HUDComboMeter_Mid::HUDComboMeter_Mid(const BaseArgs* args) : BaseHUDElement(args, false, kStateCount, kElementSlot) {}

// Takes back the table entry that PostInit registered.
HUDComboMeter_Mid::~HUDComboMeter_Mid()
{
    HUDManager::RemoveHUD(kHUDEntry);
}

void HUDComboMeter_Mid::Init()
{
    SetBaseWindow(HUD(kBaseWindowName).GetHandle());
    BaseHUDElement::Init();
    mNormalPanel.Init(kNormalPanelName);
    mNormalCount.Init(kNormalCountName);
    mMaxPanel.Init(kMaxPanelName);
    mMaxCount.Init(kMaxCountName);
    mGlow.Init(kGlowName);
    // The sizes are read before any pop has scaled the windows; Pop relies on them as the true
    // resting sizes.
    mvNormalCountSize = mNormalCount.GetSize();
    mvMaxCountSize = mMaxCount.GetSize();
}

void HUDComboMeter_Mid::PostInit()
{
    const BXVector2 size = mGlow.GetSize();
    mGlow.SetFlags(kGlowFlags);
    mGlow.AnimSetTiming(kGlowTime, 0.0f);
    // The glow swings between its own size and 1.25 times that size while its alpha goes from 1.0
    // to 0.2, so it is faintest when largest.
    mGlow.AnimSetCenteredScaling(size, size * kGlowSize, kNoResourceHandle, kNoResourceHandle);
    mGlow.AnimSetAlpha(1.0f, kGlowLowAlpha, kNoResourceHandle);
    mGlow.AnimReset();
    HUDManager::AddHUD(kHUDEntry, kSelf, 1, 0.0f);
    mNormalPanel.SetVisible(true);
    mMaxPanel.SetVisible(false);
}

uint32_t HUDComboMeter_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgValue: {
        if (data == nullptr)
            return 1;
        const auto* value = static_cast<const Value_MsgData*>(data);
        // A message with an unchanged count is dropped whole, its maximum included, so repeated
        // values do not restart the pop.
        if (value->count == muiCount)
            return 1;
        // Must be read before the count is overwritten: going from 0 to 5 is a first value, going
        // from 5 to 6 is not.
        const bool first = muiCount == 0;
        muiCount = value->count;
        muiMaximum = value->maximum;
        UpdateValue(first);
        return 1;
    }
    case kMsgActivate:
        // A missing payload is treated like a zero byte and hides the meter.
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0)
            Appear(true);
        else
            Disappear(false);
        return 1;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}

void HUDComboMeter_Mid::Appear(bool animate)
{
    if (muiCount != 0)
        BaseHUDElement::Appear(animate);
}

void HUDComboMeter_Mid::SetCountText(AnimatedHUD& window)
{
    const StringHandle format =
        gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kCountFormat) : HUDTxtChars::kNoString;
    window.SetText(format, muiCount);
}

void HUDComboMeter_Mid::Pop(AnimatedHUD& window, float scale)
{
    BU_ASSERT(&window == &mNormalCount || &window == &mMaxCount, "pop of a window that is not a count");
    const BXVector2 size = &window == &mNormalCount ? mvNormalCountSize : mvMaxCountSize;
    // A new count can arrive in the middle of a pop, so the window goes back to its resting size
    // first. Scaling from the current size would make it grow with each interrupted pop. A width
    // of 40 with scale 1.1 swells to 44 and returns to 40.
    window.SetSize(size);
    window.SetFlags(kPopFlags);
    window.AnimSetTiming(kPopHalfTime, 0.0f);
    window.AnimSetCenteredScaling(size, size * scale, kNoResourceHandle, kNoResourceHandle);
    window.AnimReset();
}

void HUDComboMeter_Mid::UpdateValue(bool first)
{
    if (muiCount == 0) {
        Disappear(false);
        return;
    }
    if (first)
        Appear(true);
    // With a maximum of 100, a count of 99 stays on the normal panel and 100 switches to the
    // other. Only the window on the chosen panel gets new text.
    const bool atMaximum = AtMaximum();
    SetCountText(atMaximum ? mMaxCount : mNormalCount);
    mNormalPanel.SetVisible(!atMaximum);
    mMaxPanel.SetVisible(atMaximum);
    // Both count windows are restarted, though UpdateImp advances only the one on the panel in
    // use.
    Pop(mNormalCount, kNormalPop);
    Pop(mMaxCount, kMaxPop);
    mbPopping = true;
}

void HUDComboMeter_Mid::UpdateImp(float dt)
{
    AnimatedHUD& count = AtMaximum() ? mMaxCount : mNormalCount;
    if (AtMaximum())
        mGlow.AnimUpdate(dt);
    // Between pops the count window is left alone; the glow above keeps running at the maximum.
    if (!mbPopping)
        return;
    count.AnimUpdate(dt);
    SetCountText(count);
    // Ping-pong done: past its time on the way back.
    mbPopping = count.GetTime() <= kPopHalfTime || (count.GetFlags() & AnimatedHUD::kFlagReverse) != 0;
}
