/*
 * Routes operations on logic instances either to the installed hooks or to the instance and the
 * logic manager. Each call tests spHooks afresh, so hooks replace the real operation instead of
 * running beside it. Creation, deletion and the ignored flag act on the instance itself in both
 * cases.
 */
#include "Engine/GameObj/GOLogicStandIn.h"

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"

// Not owned here: the hooks object must outlive its installation, and setting null brings back the
// direct calls.
GOLogicStandIn::Hooks* GOLogicStandIn::spHooks = nullptr;

void GOLogicStandIn::Init(GLLogicInstance* instance)
{
    if (spHooks)
        spHooks->Init(instance);
    else
        instance->Init();
}

void GOLogicStandIn::PostInit(GLLogicInstance* instance)
{
    if (spHooks)
        spHooks->PostInit(instance);
    else
        instance->PostInit();
}

void GOLogicStandIn::Constructor(GLLogicInstance* instance)
{
    if (spHooks)
        spHooks->Constructor(instance);
    else
        instance->Constructor();
}

void GOLogicStandIn::Terminate(GLLogicInstance* instance)
{
    if (spHooks)
        spHooks->Terminate(instance);
    else
        instance->Terminate();
}

int GOLogicStandIn::SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL)
{
    if (spHooks)
        return spHooks->SendMessage(instance, id, payload, fromGL);
    // Hooks receive fromGL as an argument, while the runtime has a separate entry point for each
    // case.
    return static_cast<int>(fromGL ? instance->SendMessageFromGL(id, payload) : instance->SendMessage(id, payload));
}

void GOLogicStandIn::Register(GLLogicInstance* instance)
{
    if (spHooks)
        spHooks->Register(instance);
    else if (gpLogicMgrPtr)
        gpLogicMgrPtr->Register(instance);
}

void GOLogicStandIn::Unregister(GLLogicInstance* instance, bool arg)
{
    if (spHooks)
        spHooks->Unregister(instance, arg);
    else if (gpLogicMgrPtr)
        gpLogicMgrPtr->Unregister(instance, arg);
}

GLLogicInstance* GOLogicStandIn::CreateCopy(const GLLogicInstance& source, const BaseArgs* args)
{
    // The instance is real even with hooks installed; only the filling in from source is
    // redirected. The caller gets the pointer and can give it back through Delete.
    GLLogicInstance* instance = new GLLogicInstance;
    if (!instance)
        return nullptr;
    if (spHooks)
        spHooks->Copy(instance, source, args);
    else
        instance->Copy(source, args);
    return instance;
}

void GOLogicStandIn::Delete(GLLogicInstance* instance)
{
    delete instance;
}

void GOLogicStandIn::SetIgnored(GLLogicInstance* instance)
{
    instance->AddFlags(GLLogicInstance::kFlagKilled);
}
