/*
 * Fills the logic API table with functions that let game code message, pause, inspect and extend
 * the logic attached to game objects. Some calls designate objects by a handle and a query, then
 * use the linked list of logic instances that each object owns. Others take no target and act on
 * the logic instance running at that moment. Sent messages reach the objects during the call,
 * while posted and delayed ones are handed to the logic manager. When a manager, object or running
 * instance is absent, calls do nothing or return a fallback value. Multi-value states stand apart:
 * they live in one static table shared by all callers.
 */
#include "Engine/GameLogic/GLAPILogic.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Gamelogic/API/BaseObject.h"

APILogic* gpAPILogic = nullptr;

// One table for the whole program, not one per object. Entries read 0 until they are set.
uint32_t GLAPILogic::suiMultiValueStateTable[GLAPILogic::kMultiValueStateCount] = {};

namespace {

// The logic instance the first designated object owns.
GLLogicInstance* FirstInstance(GameObjHandle handle, GetObjParams* query)
{
    // logicInstances is the head of a list, so an object with several instances answers through
    // the first. The result is null both when no object matches and when the object has no logic.
    GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, query, GAMEOBJ_ALL);
    return object != nullptr ? object->logicInstances : nullptr;
}

// Null can also mean that the instance exists but has no logic object, so a null here does not
// prove that the object is without instances.
BaseObject* FirstLogic(GameObjHandle handle, GetObjParams* query)
{
    GLLogicInstance* instance = FirstInstance(handle, query);
    return instance != nullptr ? instance->GetLogic() : nullptr;
}

// Goes from the instance to its code resource without touching the logic object, which is why the
// class queries use this and not FirstLogic.
RZLogicCode* FirstLogicCode(GameObjHandle handle, GetObjParams* query)
{
    GLLogicInstance* instance = FirstInstance(handle, query);
    return instance != nullptr ? instance->GetLogicCode() : nullptr;
}

// Every designated object, in the order the game-object manager gives them.
template <class Fn>
void ForEachObject(GameObjHandle handle, GetObjParams* query, bool includeKilled, Fn fn)
{
    // Without a game-object manager fn is not called, so the callers' results keep their starting
    // values.
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, query, GAMEOBJ_ALL, includeKilled, fn);
}

// Every logic instance of every designated object.
template <class Fn>
void ForEachInstance(GameObjHandle handle, GetObjParams* query, bool includeKilled, Fn fn)
{
    // The next pointer is read after fn returns. A callback must therefore not free the instance
    // it is given or unlink it from the list.
    ForEachObject(handle, query, includeKilled, [&fn](GOGameObj* object) {
        for (GLLogicInstance* instance = object->logicInstances; instance; instance = instance->mpNextInstance)
            fn(instance);
    });
}

// --- Messages ---------------------------------------------------------------

uint32_t SendMessage(GameObjHandle handle, GetObjParams* query, uint32_t id, void* data)
{
    // Each object's answer replaces the one before. Three objects that return 1, 0 and 2 give 2,
    // and no matching object gives 0. The result is narrowed to 32 bits.
    uint32_t result = 0;
    ForEachObject(handle, query, false,
                  [&](GOGameObj* object) { result = static_cast<uint32_t>(object->SendMessageFromGL(id, data)); });
    return result;
}

void PostMessage(GameObjHandle handle, GetObjParams* query, uint32_t id, const void* data, uint32_t length,
                 EngineStates_e phase)
{
    if (gpLogicMgrPtr == nullptr)
        return;
    // The running instance is passed along with the message and can be null when no logic is
    // running. The const is cast away to fit the manager's parameter type; nothing is written
    // through the pointer here.
    gpLogicMgrPtr->PostMessage(GLLogicMgrBC::GetCurrentLogicInstance(), handle, query, id, const_cast<void*>(data),
                               length, phase);
}

void PostMessageLight(GameObjHandle handle, GetObjParams* query, uint32_t id, void* data, EngineStates_e phase)
{
    // A length of 0 means that just the pointer is given, with no size for what it points to.
    // Callers that have a size to state use PostMessage.
    PostMessage(handle, query, id, data, 0, phase);
}

void PostDelayedMessage(GameObjHandle handle, GetObjParams* query, uint32_t id, void* data, uint32_t length,
                        uint32_t frames, MsgTimeDelayTypes_e timeBase, float time, uint32_t cancelMask)
{
    if (gpLogicMgrPtr == nullptr)
        return;
    // Both the frame count and the time go on unchanged, and timeBase goes with them; no range is
    // checked here.
    gpLogicMgrPtr->PostDelayedMessage(GLLogicMgrBC::GetCurrentLogicInstance(), handle, query, id, data, length, frames,
                                      timeBase, time, cancelMask);
}

