#include "Engine/GameLogic/GLLogicInstanceBC.h"

#include "Engine/GameLogic/GLLogicCodeStandIn.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLParamBlock.h"

void GLLogicInstanceBC::SetLogicCodeHandle(ResourceHandle handle)
{
    if (!HasFlags(kFlagCodeIsReference)) {
        mhCode = handle;
        return;
    }
    ReleaseLogicCode();
    mpCode = GLLogicCodeStandIn::Acquire(handle);
}

void GLLogicInstanceBC::ReleaseLogicCode()
{
    if (mpCode != nullptr)
        mpCode->Release();
    mpCode = nullptr;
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
