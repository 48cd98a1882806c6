/*
 * Publishes a level's street height map in the player data and has WaypointManager build its
 * street model from the street waypoint resource. The factory asks for the discardable data right
 * after construction, Init sets up the height map, and PostInit builds the model and then gives
 * the discardable data back. The destructor unloads the model, and releases the discardable data
 * itself only when PostInit has not done so.
 */
#include "Gamelogic/BaseNPC/Manager/RadIvaHunterControl.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateRadIvaHunterControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<RadIvaHunterControl>(args, first, second);
    if (object != nullptr)
        static_cast<RadIvaHunterControl*>(object)->RequestStreetData();
    return object;
}

RadIvaHunterControl::RadIvaHunterControl(const BaseArgs* args) : BaseLogic(0, args) {}

RadIvaHunterControl::~RadIvaHunterControl()
{
    WaypointManager::UnloadBinaryData();
    if (mbStreetDataRequested && gpAPIResource != nullptr)
        gpAPIResource->UnloadDiscardableData(mhStreetData);
    // The hunters read the map through the player data: cleared before the
    // helper goes.
    if (PlayerData::smpHeightMapHelper == &mHeightMap)
        PlayerData::smpHeightMapHelper = nullptr;
}

void RadIvaHunterControl::RequestStreetData()
{
    // A handle already found stops a second request, so the load here is matched by one unload.
    if (gpAPIResource == nullptr || mhStreetData != kNoResourceHandle)
        return;
    mhStreetData = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_BINARY_DATA, kuiStreetDataName);
    if (mhStreetData == kNoResourceHandle)
        return;
    gpAPIResource->LoadDiscardableData(mhStreetData);
    mbStreetDataRequested = true;
}

void RadIvaHunterControl::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgHeightMap, kuiNoName) : kuiNoName;
    if (gpAPIResource == nullptr || name == kuiNoName)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_HEIGHT_MAP, name);
    // Only a usable map is published: without one the hunters see none.
    if (resource != kNoResourceHandle && mHeightMap.Initialize(resource) != 0)
        PlayerData::smpHeightMapHelper = &mHeightMap;
}

void RadIvaHunterControl::PostInit()
{
    BaseLogic::PostInit();
    if (mhStreetData != kNoResourceHandle)
        WaypointManager::LoadBinaryData(mhStreetData);
    // The model is built from the resource first, and only then is its discardable data given
    // back.
    if (mbStreetDataRequested && gpAPIResource != nullptr)
        gpAPIResource->UnloadDiscardableData(mhStreetData);
    // With the flag cleared the destructor does not unload the same data a second time.
    mbStreetDataRequested = false;
}
