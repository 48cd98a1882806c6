/*
 * Carries one logic object from construction through messages, state transitions and updates to
 * its destruction. Calls into the object are bracketed by BeginCall and EndCall, which put the
 * instance on the manager's stack and pin it, so that it is not deleted under a running call.
 * Registered modules hang below it as child instances, and messages, transitions and updates are
 * handed down to them. Handlers write state requests into a slot; HandleStateTransition serves
 * them, leaving states outwards to the common parent and entering inwards from there. A handler
 * may destroy the logic object, so mpLogic is compared with a saved pointer after such calls.
 */
#include "Engine/GameLogic/GLLogicInstance.h"

#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"

BUPool<GLLogicInstance, 16> GLLogicInstance::sPool;
std::atomic<uint64_t> GLLogicInstance::smuiDeliveredMessages{0};
std::atomic<uint32_t> GLLogicInstance::smuiNextSerial{1};

namespace {

// A handler's answer that lets the message travel on to the modules. Zero does so too, but 2 is
// remembered and becomes the result when no module gives a better one.
constexpr uint32_t kResultPassOn = 2;

// Update-frequency flags of a game object.
constexpr uint32_t kFrequencyStarted = 0x1;
constexpr uint32_t kFrequencyThrottled = 0x2;
// Set until the first update that is let through; meanwhile IsThrottleDue does not recompute the
// delays for an object that came nearer.
constexpr uint32_t kFrequencyInitialDelays = 0x4;

// Sleep time of an instance asleep until the API wakes it.
constexpr float kSleepUntilWoken = -1.0f;

// Values from kFirstSpecialState upwards are markers without a state entry, so they must not be
// used to look one up.
bool IsNoState(uint32_t state)
{
    return state >= BaseObject::kFirstSpecialState;
}

bool IsSuspended(const BaseObjectStateInfo& info)
{
    return (info.muiFlags & BaseObjectStateInfo::kFlagSuspended) != 0;
}

bool IsReEnterRequested(const BaseObjectStateInfo& info)
{
    return (info.muiFlags & BaseObjectStateInfo::kFlagReEnter) != 0;
}

// The loop in TransitionSlot runs until this is false, so a settled slot has next equal to current
// in both state and module. A next state of kNoState is therefore itself a request to leave
// whatever state is running.
bool HasPendingRequest(const BaseObjectStateInfo& info)
{
    return info.muiCurrentState != info.muiNextState || info.mpCurrentModule != info.mpNextModule ||
           IsReEnterRequested(info);
}

void ClearRequest(BaseObjectStateInfo& info)
{
    info.muiNextState = BaseObjectStateInfo::kNoState;
    info.mpNextModule = nullptr;
}

// A slot runs either a state or a module, so setting a state drops the module. The state is kept
// in 16 bits.
void SetCurrentState(BaseObjectStateInfo& info, uint32_t state)
{
    info.muiCurrentState = static_cast<uint16_t>(state);
    info.mpCurrentModule = nullptr;
}

const BaseObjectStateEntry* EntryOf(const BaseObject* logic, uint32_t state)
{
    return IsNoState(state) ? nullptr : logic->GetStateEntry(state);
}

// Stretches the throttle delay in IsThrottleDue. Without an engine the minimum factor applies.
float LoadFactor()
{
    const GEEngineMgrBC* engine = GLLogicMgrBC::GetEngine();
    return engine != nullptr ? engine->GetLoadFactor() : GEEngineMgrBC::kMinLoadFactor;
}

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
    // RegisterModule gives a module's instance no code and no parameter block, so there is nothing
    // more to release.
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

// A null args, or the source's own record, gives a copy of the source's block; any other record
// gets a block of its own. In that second case args may be written to despite its const, so it
// must not lie in read-only memory.
void GLLogicInstance::Copy(const GLLogicInstance& source, const BaseArgs* args)
{
    ResourceHandle code = source.mhCode;
    // Once the source has turned its handle into a reference, the handle must be asked from the
    // code resource itself.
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
    // The flag goes up whatever the lookup gave, so a handle that did not resolve is not looked up
    // again here; the null test below then ends the call with the instance still not constructed.
    if (!HasFlags(kFlagCodeIsReference)) {
        mpCode = AcquireLogicCode(mhCode);
        AddFlags(kFlagCodeIsReference);
    }
    if (mpCode == nullptr)
        return;
    // SendMessageFromGL reads this flag on the sender: while it is set, the objects this
    // constructor talks to are constructed but not yet initialised.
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
    // The second flag stops recursion: a message arriving while Init runs finds the instance not
    // yet initialised and may lead back here.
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

// Guarded like Init, but it does not check that Init has run; keeping that order is up to the
// caller.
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
    // The exit handlers run while the object is still whole, because after DestroyLogic there is
    // no state left to exit.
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
    // The factory constructs the object in memory from gNewFn, so the destructor is called by hand
    // and the memory goes back separately through gDeleteFn.
    logic->~BaseObject();
    if (pushed)
        EndCall();
    if (gDeleteFn != nullptr)
        gDeleteFn(logic);
    // Calls further up the stack compare mpLogic with the pointer they saved, and this null tells
    // them to stop using the object.
    mpLogic = nullptr;
    RemoveFlags(kFlagInDestructor);
}

// A receiver without a package is not held back. A sender without one counts as foreign: if the
// receiver's package is loading, the answer is true.
bool GLLogicInstance::IsCrossPackageWhileLoading(const GLLogicInstance* sender) const
{
    const PKPackage* mine = PackageOf(mpOwner);
    if (mine == nullptr)
        return false;
    const PKPackage* theirs = PackageOf(sender->mpOwner);
    return mine != theirs && (IsLoading(mine) || IsLoading(theirs));
}

// Makes the receiver ready before delivering. A sender inside its constructor gets it constructed;
// any other sender, or none, gets it initialised, through the owner when there is one. A killed
// receiver, a refused cross-package message and a receiver still without a logic object all answer
// 0.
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
    smuiDeliveredMessages.fetch_add(1, std::memory_order_relaxed);
    uint32_t result = logic->HandleMessage(id, data);
    // Kept alive until the modules have seen the message too.
    ++muiPinCount;
    EndCall();
    // Any answer other than 0 and 2 is final and the modules do not see the message. The object's
    // own call has already been popped here, which is why the extra pin is needed.
    if (result == 0 || result == kResultPassOn)
        result = OfferToModules(id, data, result == kResultPassOn);
    // This may delete the instance, so nothing but the local result is touched afterwards.
    Unpin();
    return result;
}

