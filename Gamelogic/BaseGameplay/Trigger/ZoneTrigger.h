// Watches whether one object (the hero or a named object) is inside the
// trigger's own zone and fires a list on entering and on leaving, once or
// every time. Its update only queries the zone and posts the events to
// itself, so it may run on a worker; the lists fire in the handlers on the
// main thread. Events that come during a respawn wait until it is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ZoneTrigger : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_FINISHED = 1, STATE_COUNT = 2 };

    // Argument record.
    static constexpr size_t kOneShotOffset = 12;   // u32: stop after the event that ends the cycle
    static constexpr size_t kWatchedOffset = 16;   // u32 name hash of the watched object (-1 none)
    static constexpr size_t kHeroOffset = 20;      // u32: watch the hero instead
    static constexpr size_t kEnterListOffset = 24; // action list
    static constexpr size_t kLeaveListOffset = 28; // action list
    static constexpr size_t kThrottleOffset = 32;  // u32: throttle the update by distance
    static constexpr size_t kHeroStateOffset = 36; // u32: entering counts only with hero state bit 0

    static constexpr uint32_t kMsgEntered = 0x9668675E;
    static constexpr uint32_t kMsgLeft = 0x4C16300F;
    static constexpr uint32_t kHeroStateBit = 0x1;
    static constexpr uint32_t kActiveBit = 0x1;
    // Auto-deactivation distances beyond this (compared by their bits) are
    // unset: the zone's radius plus a margin replaces them.
    static constexpr uint32_t kUnsetDistanceBits = 0x47C35000; // 100000.0
    static constexpr float kDeactivationMargin = 5.0f;

    explicit ZoneTrigger(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsInside() const { return mbInside; }
    GameObjHandle GetWatched() const { return mhWatched; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float step);
    void OnEntered();
    void OnLeft();
    void ChooseStartState();
    void SetUpdateFrequency() const;
    void SetAutoDeactivation() const;
    uint32_t Arg(size_t offset) const;
    bool WatchesHero() const { return Arg(kHeroOffset) != 0; }
    bool IsRespawning() const;
    void PostToSelf(uint32_t id) const;

    GameObjHandle mhWatched = kNoGameObjHandle;
    bool mbInside = false;
};

BaseObject* GLInstanciateZoneTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
