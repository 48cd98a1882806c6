#include "Engine/GameLogic/GLLogicInstance.h"

#include "Engine/GameLogic/GLLogicCodeStandIn.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/API/BaseObject.h"

BUPool<GLLogicInstance, 16> GLLogicInstance::sPool;

namespace {

constexpr uint32_t kResultPassOn = 2;

const PKPackage* PackageOf(const GOGameObj* object)
{
    if (object == nullptr || gpPackageMgrPtr == nullptr)
        return nullptr;
    return gpPackageMgrPtr->GetPackage(object->packageIndex);
}

bool IsLoading(const PKPackage* package)
{
    return package != nullptr && (package->IsLoading() || package->HasLoadingThread());
}

} // namespace

GLLogicInstance::~GLLogicInstance()
{
    if (mpLogic != nullptr && HasFlags(kFlagConstructed))
        DestroyLogic();
    DestroyModuleInstances();
    if (IsModuleInstance())
        return;
    ReleaseLogicCode();
    if (mpParamBlock != nullptr && gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
}

void GLLogicInstance::ReadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    // The field is cleared before loading: a chunk that is not a block
    // loads nothing, and the released block must not stay behind.
    gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlock);
}

void GLLogicInstance::Copy(const GLLogicInstance& source, const BaseArgs* args)
{
    ResourceHandle code = source.mhCode;
    if (source.HasFlags(kFlagCodeIsReference))
        code = source.mpCode ? source.mpCode->GetHandle() : kNoCode;
    SetLogicCodeHandle(code);

    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlock);
    mpParamBlock = nullptr;
    const GLParamBlock* block = source.mpParamBlock;
    if (args == nullptr || (block != nullptr && args == block->GetData())) {
        mpParamBlock = gpParamBlockMgrPtr->Copy(source.mpParamBlock, false);
        return;
    }
    // The copy keeps the third word of the record it replaces.
    if (block != nullptr && block->GetData() != nullptr)
        const_cast<BaseArgs*>(args)->muiThirdWord = block->GetData()->muiThirdWord;
    gpParamBlockMgrPtr->Create(args, mpParamBlock);
}

void GLLogicInstance::Constructor()
{
    if (HasFlags(kFlagConstructed | kFlagInConstructor))
        return;
    ConstructNow();
}

void GLLogicInstance::ConstructNow()
{
    if (!HasFlags(kFlagCodeIsReference)) {
        mpCode = GLLogicCodeStandIn::Acquire(mhCode);
        AddFlags(kFlagCodeIsReference);
    }
    if (mpCode == nullptr)
        return;
    AddFlags(kFlagInConstructor);
    if (BeginCall()) {
        GLLogicInstanceImp::Constructor();
        EndCall();
    }
    RemoveFlags(kFlagInConstructor);
    AddFlags(kFlagConstructed);
}

void GLLogicInstance::Init()
{
    if (HasFlags(kFlagInitialised | kFlagInInit) || mpLogic == nullptr)
        return;
    AddFlags(kFlagInInit);
    if (BeginCall()) {
        mpLogic->Init();
        EndCall();
    }
    RemoveFlags(kFlagInInit);
    AddFlags(kFlagInitialised);
}

void GLLogicInstance::PostInit()
{
    if (HasFlags(kFlagPostInitialised | kFlagInPostInit) || mpLogic == nullptr)
        return;
    AddFlags(kFlagInPostInit);
    if (BeginCall()) {
        mpLogic->PostInit();
        EndCall();
    }
    RemoveFlags(kFlagInPostInit);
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
    DestroyLogic();
}

// The destructor runs even when the instance stack is full: skipping it
// would lose whatever the object holds.
void GLLogicInstance::DestroyLogic()
{
    BaseObject* logic = mpLogic;
    AddFlags(kFlagInDestructor);
    const bool pushed = BeginCall();
    logic->~BaseObject();
    if (pushed)
        EndCall();
    if (gDeleteFn != nullptr)
        gDeleteFn(logic);
    mpLogic = nullptr;
    RemoveFlags(kFlagInDestructor);
}

