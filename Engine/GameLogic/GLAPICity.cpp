/*
 * Answers City queries as if no city existed. InitAPI points eleven slots at local functions,
 * which return -1 for lookups, 3 for the state and a zero vector for a position. One function can
 * serve several slots, since only the signature has to match.
 */
#include "Engine/GameLogic/GLAPICity.h"

APICity* gpAPICity = nullptr;

namespace {

int32_t FindBuildingEnvAndIndexFromCRC(EnvironmentHandle, uint32_t, EnvironmentHandle& env)
{
    env = static_cast<EnvironmentHandle>(GLAPICity::kNone);
    return GLAPICity::kNone;
}

BUVector3 BuildingGetPos(EnvironmentHandle, uint32_t)
{
    return BUVector3(0.0f, 0.0f, 0.0f);
}

uint32_t GetState(EnvironmentHandle)
{
    return GLAPICity::kStateNoCity;
}

CityDynamicProp* NoDynamicProps(EnvironmentHandle, uint32_t& count)
{
    // Callers may loop on the count without testing the pointer, so it must be written; otherwise
    // their variable would keep its old value.
    count = 0;
    return nullptr;
}

int32_t None(EnvironmentHandle)
{
    return GLAPICity::kNone;
}

int32_t NoneIn(EnvironmentHandle, uint32_t)
{
    return GLAPICity::kNone;
}

int32_t NoneInBuilding(EnvironmentHandle, uint32_t, uint32_t)
{
    return GLAPICity::kNone;
}

} // namespace

// The slots left empty answer 0, false, 0.0 or nothing through the stubs of
// the frame, which write no out-argument.
void GLAPICity::InitAPI()
{
    mAPI.FindBuildingEnvAndIndexFromCRC = &FindBuildingEnvAndIndexFromCRC;
    mAPI.BuildingGetLOD2SamplerTexture = &NoneInBuilding;
    mAPI.BuildingGetPos = &BuildingGetPos;
    mAPI.BuildingMediumPropGetResource = &NoneInBuilding;
    mAPI.GetState = &GetState;
    mAPI.BuildingLowPropGetResource = &NoneInBuilding;
    mAPI.GetNode = &NoneIn;
    mAPI.BuildingGetBlockResource = &NoneInBuilding;
    mAPI.GetReferenceObject = &None;
    mAPI.GetDynamicPropsToCreateArray = &NoDynamicProps;
    mAPI.GetDynamicPropsToDeleteArray = &NoDynamicProps;
}
