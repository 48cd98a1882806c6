// Watches the distances between a reference object (the hero or a named
// object) and up to ten other objects, and fires each object's lists when
// it comes within its entering radius or goes beyond its leaving radius,
// then the lists of the update as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ProximityTrigger : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    // Argument record.
    static constexpr size_t kStartOffset = 12;          // u32: watch from the start
    static constexpr size_t kReferenceOffset = 16;      // u32 name hash of the reference (when +20 is 0)
    static constexpr size_t kHeroOffset = 20;           // u32: the reference is the hero
    static constexpr size_t kWatchedOffset = 24;        // sub-records, see below
    static constexpr size_t kAnyEnteredListOffset = 28; // action list
    static constexpr size_t kAnyLeftListOffset = 32;    // action list
    static constexpr size_t kAllWithinListOffset = 36;  // action list
    static constexpr size_t kAllBeyondListOffset = 40;  // action list
    // Watched-object record.
    static constexpr size_t kObjectNameOffset = 12;  // u32
    static constexpr size_t kEnterListOffset = 16;   // action list
    static constexpr size_t kLeaveListOffset = 20;   // action list
    static constexpr size_t kEnterRadiusOffset = 24; // f32
    static constexpr size_t kLeaveRadiusOffset = 28; // f32

    static constexpr uint32_t kActionStop = 0x1ED82BE1;
    static constexpr uint32_t kActionClear = 0x7FF67536;
    // Room for watched objects; further records are ignored.
    static constexpr uint32_t kMaxWatched = 10;

    explicit ProximityTrigger(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint16_t GetInsideMask() const { return muiInsideMask; }
    uint32_t GetWatchedCount() const { return muiWatchedCount; }

private:
    void UpdateActive(float step);

    GameObjHandle mhReference = kNoGameObjHandle;
    GameObjHandle mahWatched[kMaxWatched];
    uint16_t muiInsideMask = 0;
    uint32_t muiWatchedCount = 0;
};

BaseObject* GLInstanciateProximityTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