// Takes a mask instead of a handle or message id, the counterpart of the cancelMask given to
// PostDelayedMessage.
void CancelPostedDelayedMessages(uint32_t mask)
{
    if (gpLogicMgrPtr != nullptr)
        gpLogicMgrPtr->CancelPostedDelayedMessages(mask);
}

// Later messages to the designated objects go to the first object that
// `to` designates, as message 144; -1 (no such object, or one without
// logic) ends the redirection.
void RedirectMessageHandler(GameObjHandle handle, GetObjParams* query, GameObjHandle to, GetObjParams* toQuery)
{
    // The target is found once, before the walk, so each redirected object gets the same one. What
    // is kept is its handle: a later change in which objects match toQuery does not move the
    // redirection.
    GOGameObj* target = GLFirstObjectOf<GOGameObj>(to, toQuery, GAMEOBJ_ALL);
    const GameObjHandle redirect =
        (target != nullptr && target->logicInstances != nullptr) ? target->GetHandle() : GOGameObj::kNoHandle;
    ForEachObject(handle, query, false, [redirect](GOGameObj* object) { object->redirectTarget = redirect; });
}

// --- Sleeping and update frequency ------------------------------------------

void Sleep(GameObjHandle handle, GetObjParams* query, float seconds)
{
    // Replaces the sleep time instead of adding to it: 2 seconds followed by 0.5 leaves 0.5. It is
    // set on each instance, so all the logic of an object is affected.
    ForEachInstance(handle, query, false, [seconds](GLLogicInstance* instance) { instance->mfSleepTime = seconds; });
}

void SleepFrames(GameObjHandle handle, GetObjParams* query, uint32_t frames)
{
    // Kept in a field of its own, so setting a frame count leaves a sleep time in seconds as it
    // was.
    ForEachInstance(handle, query, false, [frames](GLLogicInstance* instance) { instance->muiSleepFrames = frames; });
}

void SetUpdateFrequency(GameObjHandle handle, GetObjParams* query, const UpdateFrequencyParams& params)
{
    ForEachObject(handle, query, false, [&params](GOGameObj* object) { object->SetUpdateFrequencyParams(params); });
}

void GetUpdateFrequency(GameObjHandle handle, GetObjParams* query, UpdateFrequencyParams& params)
{
    // With several objects the last one visited fills the parameters; with none they keep the
    // caller's values.
    ForEachObject(handle, query, false, [&params](GOGameObj* object) { object->GetUpdateFrequencyParams(params); });
}

// Game code gives the first delays itself: the throttling starts from them
// instead of computing them from the curves.
void SetUpdateFrequencyInitDelays(GameObjHandle handle, GetObjParams* query, float visibleDelay, float hiddenDelay,
                                  float referenceDistance)
{
    ForEachObject(handle, query, false, [=](GOGameObj* object) {
        object->updateFrequency.mfDelayA = visibleDelay;
        object->updateFrequency.mfDelayB = hiddenDelay;
        object->updateFrequency.mfLastDistance = referenceDistance;
        // The two flags are added to the state, keeping its other bits, once the delays and the
        // distance they refer to are in place.
        object->updateFrequencyState |= GLAPILogic::kUpdateFrequencyStarted | GLAPILogic::kUpdateFrequencyInitialDelays;
    });
}

// Kept for the other platforms' game code; nothing runs logic on another
// thread here.
void SetLogicMultithreadable(GameObjHandle, GetObjParams*, bool) {}

// Accepted and ignored, so a call has no effect on the object.
void SetBigLogic(GameObjHandle, GetObjParams*, bool) {}

bool IsLogicMultithreadable(GameObjHandle, GetObjParams*)
{
    // Matches SetLogicMultithreadable, which ignores its request: a call with true still leaves
    // this answer false.
    return false;
}

void SetLogicParamBlockMgr(GameObjHandle, GetObjParams*) {}

// --- States -----------------------------------------------------------------

void NotifyObjStateChange()
{
    if (gpLogicMgrPtr != nullptr)
        gpLogicMgrPtr->NotifyObjStateChange();
}

uint32_t GetCurrentConcurrentState(GameObjHandle handle, GetObjParams* query, uint32_t slot)
{
    const BaseObject* logic = FirstLogic(handle, query);
    // kNoState covers no object, no instance and no logic object alike. The slot number is passed
    // on without a check here.
    return logic != nullptr ? logic->GetCurrentState(slot) : GLAPILogic::kNoState;
}

