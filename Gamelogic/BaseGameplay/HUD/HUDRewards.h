// A lower-screen message in a coloured frame: it slides in, stays until the
// player confirms or its time runs out, and slides out.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/RGBA.h"

class HUDRewards : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT,
    };

    static constexpr uint32_t kRootName = 0x2E10EA2Cu;
    static constexpr uint32_t kTextName = 0x424B18ACu;
    static constexpr float kSlideTime = 0.5f;
    // Shown while the message waits for the confirm input.
    static constexpr uint32_t kConfirmIcon = 12;
    static constexpr uint32_t kConfirmInput = 14;

    // {display time f32 (0: until confirmed), string name, r, g, b, a f32 0 to 1}
    static constexpr uint32_t kActionShow = 0x2D598548u;
    static constexpr uint32_t kActionHide = 0x5E4D8248u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;

    explicit HUDRewards(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    const AnimatedHUD& GetRoot() const { return mRoot; }
    float GetDisplayTime() const { return mfDisplayTime; }
    StringHandle GetText() const { return mhText; }
    const RGBA& GetColour() const { return mColour; }

private:
    void Slide(bool in);
    void Start();
    void EnterIntro(uint32_t other);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t other);
    void UpdateActive(float dt);
    void EnterOutro(uint32_t other);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t other);

    AnimatedHUD mRoot;
    BXVector2 mvStart{0.0f, 0.0f};
    HUD mText;
    float mfDisplayTime = 0.0f;
    float mfElapsed = 0.0f;
    StringHandle mhText;
    RGBA mColour;
};

BaseObject* GLInstanciateHUDRewards(const BaseArgs* args, uint32_t* first, uint32_t* second);
