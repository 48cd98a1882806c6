// Enables a level music state chosen by the hero's distance to this object:
// the first entry (nearest first) whose squared distance lies beyond the
// hero's. The check runs every quarter second while the object is active.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DistanceMusicPlayer : public BaseLogic {
public:
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    static constexpr float kCheckInterval = 0.25f;
    // Posted to itself at initialisation: register for auto-deactivation.
    static constexpr uint32_t kMsgSetUp = 0x002C2216;
    // {u8}: false disables the state in effect, true restarts the check.
    static constexpr uint32_t kMsgEnable = 86;
    // Argument record: a block array of {header, f32 squared distance, u32
    // music state}, nearest first.
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kEntrySquaredDistance = 12;
    static constexpr uint32_t kEntryState = 16;

    explicit DistanceMusicPlayer(const BaseArgs* args);
    ~DistanceMusicPlayer() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetEntryInEffect() const { return muiEntry; }

private:
    enum State_e : uint32_t { STATE_CHECK = 0, STATE_COUNT = 1 };

    void UpdateCheck(float step);
    void Check();
    void DisableInEffect();
    uint32_t EntryCount() const;
    float EntrySquaredDistance(uint32_t entry) const;
    uint32_t EntryState(uint32_t entry) const;

    GameObjHandle mhSelf = kNoGameObjHandle;
    float mfTimer = 0.0f;
    uint32_t muiEntry = kNoEntry;
};

BaseObject* GLInstanciateDistanceMusicPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
