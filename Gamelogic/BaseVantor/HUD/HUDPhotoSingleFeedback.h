// The screen that shows the picture just taken, an optional reward text and
// the choice between saving and discarding it. It reads no input: the photo
// module asks which choice is selected and closes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

// The reward and the save offer are stored by the show messages but reach the windows only when
// the active state is entered, so changing them later has no visible effect until the next entry.
class HUDPhotoSingleFeedback : public BaseHUDElement {
public:
    // States: the element's own in slot 1, Active in slot 0.
    static constexpr uint32_t kStateActive = 3;
    // One more than the highest state number, kStateActive = 3.
    static constexpr uint32_t kStateCount = 4;
    static constexpr uint32_t kActiveSlot = 0;
    static constexpr uint32_t kElementSlot = 1;

    // Argument words.
    static constexpr size_t kArgWindowA = 12;
    static constexpr size_t kArgBaseWindow = 16;
    static constexpr size_t kArgWindowB = 20;
    // Names the texture that the picture stands in for while the screen is up.
    static constexpr size_t kArgPictureTexture = 24;
    static constexpr size_t kArgRewardIcon = 28;
    static constexpr size_t kArgRewardText = 32;

    static constexpr uint32_t kFrameWindow = 0x2836F61E;
    static constexpr uint32_t kDiscardHintWindow = 0xEC9EF1D7;
    static constexpr uint32_t kSaveHintWindow = 0xB5B1569A;
    static constexpr uint32_t kSaveOptionWindow = 0xD10A5F9D;
    static constexpr uint32_t kDiscardOptionWindow = 0x337620D3;
    static constexpr uint32_t kRewardIconTexture = 0x4BFCD877;
    static constexpr uint32_t kOptionWindowFlag = 8192;

    // The option values double as indices into mOptions, so they must stay below kOptionCount.
    static constexpr uint32_t kOptionSave = 0;
    static constexpr uint32_t kOptionDiscard = 1;
    static constexpr uint32_t kOptionCount = 2;

    static constexpr uint32_t kHUDEntry = 32;
    static constexpr uint32_t kHUDStateMask = 5;
    static constexpr float kFastFadeTime = 0.25f;
    // Marks a missing picture, reward string or HUD entry; 0 therefore counts as a real value.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit HUDPhotoSingleFeedback(const BaseArgs* args);
    ~HUDPhotoSingleFeedback() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    float GetFadeTime() override;

    // What tests read back.
    uint32_t GetSelection() const { return muiSelection; }
    uint32_t GetPicture() const { return mhPicture; }
    bool IsSaveOffered() const { return mbSaveOffered; }
    uint32_t GetRewardString() const { return mhRewardString; }

private:
    void EnterActive(uint32_t previous);
    // Empty because the selection is settled on entry and nothing changes from one update to the
    // next.
    void UpdateActive(float) {}
    void ExitActive(uint32_t next);
    // Takes a PhotoShowHUD_MsgData and must not be given null.
    void Show(const void* data);
    void UpdateSelectedHUD();
    uint32_t PictureTexture() const;
    void PostShakePause(bool on) const;

    HUD mWindowA;
    HUD mWindowB;
    HUD mRewardIcon;
    HUD mRewardText;
    HUD mFrame;
    HUD mDiscardHint;
    HUD mSaveHint;
    HUD mOptions[kOptionCount];
    uint32_t muiSelection = kOptionSave;
    // Holds a dynamic texture handle as a plain word so that kNone fits, and is cast back where it
    // is used.
    uint32_t mhPicture = kNone;
    bool mbFastFade = false;
    bool mbSaveOffered = true;
    uint32_t mhRewardString = kNone;
    // What AddHUD returned, needed for RemoveHUD; showing and hiding go by kHUDEntry instead.
    uint32_t muiHUDEntry = kNone;
};

BaseObject* GLInstanciateHUDPhotoSingleFeedback(const BaseArgs* args, uint32_t* first, uint32_t* second);
