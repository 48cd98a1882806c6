// The logic manager's platform part: the frame update of the registered
// logic instances.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLLogicMgrBC.h"

class GLLogicMgrImp : public GLLogicMgrBC {
public:
    GLLogicMgrImp();

    // Walks the update list once with the simulation step: pending state
    // transitions, then each instance's states when its throttling lets it
    // run. Instances found without an update handler leave the list at the
    // end of the frame, keeping their states.
    void Update(float dt);

private:
    // What the walk carries from one instance to the next.
    struct FrameWalk {
        float mfStep;
        float mfTimeScale;
        uint32_t muiPackageIndex;
        float mfPackageTimeFactor;
    };

    void UpdateInstance(GLLogicInstance& instance, FrameWalk& walk);
    // The time factor of the package loaded at the index, 1.0 without one.
    static float PackageTimeFactor(uint32_t index);
};
