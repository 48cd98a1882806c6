/*
 * Adds two animations to a map point: an icon that pulses while waiting and a panel that slides in
 * on selection. Three states run in a ring: waiting for selection, sliding in, and waiting for the
 * selection to end. They do not receive the selection directly but poll mbSelected, which the base
 * class sets in Select and Unselect. Init must bind the animations to the windows and save the
 * panel's resting position before the states use them.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_AnimatedDescription.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"

namespace {

constexpr uint32_t kDescriptionCurrentSlot = BaseObject::kExecutingSlot;
constexpr float kDescriptionHalf = 0.5f;
// The panel slides in from one screen width to the side.
const BXVector2 kDescriptionSlideOffset(1.0f, 0.0f);

} // namespace

MapPOI_AnimatedDescription::MapPOI_AnimatedDescription(const BaseArgs* args) : MapPOI(STATE_COUNT, args)
{
    using Self_t = MapPOI_AnimatedDescription;
    SetStateFn(STATE_WAIT_SELECTION, static_cast<StepFn>(&Self_t::UpdateWaitSelection),
               static_cast<TransitionFn>(&Self_t::EnterWaitSelection), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SELECTED, static_cast<StepFn>(&Self_t::UpdateSelected),
               static_cast<TransitionFn>(&Self_t::EnterSelected), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAIT_UNSELECTION, static_cast<StepFn>(&Self_t::UpdateWaitUnselection), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

bool MapPOI_AnimatedDescription::Flag(uint32_t offset) const
{
    return GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(offset, 0) != 0;
}

float MapPOI_AnimatedDescription::Float(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

ResourceHandle MapPOI_AnimatedDescription::Curve(uint32_t offset) const
{
    const uint32_t name = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(offset, kNoName) : kNoName;
    if (gpAPIResource == nullptr || name == kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name);
}

void MapPOI_AnimatedDescription::Init()
{
    MapPOI::Init();
    if (mPanel.IsValid()) {
        mPanelAnim.InitFromHandle(mPanel.GetHandle());
        mvPanelPos = mPanel.GetPos();
        // Requesting the first state only with a valid panel is what lets EnterSelected assert
        // that the slide has one.
        if (Flag(kArgSlideOnSelect))
            SetNextState(STATE_WAIT_SELECTION, kDescriptionCurrentSlot);
    }
    if (Flag(kArgPulseIcon)) {
        mIconAnim.InitFromHandle(mIcon.GetHandle());
        const BXVector2 size = mIcon.GetSize();
        // Each scale is a pair of floats, x and then y four bytes later. A width of 0.1 with an x
        // scale of 1.2 gives 0.12.
        mvPulseSizeA = BXVector2(size.x * Float(kArgPulseScaleA), size.y * Float(kArgPulseScaleA + 4));
        mvPulseSizeB = BXVector2(size.x * Float(kArgPulseScaleB), size.y * Float(kArgPulseScaleB + 4));
    }
}

// The Selected state shows the description once its slide is set.
bool MapPOI_AnimatedDescription::Select()
{
    const bool selected = MapPOI::Select();
    // The base has just shown the panel at rest; hiding it again avoids a glimpse of it before the
    // slide. Without the slide flag it simply stays visible.
    if (mPanelAnim.IsValid() && Flag(kArgSlideOnSelect))
        HideDescription();
    return selected;
}

void MapPOI_AnimatedDescription::PulseTo(const BXVector2& size, float duration)
{
    mIconAnim.SetFlags(0);
    // Scaling starts from the current size, so a pulse begun partway through another does not
    // jump.
    mIconAnim.AnimSetCenteredScaling(mIcon.GetSize(), size, kNoResourceHandle, kNoResourceHandle);
    mIconAnim.AnimSetTiming(duration, Float(kArgPulseDelay));
    mIconAnim.AnimReset();
}

// The first half-cycle takes half the pulse duration.
void MapPOI_AnimatedDescription::EnterWaitSelection(uint32_t)
{
    if (Flag(kArgPulseIcon))
        PulseTo(mvPulseSizeB, Float(kArgPulseDuration) * kDescriptionHalf);
}

void MapPOI_AnimatedDescription::UpdateWaitSelection(float dt)
{
    if (mbSelected) {
        SetNextState(STATE_SELECTED, kDescriptionCurrentSlot);
        return;
    }
    if (!Flag(kArgPulseIcon))
        return;
    mIconAnim.AnimUpdate(dt);
    if (mIconAnim.GetTime() <= mIconAnim.GetDuration())
        return;
    const BXVector2 size = mIcon.GetSize();
    // The exact comparison counts on a finished leg ending on its target size; a size other than B
    // sends the icon to B.
    const bool atB = size.x == mvPulseSizeB.x && size.y == mvPulseSizeB.y;
    PulseTo(atB ? mvPulseSizeA : mvPulseSizeB, Float(kArgPulseDuration));
}

void MapPOI_AnimatedDescription::EnterSelected(uint32_t)
{
    // The selection may have ended between the state request and this entry; no slide is started
    // then.
    if (!mbSelected) {
        SetNextState(STATE_WAIT_SELECTION, kDescriptionCurrentSlot);
        return;
    }
    BU_ASSERT(mPanelAnim.IsValid(), "panel slide without a panel");
    // A panel resting at x 0.7 starts from -0.3 on the left or 1.7 on the right.
    const BXVector2 from =
        Flag(kArgSlideFromLeft) ? mvPanelPos - kDescriptionSlideOffset : mvPanelPos + kDescriptionSlideOffset;
    mPanelAnim.SetFlags(0);
    mPanelAnim.AnimSetTranslation(from, mvPanelPos, Curve(kArgSlideCurveX), Curve(kArgSlideCurveY));
    mPanelAnim.AnimSetTiming(Float(kArgSlideDuration), Float(kArgSlideDelay));
    mPanelAnim.SetFlags(kSlideInFlags);
    mPanelAnim.AnimReset();
    ShowDescription();
}

void MapPOI_AnimatedDescription::UpdateSelected(float dt)
{
    mPanelAnim.AnimUpdate(dt);
    // Losing the selection does not cut the slide short: Unselect hides the windows at once, and
    // the next state notices the cleared flag after the slide has run out.
    if (mPanelAnim.GetTime() > mPanelAnim.GetDuration())
        SetNextState(STATE_WAIT_UNSELECTION, kDescriptionCurrentSlot);
}

void MapPOI_AnimatedDescription::UpdateWaitUnselection(float)
{
    if (!mbSelected)
        SetNextState(STATE_WAIT_SELECTION, kDescriptionCurrentSlot);
}
