/*
 * Stores game parameter values, global and per object, and carries changes to subscribers through
 * conversion curves or, for switch groups, through associations. SetRTPCInternal and
 * ResetRTPCValue meet in SetRTPC, which starts a ramp or goes on to ApplyRTPCValue, where
 * subscribers are told before the value is stored. Subscriptions own their curves and live in hash
 * buckets, while the entries hold only references to them, so both sides must be changed together.
 * A switch subscriber sits either in the general list or with the association of its group, and
 * moves when an association comes or goes.
 */
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeLayer.h"
#include "SoundEngine/SeAudiolib/CSeRTPCTransition.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/ISeRTPCSubscriber.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A converted game-parameter value for a parameter subscriber, through the
// SetParam of its own kind.
void RTPCMgrSetSubscriberParam(const SeRTPCSubscription& sub, float value)
{
    // pSubscriber is an untyped pointer, and eType is what tells which class to cast it back to. A
    // wrong type would call SetParam through the wrong class. The value is passed by address and
    // lives only for the call.
    if (sub.eType == SubscriberType_PluginParam) {
        auto* params = const_cast<SE::ISePluginParam*>(static_cast<const SE::ISePluginParam*>(sub.pSubscriber));
        params->SetParam(sub.ParamID, &value, sizeof value);
        return;
    }
    auto* subscriber = const_cast<ISeRTPCSubscriber*>(static_cast<const ISeRTPCSubscriber*>(sub.pSubscriber));
    subscriber->SetParam(sub.ParamID, &value, sizeof value);
}

} // namespace

