/*
 * Keeps a manager on the discardable loader's list at most once, with mbRegistered telling the
 * destructor whether there is an entry to take off.
 */
#include "Engine/Resources/RZLoadingManager.h"

#include "Engine/Resources/RZResourceMgr.h"

RZLoadingManager::~RZLoadingManager()
{
    UnregisterLoadingManager();
}

void RZLoadingManager::RegisterLoadingManager()
{
    // Without a resource manager the flag stays false, so a later call can still register.
    if (mbRegistered || gpResourceMgrPtr == nullptr)
        return;
    gpResourceMgrPtr->GetDiscardableLoader().AddLoadingManager(this);
    mbRegistered = true;
}

void RZLoadingManager::UnregisterLoadingManager()
{
    if (!mbRegistered || gpResourceMgrPtr == nullptr)
        return;
    gpResourceMgrPtr->GetDiscardableLoader().RemoveLoadingManager(this);
    mbRegistered = false;
}
