/*
 * Forwards the static calls to whichever Hooks object spHooks points at, testing the pointer each
 * time because it starts out null. Without hooks the requests do nothing, while the two queries
 * fall back to fixed answers. The hooks are never deleted here, so whoever installs them keeps
 * them alive while installed.
 */
#include "Engine/GameObj/GOResourcesStandIn.h"

GOResourcesStandIn::Hooks* GOResourcesStandIn::spHooks = nullptr;

void GOResourcesStandIn::Load(RZRefResourceArrayRef* refs, unsigned priority, bool queued)
{
    if (spHooks)
        spHooks->Load(refs, priority, queued);
}

void GOResourcesStandIn::Unload(RZRefResourceArrayRef* refs)
{
    if (spHooks)
        spHooks->Unload(refs);
}

bool GOResourcesStandIn::IsLoaded(const RZRefResourceArrayRef* refs)
{
    return spHooks ? spHooks->IsLoaded(refs) : true;
}

void GOResourcesStandIn::AddRef(RZRefResourceArrayRef* refs)
{
    if (spHooks)
        spHooks->AddRef(refs);
}

void GOResourcesStandIn::Release(RZRefResourceArrayRef* refs)
{
    if (spHooks)
        spHooks->Release(refs);
}

void GOResourcesStandIn::ResolveCRC(RZRefResourceArrayRef* refs)
{
    if (spHooks)
        spHooks->ResolveCRC(refs);
}

ResourceHandle GOResourcesStandIn::GetLogicCodeHandle(unsigned int nameCrc)
{
    return spHooks ? spHooks->FindLogicCode(nameCrc) : kNoResource;
}
