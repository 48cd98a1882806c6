/*
 * Writes halo settings to a 3D object through the engine's 3D API. Init only stores the colour and
 * flag, so a change shows after the next Enable, which sends a full record. Disable goes through
 * Switch, which alters the on field alone.
 */
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/BXVector4.h"

void HaloHelper::Init(const BXVector3& colour, bool flag)
{
    mfRed = colour.x;
    mfGreen = colour.y;
    mfBlue = colour.z;
    mbFlag = flag ? 1 : 0;
}

void HaloHelper::Init(const BXVector4& colour, bool flag)
{
    mfRed = colour.x;
    mfGreen = colour.y;
    mfBlue = colour.z;
    mbFlag = flag ? 1 : 0;
}

void HaloHelper::Enable()
{
    if (gpAPI3dObj == nullptr)
        return;
    HaloParams params;
    params.on = 1;
    params.second = 0;
    params.third = mbFlag;
    params.red = mfRed;
    params.green = mfGreen;
    params.blue = mfBlue;
    params.value = kHaloValue;
    gpAPI3dObj->HaloParamsSet(mhObject, nullptr, params);
}

void HaloHelper::Disable()
{
    Switch(mhObject, false);
}

void HaloHelper::Switch(GameObjHandle object, bool on)
{
    if (gpAPI3dObj == nullptr)
        return;
    HaloParams params;
    // The set call takes a whole record, so the present one is read first to keep the colour.
    gpAPI3dObj->HaloParamsGet(object, nullptr, params);
    params.on = on ? 1 : 0;
    gpAPI3dObj->HaloParamsSet(object, nullptr, params);
}
