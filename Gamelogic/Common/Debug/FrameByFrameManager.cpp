#include "Gamelogic/Common/Debug/FrameByFrameManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kOneState = 1;
constexpr uint32_t kOneSlot = 1;

} // namespace

// The tool is left out of this program: the new object is removed at once.
BaseObject* GLInstanciateFrameByFrameManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<FrameByFrameManager>(args, first, second);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->Kill(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    return object;
}

FrameByFrameManager::FrameByFrameManager(const BaseArgs* args) : BaseObject(kOneState, args, false, kOneSlot)
{
    muiInputMaskKey = kNoInputMask;
    muiPlayerPausableMask = kAllPausable;
    mbStepping = false;
}