// The first answer other than 0 and 2 ends the walk, unless an earlier module passed the message
// on; from then on every remaining receiver is asked and the last answer counts. Answers 0, 7 stop
// at 7; answers 2, 5 give 5; answers 2, 5, 0 give 2, because the last was 0 and a module had
// passed on.
uint32_t GLLogicInstance::OfferToModules(uint32_t id, void* data, bool passedOn)
{
    uint32_t last = 0;
    bool modulePassedOn = false;
    GLLogicInstance* child = mpFirstChild;
    while (child != nullptr) {
        // A skipped child takes its own submodules with it, since they are reached through the
        // child's SendMessage.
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

// EndCall must follow when this returns true, and must not when it returns false, as nothing was
// pushed or pinned then.
bool GLLogicInstance::BeginCall()
{
    if (!GLLogicMgrBC::PushLogicInstance(this))
        return false;
    ++muiPinCount;
    return true;
}

void GLLogicInstance::EndCall()
{
    // Popped before unpinning: Unpin may delete this instance, and the stack must not keep a
    // pointer to it.
    GLLogicMgrBC::PopLogicInstance();
    Unpin();
}

// Deletes the instance when its last pin goes and it was detached meanwhile. Callers must not
// touch the instance afterwards unless they hold another pin.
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
    // No parent, or the logic object itself, puts the module directly below this instance. Any
    // other parent must already be registered somewhere in this tree, or the call does nothing.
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
    // Linked before the callback runs, so that a module registering submodules under itself can be
    // found as their parent.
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
    // Cleared before the callback, so that a nested attempt to unregister the same module returns
    // at the first test.
    module->RemoveFlags(BaseObject::kFlagRegistered | BaseObject::kFlagActive);
    if (instance->BeginCall()) {
        module->OnModuleUnregistered();
        instance->EndCall();
    }
    // With no other call running, the pin count is back at 0 and this deletes the instance.
    // Otherwise it is emptied and marked, and the EndCall or Unpin that drops the last pin unlinks
    // and deletes it.
    instance->DetachModule();
}

// Depth first through the whole tree. Null finds nothing, so callers may pass a slot's module
// without testing it. A detached child no longer matches, but its submodules are still searched.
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

// The pointer is compared and not followed, so it may be stale. The serial tells the instance
// asked for from a later one that was given the same address.
GLLogicInstance* GLLogicInstance::FindInTree(const GLLogicInstance* instance, uint32_t serial)
{
    if (this == instance)
        return muiSerial == serial && !mbDetached ? this : nullptr;
    for (GLLogicInstance* child = mpFirstChild; child != nullptr; child = child->mpNext) {
        if (GLLogicInstance* found = child->FindInTree(instance, serial))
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

// New children go to the front, so OfferToModules asks the latest module first, and a module
// registered during a walk of this list is not visited by that walk.
void GLLogicInstance::InsertChild(GLLogicInstance* child)
{
    child->mpParent = this;
    child->mpPrev = nullptr;
    child->mpNext = mpFirstChild;
    if (mpFirstChild != nullptr)
        mpFirstChild->mpPrev = child;
    mpFirstChild = child;
}

// The child must be in this instance's list: without a previous sibling it is taken to be the
// first one, and the list head is overwritten.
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
        // Unlinked first, because DetachModule may delete the child. A pinned child lives on
        // without a parent until its last Unpin deletes it.
        UnlinkChild(child);
        child->DetachModule();
    }
}

// Ends in deletion unless the instance is pinned, so the caller must have unlinked an unpinned one
// before and must not use it after.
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

// --- State transitions --------------------------------------------------------

// Handlers run through the instance stack (pushed by the caller), and each
// call may take the logic object away (a handler that terminates its own
// logic): after every call the caller stops when it did.
bool GLLogicInstance::CallTransition(BaseObject* logic, BaseObjectStateEntry::TransitionFn fn, uint32_t state)
{
    if (fn != nullptr)
        (logic->*fn)(state);
    return mpLogic == logic;
}

bool GLLogicInstance::CallStep(BaseObject* logic, BaseObjectStateEntry::StepFn fn, float step)
{
    if (fn != nullptr)
        (logic->*fn)(step);
    return mpLogic == logic;
}

void GLLogicInstance::HandleStateTransition()
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr || !BeginCall())
        return;
    logic->AddFlags(BaseObject::kFlagInTransition);
    for (uint32_t slot = 0; slot < logic->GetSlotCount() && mpLogic == logic; ++slot)
        TransitionSlot(logic, slot);
    // If a handler destroyed the logic object, the saved pointer is dead and the flag must not be
    // touched through it.
    if (mpLogic == logic)
        logic->RemoveFlags(BaseObject::kFlagInTransition);
    EndCall();
}

