// A map touch game with a car icon that drives away along waypoints: the
// hero marker catching it wins; the car reaching its last waypoint loses.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_ClickSequence.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"

class MapPOI_CarChase : public MapPOI_ClickSequence {
public:
    static constexpr uint32_t kArgCarSpeed = kArgSequenceKindFirst;      // f32, map units per second
    static constexpr uint32_t kArgWaypoints = kArgSequenceKindFirst + 4; // array of u32 window name hashes

    explicit MapPOI_CarChase(const BaseArgs* args);

    void Init() override;
    void EnterIdle(uint32_t previous) override;
    void UpdateActive(float dt) override;

    uint8_t GetWaypoint() const { return mucWaypoint; }
    const AnimatedHUD& GetCar() const { return mCar; }

private:
    uint32_t WaypointCount() const;

    AnimatedHUD mCar;
    BXVector2 mvCarStart;
    uint8_t mucWaypoint = 0;
};

BaseObject* GLInstanciateMapPOI_CarChase(const BaseArgs* args, uint32_t* first, uint32_t* second);
