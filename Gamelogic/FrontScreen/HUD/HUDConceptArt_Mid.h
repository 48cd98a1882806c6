// The concept-art gallery of the extras: a strip of thumbnails with a large
// preview and the title of the selected picture; locked pictures show the
// locked picture and title.
#pragma once

#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/FrontScreenGallery.h"

class HUDConceptArt_Mid : public FrontScreenGallery {
public:
    static constexpr uint32_t kPanelName = 0x090B46ACu;
    static constexpr uint32_t kPreviewName = 0xC2C69E1Au;
    // Where the preview grows to for the full view.
    static constexpr uint32_t kFullViewName = 0x066A5A04u;
    static constexpr uint32_t kTitleName = 0x8A9CE4A4u;
    static constexpr GalleryCarousel::Names kCarouselNames = {
        {0x9CE3380Cu, 0xEB7DEAFCu, 0x70D8A693u, 0x04404F1Cu},
        {0x2B48133Au, 0x0280A7C8u, 0xACE83659u, 0x5111CE2Cu},
        {0x7749B55Cu, 0x72B98BEEu},
        {0x3660D1E5u, 0x82D53660u},
    };

    // Arguments: the item list at 12, the locked title's and locked
    // picture's names.
    static constexpr uint32_t kArgLockedTitle = 16;
    static constexpr uint32_t kArgLockedPicture = 20;
    // Item record: picture texture name, art id, title string name.
    static constexpr uint32_t kItemPicture = 12;
    static constexpr uint32_t kItemArtId = 16;
    static constexpr uint32_t kItemTitle = 20;
    static constexpr uint32_t kItemSize = 24;
    static constexpr float kPreviewTime = 0.5f;

    explicit HUDConceptArt_Mid(const BaseArgs* args);

    void PostInit() override;

    // The selected picture, kept while the gallery is closed.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    bool IsItemUnlocked(uint32_t item) const override;
    bool IsItemViewed(uint32_t item) const override;
    void ViewItem(uint32_t item) override;
    ResourceHandle ThumbnailOf(uint32_t item, bool unlocked) const override;
    void ShowSelected(bool unlocked) override;
    void RefreshButtons() override;
    void OnEnterIntro() override;
    void OnExitOutro() override;
    void EnterTransition(uint32_t previous) override;
    void AnimateTransition(float dt) override;
    void EnterViewing(uint32_t previous) override;
    void UpdateViewing(float dt) override;
    void ExitViewing(uint32_t next) override;

    AnimatedHUD mPreview;
};

BaseObject* GLInstanciateHUDConceptArt_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
