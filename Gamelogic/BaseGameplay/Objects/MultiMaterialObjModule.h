// The module of the multi-material composite object: it keeps the owner's
// record and adds no behaviour of its own.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace ParamDescBlocks {

struct CompositeObjectMultiMaterialArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x72B280BA;
};

} // namespace ParamDescBlocks

class MultiMaterialObjModule : public BaseModule {
public:
    explicit MultiMaterialObjModule(const ParamDescBlocks::CompositeObjectMultiMaterialArgs* args)
        : BaseModule(0), mpArgs(args)
    {}
    ~MultiMaterialObjModule() override = default;

    void PostInit() override {}

    const ParamDescBlocks::CompositeObjectMultiMaterialArgs* GetArgs() const { return mpArgs; }

private:
    const ParamDescBlocks::CompositeObjectMultiMaterialArgs* mpArgs;
};
