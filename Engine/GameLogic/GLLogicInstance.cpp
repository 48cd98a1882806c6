#include "Engine/GameLogic/GLLogicInstance.h"

#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"

BUPool<GLLogicInstance, 16> GLLogicInstance::sPool;

// Stand-in: until the logic object framework lands no logic object can be
// constructed (the registry finds no class), so every operation on the
// logic object below finds none and does nothing; module instances cannot
// exist either. Only the instance's own bookkeeping is real.

GLLogicInstance::~GLLogicInstance()
{
    Terminate();
    if (IsModuleInstance())
        return;
    if (mpParamBlock != nullptr && gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
}

void GLLogicInstance::ReadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlock);
}

void GLLogicInstance::Copy(const GLLogicInstance& source, const BaseArgs* args)
{
    mhCode = source.HasFlags(kFlagCodeIsReference) ? kNoCode : source.mhCode;
    if (gpParamBlockMgrPtr == nullptr || source.mpParamBlock == nullptr)
        return;
    if (args == nullptr || args == source.mpParamBlock->GetData()) {
        mpParamBlock = gpParamBlockMgrPtr->Copy(source.mpParamBlock, false);
        return;
    }
    gpParamBlockMgrPtr->Create(args, mpParamBlock);
}

void GLLogicInstance::Constructor()
{
    if (HasFlags(kFlagConstructed | kFlagInConstructor))
        return;
    AddFlags(kFlagCodeIsReference);
    mpCode = nullptr;
}

void GLLogicInstance::Init()
{
    if (HasFlags(kFlagInitialised | kFlagInInit) || mpLogic == nullptr)
        return;
    AddFlags(kFlagInitialised);
}

void GLLogicInstance::PostInit()
{
    if (HasFlags(kFlagPostInitialised | kFlagInPostInit) || mpLogic == nullptr)
        return;
    AddFlags(kFlagPostInitialised);
}

void GLLogicInstance::Terminate()
{
    if (mpLogic == nullptr || !HasFlags(kFlagConstructed))
        return;
    if (HasFlags(kFlagLeftWithoutExit)) {
        FakeExitState();
        RemoveFlags(kFlagLeftWithoutExit);
    }
    mpLogic = nullptr;
}

uint32_t GLLogicInstance::SendMessageFromGL(uint32_t id, void* data)
{
    if (HasFlags(kFlagKilled) || mpLogic == nullptr)
        return 0;
    return SendMessage(id, data);
}

uint32_t GLLogicInstance::SendMessage(uint32_t, void*)
{
    return 0;
}

void GLLogicInstance::RegisterModule(BaseObject*, BaseObject*, const char*)
{
}

void GLLogicInstance::UnregisterModule(BaseObject*)
{
}

GLLogicInstance* GLLogicInstance::GetModuleRecursive(BaseObject*)
{
    return nullptr;
}

void GLLogicInstance::EnableModuleMessage(BaseObject*)
{
}

void GLLogicInstance::DisableModuleMessage(BaseObject*)
{
}

uint32_t GLLogicInstance::GetParentState(uint32_t) const
{
    return 0xFFFF;
}

void GLLogicInstance::UpdatePostLogicState(float)
{
}

void GLLogicInstance::FakeExitState()
{
}
