// A map point whose activation fires a second action list.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"

class MapPOI_Trigger : public MapPOI {
public:
    static constexpr uint32_t kArgTriggerActions = kArgKindFirst;

    explicit MapPOI_Trigger(const BaseArgs* args);

    bool OnActivate() override;
};

BaseObject* GLInstanciateMapPOI_Trigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
