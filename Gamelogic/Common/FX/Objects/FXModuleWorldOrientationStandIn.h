// Stand-in: the world-orientation module as a 3D effect object runs it,
// until the module itself is built: it keeps its parameter record and
// whether it was started.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

struct BaseArgs;

class FXModuleWorldOrientationStandIn : public BaseModule {
public:
    static constexpr uint32_t kBlockType = 0x0CF8DACE;

    FXModuleWorldOrientationStandIn() : BaseModule(0) {}

    void InitWithParamBlock(const BaseArgs* params) { mpParams = params; }
    void Start() { mbStarted = true; }
    void Stop() { mbStarted = false; }

    const BaseArgs* GetParams() const { return mpParams; }
    bool IsStarted() const { return mbStarted; }

private:
    const BaseArgs* mpParams = nullptr;
    bool mbStarted = false;
};
