// The suit viewer of the extras: the hero's alternative suits on a stand;
// in the view, select puts the suit on.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenViewer.h"

class HUDAlternativeSuit_Mid : public FrontScreenViewer {
public:
    enum SuitState_e : uint32_t {
        STATE_OUTRO = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kListName = 0x38848186u;
    static constexpr uint32_t kAreaNames[GalleryCarousel::kArrows] = {0x4EE3F4DCu, 0xDDA83D4Du};
    // The confirmation text, formatted with the suit's name.
    static constexpr uint32_t kWornTextName = 0x2A111668u;
    static constexpr uint8_t kWornTextPriority = 3;
    static constexpr uint32_t kTextUnits = 256;

    // Entry: model, thumbnail, name, suit id (also the unlock id).
    static constexpr uint32_t kEntrySuitId = 24;
    static constexpr uint32_t kEntrySize = 28;
    static constexpr uint32_t kArgLockedName = 12;
    static constexpr uint32_t kArgLockedModel = 16;
    static constexpr uint32_t kArgLockedThumbnail = 20;
    static constexpr uint32_t kArgEntries = 24;

    explicit HUDAlternativeSuit_Mid(const BaseArgs* args);

    // The highlighted entry, back to the first at every opening.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    bool IsItemUnlocked(uint32_t entry) const override;
    bool IsItemViewed(uint32_t entry) const override;
    void ViewItem(uint32_t entry) override;
    void HandleViewingSelect() override;

    TextWindowComponent mWornText;
};

BaseObject* GLInstanciateHUDAlternativeSuit_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
