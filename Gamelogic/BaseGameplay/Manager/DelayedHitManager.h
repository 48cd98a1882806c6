// Hits that land later: up to two pending hits, kept in order of their hit
// time on the manager's running timer and landed in that order.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/ObjectToHitData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class DelayedHitManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgSchedule = 0x1A612ABC;  // ObjectToHitData
    static constexpr uint32_t kMsgHitLanded = 0x4515ECB7; // HitLanded_MsgData, to the attacker
    static constexpr uint32_t kSlotCount = 2;

    enum State_e : uint32_t { STATE_IDLE = 0, STATE_ACTIVE, STATE_COUNT };

    struct HitLanded_MsgData {
        GameObjHandle mhTarget;
        BXVector3 mOrigin;
    };

    explicit DelayedHitManager(const BaseArgs* args);
    ~DelayedHitManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const ObjectToHitData& GetSlot(uint32_t slot) const { return maSlots[slot]; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    // Slots in use, 0 to 2.
    static inline uint32_t smuiArrayIndexCount = 0;
    // Seconds since the manager last went from idle to active.
    static inline float smfUpdateTimer = 0.0f;

private:
    void Schedule(const ObjectToHitData& hit);
    void Land(const ObjectToHitData& hit);
    void EnterActive(uint32_t previous);
    void Update(float dt);

    ObjectToHitData maSlots[kSlotCount];
};

BaseObject* GLInstanciateDelayedHitManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
