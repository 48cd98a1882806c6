/*
 * Carries requests made on a node down to its playing instances, which hang as a linked list from
 * the node's activity chunk. The loops start at FirstPBI and follow pNextLightItem, so without a
 * chunk they simply do not run. Most requests can be narrowed to one game object, and IsReached
 * adds exception lists to that choice. Loop stands apart: it works from the node's properties and
 * ranges, not from the list.
 */
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace {

// Rounds a non-negative draw: add one half and truncate.
constexpr float kRoundHalf = 0.5f;
// The loop count of a node without the property.
constexpr int32_t kDefaultLoop = 1;

} // namespace

CSePBI* CSeSoundBase::FirstPBI() const
{
    return m_pActivityChunk ? m_pActivityChunk->m_listPBI : nullptr;
}

// A given object decides alone: the exceptions are consulted only when gameObj is null. A negative
// Find means the instance's object is not listed.
bool CSeSoundBase::IsReached(const CSePBI* pbi, const CSeRegisteredObj* gameObj, const SeRTPCExceptions* exceptions)
{
    if (gameObj)
        return pbi->m_pGameObj == gameObj;
    if (exceptions && exceptions->Length() > 0)
        return exceptions->Find(pbi->m_pGameObj) < 0;
    return true;
}

void CSeSoundBase::ForAllPBI(PBICallback callback, CSeRegisteredObj* gameObj, void* cookie)
{
    // The next link is read after the callback returns, so the callback must leave the current
    // instance alive.
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        if (!gameObj || pbi->m_pGameObj == gameObj)
            callback(pbi, gameObj, cookie);
    }
}

SERESULT CSeSoundBase::PlayToEnd(CSeRegisteredObj* gameObj, SeUniqueID nodeID, SePlayingID playingID)
{
    CSeParameterNodeBase* target = nullptr;
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        if ((gameObj && pbi->m_pGameObj != gameObj) || (playingID != 0 && pbi->m_UserParams.PlayingID != playingID))
            continue;
        // The node is looked up at the first matching instance only, and that one reference serves
        // the rest of the walk until the Release below. With no match the call succeeds even for
        // an unknown nodeID.
        if (!target && !(target = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID)))
            return SE_Fail;
        pbi->PlayToEnd(target);
    }
    if (target)
        target->Release();
    return SE_Success;
}

void CSeSoundBase::ParamNotification(const NotifParams& params)
{
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        if (IsReached(pbi, params.pGameObj, params.pExceptObjects))
            pbi->ParamNotification(params);
    }
}

void CSeSoundBase::MuteNotification(float ratio, const SeMutedMapItem& item, bool)
{
    // The bus flag is dropped, and the instances are told not to prioritize object items.
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem)
        pbi->MuteNotification(ratio, item, false);
}

void CSeSoundBase::MuteNotification(float ratio, CSeRegisteredObj* gameObj, const SeMutedMapItem& item,
                                    bool prioritizeObjectItems)
{
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        if (!gameObj || pbi->m_pGameObj == gameObj)
            pbi->MuteNotification(ratio, item, prioritizeObjectItems);
    }
}

void CSeSoundBase::PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* gameObj,
                                                 const SeRTPCExceptions* exceptions)
{
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        if (IsReached(pbi, gameObj, exceptions))
            pbi->PositioningChangeNotification(value, paramID);
    }
}

void CSeSoundBase::NotifyBypass(uint32_t, uint32_t, CSeRegisteredObj*, const SeRTPCExceptions*) {}

void CSeSoundBase::RecalcNotification()
{
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem)
        pbi->RecalcNotification();
}

// Draws afresh on each call with a real range, so a caller needing a stable count must keep the
// result.
int16_t CSeSoundBase::Loop()
{
    const SePropValue* own = m_props.FindProp(SePropID_Loop);
    int32_t loop = own ? own->iValue : kDefaultLoop;
    if (const auto* range = m_ranges.FindProp(SePropID_Loop)) {
        const int32_t min = range->m_min.iValue;
        const int32_t max = range->m_max.iValue;
        loop += min;
        if (max != min) {
            const float r = static_cast<float>(SERANDOM::Rand()) / static_cast<float>(SERANDOM::kRandomMax);
            // With a property of 2 and a range of -1 to 3, loop is already 1 here; r = 0.5 gives
            // 0.5 * 4 + 0.5 = 2.5, truncated to 2, so the result is 3.
            loop += static_cast<int32_t>(r * static_cast<float>(max - min) + kRoundHalf);
        }
    }
    return static_cast<int16_t>(loop);
}