uint32_t GetCurrentState(GameObjHandle handle, GetObjParams* query)
{
    // Slot 0 is the one meant when the caller names no slot.
    return GetCurrentConcurrentState(handle, query, 0);
}

uint32_t GetParentState(GameObjHandle handle, GetObjParams* query, uint32_t state)
{
    // Asked of the instance and not of its logic object, so a missing logic object is not tested
    // for here as it is in GetCurrentConcurrentState.
    const GLLogicInstance* instance = FirstInstance(handle, query);
    return instance != nullptr ? instance->GetParentState(state) : GLAPILogic::kNoState;
}

// The running object leaves and enters the state of the slot again at its
// next transition.
void ForceConcurrentStateTransition(uint32_t slot)
{
    // There is no handle to pass: logic can force a transition only on the instance that is
    // running. Outside logic the call does nothing, and no notice is sent.
    GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    if (current == nullptr)
        return;
    // Sent before the slot is looked up, so the notice goes out even when the slot has no state
    // information to mark.
    NotifyObjStateChange();
    // The flag is added to the others and acted on later; the state does not change during this
    // call.
    if (BaseObjectStateInfo* info = current->GetStateInfo(slot))
        info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
}

void ForceStateTransition()
{
    // Passes kExecutingSlot in place of a slot number that the caller chose.
    ForceConcurrentStateTransition(BaseObject::kExecutingSlot);
}

BaseObjectStateEntry* GetStatePointers(uint32_t count)
{
    // The state entries come from the code of the running logic. Null means that no logic is
    // running, that it has no code, or that the code itself returned null.
    const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    RZLogicCode* code = current ? current->GetLogicCode() : nullptr;
    return code ? code->GetStatePointers(count) : nullptr;
}

// --- Objects' logic ---------------------------------------------------------

const BaseArgs* GetLogicInitArgs(GameObjHandle handle, GetObjParams* query)
{
    const GLLogicInstance* instance = FirstInstance(handle, query);
    // Null when the object has no logic instance, so callers must test before reading arguments.
    return instance != nullptr ? instance->GetInitArgs() : nullptr;
}

const char* GetClassName(GameObjHandle handle, GetObjParams* query)
{
    const RZLogicCode* code = FirstLogicCode(handle, query);
    return code != nullptr ? code->GetClassName() : nullptr;
}

uint32_t GetClassCRC(GameObjHandle handle, GetObjParams* query)
{
    const RZLogicCode* code = FirstLogicCode(handle, query);
    // All bits set stands for no logic code, so callers must compare with this value and not with
    // 0.
    return code != nullptr ? code->GetClassCRC() : 0xFFFFFFFFu;
}

// --- Running context --------------------------------------------------------

// The running-context queries read the bottom of the stack, so that they
// hold for everything nested in a constructor, an initialisation or a
// destructor.
bool BottomHas(uint32_t flag)
{
    // Suppose the constructor of A sends a message that B handles. The first instance is A, so a
    // query made in B answers true. If B alone were inside its constructor, the same query would
    // answer false, because B is not at the bottom. An empty stack answers false.
    const GLLogicInstance* first = GLLogicMgrBC::GetFirstLogicInstance();
    return first != nullptr && first->HasFlags(flag);
}

bool IsInConstructor()
{
    return BottomHas(GLLogicInstance::kFlagInConstructor);
}

bool IsInitializing()
{
    return BottomHas(GLLogicInstance::kFlagInInit);
}

bool IsInDestructor()
{
    return BottomHas(GLLogicInstance::kFlagInDestructor);
}

bool IsRunningOnMainThread()
{
    // Depends on the calling thread, not on the logic stack, so it can be asked when no logic is
    // running.
    return GEEngineMgr::IsOnMainThread("IsRunningOnMainThread", false);
}

// The instance just below the running one sent the message being handled.
GameObjHandle GetSender()
{
    const MTThreadData* data = MTThreadMgr::GetThreadData();
    // The running instance sits at depth - 1 and its sender at depth - 2: with a depth of 3 those
    // are entries 2 and 1. A depth of 0 or 1 has no sender, and the unsigned subtraction below
    // would wrap around without this test.
    if (data->muiLogicInstanceDepth < 2)
        return GOGameObj::kNoHandle;
    const GLLogicInstance* sender = data->mpLogicInstances[data->muiLogicInstanceDepth - 2];
    // An entry may be null or have no owner, and both cases give the same answer as no sender.
    GOGameObj* object = sender ? sender->GetOwner() : nullptr;
    return object ? object->GetHandle() : GOGameObj::kNoHandle;
}

