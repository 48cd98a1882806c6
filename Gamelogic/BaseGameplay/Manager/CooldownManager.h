// Runs one cooldown at a time for a requesting object: counts its duration
// down, then asks the owner whether to run it again or ends it. While a
// cooldown runs the active state marks a HUD window with flag 1.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

struct CooldownData {
    static constexpr uint32_t kNoCooldown = 1;
    // Ask the owner before ending.
    static constexpr uint32_t kFlagAskOwner = 0x2;

    uint32_t muiId = kNoCooldown;
    float mfDuration = 0.0f;
    float mfTimeLeft = 0.0f;
    GameObjHandle mhOwner = kNoGameObjHandle;
    uint32_t muiFlags = 0;
};

class CooldownManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgStart = 0x151CEDEE;   // Start_MsgData
    static constexpr uint32_t kMsgCancel = 0x017DD0C3;  // u32 id
    static constexpr uint32_t kMsgExpired = 0xE49EFA16; // u32 index, posted to itself
    // To the owner on expiry: it may set repeat and change the duration.
    static constexpr uint32_t kMsgAskRepeat = 0xC0AF279B; // AskRepeat_MsgData
    static constexpr uint32_t kWindowFlag = 1;

    enum State_e : uint32_t { STATE_IDLE = 0, STATE_ACTIVE = 1, STATE_COUNT = 2 };

    struct Start_MsgData {
        uint32_t muiId;
        float mfDuration;
        GameObjHandle mhOwner;
        uint32_t muiFlags;
    };

    struct AskRepeat_MsgData {
        uint32_t muiId;
        uint8_t mbRepeat;
        float mfDuration;
    };

    explicit CooldownManager(const BaseArgs* args);
    ~CooldownManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetRunningCount() const { return muiRunningCount; }

    static inline CooldownData smCooldownData;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    void Start(const Start_MsgData& start);
    void Clear();
    void Expire(uint32_t index);
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void UpdateActive(float dt);

    uint32_t muiRunningCount = 0;
    // The window marked while active; nothing sets it yet.
    HUDWndHandle mhWindow = 0;
};

BaseObject* GLInstanciateCooldownManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