namespace {

// A ramp needs at least this many milliseconds.
constexpr SeTimeMs kMinRampMs = 1;

uintptr_t Address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// First index whose address is not below the key's.
template <class Array, class Key>
uint32_t LowerBound(const Array& array, const void* key, Key keyOf)
{
    // Halves the range from low up to high until it is empty. With addresses 0x10, 0x20, 0x40 and
    // key 0x30, middle 1 is below the key, so low becomes 2; middle 2 is not, so high becomes 2,
    // the place to insert. The result is Length() when all addresses are lower, so check it before
    // indexing.
    uint32_t low = 0;
    uint32_t high = array.Length();
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (Address(keyOf(array[middle])) < Address(key))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const CSeRegisteredObj* ObjOf(const SeRTPCValue& value)
{
    return value.pGameObj;
}

const void* Itself(const SeRTPCSubscription* subscription)
{
    return subscription;
}

// The sum of a subscription's curves on one parameter at x.
float SumOfCurves(const SeRTPCSubscription* subscription, SeUniqueID rtpcID, float x)
{
    float sum = 0.0f;
    for (const RTPCCurve* curve : subscription->Curves) {
        if (curve->RTPC_ID == rtpcID)
            sum += curve->ConversionTable.Convert(x);
    }
    return sum;
}

} // namespace

// Depends on values being sorted by object address, which ApplyRTPCValue keeps up by inserting at
// LowerBound. A null gameObj finds the global value, which is held in the same array.
int32_t SeRTPCEntry::FindValue(const CSeRegisteredObj* gameObj) const
{
    const uint32_t index = LowerBound(values, gameObj, ObjOf);
    return index < values.Length() && values[index].pGameObj == gameObj ? static_cast<int32_t>(index) : -1;
}

int32_t SeRTPCEntry::FindTransition(const CSeRegisteredObj* gameObj) const
{
    // Ramps are inserted at the front without sorting, hence the linear search. An object has at
    // most one per entry, because CreateOrModifyTransition retargets a ramp that exists.
    for (uint32_t i = 0; i < transitions.Length(); ++i) {
        if (transitions[i]->m_pGameObject == gameObj)
            return static_cast<int32_t>(i);
    }
    return -1;
}

SERESULT CSeRTPCMgr::Init()
{
    if (!m_listSwitchSubscribers.Reserve(kPreallocatedSwitchSubscribers)) {
        Term();
        return SE_InsufficientMemory;
    }
    return SE_Success;
}

void CSeRTPCMgr::Term()
{
    // Subscriptions go before the entries, because RemoveSubscription looks the entries up to drop
    // its references. bucket refers to the array slot itself, which RemoveSubscription moves on to
    // the next item; that is what ends the loop.
    for (SeRTPCSubscription*& bucket : m_RTPCSubscribers) {
        while (bucket)
            RemoveSubscription(bucket);
    }
    for (SeRTPCEntry*& bucket : m_RTPCEntries) {
        while (SeRTPCEntry* entry = bucket) {
            // The slot moves on before the entry is deleted, as pNextItem is gone afterwards. The
            // ramps go while their entry still exists, since they were created with a pointer to
            // it.
            bucket = entry->pNextItem;
            while (!entry->transitions.IsEmpty())
                RemoveTransition(entry, 0);
            SeDelete(g_DefaultPoolId, entry);
        }
    }
    for (SwitchEntry*& bucket : m_SwitchEntries) {
        while (SwitchEntry* item = bucket) {
            bucket = item->pNextItem;
            SE::MemoryMgr::Free(g_DefaultPoolId, item);
        }
    }
    for (SeRTPCSwitchAssociation* association : m_listRTPCSwitch)
        SeDelete(g_DefaultPoolId, association);
    m_listRTPCSwitch.Term();
    m_listSwitchSubscribers.Term();
}

SeRTPCEntry* CSeRTPCMgr::FindEntry(SeUniqueID rtpcID) const
{
    for (SeRTPCEntry* entry = m_RTPCEntries[rtpcID % kNumBuckets]; entry; entry = entry->pNextItem) {
        if (entry->key == rtpcID)
            return entry;
    }
    return nullptr;
}

SeRTPCEntry* CSeRTPCMgr::FindOrCreateEntry(SeUniqueID rtpcID)
{
    if (SeRTPCEntry* entry = FindEntry(rtpcID))
        return entry;
    SeRTPCEntry* entry = SeNew<SeRTPCEntry>(g_DefaultPoolId);
    if (!entry)
        return nullptr;
    SeRTPCEntry*& bucket = m_RTPCEntries[rtpcID % kNumBuckets];
    entry->pNextItem = bucket;
    entry->key = rtpcID;
    entry->fDefaultValue = 0.0f;
    bucket = entry;
    return entry;
}

uint32_t CSeRTPCMgr::SubscriptionBucket(const void* subscriber, SeRTPC_ParameterID paramID)
{
    // The parameter is part of the hash, so one subscriber's subscriptions are spread over the
    // buckets and finding them all takes a walk over every bucket. Neither field may change while
    // linked: RemoveSubscription computes the bucket from them again.
    return static_cast<uint32_t>((Address(subscriber) + static_cast<int8_t>(paramID)) % kNumBuckets);
}

uint32_t CSeRTPCMgr::SwitchBucket(SeUniqueID group, const CSeRegisteredObj* gameObj)
{
    return static_cast<uint32_t>((group + Address(gameObj)) % kNumBuckets);
}

SeRTPCSubscription* CSeRTPCMgr::FindSubscription(const void* subscriber, SeRTPC_ParameterID paramID) const
{
    for (SeRTPCSubscription* sub = m_RTPCSubscribers[SubscriptionBucket(subscriber, paramID)]; sub;
         sub = sub->pNextItem) {
        if (sub->pSubscriber == subscriber && sub->ParamID == paramID)
            return sub;
    }
    return nullptr;
}

float CSeRTPCMgr::Input(SeUniqueID rtpcID, const CSeRegisteredObj* gameObj) const
{
    // The own value wins over the global one, and that over the default. With a global 30 and an
    // own 50, that object reads 50, while an object without its own reads 30.
    const SeRTPCEntry* entry = FindEntry(rtpcID);
    if (!entry)
        return 0.0f;
    int32_t index = gameObj ? entry->FindValue(gameObj) : -1;
    if (index < 0)
        index = entry->FindValue(nullptr);
    return index >= 0 ? entry->values[static_cast<uint32_t>(index)].fValue : entry->fDefaultValue;
}

SERESULT CSeRTPCMgr::SetRTPCInternal(SeUniqueID rtpcID, float value, CSeRegisteredObj* gameObj,
                                     const TransParams& trans, SeValueMeaning meaning)
{
    SeRTPCEntry* entry = FindOrCreateEntry(rtpcID);
    if (!entry)
        return SE_Fail;
    // An offset becomes an absolute target here. While an own value ramps, the offset counts from
    // the ramp's target: on the way from 10 to 20, an offset of 5 gives 25 however far the ramp
    // has got. Without an own value it counts from the global value or the default.
    if (meaning == SeValueMeaning_Offset) {
        float base = 0.0f;
        const int32_t own = entry->FindValue(gameObj);
        const int32_t ramp = entry->FindTransition(gameObj);
        if (own >= 0)
            base = ramp >= 0 ? entry->transitions[static_cast<uint32_t>(ramp)]->m_pTransition->m_fTargetValue
                             : entry->values[static_cast<uint32_t>(own)].fValue;
        else
            base = Input(rtpcID, nullptr);
        value += base;
    }
    return SetRTPC(entry, value, gameObj, trans, false);
}

SERESULT CSeRTPCMgr::SetRTPC(SeRTPCEntry* entry, float target, CSeRegisteredObj* gameObj, const TransParams& trans,
                             bool unset)
{
    const int32_t own = entry->FindValue(gameObj);
    // A first own value counts as changed even when it equals the inherited one, so it gets stored
    // and the object stops following the global value.
    const bool changed = own < 0 || entry->values[static_cast<uint32_t>(own)].fValue != target;
    // The ramp starts from the own value or, without one, from the inherited value. If no ramp
    // comes about, control falls through and the target is applied at once.
    if (trans.TransitionTime >= kMinRampMs && changed) {
        const float start = own >= 0 ? entry->values[static_cast<uint32_t>(own)].fValue : Input(entry->key, nullptr);
        if (CreateOrModifyTransition(entry, gameObj, start, target, trans, unset))
            return SE_Success;
    } else {
        // An immediate change, or a repeat of the stored value, ends a running ramp; otherwise its
        // later steps would move the value away again.
        const int32_t ramp = entry->FindTransition(gameObj);
        if (ramp >= 0)
            RemoveTransition(entry, static_cast<uint32_t>(ramp));
    }
    // An unset goes on even without a change: an object whose own 40 equals the global 40 must
    // still lose it to follow later global changes.
    if (!changed && !unset)
        return SE_Success;
    return ApplyRTPCValue(entry, target, gameObj, unset);
}

bool CSeRTPCMgr::CreateOrModifyTransition(SeRTPCEntry* entry, CSeRegisteredObj* gameObj, float start, float target,
                                          const TransParams& trans, bool unset)
{
    const int32_t existing = entry->FindTransition(gameObj);
    if (existing >= 0) {
        CSeRTPCTransition* ramp = entry->transitions[static_cast<uint32_t>(existing)];
        // SetRTPC comes here only if the own value is missing or differs from the target, so
        // equality means a matching inherited value. It needs no ramp but must still be stored,
        // hence false.
        if (start == target) {
            RemoveTransition(entry, static_cast<uint32_t>(existing));
            return false;
        }
        g_pTransitionManager->ChangeParameter(ramp->m_pTransition, TransTarget_RTPC, target, trans.TransitionTime,
                                              trans.eFadeCurve, SeValueMeaning_Default);
        // The latest call decides: a set that takes over a reset's ramp clears the flag, and a
        // reset that takes over a set's ramp raises it.
        ramp->m_bRemoveEntryWhenDone = unset;
        return true;
    }
    if (start == target)
        return false;
    CSeRTPCTransition* ramp = SeNew<CSeRTPCTransition>(g_DefaultPoolId, entry, gameObj);
    if (!ramp)
        return false;
    ramp->m_bRemoveEntryWhenDone = unset;
    const TransitionParameters params{
        ramp, TransTarget_RTPC, start, target, trans.TransitionTime, trans.eFadeCurve, false, false};
    ramp->m_pTransition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
    // Success needs both the transition and a place in the entry's list, where later calls look
    // for the ramp. The transition has the ramp as its user, so it is released before the ramp is
    // deleted.
    if (!ramp->m_pTransition || !entry->transitions.Insert(0, ramp)) {
        if (ramp->m_pTransition)
            g_pTransitionManager->RemoveTransitionUser(ramp->m_pTransition, ramp);
        SeDelete(g_DefaultPoolId, ramp);
        return false;
    }
    return true;
}

void CSeRTPCMgr::RemoveTransition(SeRTPCEntry* entry, uint32_t index)
{
    CSeRTPCTransition* ramp = entry->transitions[index];
    // Its transition vanishes at the next pass without a last step.
    if (g_pTransitionManager)
        g_pTransitionManager->RemoveTransitionUser(ramp->m_pTransition, ramp);
    entry->transitions.Erase(index);
    SeDelete(g_DefaultPoolId, ramp);
}

SERESULT CSeRTPCMgr::ApplyRTPCValue(SeRTPCEntry* entry, float value, CSeRegisteredObj* gameObj, bool unset)
{
    const int32_t own = entry->FindValue(gameObj);
    const bool hadOld = own >= 0;
    const float oldValue = hadOld ? entry->values[static_cast<uint32_t>(own)].fValue : 0.0f;
    // Subscribers are told before the store, so one that reads the parameter back from this
    // manager during the call still gets the previous value. For a first own value hadOld is false
    // and oldValue means nothing.
    NotifyRTPCChange(entry, value, gameObj);
    NotifyClientRTPCChange(entry->key, value, gameObj, hadOld, oldValue);
    if (unset) {
        if (hadOld)
            entry->values.Erase(static_cast<uint32_t>(own));
        return SE_Success;
    }
    if (hadOld) {
        entry->values[static_cast<uint32_t>(own)].fValue = value;
        return SE_Success;
    }
    const uint32_t at = LowerBound(entry->values, gameObj, ObjOf);
    return entry->values.Insert(at, SeRTPCValue{gameObj, value}) ? SE_Success : SE_Fail;
}

void CSeRTPCMgr::NotifyRTPCChange(SeRTPCEntry* entry, float newValue, CSeRegisteredObj* gameObj)
{
    const SeUniqueID rtpcID = entry->key;
    // Objects with a value of their own, made once for a global change.
    SeRTPCExceptions exceptions;
    bool exceptionsMade = false;
    auto exceptionsFor = [&]() -> const SeRTPCExceptions* {
        // A change for one object needs no exceptions. For a global one the list is built when the
        // first layer or node asks for it and then shared by the rest.
        if (gameObj)
            return nullptr;
        if (!exceptionsMade) {
            for (const SeRTPCValue& value : entry->values) {
                if (value.pGameObj)
                    exceptions.AddLast(value.pGameObj);
            }
            exceptionsMade = true;
        }
        return &exceptions;
    };
    auto ownValue = [entry](const CSeRegisteredObj* target) { return target && entry->FindValue(target) >= 0; };

    const SeRTPCSubscription* previous = nullptr;
    for (uint32_t i = 0; i < entry->subscriptions.Length(); ++i) {
        SeRTPCSubscription* sub = entry->subscriptions[i];
        // The array is sorted by address and has one reference per curve, so a subscription with
        // two curves on this game parameter appears twice in a row. Comparing with the previous
        // one is enough to notify it once.
        if (sub == previous)
            continue;
        previous = sub;
        if (gameObj && sub->TargetGameObject && sub->TargetGameObject != gameObj)
            continue;
        // True for the same object, for null on both sides, or when a global change meets a target
        // that inherits. With a new global 30, a target owning 50 is passed over, while a target
        // without its own value gets the change.
        const bool reachesTarget = sub->TargetGameObject == gameObj || (!gameObj && !ownValue(sub->TargetGameObject));
        switch (sub->eType) {
        case SubscriberType_ISeRTPCSubscriber:
        case SubscriberType_PluginParam: {
            if (!reachesTarget)
                break;
            for (const RTPCCurve* curve : sub->Curves) {
                if (curve->RTPC_ID != rtpcID)
                    continue;
                RTPCMgrSetSubscriberParam(*sub, curve->ConversionTable.Convert(newValue));
                break;
            }
            break;
        }
        case SubscriberType_PBI: {
            if (!reachesTarget)
                break;
            const float value = SumOfCurves(sub, rtpcID, newValue);
            const_cast<CSePBI*>(static_cast<const CSePBI*>(sub->pSubscriber))->SetParam(sub->ParamID, &value);
            break;
        }
        case SubscriberType_CSeLayer: {
            auto* layer = const_cast<CSeLayer*>(static_cast<const CSeLayer*>(sub->pSubscriber));
            if (!layer->IsPlaying())
                break;
            // RTPC_MaxNumRTPC marks the subscription without curves made by RegisterLayer, so the
            // layer gets the raw value instead of a converted sum.
            if (sub->ParamID == RTPC_MaxNumRTPC)
                layer->OnRTPCChanged(gameObj, newValue);
            else
                layer->SetParamComplexFromRTPCManager(sub, sub->ParamID, rtpcID, SumOfCurves(sub, rtpcID, newValue),
                                                      gameObj, exceptionsFor());
            break;
        }
        case SubscriberType_CSeBus:
        case SubscriberType_CSeParameterNodeBase: {
            const bool isBus = sub->eType == SubscriberType_CSeBus;
            // Buses take global changes only, which is why they get no exception list below.
            if (isBus && gameObj)
                break;
            auto* node = const_cast<CSeParameterNodeBase*>(static_cast<const CSeParameterNodeBase*>(sub->pSubscriber));
            // These bus properties are passed on even when the bus is inactive. The range test
            // counts on the bypass parameters lying between RTPC_BypassFX0 and RTPC_BypassAllFX in
            // the enum; one added outside would not be covered.
            const bool busProperty =
                sub->ParamID == RTPC_Volume || (sub->ParamID >= RTPC_BypassFX0 && sub->ParamID <= RTPC_BypassAllFX);
            if (!node->IsActive() && !(isBus && busProperty))
                break;
            node->SetParamComplexFromRTPCManager(sub, sub->ParamID, rtpcID, SumOfCurves(sub, rtpcID, newValue), gameObj,
                                                 isBus ? nullptr : exceptionsFor());
            break;
        }
        }
    }
}

void CSeRTPCMgr::NotifyClientRTPCChange(SeUniqueID rtpcID, float newValue, CSeRegisteredObj* gameObj, bool hadOld,
                                        float oldValue)
{
    // Switch subscribers are called for changes on one object only. A global change shows in
    // GetSwitch, which reads through Input, once it is stored.
    if (!gameObj)
        return;
    for (SeRTPCSwitchAssociation* association : m_listRTPCSwitch) {
        if (association->RTPC_ID != rtpcID)
            continue;
        const SeUniqueID state = association->ConversionTable.Convert(newValue);
        // States are compared, not values. If the curve gives state A at 10 and 40 and state B at
        // 60, going from 10 to 40 calls no subscriber, while 40 to 60 does. Without an old own
        // value they are called in either case.
        if (hadOld && association->ConversionTable.Convert(oldValue) == state)
            continue;
        for (CSeSwitchAware* subscriber : association->listRTPCSwitchSubscribers)
            subscriber->SetSwitch(state, gameObj);
    }
}

void CSeRTPCMgr::ResetRTPCValue(SeUniqueID rtpcID, CSeRegisteredObj* gameObj, const TransParams& trans)
{
    SeRTPCEntry* entry = FindEntry(rtpcID);
    if (!entry || entry->FindValue(gameObj) < 0)
        return;
    // An object falls back to the global value, or to the default if there is none; the global
    // value falls back to the default. Going through SetRTPC lets subscribers ramp there instead
    // of jumping.
    const int32_t global = gameObj ? entry->FindValue(nullptr) : -1;
    const float target = global >= 0 ? entry->values[static_cast<uint32_t>(global)].fValue : entry->fDefaultValue;
    SetRTPC(entry, target, gameObj, trans, true);
}

bool CSeRTPCMgr::GetRTPCValue(SeUniqueID rtpcID, CSeRegisteredObj* gameObj, float& value, bool& isObjectSpecific) const
{
    const SeRTPCEntry* entry = FindEntry(rtpcID);
    if (!entry)
        return false;
    int32_t index = entry->FindValue(gameObj);
    // Taken before the fallback to the global value, so it is true only for an own value. It stays
    // unwritten when the ID has no entry.
    isObjectSpecific = gameObj && index >= 0;
    if (index < 0 && gameObj)
        index = entry->FindValue(nullptr);
    // Only stored values count: an entry that has nothing but a default gives false.
    if (index < 0)
        return false;
    value = entry->values[static_cast<uint32_t>(index)].fValue;
    return true;
}

float CSeRTPCMgr::GetDefaultValue(SeUniqueID rtpcID, bool* found) const
{
    const SeRTPCEntry* entry = FindEntry(rtpcID);
    if (found)
        *found = entry != nullptr;
    return entry ? entry->fDefaultValue : 0.0f;
}

SERESULT CSeRTPCMgr::SetDefaultParamValue(SeUniqueID rtpcID, float value)
{
    SeRTPCEntry* entry = FindOrCreateEntry(rtpcID);
    if (!entry)
        return SE_InsufficientMemory;
    entry->fDefaultValue = value;
    return SE_Success;
}

void CSeRTPCMgr::FreeCurve(RTPCCurve* curve)
{
    SeDelete(g_DefaultPoolId, curve);
}

void CSeRTPCMgr::RemoveReference(SeUniqueID rtpcID, const SeRTPCSubscription* subscription, bool all)
{
    SeRTPCEntry* entry = FindEntry(rtpcID);
    if (!entry)
        return;
    for (uint32_t i = 0; i < entry->subscriptions.Length();) {
        // Erasing moves the next reference to place i, so the index advances only on a mismatch.
        // One reference goes for each curve removed; all is for a subscription without curves,
        // which can have several references in one entry.
        if (entry->subscriptions[i] != subscription) {
            ++i;
            continue;
        }
        entry->subscriptions.Erase(i);
        if (!all)
            return;
    }
}

SERESULT CSeRTPCMgr::SubscribeRTPC(const void* subscriber, SeUniqueID rtpcID, SeRTPC_ParameterID paramID,
                                   SeUniqueID curveID, SeCurveScaling scaling, const SeRTPCGraphPoint* points,
                                   uint32_t count, CSeRegisteredObj* targetGameObj, SubscriberType type)
{
    if (!subscriber)
        return SE_InvalidParameter;
    // One subscription serves a subscriber and parameter and gathers all their curves. If it
    // exists already, it keeps its first target object and type.
    SeRTPCSubscription* sub = FindSubscription(subscriber, paramID);
    if (sub) {
        // A curve with the same ID is replaced. Its reference leaves the entry of its old game
        // parameter, which may differ from rtpcID.
        for (uint32_t i = 0; i < sub->Curves.Length(); ++i) {
            RTPCCurve* curve = sub->Curves[i];
            if (curve->RTPCCurveID != curveID)
                continue;
            RemoveReference(curve->RTPC_ID, sub, false);
            FreeCurve(curve);
            sub->Curves.Erase(i);
            break;
        }
    } else {
        sub = SeNew<SeRTPCSubscription>(g_DefaultPoolId);
        if (!sub)
            return SE_InsufficientMemory;
        SeRTPCSubscription*& bucket = m_RTPCSubscribers[SubscriptionBucket(subscriber, paramID)];
        sub->pNextItem = bucket;
        sub->pSubscriber = subscriber;
        sub->ParamID = paramID;
        sub->TargetGameObject = targetGameObj;
        sub->eType = type;
        bucket = sub;
    }

    SERESULT result = SE_Success;
    if (points && count) {
        RTPCCurve* curve = SeNew<RTPCCurve>(g_DefaultPoolId);
        if (!curve) {
            result = SE_InsufficientMemory;
        } else {
            curve->RTPCCurveID = curveID;
            curve->RTPC_ID = rtpcID;
            if (curve->ConversionTable.Set(points, count, scaling) != SE_Success || !sub->Curves.AddLast(curve)) {
                FreeCurve(curve);
                result = SE_InsufficientMemory;
            }
        }
    } else if (!(type == SubscriberType_CSeLayer && paramID == RTPC_MaxNumRTPC)) {
        result = SE_InvalidParameter;
    }

    if (result == SE_Success) {
        SeRTPCEntry* entry = FindOrCreateEntry(rtpcID);
        // Inserting by address keeps references to one subscription side by side, as the duplicate
        // check in NotifyRTPCChange needs. The subscriber is then brought up to date at once
        // instead of waiting for the next change.
        if (entry && entry->subscriptions.Insert(LowerBound(entry->subscriptions, sub, Itself), sub)) {
            UpdateRTPCSubscriberInfo(subscriber);
            return SE_Success;
        }
        result = SE_InsufficientMemory;
        // The curve just added has no reference: it goes again.
        if (points && count) {
            FreeCurve(sub->Curves[sub->Curves.Length() - 1]);
            sub->Curves.Erase(sub->Curves.Length() - 1);
        }
    }
    if (sub->Curves.IsEmpty())
        RemoveSubscription(sub);
    return result;
}

void CSeRTPCMgr::RemoveSubscription(SeRTPCSubscription* subscription)
{
    for (SeRTPCSubscription** link =
             &m_RTPCSubscribers[SubscriptionBucket(subscription->pSubscriber, subscription->ParamID)];
         *link; link = &(*link)->pNextItem) {
        if (*link == subscription) {
            *link = subscription->pNextItem;
            break;
        }
    }
    // Without curves nothing records which game parameters refer to the subscription, so all
    // entries are searched; otherwise each curve names its entry. The references must be gone
    // before the delete, or a later change would reach freed memory.
    if (subscription->Curves.IsEmpty()) {
        for (SeRTPCEntry* bucket : m_RTPCEntries) {
            for (SeRTPCEntry* entry = bucket; entry; entry = entry->pNextItem)
                RemoveReference(entry->key, subscription, true);
        }
    }
    for (RTPCCurve* curve : subscription->Curves) {
        RemoveReference(curve->RTPC_ID, subscription, false);
        FreeCurve(curve);
    }
    SeDelete(g_DefaultPoolId, subscription);
}

void CSeRTPCMgr::UnSubscribeRTPC(const void* subscriber, SeRTPC_ParameterID paramID)
{
    if (SeRTPCSubscription* sub = FindSubscription(subscriber, paramID))
        RemoveSubscription(sub);
}

void CSeRTPCMgr::UnSubscribeRTPC(const void* subscriber)
{
    for (SeRTPCSubscription* bucket : m_RTPCSubscribers) {
        SeRTPCSubscription* sub = bucket;
        while (sub) {
            // The successor is read first, because RemoveSubscription frees sub.
            SeRTPCSubscription* next = sub->pNextItem;
            if (sub->pSubscriber == subscriber)
                RemoveSubscription(sub);
            sub = next;
        }
    }
}

SERESULT CSeRTPCMgr::RegisterLayer(const void* layer, SeUniqueID rtpcID)
{
    return SubscribeRTPC(layer, rtpcID, RTPC_MaxNumRTPC, 0, SeCurveScaling_None, nullptr, 0, nullptr,
                         SubscriberType_CSeLayer);
}

void CSeRTPCMgr::UnregisterLayer(const void* layer, SeUniqueID)
{
    UnSubscribeRTPC(layer, RTPC_MaxNumRTPC);
}

void CSeRTPCMgr::UpdateRTPCSubscriberInfo(const void* subscriber)
{
    for (SeRTPCSubscription* bucket : m_RTPCSubscribers) {
        for (SeRTPCSubscription* sub = bucket; sub; sub = sub->pNextItem) {
            // All parameters of the subscriber are refreshed, not just the one subscribed last.
            // Nodes, buses and layers are asked to recalculate, while the other types are handed
            // the sum of their curves.
            if (sub->pSubscriber != subscriber)
                continue;
            switch (sub->eType) {
            case SubscriberType_CSeBus:
            case SubscriberType_CSeParameterNodeBase:
                const_cast<CSeParameterNodeBase*>(static_cast<const CSeParameterNodeBase*>(subscriber))
                    ->RecalcNotification();
                break;
            case SubscriberType_ISeRTPCSubscriber:
            case SubscriberType_PluginParam:
                RTPCMgrSetSubscriberParam(*sub, GetRTPCConvertedValue(sub, sub->TargetGameObject, 0));
                break;
            case SubscriberType_PBI: {
                const float value = GetRTPCConvertedValue(sub, sub->TargetGameObject, 0);
                const_cast<CSePBI*>(static_cast<const CSePBI*>(subscriber))->SetParam(sub->ParamID, &value);
                break;
            }
            case SubscriberType_CSeLayer:
                const_cast<CSeLayer*>(static_cast<const CSeLayer*>(subscriber))->RecalcNotification();
                break;
            }
        }
    }
}

float CSeRTPCMgr::GetRTPCConvertedValue(const void* subscriber, SeRTPC_ParameterID paramID,
                                        CSeRegisteredObj* gameObj) const
{
    const SeRTPCSubscription* sub = FindSubscription(subscriber, paramID);
    return sub ? GetRTPCConvertedValue(sub, gameObj, 0) : 0.0f;
}

float CSeRTPCMgr::GetRTPCConvertedValue(const SeRTPCSubscription* subscription, CSeRegisteredObj* gameObj,
                                        SeUniqueID rtpcID) const
{
    float sum = 0.0f;
    for (const RTPCCurve* curve : subscription->Curves) {
        // An rtpcID of 0 takes in all curves. Each reads its own game parameter, so two curves
        // driven by different parameters and giving 3 and -1 add up to 2.
        if (rtpcID == 0 || curve->RTPC_ID == rtpcID)
            sum += curve->ConversionTable.Convert(Input(curve->RTPC_ID, gameObj));
    }
    return sum;
}

CSeRTPCMgr::SwitchEntry* CSeRTPCMgr::FindSwitchEntry(SeUniqueID group, const CSeRegisteredObj* gameObj) const
{
    for (SwitchEntry* item = m_SwitchEntries[SwitchBucket(group, gameObj)]; item; item = item->pNextItem) {
        if (item->group == group && item->gameObj == gameObj)
            return item;
    }
    return nullptr;
}

SeRTPCSwitchAssociation* CSeRTPCMgr::FindAssociation(SeUniqueID group) const
{
    for (SeRTPCSwitchAssociation* association : m_listRTPCSwitch) {
        if (association->switchGroup == group)
            return association;
    }
    return nullptr;
}

SERESULT CSeRTPCMgr::SetSwitchInternal(SeUniqueID group, SeUniqueID state, CSeRegisteredObj* gameObj)
{
    SERESULT result = SE_Success;
    if (SwitchEntry* item = FindSwitchEntry(group, gameObj)) {
        item->state = state;
    } else if (auto* added = static_cast<SwitchEntry*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SwitchEntry)))) {
        SwitchEntry*& bucket = m_SwitchEntries[SwitchBucket(group, gameObj)];
        *added = SwitchEntry{bucket, group, gameObj, state};
        bucket = added;
    } else {
        result = SE_Fail;
    }
    // The subscribers are told even when the state could not be stored. Those held by an
    // association are not in this list; they follow the game parameter.
    for (uint32_t i = 0; i < m_listSwitchSubscribers.Length(); ++i) {
        if (m_listSwitchSubscribers[i].switchGroup == group)
            m_listSwitchSubscribers[i].pSwitch->SetSwitch(state, gameObj);
    }
    return result;
}

