// The strip of four thumbnails the galleries and viewers scroll one item at
// a time, with a new-item marker per thumbnail, the two arrows and their
// touch areas. At rest the selected item sits in the second thumbnail's
// place; a move plays the strip one place left (to the next item) or, played
// backwards, one place right.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

struct BaseArgs;

class GalleryCarousel {
public:
    static constexpr uint32_t kSlots = 4;
    static constexpr uint32_t kArrows = 2;
    static constexpr uint32_t kCurveName = 0x8770560Bu;
    static constexpr float kMoveTime = 0.35f;
    // The item a thumbnail shows is outside the list.
    static constexpr int64_t kNoItem = -1;

    // What the strip shows of the items of a list.
    class Items {
    public:
        virtual bool IsItemUnlocked(uint32_t item) const = 0;
        virtual bool IsItemViewed(uint32_t item) const = 0;
        virtual void ViewItem(uint32_t item) = 0;
        virtual ResourceHandle ThumbnailOf(uint32_t item, bool unlocked) const = 0;

    protected:
        ~Items() = default;
    };

    struct Names {
        uint32_t mThumbnails[kSlots];
        uint32_t mMarkers[kSlots];
        uint32_t mArrows[kArrows]; // left, right
        uint32_t mAreas[kArrows];  // the arrows' touch areas
    };

    // Binds the windows and sets the strip's animation from where the first
    // two thumbnails stand.
    void Bind(const Names& names);
    // The strip at rest after a move to the right.
    void Rest();
    // Starts the strip's move; left plays it backwards.
    void Move(bool left);
    void Update(float dt);
    // Arrows shown where there is an item to move to.
    void SetArrows(uint32_t selected, uint32_t count);
    // The item thumbnail slot shows after a move (left or not), or kNoItem.
    static int64_t ShownItem(uint32_t slot, uint32_t selected, uint32_t count, bool left);
    // The thumbnails of the items around the selection after a move: an
    // unlocked item with its marker until seen, a locked one without.
    void Fill(const Items& items, uint32_t selected, uint32_t count, bool left);
    // The first time an unlocked item is shown it is marked seen and the
    // extras menu told.
    static void See(Items& items, uint32_t item);
    // True when the menu stick asks for a move and there is an item that way.
    static bool ReadMove(uint32_t selected, uint32_t count, bool& left);
    static void PlayMove(const BaseArgs* sounds, bool left);
    void Show(uint32_t slot, ResourceHandle texture, bool marker);
    void Clear(uint32_t slot);
    // Binds the arrow touch areas to the arrows, or releases them.
    void ActivateAreas();
    void DeactivateAreas();

private:
    AnimatedHUD maThumbnails[kSlots];
    AnimatedHUD maMarkers[kSlots];
    HUD maArrows[kArrows];
    uint32_t maAreas[kArrows] = {};
};
