/*
 * Binds the target module to this object, then lists it; the module's own destructor takes it off
 * the list again.
 */
#include "Gamelogic/BaseGameplay/Objects/WebshotTarget.h"

#include "Gamelogic/Main/GLInstanciate.h"

void WebshotTarget::PostInit()
{
    mTarget.RegisterOwner(this, nullptr, WebshotTargetModule::kCallingObject);
    mTarget.ActivateTargetting();
}

BaseObject* GLInstanciateWebshotTarget(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebshotTarget>(args, first, second);
}
