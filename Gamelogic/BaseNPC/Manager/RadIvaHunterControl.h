// What the hunters need of the streets in a level: the street height map,
// published in the player data, and the street waypoint data, loaded into
// the waypoint manager after initialisation and unloaded with this object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/Manager/HunterControlData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"

class RadIvaHunterControl : public BaseLogic {
public:
    static constexpr size_t kArgHeightMap = HunterControlData::kStreetArgHeightMap; // height-map resource name
    static constexpr uint32_t kuiStreetDataName = HunterControlData::kStreetDataName;
    static constexpr uint32_t kuiNoName = 0xFFFFFFFFu;

    explicit RadIvaHunterControl(const BaseArgs* args);
    ~RadIvaHunterControl() override;

    void Init() override;
    void PostInit() override;

    // Finds the street waypoint resource and asks for its discardable data.
    void RequestStreetData();

    const HeightMapHelper& GetHeightMap() const { return mHeightMap; }
    ResourceHandle GetStreetData() const { return mhStreetData; }

private:
    HeightMapHelper mHeightMap;
    ResourceHandle mhStreetData = kNoResourceHandle;
    // The street data's discardable data is held until PostInit.
    bool mbStreetDataRequested = false;
};

BaseObject* GLInstanciateRadIvaHunterControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