void GLLogicInstance::TransitionSlot(BaseObject* logic, uint32_t slot)
{
    // A suspended slot keeps its request; it is served by a later pass once the flag is gone.
    BaseObjectStateInfo* info = logic->GetStateInfo(slot);
    if (info == nullptr || IsSuspended(*info))
        return;
    logic->SetExecutingSlot(slot);
    // Requests made by the handlers are served in the same loop.
    while (HasPendingRequest(*info)) {
        // A copy, because handlers may write a new request into the slot while this one is carried
        // out. Going from 3 to 5, if the exit of 3 asks for 7, state 5 is still entered first; the
        // slot then holds current 5 and next 7, and the loop goes round again.
        const BaseObjectStateInfo request = *info;
        ExitState(slot, request);
        if (mpLogic != logic)
            return;
        EnterState(slot, request);
        if (mpLogic != logic)
            return;
    }
    // Once the slot has settled, the module it runs serves the requests in its own slots.
    if (GLLogicInstance* module = GetModuleRecursive(info->mpCurrentModule))
        module->HandleStateTransition();
    if (mpLogic == logic)
        logic->SetExecutingSlot(0);
}

void GLLogicInstance::ExitState(uint32_t slot, const BaseObjectStateInfo& request)
{
    BaseObject* logic = mpLogic;
    BaseObjectStateInfo* info = logic != nullptr ? logic->GetStateInfo(slot) : nullptr;
    if (info == nullptr)
        return;
    if (info->mpCurrentModule != nullptr) {
        ExitModule(info->mpCurrentModule, request);
        return;
    }
    if (!IsNoState(info->muiCurrentState))
        ExitStates(logic, *info, request);
}

