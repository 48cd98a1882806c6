// Switches a coloured halo highlight on and off on a 3D object.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjHandle.h"

class BXVector3;
class BXVector4;

class HaloHelper {
public:
    static constexpr float kHaloValue = 1.0f;

    void Init(const BXVector3& colour, bool flag);
    // The first three components are the colour.
    void Init(const BXVector4& colour, bool flag);
    void Enable();
    void Disable();
    // Turns an object's halo on or off, keeping its colour and value.
    static void Switch(GameObjHandle object, bool on);

    float mfRed = 0.0f;
    float mfGreen = 0.0f;
    float mfBlue = 0.0f;
    uint8_t mbFlag = 0;
    GameObjHandle mhObject = GOGameObjMgrBC::kHandleCurrentLogic;
};
