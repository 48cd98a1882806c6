/*
 * Slides a strip of thumbnails by one place per move, reusing the same few windows for the whole
 * list. Fill gives each window its entry for the coming direction, Move restarts the animation,
 * forwards for right and reversed for left, and Update advances it frame by frame. Fill and Move
 * must be given the same direction, or the selected entry ends in the wrong place. Bind has to
 * come first, since it reads the layout and sets up the animations.
 */
#include "Gamelogic/FrontScreen/HUD/GalleryCarousel.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"

namespace {

constexpr uint32_t kLeft = 0;
constexpr uint32_t kRight = 1;
constexpr uint32_t kFirstSlot = 0;
constexpr uint32_t kLastSlot = GalleryCarousel::kSlots - 1;
// At rest after a move to the right the selected item is in slot 2's
// thumbnail (the second place); after a move to the left in slot 1's.
constexpr int64_t kRestShift = 2;
constexpr int64_t kLeftShift = 1;
constexpr float kNoDelay = 0.0f;
constexpr float kOpaque = 1.0f;
constexpr float kClear = 0.0f;

} // namespace

void GalleryCarousel::Bind(const Names& names)
{
    for (uint32_t i = 0; i < kSlots; ++i) {
        maThumbnails[i].Init(names.mThumbnails[i]);
        maMarkers[i].Init(names.mMarkers[i]);
    }
    for (uint32_t i = 0; i < kArrows; ++i) {
        maArrows[i].Init(names.mArrows[i]);
        maAreas[i] = names.mAreas[i];
    }
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kCurveName)
                                     : kNoResourceHandle;
    const float x0 = maThumbnails[kFirstSlot].GetPosX();
    const float spacing = maThumbnails[kFirstSlot + 1].GetPosX() - x0;
    for (uint32_t k = 0; k < kSlots; ++k) {
        AnimatedHUD& thumbnail = maThumbnails[k];
        const float y = thumbnail.GetPosY();
        const float place = static_cast<float>(k);
        // Played forwards, slot k goes from place k to place k - 1. With x0 at 100 and a spacing
        // of 80, slot 2 runs from 260 to 180, and slot 1 reversed runs from 100 to 180, the same
        // resting place.
        thumbnail.AnimSetTranslation(BXVector2(x0 + place * spacing, y), BXVector2(x0 + (place - 1.0f) * spacing, y),
                                     curve, curve);
        // Only the end slots fade: forwards the first goes out and the last comes in, reversed the
        // other way round.
        if (k == kFirstSlot)
            thumbnail.AnimSetAlpha(kOpaque, kClear, curve);
        if (k == kLastSlot)
            thumbnail.AnimSetAlpha(kClear, kOpaque, curve);
        thumbnail.AnimSetTiming(kMoveTime, kNoDelay);
    }
}

void GalleryCarousel::Rest()
{
    for (AnimatedHUD& thumbnail : maThumbnails) {
        thumbnail.SetFlags(thumbnail.GetFlags() & ~AnimatedHUD::kFlagReverse);
        thumbnail.AnimReset();
        // One step of the full move time reaches the end at once, as the timing has no delay.
        thumbnail.AnimUpdate(kMoveTime);
    }
}

void GalleryCarousel::Move(bool left)
{
    for (AnimatedHUD& thumbnail : maThumbnails) {
        const uint32_t flags = thumbnail.GetFlags();
        thumbnail.SetFlags(left ? flags | AnimatedHUD::kFlagReverse : flags & ~AnimatedHUD::kFlagReverse);
        thumbnail.AnimReset();
    }
}

void GalleryCarousel::Update(float dt)
{
    for (AnimatedHUD& thumbnail : maThumbnails)
        thumbnail.AnimUpdate(dt);
    // The thumbnail that left the strip is hidden once it is out.
    AnimatedHUD& first = maThumbnails[kFirstSlot];
    if ((first.GetFlags() & AnimatedHUD::kFlagReverse) == 0 && FrontScreenKit::IsDone(first, kMoveTime))
        first.SetVisible(false);
    AnimatedHUD& last = maThumbnails[kLastSlot];
    if ((last.GetFlags() & AnimatedHUD::kFlagReverse) != 0 && FrontScreenKit::IsDone(last, kMoveTime))
        last.SetVisible(false);
}

