// A level zone where the hero may set down a carried person. Each zone lists
// its own game object in a static list when it is post-initialised and
// leaves the list when it is destroyed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BackpackDropZone : public BaseLogic {
public:
    static constexpr uint32_t kuiMaxZones = 32;

    static StaticArray<GameObjHandle, kuiMaxZones> smZoneList;

    explicit BackpackDropZone(const BaseArgs* args);
    ~BackpackDropZone() override;

    void PostInit() override;

    // Takes the first entry equal to the handle out of the list: the last
    // entry moves into its place. Nothing for an unknown handle.
    static void UnregisterZone(GameObjHandle zone);
};

BaseObject* GLInstanciateBackpackDropZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
