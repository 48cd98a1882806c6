// The boss-fight camera of the Saurian's scripted moments: registered with
// the camera manager when it accepts, told to follow the animated step, and
// dropped again through a request posted for the first flush point.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class SaurianFightCamera {
public:
    static constexpr uint32_t kName = 0xE63392C4;
    static constexpr uint32_t kPriority = 7;
    static constexpr uint32_t kLayer = 0;
    static constexpr uint32_t kTransition = 3;
    static constexpr uint32_t kDropPriority = 14;
    static constexpr uint32_t kDropLayer = 3;

    static GameObjHandle Find();
    // Registers the camera when it accepts.
    static void Register(GameObjHandle camera);
    // The camera follows the animated step; sent, or posted for the
    // current phase.
    static void Step(GameObjHandle camera, bool post);
    // Takes the camera out of every slot it holds; nothing without one.
    static void Drop(GameObjHandle camera);
};
