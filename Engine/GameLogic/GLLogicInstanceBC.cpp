#include "Engine/GameLogic/GLLogicInstanceBC.h"

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLParamBlock.h"

void GLLogicInstanceBC::SetLogicCodeHandle(ResourceHandle handle)
{
    // Stand-in: resolving the handle to a counted resource reference waits
    // for the resource manager's handle table; until then a reference
    // request finds no resource.
    if (HasFlags(kFlagCodeIsReference)) {
        mpCode = nullptr;
        return;
    }
    mhCode = handle;
}

void GLLogicInstanceBC::Register()
{
    AddFlags(kFlagInUpdateList);
    RemoveFlags(kFlagLeftWithoutExit);
}

void GLLogicInstanceBC::Unregister(bool keepStates)
{
    if (keepStates)
        AddFlags(kFlagLeftWithoutExit);
    else
        static_cast<GLLogicInstance*>(this)->FakeExitState();
    RemoveFlags(kFlagInUpdateList);
}

const BaseArgs* GLLogicInstanceBC::GetInitArgs() const
{
    return mpParamBlock ? mpParamBlock->GetData() : nullptr;
}
