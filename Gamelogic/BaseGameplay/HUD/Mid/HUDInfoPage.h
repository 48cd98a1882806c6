// What the read-only information pages share: opened with ACTIVATE, they
// slide in from the right, wait for the back input, slide out and hand
// control back to whoever opened them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

class HUDInfoPage : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_WAIT = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr HUDWndHandle kLowerRoot = 0xFFFFFFFDu;
    static constexpr uint32_t kSlideCurveName = 0xA167F329u;
    static constexpr float kSlideTime = 0.5f;
    static constexpr float kSlideStartAlpha = -0.25f;
    static constexpr float kSlideEndAlpha = 1.0f;
    static constexpr uint32_t kSoundBlockName = 0xDF6560A4u;
    static constexpr uint32_t kSoundBlockType = 0xC02324E1u;
    static constexpr uint32_t kSoundClose = 20;
    static constexpr uint32_t kSoundKey = 255;
    static constexpr uint32_t kInputBack = 15;
    static constexpr uint32_t kMenuInputLayer = 4;
    static constexpr uint32_t kButtonBack = 21;
    static constexpr uint32_t kPausableMask = 2;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    virtual void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    virtual void ExitOutro(uint32_t next);

    GameObjHandle GetOpener() const { return mhOpener; }

protected:
    // The root window, the lower window of a page pair (or none) and which
    // of them moves under the lower screen's root.
    HUDInfoPage(const BaseArgs* args, uint32_t stateCount, uint32_t root, uint32_t lower, bool rootToLowerScreen);

    // Opens the page for the sender of the message; false refuses it.
    virtual bool Open(void* data) = 0;
    // Outro has run out: hand control back (or not yet) and leave.
    virtual void OutroDone() = 0;
    virtual unsigned int PausableMask() const { return kPausableMask; }
    // Whether the page activates its own object at set-up.
    virtual bool ActivatesAtSetUp() const { return false; }

    void ActivateSelf() const;
    void LeaveToNoState();
    uint32_t Send(GameObjHandle to, uint32_t id, void* data) const;
    static constexpr uint32_t kCollectibleTexts = 4;
    // The photo-challenge and collectible counts of the level; the
    // collectible texts in type order 0, 3, 2, 1.
    static void FillCounts(uint32_t level, HUD& photos, HUD* const collectibles[]);
    static StringHandle FindString(uint32_t name);

    AnimatedHUD mRoot;
    AnimatedHUD mLower;
    GameObjHandle mhOpener = kNoGameObjHandle;
    GameObjHandle mhHandBack = kNoGameObjHandle;

private:
    void SetSlide(bool out);

    uint32_t muiRootName;
    uint32_t muiLowerName;
    bool mbRootToLowerScreen;
    BXVector2 mvRootStart;
    BXVector2 mvLowerStart;
    const BaseArgs* mpSounds = nullptr;
};
