// The Physic family's module slots and the body's context word: game code
// attaches modules to the body of an object and drives them through their
// handles. A stale or unknown handle does nothing and answers 0.
#include "Engine/GameLogic/GLAPIPhysic.h"

#include "Engine/GameLogic/GLAPIPhysicWalk.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace {

// On the first object only, as GetContext reads it.
unsigned int ModuleCreate(GameObjHandle handle, GetObjParams* params, PSModuleTypes_e kind)
{
    GOGameObj* object = GLFirstObject(handle, params);
    if (object == nullptr || object->physicBody == nullptr)
        return PSModule::kNoHandle;
    PSModule* module = PSPhysicMgr::CreateModule(kind);
    if (module == nullptr)
        return PSModule::kNoHandle;
    object->physicBody->AddModule(module);
    if (module->GetOwner() == nullptr) {
        // The body's module list could not grow.
        delete module;
        return PSModule::kNoHandle;
    }
    return module->GetHandle();
}

void ModuleKill(unsigned int handle)
{
    // Destroying a module detaches it from its body.
    delete PSModule::FromHandle(handle);
}

unsigned int ModuleSetContext(unsigned int handle, unsigned int context)
{
    if (PSModule* module = PSModule::FromHandle(handle))
        module->SetContext(context);
    return 0;
}

void ModuleSetParams(unsigned int handle, const void* record)
{
    PSModule* module = PSModule::FromHandle(handle);
    if (module != nullptr && record != nullptr)
        module->SetParams(record);
}

void ModuleGetParams(unsigned int handle, void* out)
{
    PSModule* module = PSModule::FromHandle(handle);
    if (module != nullptr && out != nullptr)
        module->GetParams(out);
}

unsigned int ModuleDoAction(unsigned int handle, unsigned int action, void* data)
{
    PSModule* module = PSModule::FromHandle(handle);
    return module != nullptr ? static_cast<unsigned int>(module->DoAction(action, data)) : 0;
}

void ModuleDoActionOnAll(GameObjHandle handle, GetObjParams* params, unsigned int action, void* data)
{
    GLForEachBody(handle, params, [action, data](GOGameObj&, PSRigidBodyGO& body) { body.DoAction(action, data); });
}

void ModuleSetPriority(unsigned int handle, unsigned int priority)
{
    PSModule* module = PSModule::FromHandle(handle);
    if (module != nullptr && module->GetOwner() != nullptr)
        module->GetOwner()->ChangeModulePriority(module, priority);
}

void SetContext(GameObjHandle handle, GetObjParams* params, unsigned int context)
{
    GLForEachBody(handle, params, [context](GOGameObj&, PSRigidBodyGO& body) { body.SetContext(context); });
}

// The first object only: one without a body answers 0 even when a later one has a body.
unsigned int GetContext(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstObject(handle, params);
    return object != nullptr && object->physicBody != nullptr ? object->physicBody->GetContext() : 0u;
}

} // namespace

void GLAPIPhysic::InitModuleSlots()
{
    mAPI.ModuleCreate = &ModuleCreate;
    mAPI.ModuleKill = &ModuleKill;
    mAPI.ModuleSetContext = &ModuleSetContext;
    mAPI.ModuleSetParams = &ModuleSetParams;
    mAPI.ModuleGetParams = &ModuleGetParams;
    mAPI.ModuleDoAction = &ModuleDoAction;
    mAPI.ModuleDoActionOnAll = &ModuleDoActionOnAll;
    mAPI.ModuleSetPriority = &ModuleSetPriority;
    mAPI.SetContext = &SetContext;
    mAPI.GetContext = &GetContext;
}
