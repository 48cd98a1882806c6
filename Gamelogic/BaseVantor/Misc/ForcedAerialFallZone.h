// A zone where a fall turns into an aerial fall in the second player
// context. Each zone object lists its own game object in a static list when
// it is post-initialised and leaves the list when it is destroyed; the fall
// checks ask the list whether a point lies in any active zone.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;

class ForcedAerialFallZone : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxZones = 8;

    static StaticArray<GameObjHandle, kuiMaxZones> smZoneList;

    explicit ForcedAerialFallZone(const BaseArgs* args);
    ~ForcedAerialFallZone() override;

    void PostInit() override;

    // Takes the first entry equal to the handle out of the list: the last
    // entry moves into its place. Nothing for an unknown handle.
    static void UnregisterZone(GameObjHandle zone);
    // The point (the hero's position when null) lies in the first active
    // listed zone that contains it.
    static bool IsInZone(const BXVector3* point);
};