SeUniqueID CSeRTPCMgr::GetSwitch(SeUniqueID group, CSeRegisteredObj* gameObj) const
{
    // An association goes before stored states. States set in the meantime stay in m_SwitchEntries
    // and count again after RemoveSwitchRTPC.
    if (const SeRTPCSwitchAssociation* association = FindAssociation(group))
        return association->ConversionTable.Convert(Input(association->RTPC_ID, gameObj));
    const SwitchEntry* item = FindSwitchEntry(group, gameObj);
    if (!item && gameObj)
        item = FindSwitchEntry(group, nullptr);
    return item ? item->state : 0;
}

SERESULT CSeRTPCMgr::AddSwitchRTPC(SeUniqueID group, SeUniqueID rtpcID, const SeSwitchGraphPoint* points,
                                   uint32_t count)
{
    SeRTPCSwitchAssociation* association = FindAssociation(group);
    if (association) {
        association->RTPC_ID = rtpcID;
        association->ConversionTable.Term();
        if (!points || !count)
            return SE_InvalidParameter;
        const SERESULT copied = association->ConversionTable.Set(points, count, SeCurveScaling_None);
        if (copied != SE_Success)
            return copied;
    } else {
        association = SeNew<SeRTPCSwitchAssociation>(g_DefaultPoolId);
        if (!association)
            return SE_Fail;
        if (!m_listRTPCSwitch.AddLast(association)) {
            SeDelete(g_DefaultPoolId, association);
            return SE_Fail;
        }
        association->switchGroup = group;
        association->RTPC_ID = rtpcID;
        const SERESULT copied = points && count ? association->ConversionTable.Set(points, count, SeCurveScaling_None)
                                                : SE_InvalidParameter;
        if (copied != SE_Success) {
            // The association was appended last, so the last place is the one to take back.
            m_listRTPCSwitch.Erase(m_listRTPCSwitch.Length() - 1);
            SeDelete(g_DefaultPoolId, association);
            return copied;
        }
    }
    for (uint32_t i = 0; i < m_listSwitchSubscribers.Length();) {
        // Hands the group's subscribers over from the general list to the association. Erase moves
        // the next item to place i, so i advances only when nothing was handed over. A subscriber
        // that cannot be added stays in the general list.
        const SeSwitchSubscription subscription = m_listSwitchSubscribers[i];
        if (subscription.switchGroup != group ||
            !association->listRTPCSwitchSubscribers.AddLast(subscription.pSwitch)) {
            ++i;
            continue;
        }
        m_listSwitchSubscribers.Erase(i);
    }
    return SE_Success;
}

