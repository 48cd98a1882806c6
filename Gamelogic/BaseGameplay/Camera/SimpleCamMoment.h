// A one-shot camera moment: when triggered (the hero enters its trigger
// zone, or a message arrives) it registers a named camera with the camera
// manager for a fixed time, optionally holding the hero still, then
// unregisters it. It does not play while the hero stands in one of its
// blocking zones; a respawn notice re-arms it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

class SimpleCamMoment : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INACTIVE = 0,
        STATE_IDLE = 1,
        STATE_ACTIVE = 2,
        STATE_COUNT = 3,
    };
    enum HeroHold_e : uint32_t {
        HERO_HOLD_NONE = 0,
        HERO_HOLD_UNATTACKABLE = 1,
        HERO_HOLD_SMOOTH_PAUSE = 2,
    };

    static constexpr uint32_t kMaxBlockingZones = 5;
    // The group the game manager sends its respawn notice to.
    static constexpr uint32_t kGroupMask = 0x4000;
    static constexpr float kZoneListenPeriod = 0.05f;

    static constexpr size_t kArgCamera = 12;
    static constexpr size_t kArgDuration = 16;
    static constexpr size_t kArgBlockingZones = 20;
    static constexpr size_t kArgTriggerZone = 24;
    static constexpr size_t kArgPriority = 28;
    static constexpr size_t kArgLayer = 32;
    static constexpr size_t kArgHeroHold = 36;
    // A blocking-zone element: a record header, then the zone's name hash.
    static constexpr size_t kZoneElementName = 12;

    static constexpr uint32_t kMsgTriggerA = 0x032399AC;
    static constexpr uint32_t kMsgTriggerB = 0x6D8A38A9;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgTriggerC = 0x79ED6569;
    static constexpr uint32_t kMsgRespawnNotice = 0x2DE0D24C;
    static constexpr uint32_t kMsgGetDuration = 0x60BC7385;
    static constexpr uint32_t kMsgSetDuration = 0xCE9733F9;
    // To the hero: a byte, 1 hold (unattackable) or 0 release.
    static constexpr uint32_t kMsgHeroHold = 0xA7852D89;

    explicit SimpleCamMoment(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void TriggerCamMoment();

    // What tests read back.
    uint32_t GetBlockingZoneCount() const { return muiBlockingZoneCount; }
    GameObjHandle GetWatcher() const { return mhZoneWatcher; }
    float GetDuration() const { return mfDuration; }

private:
    void EnterInactive(uint32_t previous);
    void EnterIdle(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void ReadBlockingZones();
    bool IsHeroInBlockingZone() const;
    void SetHeroHold(bool on);
    void EndCamera();
    void HandleZoneEntered(const void* data);

    GameObjHandle mhTriggerZone = kNoGameObjHandle;
    GameObjHandle mhZoneWatcher = kNoGameObjHandle;
    GameObjHandle mahBlockingZones[kMaxBlockingZones];
    uint32_t muiBlockingZoneCount = 0;
    RegisterCamData mRegistration;
    GameObjHandle mhSelf;
    float mfDuration = 0.0f;
    float mfTimer = 0.0f;
    // The hold this moment started, to end it once.
    uint8_t mbHeroHeld = 0;
};
