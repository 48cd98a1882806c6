/*
 * Routes subscriptions and value lookups to the manager that owns the group type, the RTPC manager
 * for switches and the state manager for states.
 */
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"

#include "SoundEngine/SeAudiolib/SoundEngine.h"

SERESULT CSeSwitchAware::SubscribeSwitch(SeUniqueID groupID, SeGroupType groupType)
{
    UnsubscribeSwitches();
    if (groupID == 0)
        return SE_Success;
    switch (groupType) {
    case SeGroupType_Switch:
        return g_pRTPCMgr->SubscribeSwitch(this, groupID, false);
    case SeGroupType_State:
        return g_pStateMgr->RegisterSwitch(this, groupID);
    default:
        return SE_InvalidParameter;
    }
}

void CSeSwitchAware::UnsubscribeSwitches()
{
    // Nothing records which manager holds the subscription, so both are told to drop it.
    g_pRTPCMgr->UnSubscribeSwitch(this);
    g_pStateMgr->UnregisterSwitch(this);
}

SeUniqueID CSeSwitchAware::GetSwitchToUse(CSeRegisteredObj* gameObj, SeUniqueID groupID, SeGroupType groupType)
{
    switch (groupType) {
    case SeGroupType_Switch:
        return g_pRTPCMgr->GetSwitch(groupID, gameObj);
    case SeGroupType_State:
        // States are global, so gameObj has no part in the answer.
        return g_pStateMgr->GetState(groupID);
    default:
        return 0;
    }
}