void CSeRTPCMgr::RemoveSwitchRTPC(SeUniqueID group)
{
    // An unknown group gives null, which AddSwitchRTPC never puts in the list, so Find misses and
    // nothing happens.
    const int32_t index = m_listRTPCSwitch.Find(FindAssociation(group));
    if (index < 0)
        return;
    SeRTPCSwitchAssociation* association = m_listRTPCSwitch[static_cast<uint32_t>(index)];
    // The subscribers return to the general list before the association and its own list are
    // deleted, so SetSwitchInternal reaches them again.
    for (CSeSwitchAware* subscriber : association->listRTPCSwitchSubscribers)
        m_listSwitchSubscribers.AddLast(SeSwitchSubscription{subscriber, group});
    m_listRTPCSwitch.Erase(static_cast<uint32_t>(index));
    SeDelete(g_DefaultPoolId, association);
}

SERESULT CSeRTPCMgr::SubscribeSwitch(CSeSwitchAware* switchAware, SeUniqueID group, bool forceNoRTPC)
{
    // Subscribers of a group driven by a game parameter belong to the association, where
    // NotifyClientRTPCChange calls them. forceNoRTPC passes over it and uses the general list.
    if (!forceNoRTPC) {
        if (SeRTPCSwitchAssociation* association = FindAssociation(group))
            return association->listRTPCSwitchSubscribers.AddLast(switchAware) ? SE_Success : SE_Fail;
    }
    if (!switchAware)
        return SE_InvalidParameter;
    // An earlier subscription goes first, so that subscribing again replaces it in the general
    // list.
    UnSubscribeSwitch(switchAware);
    return m_listSwitchSubscribers.AddLast(SeSwitchSubscription{switchAware, group}) ? SE_Success : SE_Fail;
}

