// The figurine viewer of the extras: the collectible characters on a stand,
// each with its biography to read in a scrolling panel.
#pragma once

#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/FrontScreenViewer.h"

class HUDFigurines_Mid : public FrontScreenViewer {
public:
    enum FigurineState_e : uint32_t {
        STATE_READBIO = 4,
        STATE_OUTRO = 5,
        STATE_COUNT = 6,
    };

    static constexpr uint32_t kListName = 0x1BA85528u;
    static constexpr uint32_t kAreaNames[GalleryCarousel::kArrows] = {0x23E9E7ECu, 0xFB1C07F2u};
    static constexpr uint32_t kBioAreaName = 0x0FE2F5FDu;
    static constexpr uint32_t kBioButtonName = 0xF43D7E20u;
    static constexpr uint32_t kBioPanelName = 0xF89B5178u;
    static constexpr uint32_t kBioTextName = 0x08D6CB39u;

    // Entry: model, thumbnail, name, biography (-1 none), unlock id.
    static constexpr uint32_t kEntryBio = 24;
    static constexpr uint32_t kEntryUnlockId = 28;
    static constexpr uint32_t kEntrySize = 32;
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kArgLockedName = 16;
    static constexpr uint32_t kArgLockedModel = 20;
    static constexpr uint32_t kArgLockedThumbnail = 24;
    static constexpr uint32_t kNoBio = 0xFFFFFFFFu;

    static constexpr float kBioButtonShift = 0.3f;
    static constexpr float kBioButtonTime = 0.35f;
    static constexpr float kBioPanelTime = 0.5f;
    // Scroll of the biography per unit of the stick.
    static constexpr float kScrollStep = 0.018f;

    explicit HUDFigurines_Mid(const BaseArgs* args);

    void PostInit() override;

    // The highlighted entry, back to the first at every opening.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    bool IsItemUnlocked(uint32_t entry) const override;
    bool IsItemViewed(uint32_t entry) const override;
    void ViewItem(uint32_t entry) override;
    bool HasBio() const override;
    void ShowBioButton(bool show) override;
    void AnimateExtras(float dt) override;
    bool HandleActiveExtra() override;
    void ActivateExtraArea() override;
    void DeactivateExtraArea() override;
    void EnterReadBio(uint32_t previous);
    void UpdateReadBio(float dt);

    AnimatedHUD mBioButton;
    AnimatedHUD mBioPanel;
    HUD mBioText;
    float mfBioHeight = 1.0f;
    bool mbMeasure = false;
};

BaseObject* GLInstanciateHUDFigurines_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
