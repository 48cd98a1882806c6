/*
 * Creates an object and asks for its removal straight away, so level data that places it still
 * gets a valid creation call. The factory makes the request first and Init repeats it if it runs.
 */
#include "Gamelogic/Common/Debug/DebugTimeScaler.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kOneState = 1;
constexpr uint32_t kOneSlot = 1;

void KillSelf()
{
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->Kill(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

} // namespace

// The tool is left out of this program: the new object is removed at once.
BaseObject* GLInstanciateDebugTimeScaler(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<DebugTimeScaler>(args, first, second);
    // Kill addresses the current logic rather than this pointer, which is still returned to the
    // caller.
    KillSelf();
    return object;
}

DebugTimeScaler::DebugTimeScaler(const BaseArgs* args) : BaseObject(kOneState, args, false, kOneSlot)
{
    mfTimeScale = kDefaultScale;
    mfEditedValue = kDefaultScale;
    muiTimer = kNoTimer;
}

DebugTimeScaler::~DebugTimeScaler()
{
    // The API pointer is tested because destruction may come when it is null.
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->TimerKill(muiTimer);
}

void DebugTimeScaler::Init()
{
    KillSelf();
}
