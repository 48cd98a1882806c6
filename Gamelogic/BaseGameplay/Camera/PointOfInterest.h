// A level object that registers its own place as a point of interest with
// the camera manager once it is active, and withdraws it when destroyed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class PointOfInterest : public BaseLogic {
public:
    explicit PointOfInterest(const BaseArgs* args);
    ~PointOfInterest() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void RegisterPOI();
    bool IsRegistered() const { return mbRegistered != 0; }

private:
    uint8_t mbRegistered = 0;
    GameObjHandle mhSelf;
};
