#include "Gamelogic/FrontScreen/HUD/FrontScreenGallery.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstItem = 0;
constexpr uint32_t kNoField = 0xFFFFFFFFu;

} // namespace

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
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&FrontScreenGallery::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&FrontScreenGallery::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(kNoState, kMainSlot);
}

void FrontScreenGallery::PostInit()
{
    FrontScreenKit::Bind(mPanel, mLayout.mPanel, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mTitle.Init(mLayout.mTitle);
    mCarousel.Bind(mLayout.mCarousel);
    mvPanelHome = mPanel.GetPos();
    SetAnimParams(true, false);
}

uint32_t FrontScreenGallery::ItemCount() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return 0;
    return GLArgBlockArray<BaseArgs>::At(*args, kArgItems).GetCount(*args, mLayout.mItemSize);
}

const BaseArgs* FrontScreenGallery::Item(uint32_t i) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return nullptr;
    return GLArgBlockArray<BaseArgs>::At(*args, kArgItems).Get(*args, i, mLayout.mItemSize);
}

uint32_t FrontScreenGallery::ItemField(uint32_t i, uint32_t offset) const
{
    const BaseArgs* item = Item(i);
    return item != nullptr ? item->ReadField<uint32_t>(offset, kNoField) : kNoField;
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
    mbTouchA = value == kTouchA;
    mbTouchB = value == kTouchB;
    RefreshButtons();
    return 1;
}

void FrontScreenGallery::Activate()
{
    FrontScreenKit::ActivateSelf();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgHideBackdrop, nullptr);
    mruiSelected = kFirstItem;
    mCarousel.SetArrows(mruiSelected, ItemCount());
    UpdateContent(false);
    mCarousel.Rest();
    SetNextState(STATE_INTRO, kMainSlot);
}

void FrontScreenGallery::MoveHighlight(bool left)
{
    const uint32_t count = ItemCount();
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
    const bool unlocked = mruiSelected < count && IsItemUnlocked(mruiSelected);
    ShowSelected(unlocked);
    if (unlocked && !IsItemViewed(mruiSelected)) {
        ViewItem(mruiSelected);
        FrontScreenKit::SendToNamed(FrontScreenKit::kExtrasName, HUDExtras_Mid::kMsgDataChanged, nullptr);
    }
    for (uint32_t slot = 0; slot < GalleryCarousel::kSlots; ++slot) {
        const int64_t shown = GalleryCarousel::ShownItem(slot, mruiSelected, count, left);
        if (shown == GalleryCarousel::kNoItem) {
            mCarousel.Clear(slot);
            continue;
        }
        const uint32_t item = static_cast<uint32_t>(shown);
        const bool open = IsItemUnlocked(item);
        mCarousel.Show(slot, ThumbnailOf(item, open), open && !IsItemViewed(item));
    }
    RefreshButtons();
}

void FrontScreenGallery::EnterIntro(uint32_t)
{
    OnEnterIntro();
    mPanel.SetVisible(true);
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
    mfRepeatTimer = 0.0f;
    RefreshButtons();
}

void FrontScreenGallery::UpdateActive(float)
{
    const float dt = FrontScreenKit::Delta();
    mCarousel.Update(dt);
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, dt))
        return;
    if (HandleConfirm())
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mPanel.AnimReset();
        mhNextScreen = FrontScreenKit::Find(FrontScreenKit::kExtrasName);
        mCarousel.DeactivateAreas();
        FrontScreenKit::ClearButtons();
        SetNextState(STATE_OUTRO, kMainSlot);
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return;
    const bool left = axis < 0.0f;
    if (left ? mruiSelected == kFirstItem : mruiSelected + 1 >= ItemCount())
        return;
    MoveHighlight(left);
    FrontScreenKit::PlaySound(mpMenuSounds,
                              left ? FrontScreenKit::kSoundCarouselLeft : FrontScreenKit::kSoundCarouselRight);
    mfRepeatTimer = FrontScreenKit::kGalleryRepeatDelay;
}

void FrontScreenGallery::AnimateTransition(float dt)
{
    mPanel.AnimUpdate(dt);
}

void FrontScreenGallery::UpdateTransition(float)
{
    AnimateTransition(FrontScreenKit::Delta());
    if (FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        SetNextState(mbViewing ? STATE_VIEWING : STATE_ACTIVE, kMainSlot);
}

void FrontScreenGallery::UpdateOutro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    if (!FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        return;
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

void FrontScreenGallery::ExitOutro(uint32_t)
{
    mPanel.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
    mCarousel.DeactivateAreas();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgShowBackdrop, nullptr);
    FrontScreenKit::SetRoomAlternate(false);
    OnExitOutro();
}
