// The audio-evidence gallery of the extras: a strip of the collected
// recordings with the title of the selected one; confirm on an unlocked
// recording plays it while the list is put away, and the list comes back
// when the recording has ended or was stopped.
#pragma once

#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/FrontScreenGallery.h"

class HUDAudioEvidence_Mid : public FrontScreenGallery {
public:
    static constexpr uint32_t kPanelName = 0x339FBD24u;
    static constexpr uint32_t kTitleName = 0x5C4505E8u;
    static constexpr uint32_t kLockedOverlayName = 0x44A60DE1u;
    static constexpr GalleryCarousel::Names kCarouselNames = {
        {0x5D09E4A3u, 0x2A973653u, 0xB1327A3Cu, 0xC5AA93B3u},
        {0xF2213F7Du, 0xDBE98B8Fu, 0x75811A1Eu, 0x8878E26Bu},
        {0xB6A369F3u, 0x3411DF4Bu},
        {0x29DB3A08u, 0x5C71134Eu},
    };

    // Arguments: the item list at 12, the locked title, the locked and the
    // unlocked thumbnail, the actions run when a recording starts and ends.
    static constexpr uint32_t kArgLockedTitle = 16;
    static constexpr uint32_t kArgLockedThumbnail = 20;
    static constexpr uint32_t kArgUnlockedThumbnail = 24;
    static constexpr uint32_t kArgStartActions = 28;
    static constexpr uint32_t kArgEndActions = 32;
    // Item record: title string name, evidence index.
    static constexpr uint32_t kItemTitle = 12;
    static constexpr uint32_t kItemIndex = 16;
    static constexpr uint32_t kItemSize = 20;
    // Button-helper icon of playing a recording.
    static constexpr uint32_t kButtonPlay = 10;

    explicit HUDAudioEvidence_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The selected recording, kept while the gallery is closed.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    bool IsItemUnlocked(uint32_t item) const override;
    bool IsItemViewed(uint32_t item) const override;
    void ViewItem(uint32_t item) override;
    ResourceHandle ThumbnailOf(uint32_t item, bool unlocked) const override;
    void ShowSelected(bool unlocked) override;
    void RefreshButtons() override;
    bool HandleConfirm() override;
    void OnExitOutro() override;
    void EnterTransition(uint32_t previous) override;
    void EnterViewing(uint32_t previous) override;
    void UpdateViewing(float dt) override;
    void ExitViewing(uint32_t next) override;

    HUD mLockedOverlay;
};

BaseObject* GLInstanciateHUDAudioEvidence_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
