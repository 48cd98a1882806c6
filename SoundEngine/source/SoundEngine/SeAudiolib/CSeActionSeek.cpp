/*
 * Runs break and seek actions by filling an ActionParams and handing it to a node or to the master
 * bus. Break targets one element and, once that node has succeeded, the waiting actions held by
 * the audio manager. Seek reads a ranged position and two flags from the action body, then uses
 * the scope bits of the action type to choose its receiver: the indexed node, or the master bus
 * for the wider scopes.
 */
#include "SoundEngine/SeAudiolib/CSeActionSeek.h"

#include "SoundEngine/SeAudiolib/CSeActionActive.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"

CSeActionBreak* CSeActionBreak::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionBreak*>(Indexed(SeNew<CSeActionBreak>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionBreak::Execute(SePendingAction* pending)
{
    // The lookup adds a reference that keeps the node alive through ExecuteAction, so any new exit
    // after the null check must also reach Release.
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_IDNotFound;
    ActionParams params{};
    params.eType = ActionParamType_Break;
    params.pGameObj = pending->pGameObj;
    params.playingID = pending->TargetPlayingID;
    params.transParams.TransitionTime = 0;
    params.transParams.eFadeCurve = SeCurveInterpolation_Linear;
    params.targetNodeID = m_ulElementID;
    const SERESULT result = node->ExecuteAction(params);
    if (result == SE_Success)
        g_pAudioMgr->BreakPendingAction(m_ulElementID, pending->pGameObj, pending->TargetPlayingID);
    node->Release();
    return result;
}

CSeActionSeek* CSeActionSeek::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionSeek*>(Indexed(SeNew<CSeActionSeek>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionSeek::SetActionParams(CSeBodyReader& reader)
{
    uint8_t relative = 0;
    uint8_t snap = 0;
    // The reads stop at the first failure and must keep this order: relative flag, base, min, max,
    // snap flag. The exceptions follow in the same body, so they can only be read once these are
    // consumed.
    if (!reader.ReadU8(relative) || !reader.ReadF32(m_position.m_base) ||
        !reader.ReadF32(m_position.m_rangeOffset.m_min) || !reader.ReadF32(m_position.m_rangeOffset.m_max) ||
        !reader.ReadU8(snap))
        return SE_InvalidFile;
    m_bIsSeekRelativeToDuration = relative != 0;
    m_bSnapToNearestMarker = snap != 0;
    return SetExceptParams(reader);
}

float CSeActionSeek::GetModValue() const
{
    // With base 1000, min -200 and max 200, a draw of 0 gives 800 and a draw of 32767 gives 1200.
    return SeRangedValue(m_position);
}

SERESULT CSeActionSeek::Execute(SePendingAction* pending)
{
    ActionParams params{};
    params.eType = ActionParamType_Seek;
    params.pGameObj = pending->pGameObj;
    params.playingID = pending->TargetPlayingID;
    params.bIsSeekRelativeToDuration = m_bIsSeekRelativeToDuration;
    params.bSnapToMarker = m_bSnapToNearestMarker;
    const uint8_t scope = m_eActionType & SeActionType_ScopeMask;
    const bool element = scope == SeActionScope_Element || scope == SeActionScope_ElementO;
    const bool all = scope == SeActionScope_All || scope == SeActionScope_AllO;
    const bool allExcept = scope == SeActionScope_AllExcept || scope == SeActionScope_AllExceptO;
    if (!element && !all && !allExcept)
        return SE_Success;
    // Drawn once per execution, so all playbacks reached through the bus receive the same
    // position.
    const float position = GetModValue();
    if (m_bIsSeekRelativeToDuration)
        params.fSeekPercent = position;
    else
        params.iSeekTime = static_cast<SeTimeMs>(position);
    if (element) {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
        if (!node)
            return SE_IDNotFound;
        // Takes no time and ignores the action's own fade curve, which only the bus scopes pass
        // on.
        params.transParams = TransParams{0, SeCurveInterpolation_Linear};
        const SERESULT result = node->ExecuteAction(params);
        node->Release();
        return result;
    }
    // No master bus counts as success, unlike a missing element.
    CSeBus* bus = CSeBus::GetMasterBusAndAddRef();
    if (!bus)
        return SE_Success;
    params.transParams = TransParams{0, static_cast<SeCurveInterpolation>(m_eFadeCurve)};
    if (all) {
        // A null game object means the seek is for every object, and only then is the call marked
        // as a master call.
        params.bIsMasterCall = pending->pGameObj == nullptr;
        bus->ExecuteAction(params);
    } else {
        bus->ExecuteActionExcept(params, Exceptions());
    }
    bus->Release();
    return SE_Success;
}
