// The logic class of a debugging camera that a level may place. It is
// switched off: constructing it removes its own object at the next kill
// pass, and it takes no part in the camera manager's work.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"

class FreeCam : public BaseObject {
public:
    static constexpr uint32_t kStateCount = 5;
    static constexpr uint32_t kSlotCount = 2;

    explicit FreeCam(const BaseArgs* args);
    ~FreeCam() override;

    void Init() override;

private:
    GameObjHandle mhLastCamera = kNoGameObjHandle;
};

BaseObject* GLInstanciateFreeCam(const BaseArgs* args, uint32_t* first, uint32_t* second);