void GLLogicInstance::ExitModule(BaseObject* module, const BaseObjectStateInfo& request)
{
    // A module whose instance has gone is left alone.
    GLLogicInstance* instance = GetModuleRecursive(module);
    if (instance == nullptr)
        return;
    // Kept alive through the calls, whatever they unregister.
    ++instance->muiPinCount;
    // The module is marked inactive before its exit handlers and the message run, so both see it
    // as already switched off. The message names the module that follows, or null when none does.
    instance->AddFlags(kFlagModuleInactive);
    module->RemoveFlags(BaseObject::kFlagActive);
    instance->FakeExitState();
    LogicModuleDisabled_MsgData data{request.mpNextModule};
    instance->SendMessage(LogicModuleDisabled_MsgData::kMsgId, &data);
    instance->Unpin();
}

void GLLogicInstance::ExitStates(BaseObject* logic, BaseObjectStateInfo& info, const BaseObjectStateInfo& request)
{
    const uint32_t current = info.muiCurrentState;
    const uint32_t next = request.muiNextState;
    // Re-entering the running state calls that state's own exit handler; its parents stay entered.
    if (IsReEnterRequested(request) && next == current) {
        const BaseObjectStateEntry* entry = EntryOf(logic, current);
        CallTransition(logic, entry != nullptr ? entry->mExit : nullptr, next);
        return;
    }
    uint32_t currentChain[kStateChainSize];
    uint32_t nextChain[kStateChainSize];
    const uint32_t common = FindCommonParentState(current, currentChain, next, nextChain);
    // The chain starts at the current state and goes outwards. If 5 lies in 2 and 2 in 1, and the
    // next state 7 lies in 1, the common state is 1: 5 and then 2 are exited, each being made
    // current before its handler runs.
    for (const uint32_t* state = currentChain; *state != kNoState && *state != common; ++state) {
        SetCurrentState(info, *state);
        if (!CallTransition(logic, logic->GetStateEntry(*state)->mExit, next))
            return;
    }
}

void GLLogicInstance::EnterState(uint32_t slot, const BaseObjectStateInfo& request)
{
    BaseObject* logic = mpLogic;
    BaseObjectStateInfo* info = logic != nullptr ? logic->GetStateInfo(slot) : nullptr;
    if (info == nullptr)
        return;
    // A requested module takes precedence over a requested state.
    if (request.mpNextModule != nullptr) {
        EnterModule(*info, request);
        return;
    }
    if (IsNoState(request.muiNextState)) {
        SetCurrentState(*info, request.muiNextState);
        info->muiFlags &= ~BaseObjectStateInfo::kFlagReEnter;
        return;
    }
    EnterStates(logic, *info, request);
}

