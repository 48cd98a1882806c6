// A parameter-block array as a resource of its own (type 21). The array is
// the resource's parameter block: game code reaches its blocks by index.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZParamBlock : public RZResource {
    BU_DECLARE_POOL(RZParamBlock, 32)

public:
    explicit RZParamBlock(unsigned int nameCRC) : RZResource(CM_RESOURCE_PARAM_BLOCK, nameCRC, false) {}

    // The class data's first sub-chunk is the array (3201). A missing or
    // malformed array leaves the resource without blocks.
    void Load(LDChunk& chunk, BUStream& stream) override;
    // Drops the array; the base releases whatever is left at destruction.
    void Unload() override;
};
