// Damage over time: repeats a prepared hit on a target at a fixed interval
// for a given time (damaging objects, holds, goo, damaging surfaces).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

// A damage-over-time request.
struct DoTDataIn {
    // muiEffectFlags: place the hit origin around the target before each hit.
    static constexpr uint32_t kEffectRecomputeOrigin = 0x8;

    HitData mHit;
    float mfInterval = 0.0f;
    float mfRemaining = 0.0f;
    GameObjHandle mhTarget = kNoGameObjHandle;
    // The object that applies the effect.
    GameObjHandle mhSource = kNoGameObjHandle;
    // Offset of the hit origin from the target, turned to face the source.
    BXVector3 mOffset;
    uint32_t muiEffectFlags = 0;
};

// The record crosses messages as bytes: it must stay free of pointers.
static_assert(sizeof(DoTDataIn) == 104, "DoTDataIn is posted as a 104-byte payload");

class DoTManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgAdd = 0xF29D6913;                // DoTDataIn
    static constexpr uint32_t kMsgRemoveTargetSource = 0xFAC5744A; // RemoveTarget_MsgData
    static constexpr uint32_t kMsgRemoveSource = 0x54337128;       // source handle
    static constexpr uint32_t kMsgRespawnReset = 0x2DE0D24C;
    static constexpr uint32_t kGroupRespawnReset = 0x4000;
    static constexpr uint32_t kMaxEntries = 16;

    enum State_e : uint32_t { STATE_RUN = 0, STATE_COUNT };

    struct RemoveTarget_MsgData {
        GameObjHandle mhTarget;
        GameObjHandle mhSource;
    };

    // An entry: the request and the time gathered towards its next hit
    // (starts at the interval, so the first hit lands on the first update).
    struct DoTData : DoTDataIn {
        float mfGathered = 0.0f;
    };

    explicit DoTManager(const BaseArgs* args);
    ~DoTManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const StaticArray<DoTData, kMaxEntries>& GetEntries() const { return mEntries; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    void Add(const DoTDataIn& request);
    void RemoveAt(unsigned int index);
    // Removes every entry of the source, and of the target when one is given.
    void RemoveMatching(GameObjHandle target, GameObjHandle source, bool anyTarget);
    static void PlaceOrigin(DoTData& entry);
    void Update(float dt);

    StaticArray<DoTData, kMaxEntries> mEntries;
};

BaseObject* GLInstanciateDoTManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