void GLLogicInstance::EnterModule(BaseObjectStateInfo& info, const BaseObjectStateInfo& request)
{
    BaseObject* logic = mpLogic;
    BaseObject* module = request.mpNextModule;
    GLLogicInstance* instance = GetModuleRecursive(module);
    if (instance == nullptr) {
        // Not registered here: the request is dropped and the slot stays as
        // its exit left it, running nothing, so that the transition loop
        // does not exit the same state or module a second time.
        ClearRequest(info);
        SetCurrentState(info, kNoState);
        info.muiFlags &= ~BaseObjectStateInfo::kFlagReEnter;
        if (gpLogicMgrPtr != nullptr)
            gpLogicMgrPtr->NotifyObjStateChange();
        return;
    }
    // The pin keeps the instance valid if the module unregisters itself while handling the
    // message.
    ++instance->muiPinCount;
    instance->RemoveFlags(kFlagModuleInactive);
    module->AddFlags(BaseObject::kFlagActive);
    LogicModuleEnabled_MsgData data{request.mpCurrentModule};
    instance->SendMessage(LogicModuleEnabled_MsgData::kMsgId, &data);
    instance->Unpin();
    if (mpLogic != logic)
        return;
    // The slot takes the module only after the message has been handled. Its current state becomes
    // kNoState, so the request must carry kNoState as next state as well, or the transition loop
    // sees it as still pending.
    info.mpCurrentModule = module;
    info.muiCurrentState = kNoState;
    info.muiFlags &= ~BaseObjectStateInfo::kFlagReEnter;
}

void GLLogicInstance::EnterStates(BaseObject* logic, BaseObjectStateInfo& info, const BaseObjectStateInfo& request)
{
    // Taken from the request and not from the slot, because the exits have already moved the
    // slot's current state outwards.
    const uint32_t previous = request.muiCurrentState;
    const uint32_t next = request.muiNextState;
    if (IsReEnterRequested(request) && previous == next) {
        const BaseObjectStateEntry* entry = EntryOf(logic, next);
        if (!CallTransition(logic, entry != nullptr ? entry->mEnter : nullptr, previous))
            return;
    } else {
        uint32_t previousChain[kStateChainSize];
        uint32_t nextChain[kStateChainSize];
        const uint32_t common = FindCommonParentState(previous, previousChain, next, nextChain);
        // From the outermost state not shared with the old one down to next.
        uint32_t shared = 0;
        while (nextChain[shared] != kNoState && nextChain[shared] != common)
            ++shared;
        // Walks the counted part of the chain backwards. With the chain 7, 4, 1 and common state 1
        // the count is 2, so 4 is entered and then 7. Each is made current before its handler,
        // which receives the old state.
        while (shared-- > 0) {
            SetCurrentState(info, nextChain[shared]);
            if (!CallTransition(logic, logic->GetStateEntry(nextChain[shared])->mEnter, previous))
                return;
        }
    }
    // Needed when the loop had nothing to enter, which would otherwise leave the slot on the last
    // state exited.
    SetCurrentState(info, next);
    info.muiFlags &= ~BaseObjectStateInfo::kFlagReEnter;
}

void GLLogicInstance::FakeExitState()
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr || !BeginCall())
        return;
    for (uint32_t slot = 0; slot < logic->GetSlotCount() && mpLogic == logic; ++slot)
        FakeExitSlot(logic, slot);
    EndCall();
}

// Runs the exit handlers but keeps the request, so that the state can be entered again later. A
// slot with current 5 and next 5 ends with current kNoState and next 5, which the next
// HandleStateTransition sees as pending.
void GLLogicInstance::FakeExitSlot(BaseObject* logic, uint32_t slot)
{
    BaseObjectStateInfo* info = logic->GetStateInfo(slot);
    if (info == nullptr)
        return;
    logic->SetExecutingSlot(slot);
    BaseObjectStateInfo saved = *info;
    ClearRequest(*info);
    // Passed as a copy, because the exits change the slot while they read the request.
    ExitState(slot, BaseObjectStateInfo(*info));
    if (mpLogic != logic)
        return;
    // A request made by an exit handler is the one kept.
    if (info->muiNextState != kNoState || info->mpNextModule != nullptr) {
        saved = *info;
        ClearRequest(*info);
    }
    EnterState(slot, BaseObjectStateInfo(*info));
    if (mpLogic != logic)
        return;
    if (info->muiNextState == kNoState && info->mpNextModule == nullptr) {
        info->muiNextState = saved.muiNextState;
        info->mpNextModule = saved.mpNextModule;
    }
    logic->SetExecutingSlot(0);
}

// --- State execution ----------------------------------------------------------

