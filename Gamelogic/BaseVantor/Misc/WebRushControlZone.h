// A web-rush control zone of the level: its object is listed in a
// class-wide list from its post-initialisation until its destruction.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class WebRushControlZone : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxZones = 32;

    static StaticArray<GameObjHandle, kuiMaxZones> smZoneList;

    explicit WebRushControlZone(const BaseArgs* args);
    ~WebRushControlZone() override;

    // Lists the zone's own object unless the list is full.
    void PostInit() override;

    // Takes the first entry equal to the handle out (the last entry fills
    // its place); nothing when it is not listed.
    static void UnregisterZone(GameObjHandle zone);

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateWebRushControlZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
