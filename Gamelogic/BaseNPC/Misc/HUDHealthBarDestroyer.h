// The robot bosses' health bar (entry 8 of the HUD manager's table): a
// health bar and an optional shield bar, each a fill that slides to the
// value level actions send and a marker at the fill's end that stays up
// while the fill moves and for a second after it stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUD.h"

class HUDHealthBarDestroyer : public BaseHUDElement {
public:
    enum States_e : uint32_t {
        STATE_ACTIVE_HEALTH = 3,
        STATE_ACTIVE_SHIELD = 4,
        STATE_TOTAL = 5,
    };
    static constexpr uint32_t kHealthLayer = 0;
    static constexpr uint32_t kShieldLayer = 1;
    // The element's own appear layer comes after the two bars'.
    static constexpr uint32_t kElementSlot = 2;
    static constexpr uint32_t kHUDEntry = 8;
    static constexpr uint32_t kHUDStateMask = 1;

    static constexpr uint32_t kMsgAppear = 0x9C8EB9B4;
    static constexpr uint32_t kMsgHealthOn = 0x81D87B8C;    // u8 on
    static constexpr uint32_t kMsgHealthValue = 0x94D12D06; // f32
    static constexpr uint32_t kMsgShieldOn = 0x3AEECEA5;    // u8 on
    static constexpr uint32_t kMsgShieldValue = 0x4498DCFD; // f32

    // Construction arguments.
    static constexpr size_t kArgHealthFrame = 0x0C;
    static constexpr size_t kArgHealthFill = 0x10;
    static constexpr size_t kArgHealthMarker = 0x14;
    static constexpr size_t kArgHealthSpeed = 0x18;
    static constexpr size_t kArgShieldFrame = 0x1C;
    static constexpr size_t kArgShieldFill = 0x20;
    static constexpr size_t kArgShieldMarker = 0x24;
    static constexpr size_t kArgShieldSpeed = 0x28;
    static constexpr size_t kArgBaseWindow = 0x2C;
    static constexpr uint32_t kNoWindowName = 0xFFFFFFFFu;

    // Seconds the marker stays up once its fill has stopped.
    static constexpr float kMarkerHoldTime = 1.0f;
    static constexpr float kStartHealth = 1.0f;
    static constexpr float kStartShield = 0.0f;

    // One bar: its windows, the value shown and the one it slides to.
    struct Bar {
        HUD mFrame;
        HUD mFill;
        HUD mMarker;
        float mfShown = 0.0f;
        float mfTarget = 0.0f;
        float mfMarkerTime = 0.0f;
        uint8_t mbMarkerUp = 0;
    };

    explicit HUDHealthBarDestroyer(const BaseArgs* args);
    ~HUDHealthBarDestroyer() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const Bar& GetHealth() const { return mHealth; }
    const Bar& GetShield() const { return mShield; }
    bool HasShield() const { return mbHasShield != 0; }

private:
    void EnterActiveHealth(uint32_t previous);
    void UpdateActiveHealth(float dt);
    void ExitActiveHealth(uint32_t next);
    void EnterActiveShield(uint32_t previous);
    void UpdateActiveShield(float dt);
    void ExitActiveShield(uint32_t next);

    float ArgSpeed(size_t offset) const;
    void Switch(Bar& bar, const void* data, uint32_t state, uint32_t layer);
    void SetTarget(Bar& bar, const void* data);
    void Slide(Bar& bar, float dt, float speed);
    static void Redraw(Bar& bar);

    uint32_t muiReserved = 0;
    Bar mHealth;
    Bar mShield;
    uint8_t mbHasShield = 0;
};

BaseObject* GLInstanciateHUDHealthBarDestroyer(const BaseArgs* args, uint32_t* first, uint32_t* second);
