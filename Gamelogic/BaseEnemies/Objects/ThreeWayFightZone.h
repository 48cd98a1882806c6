// A three-way-fight zone volume: lists its object with the three-way fight
// manager and switches the manager on.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ThreeWayFightZone : public BaseLogic {
public:
    explicit ThreeWayFightZone(const BaseArgs* args);
    ~ThreeWayFightZone() override;

    void PostInit() override;

private:
    enum State_e : uint32_t {
        STATE_COUNT = 0,
    };

    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateThreeWayFightZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
