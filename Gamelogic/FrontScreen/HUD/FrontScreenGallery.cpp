/*
 * Runs a carousel screen as a state machine that stays idle until kMsgActivate arrives. Activation
 * hides the backdrop, selects the first item and slides the panel in; the active state then reads
 * confirm, back and move input. Derived classes supply the item display, the transition and the
 * full view through virtual methods, while the base keeps the selection, the arrows and the touch
 * flags in step. Backing out plays the slide with the exit flag, wakes the next screen and then
 * undoes the backdrop and room changes.
 */
#include "Gamelogic/FrontScreen/HUD/FrontScreenGallery.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstItem = 0;

} // namespace

// The selection is held by reference, so the caller's variable must outlive this object and sees
// every move at once.
FrontScreenGallery::FrontScreenGallery(const BaseArgs* args, const Layout& layout, uint32_t& selected)
    : BaseLogic(STATE_COUNT, args), mruiSelected(selected), mLayout(layout)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&FrontScreenGallery::UpdateIntro),
               static_cast<TransitionFn>(&FrontScreenGallery::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FrontScreenGallery::UpdateActive),
               static_cast<TransitionFn>(&FrontScreenGallery::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TRANSITION, static_cast<StepFn>(&FrontScreenGallery::UpdateTransition),
               static_cast<TransitionFn>(&FrontScreenGallery::EnterTransition), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_VIEWING, static_cast<StepFn>(&FrontScreenGallery::UpdateViewing),
               static_cast<TransitionFn>(&FrontScreenGallery::EnterViewing),
               static_cast<TransitionFn>(&FrontScreenGallery::ExitViewing), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // There is no enter handler here: UpdateActive prepares the slide and the next screen before
    // it requests this state.
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&FrontScreenGallery::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&FrontScreenGallery::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // No state runs until Activate requests the intro.
    SetNextState(kNoState, kMainSlot);
}

void FrontScreenGallery::PostInit()
{
    FrontScreenKit::Bind(mPanel, mLayout.mPanel, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mTitle.Init(mLayout.mTitle);
    mCarousel.Bind(mLayout.mCarousel);
    // The resting position must be read before the first SetAnimParams, which builds the slide's
    // end points from it.
    mvPanelHome = mPanel.GetPos();
    SetAnimParams(true, false);
}

uint32_t FrontScreenGallery::ItemCount() const
{
    return FrontScreenKit::ListCount(GetArgs(), kArgItems, mLayout.mItemSize);
}

uint32_t FrontScreenGallery::ItemField(uint32_t i, uint32_t offset) const
{
    // A null entry reads as kNoSelection, because ArgWord accepts a null record.
    return FrontScreenKit::ArgWord(FrontScreenKit::ListEntry(GetArgs(), kArgItems, i, mLayout.mItemSize), offset);
}

void FrontScreenGallery::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mPanel, mvPanelHome, fromRight, exit);
}

uint32_t FrontScreenGallery::HandleMessage(uint32_t id, void* data)
{
    if (id != FrontScreenKit::kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    Activate();
    // The slide is set up again because the last exit left the panel with the reversed one;
    // AnimReset then starts it from the beginning.
    SetAnimParams(true, false);
    mPanel.AnimReset();
    return 1;
}

uint32_t FrontScreenGallery::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != FrontScreenKit::kActionSelect)
        return BaseLogic::HandleAction(context);
    const uint32_t value = FrontScreenKit::ActionIndex(context);
    // One value sets both flags, so at most one is true: 2 clears A and sets B, and a value that
    // is neither 1 nor 2, such as kNoSelection, clears both.
    mbTouchA = value == kTouchA;
    mbTouchB = value == kTouchB;
    RefreshButtons();
    return 1;
}

void FrontScreenGallery::Activate()
{
    FrontScreenKit::ActivateSelf();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgHideBackdrop, nullptr);
    // The previous selection is dropped on each activation, and this comes first because the
    // arrows and the content are derived from it.
    mruiSelected = kFirstItem;
    mCarousel.SetArrows(mruiSelected, ItemCount());
    UpdateContent(false);
    mCarousel.Rest();
    SetNextState(STATE_INTRO, kMainSlot);
}

