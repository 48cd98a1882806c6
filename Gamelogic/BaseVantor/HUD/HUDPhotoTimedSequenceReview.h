// The screen that shows the pictures of a timed sequence in fixed slots,
// with the choice between saving and discarding them, moved with the menu
// stick while saving is possible.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class HUDPhotoTimedSequenceReview : public BaseHUDElement {
public:
    static constexpr uint32_t kStateActive = 3;
    static constexpr uint32_t kStateCount = 4;
    static constexpr uint32_t kActiveSlot = 0;
    static constexpr uint32_t kElementSlot = 1;
    static constexpr uint32_t kMaxSlots = 5;

    // Argument words.
    static constexpr size_t kArgWindow = 12;
    static constexpr size_t kArgBaseWindow = 16;
    static constexpr size_t kArgSlotWindows = 20;  // array of names
    static constexpr size_t kArgSlotTextures = 24; // array of texture names

    static constexpr uint32_t kSaveOptionWindow = 0xDCD5BBA5;
    static constexpr uint32_t kDiscardOptionWindow = 0xD0132D8C;
    static constexpr uint32_t kDiscardOnlyText = 0x8E440A87;
    static constexpr uint32_t kDiscardText = 0xFB7DBA82;
    static constexpr uint32_t kOptionWindowFlag = 8192;
    static constexpr uint32_t kOptionSave = 0;
    static constexpr uint32_t kOptionDiscard = 1;
    static constexpr uint32_t kOptionCount = 2;

    static constexpr uint32_t kHUDEntry = 31;
    static constexpr uint32_t kHUDStateMask = 5;
    static constexpr uint32_t kInputMenuY = 11;
    static constexpr uint32_t kInputMask = 0x40;
    static constexpr float kMenuThreshold = 0.3f;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // An element of the two name arrays.
    struct NameArgs {
        uint32_t muiSize;
        uint32_t muiTypeId;
        uint32_t muiVersion;
        uint32_t muiName;
    };

    using Pictures = StaticArray<uint32_t, kMaxSlots>;

    explicit HUDPhotoTimedSequenceReview(const BaseArgs* args);
    ~HUDPhotoTimedSequenceReview() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The slot a shot is shown in for the current shot count; kNone when
    // that shot is not shown.
    uint32_t GetDisplaySlotIndex(uint32_t shot) const;
    void ShowPhotoSlots();
    void HidePhotoSlots();

    // What tests read back.
    uint32_t GetSelection() const { return muiSelection; }
    uint32_t GetShotCount() const { return muiShotCount; }
    uint32_t GetSlotPicture(uint32_t shot) const { return shot < kMaxSlots ? mahSlotPictures[shot] : kNone; }
    const HUD& GetSlot(uint32_t slot) const { return mSlots[slot]; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateSelectedHUD();
    void SetDiscardText(uint32_t name);
    uint32_t SlotTexture(uint32_t slot) const;

    HUD mWindow;
    HUD mSlots[kMaxSlots];
    uint32_t mahSlotPictures[kMaxSlots] = {kNone, kNone, kNone, kNone, kNone};
    HUD mOptions[kOptionCount];
    uint32_t muiSelection = kOptionSave;
    uint32_t muiShotCount = 0;
    uint32_t muiHUDEntry = kNone;
};

BaseObject* GLInstanciateHUDPhotoTimedSequenceReview(const BaseArgs* args, uint32_t* first, uint32_t* second);
