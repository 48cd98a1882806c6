#include "Engine/GameLogic/GLAPILogic.h"

#include "Engine/GameLogic/GLLogicCodeStandIn.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"

APILogic* gpAPILogic = nullptr;

namespace {

// Every designated object, in the order the game-object manager gives them.
template <class Fn>
void ForEachObject(GameObjHandle handle, GetObjParams* query, bool includeKilled, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(handle, query, nullptr, GAMEOBJ_ALL, false, includeKilled);
    while (object != nullptr) {
        GOGameObj* next = gpGameObjMgrPtr->GetObj(handle, query, object, GAMEOBJ_ALL, false, includeKilled);
        fn(object);
        object = next;
    }
}

// Every logic instance of every designated object.
template <class Fn>
void ForEachInstance(GameObjHandle handle, GetObjParams* query, bool includeKilled, Fn fn)
{
    ForEachObject(handle, query, includeKilled, [&fn](GOGameObj* object) {
        for (GLLogicInstance* instance = object->logicInstances; instance; instance = instance->mpNextInstance)
            fn(instance);
    });
}

uint32_t SendMessage(GameObjHandle handle, GetObjParams* query, uint32_t id, void* data)
{
    uint32_t result = 0;
    ForEachObject(handle, query, false, [&](GOGameObj* object) {
        result = static_cast<uint32_t>(object->SendMessageFromGL(id, data));
    });
    return result;
}

void PostMessage(GameObjHandle handle, GetObjParams* query, uint32_t id, const void* data, uint32_t length,
                 EngineStates_e phase)
{
    if (gpLogicMgrPtr == nullptr)
        return;
    gpLogicMgrPtr->PostMessage(GLLogicMgrBC::GetCurrentLogicInstance(), handle, query, id, const_cast<void*>(data),
                               length, phase);
}

void PostMessageLight(GameObjHandle handle, GetObjParams* query, uint32_t id, void* data, EngineStates_e phase)
{
    PostMessage(handle, query, id, data, 0, phase);
}

void NotifyObjStateChange()
{
    if (gpLogicMgrPtr != nullptr)
        gpLogicMgrPtr->NotifyObjStateChange();
}

// The running-context queries read the bottom of the stack, so that they
// hold for everything nested in a constructor, an initialisation or a
// destructor.
bool BottomHas(uint32_t flag)
{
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

// The instance just below the running one sent the message being handled.
GameObjHandle GetSender()
{
    const MTThreadData* data = MTThreadMgr::GetThreadData();
    if (data->muiLogicInstanceDepth < 2)
        return GOGameObj::kNoHandle;
    const GLLogicInstance* sender = data->mpLogicInstances[data->muiLogicInstanceDepth - 2];
    GOGameObj* object = sender ? sender->GetOwner() : nullptr;
    return object ? object->GetHandle() : GOGameObj::kNoHandle;
}

BaseObjectStateEntry* GetStatePointers(uint32_t count)
{
    const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    RZLogicCode* code = current ? current->GetLogicCode() : nullptr;
    return code ? code->GetStatePointers(count) : nullptr;
}

BaseObject* CurrentLogic(GLLogicInstance** instance)
{
    *instance = GLLogicMgrBC::GetCurrentLogicInstance();
    return *instance ? (*instance)->GetLogic() : nullptr;
}

void RegisterModule(BaseObject* module, const char* name)
{
    GLLogicInstance* current = nullptr;
    if (BaseObject* logic = CurrentLogic(&current))
        current->RegisterModule(module, logic, name);
}

void RegisterModule_Deprecated(BaseObject* module)
{
    RegisterModule(module, nullptr);
}

void UnregisterModule(BaseObject* module)
{
    if (GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance())
        current->UnregisterModule(module);
}

void EnableModuleMessage(BaseObject* module)
{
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
    ForEachInstance(handle, query, false,
                    [&](GLLogicInstance* instance) { instance->RegisterModule(module, parent, name); });
}

void RegisterObjectModule_Deprecated(GameObjHandle handle, GetObjParams* query, BaseObject* module,
                                     BaseObject* parent)
{
    RegisterObjectModule(handle, query, module, parent, nullptr);
}

void UnregisterObjectModule(GameObjHandle handle, GetObjParams* query, BaseObject* module)
{
    ForEachInstance(handle, query, true, [module](GLLogicInstance* instance) { instance->UnregisterModule(module); });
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

} // namespace

// Stand-in: the family's other operations (sleeping, update frequency,
// state queries and forced transitions, delayed messages, class queries,
// redirection, multi-value states, critical sections) arrive with the
// family itself; until then their slots answer 0.
void GLAPILogic::InitAPI()
{
    mAPI.SendMessage = &SendMessage;
    mAPI.PostMessage = &PostMessage;
    mAPI.NotifyObjStateChange = &NotifyObjStateChange;
    mAPI.IsInConstructor = &IsInConstructor;
    mAPI.IsInitializing = &IsInitializing;
    mAPI.GetStatePointers = &GetStatePointers;
    mAPI.GetSender = &GetSender;
    mAPI.RegisterModule_Deprecated = &RegisterModule_Deprecated;
    mAPI.UnregisterModule = &UnregisterModule;
    mAPI.EnableModuleMessage = &EnableModuleMessage;
    mAPI.DisableModuleMessage = &DisableModuleMessage;
    mAPI.PostMessageLight = &PostMessageLight;
    mAPI.IsInDestructor = &IsInDestructor;
    mAPI.RegisterObjectModule_Deprecated = &RegisterObjectModule_Deprecated;
    mAPI.UnregisterObjectModule = &UnregisterObjectModule;
    mAPI.EnableObjectModuleMessage = &EnableObjectModuleMessage;
    mAPI.DisableObjectModuleMessage = &DisableObjectModuleMessage;
    mAPI.RegisterModule = &RegisterModule;
    mAPI.RegisterObjectModule = &RegisterObjectModule;
}