void GLLogicInstance::UpdateState(float step)
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr || !BeginCall())
        return;
    // Queued once for the whole tree: modules have no entry of their own, as UpdatePostLogicState
    // reaches them from here.
    if (!logic->IsModule() && HasFlags(kFlagHasPostLogicHandler) && gpLogicMgrPtr != nullptr)
        gpLogicMgrPtr->AddPostLogicUpdate(this, step);
    for (uint32_t slot = 0; slot < logic->GetSlotCount() && mpLogic == logic; ++slot) {
        const BaseObjectStateInfo* info = logic->GetStateInfo(slot);
        if (info == nullptr || IsSuspended(*info))
            continue;
        logic->SetExecutingSlot(slot);
        ExecuteState(step, slot, *info);
        if (mpLogic == logic)
            logic->SetExecutingSlot(0);
    }
    EndCall();
}

// Pre-update handlers run from the outermost parent inwards, then the current state's update, then
// post-update handlers outwards. For the chain 5, 2, 1 that is 1, 2, 5, then 5, then 5, 2, 1. The
// chain is built before the first handler, so a request made on the way does not change it.
void GLLogicInstance::ExecuteState(float step, uint32_t, const BaseObjectStateInfo& info)
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr)
        return;
    if (info.mpCurrentModule != nullptr) {
        if (GLLogicInstance* module = GetModuleRecursive(info.mpCurrentModule))
            module->UpdateState(step);
        return;
    }
    uint32_t chain[kStateChainSize];
    const uint32_t length = BuildStateChain(info.muiCurrentState, chain);
    if (length == 0)
        return;
    for (uint32_t i = length; i-- > 0;) {
        if (!CallStep(logic, logic->GetStateEntry(chain[i])->mPreUpdate, step))
            return;
    }
    if (!CallStep(logic, logic->GetStateEntry(chain[0])->mUpdate, step))
        return;
    for (uint32_t i = 0; i < length; ++i) {
        if (!CallStep(logic, logic->GetStateEntry(chain[i])->mPostUpdate, step))
            return;
    }
}

void GLLogicInstance::UpdatePostLogicState(float step)
{
    BaseObject* logic = mpLogic;
    if (logic == nullptr || !BeginCall())
        return;
    for (uint32_t slot = 0; slot < logic->GetSlotCount() && mpLogic == logic; ++slot) {
        const BaseObjectStateInfo* info = logic->GetStateInfo(slot);
        if (info == nullptr || IsSuspended(*info))
            continue;
        logic->SetExecutingSlot(slot);
        if (info->mpCurrentModule != nullptr) {
            if (GLLogicInstance* module = GetModuleRecursive(info->mpCurrentModule))
                module->UpdatePostLogicState(step);
        } else if (const BaseObjectStateEntry* entry = EntryOf(logic, info->muiCurrentState)) {
            // Parents are not called here, unlike the pre- and post-update handlers.
            CallStep(logic, entry->mPostLogic, step);
        }
        if (mpLogic == logic)
            logic->SetExecutingSlot(0);
    }
    EndCall();
}

// The flags sum up the states and modules that run at this moment, so they go stale when a slot
// changes and must be worked out again.
void GLLogicInstance::UpdateHandlerFlags()
{
    bool update = false;
    bool postLogic = false;
    ScanHandlers(update, postLogic);
    RemoveFlags(kFlagHasUpdateHandler | kFlagHasPostLogicHandler);
    AddFlags((update ? kFlagHasUpdateHandler : 0) | (postLogic ? kFlagHasPostLogicHandler : 0));
}

// Only the current state's own handlers count, not its parents' nor its
// pre- and post-update handlers.
void GLLogicInstance::ScanHandlers(bool& update, bool& postLogic)
{
    const BaseObject* logic = mpLogic;
    if (logic == nullptr)
        return;
    for (uint32_t slot = 0; slot < logic->GetSlotCount(); ++slot) {
        const BaseObjectStateInfo* info = logic->GetStateInfo(slot);
        if (info == nullptr)
            continue;
        if (info->mpCurrentModule != nullptr) {
            if (GLLogicInstance* module = GetModuleRecursive(info->mpCurrentModule))
                module->ScanHandlers(update, postLogic);
            continue;
        }
        const BaseObjectStateEntry* entry = EntryOf(logic, info->muiCurrentState);
        if (entry == nullptr)
            continue;
        // A post-logic handler counts as an update handler too, because UpdateState is what queues
        // the post-logic call.
        update = update || entry->mUpdate != nullptr || entry->mPostLogic != nullptr;
        postLogic = postLogic || entry->mPostLogic != nullptr;
    }
}

