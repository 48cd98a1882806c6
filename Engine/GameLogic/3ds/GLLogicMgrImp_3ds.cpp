#include "Engine/GameLogic/3ds/GLLogicMgrImp.h"

GLLogicMgrImp::GLLogicMgrImp()
{
    PublishFamilies();
}

// Stand-in: the frame walk over the update list (state transitions,
// throttling and state execution) arrives with the state machines; until
// then no instance has states to run.
void GLLogicMgrImp::Update(float)
{
}
