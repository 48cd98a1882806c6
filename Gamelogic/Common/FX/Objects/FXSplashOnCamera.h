// Starts an effect attached in front of the player's camera while the
// player is in one of the object's zones or near one of its trigger
// objects, or once when asked; optionally waits a while after each splash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class FXSplashOnCamera : public BaseLogic {
public:
    // Record fields.
    static constexpr size_t kArgTemplate = 12; // records; the first one's u32 at 12 names the template
    static constexpr size_t kTemplateName = 12;
    static constexpr size_t kArgTriggerDistance = 16; // from a trigger object to the player's object
    static constexpr size_t kArgWait = 20;            // s after a splash; 0 or less: no wait
    static constexpr size_t kArgDistance = 24;        // in front of the camera
    static constexpr size_t kArgZones = 28;           // u32 zone names
    static constexpr size_t kArgTriggers = 32;        // u32 object names

    static constexpr uint32_t kFlagInZone = 0x2;
    static constexpr uint32_t kFlagRequested = 0x4;
    static constexpr uint32_t kFlagRunning = 0x8;

    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr float kZoneListenInterval = 0.25f;
    static constexpr uint32_t kWaitTimer = 0;
    // The allocation tag of the zone table (the one NewTable gives).
    static constexpr unsigned short kZoneTableTag = 1;

    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kMsgReInit = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgZoneExited = 0x405388E7;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    explicit FXSplashOnCamera(const BaseArgs* args);
    ~FXSplashOnCamera() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetFlags() const { return muiSplashFlags; }
    GameObjHandle GetCurrentEffect() const { return mhCurrentEffect; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void UpdateActive(float dt);
    bool PlayerNearTrigger() const;
    void Splash();
    void Reset();
    void Deactivate();
    void RemoveZones();
    void FreeZones();
    void KillTimer();
    void DeActivateEffect();
    void ActivateIfInactive();
    bool IsRunTimeCopy() const;
    float ReadFloat(size_t field) const;

    uint32_t muiTimer = 0;
    GameObjHandle* mphZones = nullptr;
    uint32_t muiZoneCount = 0;
    GameObjHandle mhTemplate = kNoGameObjHandle;
    GameObjHandle mhCurrentEffect = kNoGameObjHandle;
    uint32_t muiSplashFlags = 0;
};

BaseObject* GLInstanciateFXSplashOnCamera(const BaseArgs* args, uint32_t* first, uint32_t* second);
