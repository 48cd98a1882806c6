// A parent that passes actions to its children and notifications to those
// that are playing, each operation with its own filter (children with their
// own output bus skip what comes from a bus; children that override a
// setting skip its changes).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeParentNode.h"

template <class T>
class CSeActiveParent : public CSeParentNode<T> {
public:
    explicit CSeActiveParent(SeUniqueID id) : CSeParentNode<T>(id) {}

    // Returns early when nothing plays or is active below this node, so an idle branch costs one
    // check. Otherwise each child gets the action, and Keep holds on to the first failure while
    // the remaining children still run.
    SERESULT ExecuteAction(const ActionParams& params) override
    {
        const SeActivityChunk* chunk = this->GetActivityChunk();
        if (!chunk || (chunk->m_PlayCount == 0 && chunk->m_uActivityCount == 0))
            return SE_Success;
        // A master call also freezes this node's own transitions for a pause and lets them run
        // again for any other action type, such as resume or stop.
        if (params.bIsMasterCall)
            this->PauseTransitions(params.eType == ActionParamType_Pause);
        SERESULT result = SE_Success;
        // Last to first: a child an action releases leaves the list behind us.
        for (uint32_t i = this->m_mapChildId.Length(); i-- > 0;) {
            // One action can shrink the list by more than one entry. With five children, if the
            // call at index 3 removes three, the length is 2 and index 2 must be skipped before it
            // is read.
            if (i >= this->m_mapChildId.Length())
                continue;
            CSeParameterNodeBase* child = this->m_mapChildId[i];
            if (params.bIsFromBus && child->ParentBus())
                continue;
            Keep(result, child->ExecuteAction(params));
        }
        return result;
    }

    // Works like ExecuteAction but without the activity check, and a null game object, meaning
    // every object, takes the place of the master-call flag in deciding about transitions.
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override
    {
        if (!params.pGameObj)
            this->PauseTransitions(params.eType == ActionParamType_Pause);
        SERESULT result = SE_Success;
        for (uint32_t i = this->m_mapChildId.Length(); i-- > 0;) {
            if (i >= this->m_mapChildId.Length())
                continue;
            CSeParameterNodeBase* child = this->m_mapChildId[i];
            // An excepted child is skipped with its whole subtree, since the call is what would
            // carry the action further down. A child that isn't listed still gets the list, so
            // exceptions deeper in the tree are honoured.
            if (CSeParameterNodeBase::IsException(child->ID(), &exceptions) ||
                (params.bIsFromBus && child->ParentBus()))
                continue;
            Keep(result, child->ExecuteActionExcept(params, exceptions));
        }
        return result;
    }

    // Every child in order; the first failure ends the walk.
    SERESULT PlayToEnd(CSeRegisteredObj* gameObj, SeUniqueID nodeID, SePlayingID playingID) override
    {
        for (uint32_t i = 0; i < this->m_mapChildId.Length(); ++i) {
            const SERESULT result = this->m_mapChildId[i]->PlayToEnd(gameObj, nodeID, playingID);
            if (result != SE_Success)
                return result;
        }
        return SE_Success;
    }

    void ForAllPBI(typename T::PBICallback callback, CSeRegisteredObj* gameObj, void* cookie) override
    {
        ForActive([&](CSeParameterNodeBase* child) { child->ForAllPBI(callback, gameObj, cookie); });
    }

    void ParamNotification(const NotifParams& params) override
    {
        ForActive([&](CSeParameterNodeBase* child) {
            if (!(params.bIsFromBus && child->ParentBus()))
                child->ParamNotification(params);
        });
    }

    void PriorityNotification(const NotifParams& params) override
    {
        ForActive([&](CSeParameterNodeBase* child) {
            if (!child->m_bPriorityOverrideParent)
                child->PriorityNotification(params);
        });
    }

    void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) override
    {
        ForActive([&](CSeParameterNodeBase* child) {
            if (!(isFromBus && child->ParentBus()))
                child->MuteNotification(ratio, item, isFromBus);
        });
    }

    void MuteNotification(float ratio, CSeRegisteredObj* gameObj, const SeMutedMapItem& item,
                          bool prioritizeObjectItems) override
    {
        ForActive(
            [&](CSeParameterNodeBase* child) { child->MuteNotification(ratio, gameObj, item, prioritizeObjectItems); });
    }

    void PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* gameObj,
                                       const SeRTPCExceptions* exceptions) override
    {
        ForActive([&](CSeParameterNodeBase* child) {
            // A child with 3D parameters of its own doesn't follow the parent's positioning, so
            // the change stops there for that branch.
            if (!child->Has3DParams())
                child->PositioningChangeNotification(value, paramID, gameObj, exceptions);
        });
    }

    void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* gameObj,
                      const SeRTPCExceptions* exceptions) override
    {
        ForActive([&](CSeParameterNodeBase* child) {
            if (!child->m_bIsFXOverrideParent)
                child->NotifyBypass(bits, mask, gameObj, exceptions);
        });
    }

    void RecalcNotification() override
    {
        ForActive([](CSeParameterNodeBase* child) { child->RecalcNotification(); });
    }

    void UpdateFx(uint32_t fxIndex) override
    {
        ForActive([&](CSeParameterNodeBase* child) { child->UpdateFx(fxIndex); });
    }

    // Every child in order; on a failure those prepared before it are
    // unprepared again.
    SERESULT PrepareData() override
    {
        for (uint32_t i = 0; i < this->m_mapChildId.Length(); ++i) {
            const SERESULT result = this->m_mapChildId[i]->PrepareData();
            if (result == SE_Success)
                continue;
            // The failed child itself is not unprepared. If index 2 fails, the loop visits 1 and
            // then 0 and ends; the counter wraps below zero, which does no harm because the
            // function returns next.
            while (i-- > 0)
                this->m_mapChildId[i]->UnPrepareData();
            return result;
        }
        return SE_Success;
    }

    void UnPrepareData() override
    {
        for (CSeParameterNodeBase* child : this->m_mapChildId)
            child->UnPrepareData();
    }

protected:
    // A child with instances playing below it.
    static bool IsActiveChild(const CSeParameterNodeBase* child)
    {
        // A child without an activity chunk counts as not playing, so the null test has to come
        // before the play count is read.
        const SeActivityChunk* chunk = child->GetActivityChunk();
        return chunk && chunk->m_PlayCount != 0;
    }

    // Hands visit just the children with a non-zero play count. Unlike the action walks it goes
    // forward without checking the length again, so visit must not add or remove children.
    template <class F>
    void ForActive(F&& visit)
    {
        for (CSeParameterNodeBase* child : this->m_mapChildId) {
            if (IsActiveChild(child))
                visit(child);
        }
    }

    // The first failure of the children stands.
    static void Keep(SERESULT& result, SERESULT next)
    {
        // Once a failure is stored it is never overwritten: success, then failure A, then failure
        // B leaves A.
        if (result == SE_Success)
            result = next;
    }
};
