// The memory manager over the mapped heap and device memory, installed as
// the engine's, with device memory's physical base set: data the GPU reads
// (vertices, indices, pixels) gets real device addresses.
#pragma once

#include "../Memory/MemoryTestFixture.h"
#include "BaseUtils/Containers/BUPool.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Resources/RZDeviceData.h"

class DeviceMemoryTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        muiSavedPhysicalBase = guiDeviceMemoryPhysicalAddress;
        guiDeviceMemoryPhysicalAddress = RZDeviceData::PhysicalAddress(Heap(MEMHEAP_DEVICE_FRONT)->GetBase());
        SetEngineMemoryMgr(mpMgr);
    }
    void TearDown() override
    {
        SetEngineMemoryMgr(nullptr);
        BUPoolAbandonPages();
        guiDeviceMemoryPhysicalAddress = muiSavedPhysicalBase;
        MemoryTest::TearDown();
    }
    uint32_t muiSavedPhysicalBase = 0;
};