bool GLLogicInstance::IsCrossPackageWhileLoading(const GLLogicInstance* sender) const
{
    const PKPackage* mine = PackageOf(mpOwner);
    if (mine == nullptr)
        return false;
    const PKPackage* theirs = PackageOf(sender->mpOwner);
    return mine != theirs && (IsLoading(mine) || IsLoading(theirs));
}

uint32_t GLLogicInstance::SendMessageFromGL(uint32_t id, void* data)
{
    if (HasFlags(kFlagKilled))
        return 0;
    const GLLogicInstance* sender = GLLogicMgrBC::GetCurrentLogicInstance();
    if (sender != nullptr && IsCrossPackageWhileLoading(sender))
        return 0;
    if (sender != nullptr && sender->HasFlags(kFlagInConstructor)) {
        // A constructor talks to an object that is not built yet: build it now.
        if (!HasFlags(kFlagConstructed | kFlagInConstructor))
            ConstructNow();
    } else if (!HasFlags(kFlagInitialised)) {
        if (mpOwner != nullptr)
            mpOwner->Init();
        else
            Init();
    }
    return mpLogic != nullptr ? SendMessage(id, data) : 0;
}

uint32_t GLLogicInstance::SendMessage(uint32_t id, void* data)
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr || !BeginCall())
        return 0;
    uint32_t result = logic->HandleMessage(id, data);
    // Kept alive until the modules have seen the message too.
    ++muiPinCount;
    EndCall();
    if (result == 0 || result == kResultPassOn)
        result = OfferToModules(id, data, result == kResultPassOn);
    Unpin();
    return result;
}

uint32_t GLLogicInstance::OfferToModules(uint32_t id, void* data, bool passedOn)
{
    uint32_t last = 0;
    bool modulePassedOn = false;
    GLLogicInstance* child = mpFirstChild;
    while (child != nullptr) {
        if (!child->HasFlags(kFlagModuleReceivesMessages) || child->mbDetached) {
            child = child->mpNext;
            continue;
        }
        // The child stays linked while pinned, so its next link is still
        // good after the delivery, whatever the handlers unregistered.
        ++child->muiPinCount;
        last = child->SendMessage(id, data);
        GLLogicInstance* next = child->mpNext;
        child->Unpin();
        if (last == kResultPassOn)
            modulePassedOn = true;
        else if (last != 0 && !modulePassedOn)
            return last;
        child = next;
    }
    if (last != 0)
        return last;
    return (passedOn || modulePassedOn) ? kResultPassOn : 0;
}

bool GLLogicInstance::BeginCall()
{
    if (!GLLogicMgrBC::PushLogicInstance(this))
        return false;
    ++muiPinCount;
    return true;
}

void GLLogicInstance::EndCall()
{
    GLLogicMgrBC::PopLogicInstance();
    Unpin();
}

void GLLogicInstance::Unpin()
{
    --muiPinCount;
    if (!mbDetached || muiPinCount != 0)
        return;
    if (mpParent != nullptr)
        mpParent->UnlinkChild(this);
    delete this;
}

void GLLogicInstance::RegisterModule(BaseObject* module, BaseObject* parent, const char*)
{
    if (module == nullptr || !module->IsModule() || module->HasFlags(BaseObject::kFlagRegistered))
        return;
    GLLogicInstance* parentInstance = this;
    if (parent != nullptr && parent != mpLogic) {
        parentInstance = GetModuleRecursive(parent);
        if (parentInstance == nullptr)
            return;
    }
    if (GetModuleRecursive(module) != nullptr)
        return;
    GLLogicInstance* instance = new GLLogicInstance;
    if (instance == nullptr)
        return;
    instance->muiFlags = kModuleInstanceFlags;
    instance->mpLogic = module;
    instance->mpOwner = mpOwner;
    parentInstance->InsertChild(instance);
    module->AddFlags(BaseObject::kFlagRegistered);
    if (instance->BeginCall()) {
        module->OnModuleRegistered();
        instance->EndCall();
    }
}

