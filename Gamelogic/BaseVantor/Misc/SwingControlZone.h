// A web-swing control zone of the level: a no-swing zone, inside which no
// swing may start, or a forced-swing zone, inside which the outdoor swing
// and the rush back drop some of their refusals. Each zone lists its own
// object in one of two class-wide lists from its post-initialisation until
// its destruction; it counts only while its object is active.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;
struct BaseArgs;

class SwingControlZone : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxZones = 32;
    // Argument record: u32 non-zero for a forced-swing zone.
    static constexpr uint32_t kArgForcedZone = 0x0C;

    static StaticArray<GameObjHandle, kuiMaxZones> smZoneList;
    static StaticArray<GameObjHandle, kuiMaxZones> smForcedZoneList;

    explicit SwingControlZone(const BaseArgs* args);
    ~SwingControlZone() override;

    void PostInit() override;

    // Appends to the list of the zone's kind unless it is full; no test for
    // a zone already listed.
    static void RegisterZone(GameObjHandle zone, bool forced);
    // Takes the first entry equal to the handle out of the no-swing list,
    // or, when it is not there, out of the forced list.
    static void UnregisterZone(GameObjHandle zone);
    // The point (the hero's position when null) lies in no active no-swing
    // zone.
    static bool IsSwingPermitted(const BXVector3* point);
    // The point (the hero's position when null) lies in an active forced
    // zone.
    static bool IsInForcedZone(const BXVector3* point);

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateSwingControlZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
