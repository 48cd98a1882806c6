// Stand-in: the material-animation chaining module as a 3D effect object
// runs it, until the module itself is built: it keeps its parameter record.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

struct BaseArgs;

class FXMatAnimChainingModuleStandIn : public BaseModule {
public:
    static constexpr uint32_t kBlockType = 0xA9E83D7F;

    FXMatAnimChainingModuleStandIn() : BaseModule(0) {}

    void SetParams(const BaseArgs* params) { mpParams = params; }
    const BaseArgs* GetParams() const { return mpParams; }

private:
    const BaseArgs* mpParams = nullptr;
};
