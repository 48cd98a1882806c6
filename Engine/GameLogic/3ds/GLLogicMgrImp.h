// The logic manager's platform part: the frame update of the registered
// logic instances.
#pragma once

#include "Engine/GameLogic/GLLogicMgrBC.h"

class GLLogicMgrImp : public GLLogicMgrBC {
public:
    GLLogicMgrImp();

    // Walks the update list once with the simulation step.
    void Update(float dt);
};
