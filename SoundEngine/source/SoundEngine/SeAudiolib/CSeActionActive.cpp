/*
 * Carries out stop, pause and resume in two passes: first the request goes to a node or to the
 * master bus for what already plays, then the same target is applied to the audio manager's
 * waiting actions. Each Execute only names the request type and leaves the rest to ExecuteScoped,
 * which picks the path from the scope and comes back to the class through FilterPending. Loading
 * fills in the fade curve, flags and exceptions that these two passes read later.
 */
#include "SoundEngine/SeAudiolib/CSeActionActive.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"

namespace {

template <class T>
T* Make(uint16_t type, SeUniqueID id)
{
    return SeNew<T>(g_DefaultPoolId, type, id);
}

} // namespace

// The reads follow the record's byte order, so the class's own part must consume exactly its
// bytes, or the exception count would be taken from the wrong place.
SERESULT CSeActionActive::SetActionParams(CSeBodyReader& reader)
{
    uint8_t curve = 0;
    if (!reader.ReadU8(curve))
        return SE_InvalidFile;
    // Keeps the low five bits, the width of the field: a byte of 0xE4 gives curve 4.
    m_eFadeCurve = curve & SeActionFadeCurveMask;
    const SERESULT result = SetActionSpecificParams(reader);
    if (result != SE_Success)
        return result;
    return SetExceptParams(reader);
}

ActionParams CSeActionActive::MakeParams(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID) const
{
    ActionParams params{};
    params.eType = type;
    params.pGameObj = obj;
    params.playingID = playingID;
    // A transition time with a range is drawn anew at each call, so two calls may give different
    // fade times for the same action.
    params.transParams.TransitionTime = GetTransitionTime();
    params.transParams.eFadeCurve = static_cast<SeCurveInterpolation>(m_eFadeCurve);
    params.bIsFromBus = false;
    params.bIsMasterCall = false;
    params.bIsMasterResume = m_bIsMasterResume;
    return params;
}

SERESULT CSeActionActive::Exec(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_IDNotFound;
    // The reference from the lookup keeps the node alive during the call, so the result is saved
    // before the release.
    const SERESULT result = node->ExecuteAction(MakeParams(type, obj, playingID));
    node->Release();
    return result;
}

void CSeActionActive::AllExec(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID)
{
    // Runs before the bus lookup, so dynamic sequences get the request even when there is no
    // master bus.
    CSeDynamicSequence::AllExecIndexed(type, obj);
    CSeBus* bus = CSeBus::GetMasterBusAndAddRef();
    if (!bus)
        return;
    ActionParams params = MakeParams(type, obj, playingID);
    // The pointer decides here, not the scope code: a request without a game object counts as a
    // master call.
    params.bIsMasterCall = obj == nullptr;
    bus->ExecuteAction(params);
    bus->Release();
}

void CSeActionActive::AllExecExcept(ActionParamType type, CSeRegisteredObj* obj, SePlayingID playingID)
{
    CSeBus* bus = CSeBus::GetMasterBusAndAddRef();
    if (!bus)
        return;
    const SeExceptionList exceptions = Exceptions();
    bus->ExecuteActionExcept(MakeParams(type, obj, playingID), exceptions);
    bus->Release();
}

// Scopes with and without the object bit share a case, since obj already carries that difference.
// Type 0x0104 masks to 0x04, the All scope, and 0x0105 to 0x05, which takes the same path.
SERESULT CSeActionActive::ExecuteScoped(ActionParamType type, SePendingAction* pending)
{
    CSeRegisteredObj* const obj = pending->pGameObj;
    const SePlayingID playingID = pending->TargetPlayingID;
    switch (m_eActionType & SeActionType_ScopeMask) {
    case SeActionScope_Element:
    case SeActionScope_ElementO: {
        // The result is held back so that the waiting actions are filtered even when the element
        // is not in the index; the caller still receives SE_IDNotFound.
        const SERESULT result = Exec(type, obj, playingID);
        FilterPending(false, obj, playingID);
        return result;
    }
    case SeActionScope_All:
    case SeActionScope_AllO:
        AllExec(type, obj, playingID);
        FilterPending(false, obj, playingID);
        return SE_Success;
    case SeActionScope_AllExcept:
    case SeActionScope_AllExceptO:
        AllExecExcept(type, obj, playingID);
        FilterPending(true, obj, playingID);
        return SE_Success;
    default:
        // A scope not listed above touches nothing and still reports success.
        return SE_Success;
    }
}

CSeActionStop* CSeActionStop::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionStop*>(Indexed(Make<CSeActionStop>(type, id)));
}

SERESULT CSeActionStop::Execute(SePendingAction* pending)
{
    return ExecuteScoped(ActionParamType_Stop, pending);
}

// The exceptions take the place of the element id when allExcept is set; otherwise the id goes
// through unchanged, for the All scopes too.
void CSeActionStop::FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID)
{
    if (allExcept) {
        const SeExceptionList exceptions = Exceptions();
        g_pAudioMgr->StopPendingActionAllExcept(obj, &exceptions, playingID);
    } else {
        g_pAudioMgr->StopPendingAction(m_ulElementID, obj, playingID);
    }
}

CSeActionPause* CSeActionPause::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionPause*>(Indexed(Make<CSeActionPause>(type, id)));
}

SERESULT CSeActionPause::SetActionSpecificParams(CSeBodyReader& reader)
{
    // A record that ends before this byte leaves the flag as it was and fails the load.
    uint8_t flag = 0;
    if (!reader.ReadU8(flag))
        return SE_InvalidFile;
    m_bPausePendingResume = flag != 0;
    return SE_Success;
}

SERESULT CSeActionPause::Execute(SePendingAction* pending)
{
    return ExecuteScoped(ActionParamType_Pause, pending);
}

void CSeActionPause::FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID)
{
    if (allExcept) {
        const SeExceptionList exceptions = Exceptions();
        g_pAudioMgr->PausePendingActionAllExcept(obj, &exceptions, m_bPausePendingResume, playingID);
    } else {
        g_pAudioMgr->PausePendingAction(m_ulElementID, obj, m_bPausePendingResume, playingID);
    }
}

CSeActionResume* CSeActionResume::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionResume*>(Indexed(Make<CSeActionResume>(type, id)));
}

SERESULT CSeActionResume::SetActionSpecificParams(CSeBodyReader& reader)
{
    uint8_t flag = 0;
    if (!reader.ReadU8(flag))
        return SE_InvalidFile;
    // Used twice when the action runs: MakeParams passes it on with the request and FilterPending
    // passes it to the waiting actions, so both passes agree.
    m_bIsMasterResume = flag != 0;
    return SE_Success;
}

SERESULT CSeActionResume::Execute(SePendingAction* pending)
{
    return ExecuteScoped(ActionParamType_Resume, pending);
}

void CSeActionResume::FilterPending(bool allExcept, CSeRegisteredObj* obj, SePlayingID playingID)
{
    if (allExcept) {
        const SeExceptionList exceptions = Exceptions();
        g_pAudioMgr->ResumePausedPendingActionAllExcept(obj, &exceptions, m_bIsMasterResume, playingID);
    } else {
        g_pAudioMgr->ResumePausedPendingAction(m_ulElementID, obj, m_bIsMasterResume, playingID);
    }
}