void FrontScreenGallery::MoveHighlight(bool left)
{
    const uint32_t count = ItemCount();
    // Stops at both ends without wrapping. With 3 items, index 2 cannot go right since 2 + 1 >= 3.
    // Adding 1 to the index, rather than subtracting 1 from the count, keeps an empty list from
    // underflowing: 0 + 1 >= 0 also stops.
    if (left ? mruiSelected == kFirstItem : mruiSelected + 1 >= count)
        return;
    mruiSelected = left ? mruiSelected - 1 : mruiSelected + 1;
    mCarousel.SetArrows(mruiSelected, count);
    UpdateContent(left);
    mCarousel.Move(left);
    RefreshButtons();
}

void FrontScreenGallery::UpdateContent(bool left)
{
    const uint32_t count = ItemCount();
    // The range test runs first, so IsItemUnlocked is not asked about an index outside the list;
    // an empty list passes false.
    ShowSelected(mruiSelected < count && IsItemUnlocked(mruiSelected));
    if (mruiSelected < count)
        GalleryCarousel::See(*this, mruiSelected);
    mCarousel.Fill(*this, mruiSelected, count, left);
    RefreshButtons();
}

void FrontScreenGallery::EnterIntro(uint32_t)
{
    OnEnterIntro();
    mPanel.SetVisible(true);
    // ExitOutro switches the room back, so the two calls must stay paired.
    FrontScreenKit::SetRoomAlternate(true);
}

void FrontScreenGallery::UpdateIntro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    if (FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void FrontScreenGallery::EnterActive(uint32_t)
{
    mCarousel.ActivateAreas();
    // With zero in the timer, the first RepeatWaits call lets input through immediately.
    mfRepeatTimer = 0.0f;
    RefreshButtons();
}

void FrontScreenGallery::UpdateActive(float)
{
    const float dt = FrontScreenKit::Delta();
    mCarousel.Update(dt);
    // The delay after a move holds back confirm and back as well, while the carousel above keeps
    // animating.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, dt))
        return;
    // A derived class gets the input before back and move do, and returning true ends the frame's
    // handling.
    if (HandleConfirm())
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mPanel.AnimReset();
        // The target is looked up now and kept for UpdateOutro, which wakes it when the slide is
        // over.
        mhNextScreen = FrontScreenKit::Find(FrontScreenKit::kExtrasName);
        mCarousel.DeactivateAreas();
        FrontScreenKit::ClearButtons();
        SetNextState(STATE_OUTRO, kMainSlot);
        return;
    }
    bool left = false;
    if (!GalleryCarousel::ReadMove(mruiSelected, ItemCount(), left))
        return;
    MoveHighlight(left);
    GalleryCarousel::PlayMove(mpMenuSounds, left);
    // Set after an accepted direction even if MoveHighlight stopped at an end of the list.
    mfRepeatTimer = FrontScreenKit::kGalleryRepeatDelay;
}

void FrontScreenGallery::AnimateTransition(float dt)
{
    mPanel.AnimUpdate(dt);
}

void FrontScreenGallery::UpdateTransition(float)
{
    AnimateTransition(FrontScreenKit::Delta());
    // The end is judged on mPanel, whatever an AnimateTransition override moves. mbViewing must
    // hold the direction by then: true goes on to the full view, false back to the carousel.
    if (FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        SetNextState(mbViewing ? STATE_VIEWING : STATE_ACTIVE, kMainSlot);
}

void FrontScreenGallery::UpdateOutro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    if (!FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        return;
    // The next screen is activated before this one leaves its state, so its handler runs ahead of
    // the cleanup in ExitOutro.
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

void FrontScreenGallery::ExitOutro(uint32_t)
{
    // Undoes what Activate and EnterIntro set up: panel, object, backdrop and room. OnExitOutro
    // comes last, so a derived class sees the screen already closed.
    mPanel.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
    mCarousel.DeactivateAreas();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgShowBackdrop, nullptr);
    FrontScreenKit::SetRoomAlternate(false);
    OnExitOutro();
}
