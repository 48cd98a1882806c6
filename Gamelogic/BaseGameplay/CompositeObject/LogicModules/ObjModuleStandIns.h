// Stand-ins: the object modules that the moving and multi-material
// composite modules adapt, until the gameplay-object modules land. Each
// keeps what it was built from and counts its set-up.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace ParamDescBlocks {

struct CompositeObjectMovingArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xEE847DDD;
};
struct CompositeObjectMultiMaterialArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x72B280BA;
};

} // namespace ParamDescBlocks

// Moves its owner in one update state; built with its defaults.
class MovingObjectModuleStandIn : public BaseModule {
public:
    MovingObjectModuleStandIn() : BaseModule(0) {}
    bool HasDefaults() const { return mbDefaults; }

private:
    bool mbDefaults = true;
};

// Switches its owner's materials from its arguments in PostInit.
class MultiMaterialObjModuleStandIn : public BaseModule {
public:
    explicit MultiMaterialObjModuleStandIn(const ParamDescBlocks::CompositeObjectMultiMaterialArgs* args)
        : BaseModule(0), mpArgs(args)
    {}
    void PostInit() override { ++muiPostInits; }
    const ParamDescBlocks::CompositeObjectMultiMaterialArgs* GetArgs() const { return mpArgs; }
    uint32_t GetPostInits() const { return muiPostInits; }

private:
    const ParamDescBlocks::CompositeObjectMultiMaterialArgs* mpArgs;
    uint32_t muiPostInits = 0;
};