// --- Update throttling --------------------------------------------------------

bool GLLogicInstance::ShouldUpdate(float dt, float timeScale, float packageTimeFactor, float& step)
{
    if (mpOwner == nullptr || !IsThrottleDue(dt, timeScale, packageTimeFactor, step))
        return false;
    return IsAwake(step);
}

bool GLLogicInstance::IsThrottleDue(float dt, float timeScale, float packageTimeFactor, float& step)
{
    GOGameObj& object = *mpOwner;
    GEUpdateFrequencyData& frequency = object.updateFrequency;
    uint32_t& flags = object.updateFrequencyState;
    const bool throttled = (flags & kFrequencyThrottled) != 0;
    // An object that is not throttled keeps these values, so the cut-off test below compares its
    // first curve with distance 0.
    bool visible = true;
    float distance = 0.0f;
    if (throttled && !UseExistingClippingDistance(visible, distance))
        object.ComputeClippingDistance(distance);
    // Beyond its limit the object neither runs nor gathers time.
    if (object.updateFrequencyParams.curves[visible ? 0 : 1].cutOffDistance < distance)
        return false;
    if (throttled) {
        // Came a quarter nearer than when the delays were computed.
        if ((flags & kFrequencyInitialDelays) == 0 && distance < 0.75f * frequency.mfLastDistance)
            frequency.ComputeDelays(distance);
        frequency.mfAccumulatedTime += dt;
        const float delay = visible ? frequency.mfDelayA : frequency.mfDelayB;
        const float accumulated = frequency.mfAccumulatedTime;
        // The first update is let through at once. After that the gathered time must reach the
        // time limit or the delay times the load factor, whichever is smaller. With delay 0.2 and
        // limit 0.5, a load factor of 1.5 updates at 0.3, while a factor of 4 would ask for 0.8
        // and is capped at 0.5.
        if ((flags & kFrequencyStarted) != 0 && accumulated < frequency.mfTimeLimit &&
            accumulated < delay * LoadFactor())
            return false;
        flags |= kFrequencyStarted;
    } else {
        frequency.mfAccumulatedTime += dt;
    }
    // The step covers everything gathered since the last update, so three frames of 0.1 arrive as
    // one of 0.3 before the adjustment.
    step = object.AdjustDeltaT(frequency.mfAccumulatedTime, timeScale, packageTimeFactor);
    frequency.mfAccumulatedTime = 0.0f;
    flags &= ~kFrequencyInitialDelays;
    if (throttled)
        frequency.ComputeDelays(distance);
    return true;
}

// The throttled time is spent even when sleep or pause then declines.
bool GLLogicInstance::IsAwake(float step)
{
    // The exact comparison is sound because the countdown below resets a negative rest to 0 and so
    // cannot leave this value behind.
    if (mfSleepTime == kSleepUntilWoken)
        return false;
    // Tested before both countdowns, so a paused object does not sleep off its time.
    if ((mpOwner->flags & (GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused)) != 0)
        return false;
    bool frameSkipped = false;
    // Counts updates let through by the throttle, not frames drawn: a count of 2 declines two of
    // them. The sleep time below runs down in the same call.
    if (muiSleepFrames != 0) {
        --muiSleepFrames;
        frameSkipped = true;
    }
    if (mfSleepTime > 0.0f) {
        mfSleepTime -= step;
        // A sleep of 0.5 with steps of 0.2 leaves 0.3, then 0.1, and wakes on the third call. A
        // rest of exactly 0 still declines this call and wakes on the next.
        if (mfSleepTime >= 0.0f)
            return false;
        mfSleepTime = 0.0f;
    }
    return !frameSkipped;
}
