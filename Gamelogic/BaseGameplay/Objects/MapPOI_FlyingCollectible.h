// A mini-game point whose icon flees the hero marker in random hops once it
// has been seen; caught, it asks in a yes/no window whether to start its
// mini game. Refused or lost, it escapes and waits to be seen again.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_MiniGame.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"

class MapPOI_FlyingCollectible : public MapPOI_MiniGame {
public:
    enum State_e : uint32_t {
        STATE_BEFORE_ACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_IDLE = 2,
        STATE_ESCAPING = 3,
        STATE_CONFIRM_ACTIVATION = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kArgFleeSpeed = kArgMiniGameKindFirst;       // f32, map units per second
    static constexpr uint32_t kArgCatchRadius = kArgMiniGameKindFirst + 4; // f32

    static constexpr uint32_t kQuestionString = 0xC29C9A57u;
    static constexpr uint32_t kTitleString = 0x666B0044u;
    static constexpr uint32_t kMsgWindowAnswer = BaseWindowComponent::kMsgResult;
    static constexpr uint32_t kMsgWindowClosed = 0x168D76B0u;

    // A hop lasts from kMinHop to kMinHop + kHopSpan seconds and turns by
    // up to kMaxTurn degrees either way.
    static constexpr float kMinHop = 0.1f;
    static constexpr float kHopSpan = 0.9f;
    static constexpr float kMaxTurn = 90.0f;
    static constexpr float kRandMax = 32767.0f;
    static constexpr float kEscapeDistance = 2.5f;
    static constexpr float kEscapeTime = 0.5f;
    static constexpr float kSameSpot = 1.0e-6f;

    explicit MapPOI_FlyingCollectible(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void OnDetected(const BXVector2& pos) override;
    void OnWin() override;
    void OnFail() override;

    void EnterBeforeActive(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterEscaping(uint32_t previous);
    void UpdateEscaping(float dt);
    void ExitEscaping(uint32_t next);
    void EnterConfirmActivation(uint32_t previous);

    const BXVector2& GetFleeDir() const { return mvFleeDir; }
    const AnimatedHUD& GetFleeAnim() const { return mFleeAnim; }
    bool IsFleeing() const { return mbFleeing; }
    bool IsCaught() const { return mbCaught; }
    const YesNoWindowComponent& GetConfirm() const { return mConfirm; }

protected:
    bool ReportsEnd() const override { return mbWon; }

private:
    float Arg(uint32_t offset) const;
    // Animates the icon from where it is by the distance along the flight
    // direction over the time.
    void Fly(float distance, float time);

    AnimatedHUD mFleeAnim;
    BXVector2 mvFleeDir;
    YesNoWindowComponent mConfirm;
    bool mbFleeing = false;
    bool mbWon = false;
    bool mbCaught = false;
    // The yes/no window is open; its close is taken once.
    bool mbAsking = false;
};

BaseObject* GLInstanciateMapPOI_FlyingCollectible(const BaseArgs* args, uint32_t* first, uint32_t* second);
