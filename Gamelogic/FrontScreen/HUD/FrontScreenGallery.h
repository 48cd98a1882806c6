// What the extras galleries share: a panel that slides in over the hidden
// front-end backdrop, a carousel of the items of a list from the data with
// seen marking reported to the extras menu, a title for the selected item,
// and a transition to and from a full view of it. An empty list shows the
// locked state and moves nowhere.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/GalleryCarousel.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class FrontScreenGallery : public BaseLogic, public GalleryCarousel::Items {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_TRANSITION = 2,
        STATE_VIEWING = 3,
        STATE_OUTRO = 4,
        STATE_COUNT = 5,
    };
    // The touch areas' values that set the two touch flags.
    static constexpr uint32_t kTouchA = 1;
    static constexpr uint32_t kTouchB = 2;
    // The item list of the arguments.
    static constexpr uint32_t kArgItems = 12;

    struct Layout {
        uint32_t mPanel;
        uint32_t mTitle;
        GalleryCarousel::Names mCarousel;
        // The smallest item record that holds the fields the gallery reads.
        uint32_t mItemSize;
    };

    FrontScreenGallery(const BaseArgs* args, const Layout& layout, uint32_t& selected);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    void MoveHighlight(bool left);
    void UpdateContent(bool left);

protected:
    uint32_t ItemCount() const;
    uint32_t ItemField(uint32_t i, uint32_t offset) const;
    uint32_t ArgField(uint32_t offset) const { return FrontScreenKit::ArgWord(GetArgs(), offset); }
    bool HasSelection() const { return mruiSelected < ItemCount(); }
    bool IsTouched() const { return mbTouchA || mbTouchB; }

    // Shows the selected item's title (and picture), locked or not; with an
    // empty list the locked state.
    virtual void ShowSelected(bool unlocked) = 0;
    virtual void RefreshButtons() = 0;
    virtual void OnEnterIntro() {}
    // True when the input of this frame was used.
    virtual bool HandleConfirm() { return false; }
    virtual void OnExitOutro() {}
    virtual void EnterTransition(uint32_t previous) = 0;
    virtual void AnimateTransition(float dt);
    virtual void EnterViewing(uint32_t previous) = 0;
    virtual void UpdateViewing(float dt) = 0;
    virtual void ExitViewing(uint32_t next) = 0;

    AnimatedHUD mPanel;
    BXVector2 mvPanelHome{0.0f, 0.0f};
    HUD mTitle;
    GalleryCarousel mCarousel;
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    bool mbTouchA = false;
    bool mbTouchB = false;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
    // The transition under way leads to the full view.
    bool mbViewing = false;
    uint32_t& mruiSelected;

private:
    void Activate();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateTransition(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    Layout mLayout;
};
