// A named list of resources (type 28): it holds nothing but its reference
// array, so loading it through a reference loads the resources it lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZResourcesList : public RZResource {
    BU_DECLARE_POOL(RZResourcesList, 16)

public:
    explicit RZResourcesList(unsigned int nameCRC) : RZResource(CM_RESOURCE_RESOURCES_LIST, nameCRC, false) {}
    ~RZResourcesList() override { Unload(); }

    void Load(LDChunk&, BUStream&) override {}
    void Unload() override;

private:
    uint32_t muiCount = 0;
    RZResource** mpList = nullptr;
};