void CSeRTPCMgr::UnSubscribeSwitch(CSeSwitchAware* switchAware)
{
    for (uint32_t i = 0; i < m_listSwitchSubscribers.Length(); ++i) {
        if (m_listSwitchSubscribers[i].pSwitch == switchAware) {
            m_listSwitchSubscribers.Erase(i);
            return;
        }
    }
    for (SeRTPCSwitchAssociation* association : m_listRTPCSwitch) {
        const int32_t index = association->listRTPCSwitchSubscribers.Find(switchAware);
        if (index >= 0) {
            association->listRTPCSwitchSubscribers.Erase(static_cast<uint32_t>(index));
            return;
        }
    }
}

void CSeRTPCMgr::UnregisterGameObject(CSeRegisteredObj* gameObj)
{
    // Null stands for the global scope: going on would erase the global values and switch states
    // and the subscriptions without a target.
    if (!gameObj)
        return;
    for (SeRTPCSubscription* bucket : m_RTPCSubscribers) {
        SeRTPCSubscription* sub = bucket;
        while (sub) {
            SeRTPCSubscription* next = sub->pNextItem;
            if (sub->TargetGameObject == gameObj)
                RemoveSubscription(sub);
            sub = next;
        }
    }
    for (SwitchEntry*& bucket : m_SwitchEntries) {
        // link is the address of the pointer that leads to item. After a removal it stays put, as
        // that pointer already leads to the successor.
        SwitchEntry** link = &bucket;
        while (SwitchEntry* item = *link) {
            if (item->gameObj != gameObj) {
                link = &item->pNextItem;
                continue;
            }
            *link = item->pNextItem;
            SE::MemoryMgr::Free(g_DefaultPoolId, item);
        }
    }
    for (SeRTPCEntry* bucket : m_RTPCEntries) {
        for (SeRTPCEntry* entry = bucket; entry; entry = entry->pNextItem) {
            // The ramp goes before the value, so none is left to set a value for the object again.
            // No subscriber is notified.
            const int32_t ramp = entry->FindTransition(gameObj);
            if (ramp >= 0)
                RemoveTransition(entry, static_cast<uint32_t>(ramp));
            const int32_t own = entry->FindValue(gameObj);
            if (own >= 0)
                entry->values.Erase(static_cast<uint32_t>(own));
        }
    }
}

uint32_t CSeRTPCMgr::NumSubscriptions() const
{
    // Counts subscriptions, not curves: three curves on one parameter of a subscriber make one.
    uint32_t count = 0;
    for (SeRTPCSubscription* bucket : m_RTPCSubscribers) {
        for (SeRTPCSubscription* sub = bucket; sub; sub = sub->pNextItem)
            ++count;
    }
    return count;
}

uint32_t CSeRTPCMgr::NumSwitchStates() const
{
    uint32_t count = 0;
    for (SwitchEntry* bucket : m_SwitchEntries) {
        for (SwitchEntry* item = bucket; item; item = item->pNextItem)
            ++count;
    }
    return count;
}