// --- Multi-value states -----------------------------------------------------

void SetMultiValueState(uint32_t index, uint32_t value)
{
    // An index past the end is dropped without notice to the caller.
    if (index < GLAPILogic::kMultiValueStateCount)
        GLAPILogic::suiMultiValueStateTable[index] = value;
}

uint32_t GetMultiValueState(uint32_t index)
{
    // 0 is returned for an index out of range as well as for an entry that was not set, so the two
    // look the same.
    return index < GLAPILogic::kMultiValueStateCount ? GLAPILogic::suiMultiValueStateTable[index] : 0;
}

// --- Modules ----------------------------------------------------------------

BaseObject* CurrentLogic(GLLogicInstance** instance)
{
    *instance = GLLogicMgrBC::GetCurrentLogicInstance();
    // The instance is handed back even when it has no logic, so callers test the returned logic.
    // When that is not null, the instance is not null either.
    return *instance ? (*instance)->GetLogic() : nullptr;
}

void RegisterModule(BaseObject* module, const char* name)
{
    GLLogicInstance* current = nullptr;
    // The running logic becomes the module's parent. An instance without a logic object registers
    // nothing, because there would be no parent to give.
    if (BaseObject* logic = CurrentLogic(&current))
        current->RegisterModule(module, logic, name);
}

void RegisterModule_Deprecated(BaseObject* module)
{
    // A null name marks a module registered without one.
    RegisterModule(module, nullptr);
}

void UnregisterModule(BaseObject* module)
{
    // Needs the instance alone, not its logic object, unlike registration.
    if (GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance())
        current->UnregisterModule(module);
}

void EnableModuleMessage(BaseObject* module)
{
    // Acts on the running instance's entry for the module; the same module registered with another
    // instance is not touched.
    if (GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance())
        current->EnableModuleMessage(module);
}

void DisableModuleMessage(BaseObject* module)
{
    if (GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance())
        current->DisableModuleMessage(module);
}

void RegisterObjectModule(GameObjHandle handle, GetObjParams* query, BaseObject* module, BaseObject* parent,
                          const char* name)
{
    // The parent comes from the caller, not from the running logic. The same module pointer goes
    // to each instance found, so two matching objects with one instance each end up with two
    // registrations of it.
    ForEachInstance(handle, query, false,
                    [&](GLLogicInstance* instance) { instance->RegisterModule(module, parent, name); });
}

void RegisterObjectModule_Deprecated(GameObjHandle handle, GetObjParams* query, BaseObject* module, BaseObject* parent)
{
    RegisterObjectModule(handle, query, module, parent, nullptr);
}

// The running instance when it is the object's and its logic is being
// destroyed. The object may already have dropped it from its list (an
// object that is deleted lets go of its instances first), yet the modules
// kept inside that logic leave it from the logic's destructor.
GLLogicInstance* InstanceInDestructor(const GOGameObj* object)
{
    GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    // All three conditions matter. The owner test keeps another object's logic from being changed,
    // and the flag test limits this to a logic that is being destroyed; other instances are left
    // to the list walk.
    if (current == nullptr || current->GetOwner() != object || !current->HasFlags(GLLogicInstance::kFlagInDestructor))
        return nullptr;
    return current;
}

void UnregisterObjectModule(GameObjHandle handle, GetObjParams* query, BaseObject* module)
{
    // Killed objects are included here, while the other walks in this family leave them out.
    // Modules are often removed while their object is going away, and skipping it would leave them
    // registered.
    ForEachObject(handle, query, true, [module](GOGameObj* object) {
        // Written out instead of using ForEachInstance because the destructor case below has to be
        // tried once per object, even when its list is already empty.
        for (GLLogicInstance* instance = object->logicInstances; instance; instance = instance->mpNextInstance)
            instance->UnregisterModule(module);
        // Found through the list already, the module is no longer registered
        // and this does nothing.
        if (GLLogicInstance* instance = InstanceInDestructor(object))
            instance->UnregisterModule(module);
    });
}

void EnableObjectModuleMessage(GameObjHandle handle, GetObjParams* query, BaseObject* module)
{
    ForEachInstance(handle, query, false,
                    [module](GLLogicInstance* instance) { instance->EnableModuleMessage(module); });
}

void DisableObjectModuleMessage(GameObjHandle handle, GetObjParams* query, BaseObject* module)
{
    ForEachInstance(handle, query, false,
                    [module](GLLogicInstance* instance) { instance->DisableModuleMessage(module); });
}

// --- Critical sections ------------------------------------------------------

