// What the figurine and suit viewers share: a carousel of the entries of a
// list from the data, the name of the highlighted entry and its model on a
// stand in the room behind the screen. Selecting an unlocked entry slides
// the list out for a view in which the player turns, zooms and raises the
// model; going back slides the list in while the model returns to where it
// stood. An empty list shows the locked state and moves nowhere.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/GalleryCarousel.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class FrontScreenViewer : public BaseLogic, public GalleryCarousel::Items {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_TRANSITION = 2,
        STATE_VIEWING = 3,
    };

    static constexpr uint32_t kThumbnailNames[GalleryCarousel::kSlots] = {0x6D3335E4u, 0x1AADE714u, 0x8108AB7Bu,
                                                                          0xF59042F4u};
    static constexpr uint32_t kBadgeNames[GalleryCarousel::kSlots] = {0x0DC73AB4u, 0x7AC00A22u, 0xE3C95B98u,
                                                                      0x94CE6B0Eu};
    static constexpr uint32_t kArrowNames[GalleryCarousel::kArrows] = {0x8699B8B4u, 0xDC9931A9u};
    static constexpr uint32_t kNameWindowName = 0x4A3FE2B9u;
    static constexpr uint32_t kLockedName = 0x44A60DE1u;
    static constexpr uint32_t kModelName = 0x9E20E13Bu;
    static constexpr uint32_t kStandName = 0x51A0D6AFu;

    // Logic inputs of the view: turn, zoom and raise the model.
    static constexpr uint32_t kInputTurn = 48;
    static constexpr uint32_t kInputZoom = 49;
    static constexpr uint32_t kInputRaise = 50;
    static constexpr float kViewDeadZone = 0.1f;
    static constexpr float kZoomReach = 1.5f;
    static constexpr float kRaiseReach = 0.75f;
    // The model goes back to its place at this rate (per second) while the
    // list comes back.
    static constexpr float kReturnRate = 2.0f;

    // Button-helper icons of the viewers.
    static constexpr uint32_t kButtonModeA = 14;
    static constexpr uint32_t kButtonModeB = 15;
    static constexpr uint32_t kButtonView = 9;
    static constexpr uint32_t kButtonBio = 38;

    struct Layout {
        uint32_t mList;
        // The entry list's place in the arguments, and where an entry keeps
        // its unlock id.
        uint32_t mArgEntries;
        uint32_t mEntryUnlockId;
        uint32_t mEntrySize;
        uint32_t mArgLockedName;
        uint32_t mArgLockedModel;
        uint32_t mArgLockedThumbnail;
        uint32_t mAreas[GalleryCarousel::kArrows];
        uint32_t mOutroState;
        // Highest touch value that sets a mode flag.
        uint32_t mModes;
    };
    // An entry starts with its model, thumbnail and name.
    static constexpr uint32_t kEntryModel = 12;
    static constexpr uint32_t kEntryThumbnail = 16;
    static constexpr uint32_t kEntryName = 20;
    static constexpr uint32_t kModeCount = 3;

    FrontScreenViewer(uint32_t stateCount, const BaseArgs* args, const Layout& layout, uint32_t& selected);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);

protected:
    uint32_t EntryCount() const;
    uint32_t EntryField(uint32_t entry, uint32_t offset) const;
    uint32_t ArgField(uint32_t offset) const { return FrontScreenKit::ArgWord(GetArgs(), offset); }
    ResourceHandle ThumbnailOf(uint32_t entry, bool unlocked) const override;
    bool HasSelection() const { return mruiSelected < EntryCount(); }
    bool IsSelectedUnlocked() const { return HasSelection() && IsItemUnlocked(mruiSelected); }
    bool AnyMode() const { return mabModes[0] || mabModes[1] || mabModes[2]; }
    void RefreshButtons();
    void SetModelsActive(bool on);

    virtual bool HasBio() const { return false; }
    // The figurine's biography button follows the content and the intro.
    virtual void ShowBioButton(bool) {}
    virtual void AnimateExtras(float) {}
    // True when this frame's input of the Active state was used.
    virtual bool HandleActiveExtra() { return false; }
    virtual void HandleViewingSelect() {}
    virtual void ActivateExtraArea() {}
    virtual void DeactivateExtraArea() {}

    AnimatedHUD mList;
    BXVector2 mvListHome{0.0f, 0.0f};
    GalleryCarousel mCarousel;
    HUD mName;
    HUD mLocked;
    const BaseArgs* mpMenuSounds = nullptr;
    GameObjHandle mhModel = kNoGameObjHandle;
    GameObjHandle mhStand = kNoGameObjHandle;
    float mfRepeatTimer = 0.0f;
    bool mabModes[kModeCount] = {};
    uint32_t& mruiSelected;

private:
    struct Placement {
        BXVector3 mUp;
        BXVector3 mAt;
        BXVector3 mPos;
    };
    static Placement PlacementOf(GameObjHandle object);
    static void Place(GameObjHandle object, const Placement& placement);
    void Activate();
    void UpdateContent(bool left);
    void MoveHighlight(bool left);
    void TurnModels(float angle);
    void ShiftModels(const BXVector3& by);
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterTransition(uint32_t previous);
    void UpdateTransition(float dt);
    void EnterViewing(uint32_t previous);
    void UpdateViewing(float dt);
    void ExitViewing(uint32_t next);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    Layout mLayout;
    Placement mModelHome;
    Placement mStandHome;
    // The turn still to undo while the list comes back; infinite on the way
    // to the view.
    float mfTargetAngle = 0.0f;
};