// Uses the same limits as ReadMove, so an arrow shows just when a move that way is allowed. With 3
// entries and entry 2 selected only the left one shows; with no entries, neither.
void GalleryCarousel::SetArrows(uint32_t selected, uint32_t count)
{
    maArrows[kLeft].SetVisible(count != 0 && selected > 0 && selected < count);
    maArrows[kRight].SetVisible(selected + 1 < count);
}

int64_t GalleryCarousel::ShownItem(uint32_t slot, uint32_t selected, uint32_t count, bool left)
{
    // Signed 64-bit arithmetic lets places before the list go negative instead of wrapping. Entry
    // 4 reached by a right move puts entries 2, 3, 4, 5 in the slots; a left move on to 3 gives
    // the same four, so the pictures do not jump when the slide restarts.
    const int64_t item = int64_t{selected} + slot - (left ? kLeftShift : kRestShift);
    return item >= 0 && item < int64_t{count} ? item : kNoItem;
}

void GalleryCarousel::Fill(const Items& items, uint32_t selected, uint32_t count, bool left)
{
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        const int64_t shown = ShownItem(slot, selected, count, left);
        if (shown == kNoItem) {
            Clear(slot);
            continue;
        }
        const uint32_t item = static_cast<uint32_t>(shown);
        const bool unlocked = items.IsItemUnlocked(item);
        Show(slot, items.ThumbnailOf(item, unlocked), unlocked && !items.IsItemViewed(item));
    }
}

// Marks and announces an entry only while it is unlocked and not yet viewed, so passing over it
// again sends no message.
void GalleryCarousel::See(Items& items, uint32_t item)
{
    if (!items.IsItemUnlocked(item) || items.IsItemViewed(item))
        return;
    items.ViewItem(item);
    FrontScreenKit::SendToNamed(FrontScreenKit::kExtrasName, HUDExtras_Mid::kMsgDataChanged, nullptr);
}

bool GalleryCarousel::ReadMove(uint32_t selected, uint32_t count, bool& left)
{
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return false;
    left = axis < 0.0f;
    return left ? selected > 0 && selected < count : selected + 1 < count;
}

void GalleryCarousel::PlayMove(const BaseArgs* sounds, bool left)
{
    FrontScreenKit::PlaySound(sounds, left ? FrontScreenKit::kSoundCarouselLeft : FrontScreenKit::kSoundCarouselRight);
}

void GalleryCarousel::Show(uint32_t slot, ResourceHandle texture, bool marker)
{
    BU_ASSERT(slot < kSlots, "thumbnail past the strip");
    maThumbnails[slot].SetTexture(texture);
    maThumbnails[slot].SetVisible(true);
    maMarkers[slot].SetVisible(marker);
}

// An empty slot stays visible without a picture, which also undoes the hiding that Update does
// after a move.
void GalleryCarousel::Clear(uint32_t slot)
{
    BU_ASSERT(slot < kSlots, "thumbnail past the strip");
    maThumbnails[slot].ClearTexture();
    maThumbnails[slot].SetVisible(true);
    maMarkers[slot].SetVisible(false);
}

void GalleryCarousel::ActivateAreas()
{
    // Areas and arrows pair up by index, left 0 and right 1; each area is sent the address of its
    // own arrow window.
    for (uint32_t i = 0; i < kArrows; ++i)
        FrontScreenKit::SendToNamed(maAreas[i], FrontScreenKit::kMsgActivate, &maArrows[i]);
}

void GalleryCarousel::DeactivateAreas()
{
    for (uint32_t area : maAreas)
        FrontScreenKit::SendToNamed(area, FrontScreenKit::kMsgDeActivate, nullptr);
}