CriticalSectionHandle CriticalSectionCreate()
{
    // These calls go to the manager's class and not through gpLogicMgrPtr, so no pointer is tested
    // first.
    return GLLogicMgrBC::CreateCriticalSection();
}

void CriticalSectionDestroy(CriticalSectionHandle handle)
{
    GLLogicMgrBC::DestroyCriticalSection(handle);
}

// Unknown, stale and out-of-range handles (0 among them) are ignored.
void CriticalSectionEnter(CriticalSectionHandle handle)
{
    // The logic leaves it by a call of its own.
    if (GLCriticalSection* section = GLLogicMgrBC::GetCriticalSection(handle))
        section->Enter();
}

// The handle is looked up anew, since nothing is kept from the matching CriticalSectionEnter.
// Pairing the two calls is up to the logic: no count is checked here.
void CriticalSectionLeave(CriticalSectionHandle handle)
{
    // Entered by the logic's own call.
    if (GLCriticalSection* section = GLLogicMgrBC::GetCriticalSection(handle))
        section->Leave();
}

} // namespace

// Slots 22 and 24 are left to the not-initialised stub.
void GLAPILogic::InitAPI()
{
    // Slots are set by name, so the order of these lines has no effect. A slot that gets no line
    // here keeps its stub, so a new function must be added to this list before game code can reach
    // it.
    mAPI.SendMessage = &SendMessage;
    mAPI.GetCurrentState = &GetCurrentState;
    mAPI.Sleep = &Sleep;
    mAPI.SleepFrames = &SleepFrames;
    mAPI.SetUpdateFrequency = &SetUpdateFrequency;
    mAPI.GetUpdateFrequency = &GetUpdateFrequency;
    mAPI.SetLogicMultithreadable = &SetLogicMultithreadable;
    mAPI.SetBigLogic = &SetBigLogic;
    mAPI.IsLogicMultithreadable = &IsLogicMultithreadable;
    mAPI.PostMessage = &PostMessage;
    mAPI.NotifyObjStateChange = &NotifyObjStateChange;
    mAPI.SetUpdateFrequencyInitDelays = &SetUpdateFrequencyInitDelays;
    mAPI.IsRunningOnMainThread = &IsRunningOnMainThread;
    mAPI.PostDelayedMessage = &PostDelayedMessage;
    mAPI.CancelPostedDelayedMessages = &CancelPostedDelayedMessages;
    mAPI.GetLogicInitArgs = &GetLogicInitArgs;
    mAPI.IsInConstructor = &IsInConstructor;
    mAPI.SetLogicParamBlockMgr = &SetLogicParamBlockMgr;
    mAPI.SetMultiValueState = &SetMultiValueState;
    mAPI.GetMultiValueState = &GetMultiValueState;
    mAPI.IsInitializing = &IsInitializing;
    mAPI.GetStatePointers = &GetStatePointers;
    mAPI.GetClassName = &GetClassName;
    mAPI.ForceStateTransition = &ForceStateTransition;
    mAPI.GetSender = &GetSender;
    mAPI.GetCurrentConcurrentState = &GetCurrentConcurrentState;
    mAPI.ForceConcurrentStateTransition = &ForceConcurrentStateTransition;
    mAPI.RegisterModule_Deprecated = &RegisterModule_Deprecated;
    mAPI.UnregisterModule = &UnregisterModule;
    mAPI.EnableModuleMessage = &EnableModuleMessage;
    mAPI.DisableModuleMessage = &DisableModuleMessage;
    mAPI.GetParentState = &GetParentState;
    mAPI.PostMessageLight = &PostMessageLight;
    mAPI.GetClassCRC = &GetClassCRC;
    mAPI.IsInDestructor = &IsInDestructor;
    mAPI.RegisterObjectModule_Deprecated = &RegisterObjectModule_Deprecated;
    mAPI.UnregisterObjectModule = &UnregisterObjectModule;
    mAPI.EnableObjectModuleMessage = &EnableObjectModuleMessage;
    mAPI.DisableObjectModuleMessage = &DisableObjectModuleMessage;
    mAPI.RedirectMessageHandler = &RedirectMessageHandler;
    mAPI.CriticalSectionCreate = &CriticalSectionCreate;
    mAPI.CriticalSectionDestroy = &CriticalSectionDestroy;
    mAPI.CriticalSectionEnter = &CriticalSectionEnter;
    mAPI.CriticalSectionLeave = &CriticalSectionLeave;
    // The named forms and their _Deprecated counterparts fill separate slots but share one path,
    // the older ones passing a null name.
    mAPI.RegisterModule = &RegisterModule;
    mAPI.RegisterObjectModule = &RegisterObjectModule;
}