void GLLogicInstance::UnregisterModule(BaseObject* module)
{
    if (module == nullptr || !module->IsModule() || !module->HasFlags(BaseObject::kFlagRegistered))
        return;
    GLLogicInstance* instance = GetModuleRecursive(module);
    if (instance == nullptr)
        return;
    // An instance with a call of its own still running stays in the list,
    // out of use, and goes when that call ends.
    if (instance->muiPinCount == 0)
        instance->mpParent->UnlinkChild(instance);
    else
        instance->mbDetached = true;
    module->RemoveFlags(BaseObject::kFlagRegistered | BaseObject::kFlagActive);
    if (instance->BeginCall()) {
        module->OnModuleUnregistered();
        instance->EndCall();
    }
    instance->DetachModule();
}

GLLogicInstance* GLLogicInstance::GetModuleRecursive(BaseObject* module)
{
    if (module == nullptr)
        return nullptr;
    for (GLLogicInstance* child = mpFirstChild; child != nullptr; child = child->mpNext) {
        if (!child->mbDetached && child->mpLogic == module)
            return child;
        if (GLLogicInstance* found = child->GetModuleRecursive(module))
            return found;
    }
    return nullptr;
}

void GLLogicInstance::EnableModuleMessage(BaseObject* module)
{
    if (module == nullptr || !module->IsModule())
        return;
    if (GLLogicInstance* instance = GetModuleRecursive(module))
        instance->AddFlags(kFlagModuleReceivesMessages);
}

void GLLogicInstance::DisableModuleMessage(BaseObject* module)
{
    if (module == nullptr || !module->IsModule())
        return;
    if (GLLogicInstance* instance = GetModuleRecursive(module))
        instance->RemoveFlags(kFlagModuleReceivesMessages);
}

uint32_t GLLogicInstance::GetParentState(uint32_t state) const
{
    const BaseObjectStateEntry* entry = mpLogic ? mpLogic->GetStateEntry(state) : nullptr;
    return entry ? entry->muiParent : BaseObjectStateEntry::kNoParent;
}

BaseObjectStateInfo* GLLogicInstance::GetStateInfo(uint32_t slot) const
{
    return mpLogic ? mpLogic->GetStateInfo(slot) : nullptr;
}

void GLLogicInstance::InsertChild(GLLogicInstance* child)
{
    child->mpParent = this;
    child->mpPrev = nullptr;
    child->mpNext = mpFirstChild;
    if (mpFirstChild != nullptr)
        mpFirstChild->mpPrev = child;
    mpFirstChild = child;
}

void GLLogicInstance::UnlinkChild(GLLogicInstance* child)
{
    if (child->mpPrev != nullptr)
        child->mpPrev->mpNext = child->mpNext;
    else
        mpFirstChild = child->mpNext;
    if (child->mpNext != nullptr)
        child->mpNext->mpPrev = child->mpPrev;
    child->mpNext = nullptr;
    child->mpPrev = nullptr;
    child->mpParent = nullptr;
}

void GLLogicInstance::DestroyModuleInstances()
{
    while (GLLogicInstance* child = mpFirstChild) {
        UnlinkChild(child);
        child->DetachModule();
    }
}

void GLLogicInstance::DetachModule()
{
    if (mpLogic != nullptr)
        mpLogic->RemoveFlags(BaseObject::kFlagRegistered | BaseObject::kFlagActive);
    // Cleared first, so that the module object itself is not destroyed.
    mpLogic = nullptr;
    mpOwner = nullptr;
    RemoveFlags(kFlagModuleReceivesMessages);
    DestroyModuleInstances();
    if (muiPinCount != 0) {
        mbDetached = true;
        return;
    }
    delete this;
}

// Stand-in: the post-logic pass arrives with state execution.
void GLLogicInstance::UpdatePostLogicState(float)
{
}

// Stand-in: leaving the states without their logic arrives with state
// transitions.
void GLLogicInstance::FakeExitState()
{
}
