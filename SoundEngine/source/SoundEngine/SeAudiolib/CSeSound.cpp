/*
 * Loads a sound node from its bank body and turns plays and actions into work on its playing
 * instances. Play, stop, pause and resume go to the renderer, while seeks walk the node's own
 * instance list. Both action entry points first update the node's transitions where the call's
 * scope asks for it, then return early if the node isn't active for actions.
 */
#include "SoundEngine/SeAudiolib/CSeSound.h"

#include <algorithm>

#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace {

constexpr float kSeekStart = 0.0f;
constexpr float kSeekEnd = 1.0f;

} // namespace

CSeSound* CSeSound::Create(SeUniqueID id)
{
    auto* sound = SeNew<CSeSound>(g_DefaultPoolId, id);
    if (sound)
        sound->AddToIndex();
    return sound;
}

SERESULT CSeSound::SetInitialValues(const uint8_t* data, uint32_t size, CSeUsageSlot*, bool partialLoadOnly)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    // The id is read only to move the reader on to the source data; Create has already given the
    // node its id.
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SeBankSourceData source = {};
    // LoadSource and SetNodeBaseParams share one reader, so they must run in the body's order:
    // source first, then node parameters.
    const SERESULT read = CSeBankMgr::LoadSource(reader, source);
    if (read != SE_Success)
        return read;
    // A source plug-in generates its sound: its parameters are not kept.
    if (source.m_pParam)
        m_Source.SetSource(source.m_MediaInfo.sourceID);
    else
        m_Source.SetSource(source.m_PluginID, source.m_MediaInfo);
    return SetNodeBaseParams(reader, partialLoadOnly);
}

SERESULT CSeSound::Play(const SePBIParams& params)
{
    return CSeURenderer::Play(this, &m_Source, params);
}

SERESULT CSeSound::ExecuteAction(const ActionParams& params)
{
    // Done before the activity check, so transitions are paused or resumed even on a node that is
    // not active. Any action type other than Pause passes false.
    if (params.bIsMasterCall)
        PauseTransitions(params.eType == ActionParamType_Pause);
    if (!IsActiveForActions())
        return SE_Success;
    switch (params.eType) {
    case ActionParamType_Break:
        PlayToEnd(params.pGameObj, params.targetNodeID, params.playingID);
        return SE_Success;
    case ActionParamType_Seek:
        SeekSound(params);
        return SE_Success;
    default:
        return RendererAction(params);
    }
}

SERESULT CSeSound::ExecuteActionExcept(const ActionParams& params, const SeExceptionList&)
{
    // Here a missing game object, rather than the master flag, marks the call that also covers the
    // node's transitions.
    if (!params.pGameObj)
        PauseTransitions(params.eType == ActionParamType_Pause);
    if (!IsActiveForActions())
        return SE_Success;
    switch (params.eType) {
    case ActionParamType_Break:
        // Break has no effect on this path, but still counts as success.
        return SE_Success;
    case ActionParamType_Seek:
        SeekSoundExcept(params);
        return SE_Success;
    default:
        return RendererAction(params);
    }
}

SERESULT CSeSound::RendererAction(const ActionParams& params)
{
    switch (params.eType) {
    case ActionParamType_Stop:
        return CSeURenderer::Stop(this, params.pGameObj, params.transParams, params.playingID);
    case ActionParamType_Pause:
        return CSeURenderer::Pause(this, params.pGameObj, params.transParams, params.playingID);
    case ActionParamType_Resume:
        return CSeURenderer::Resume(this, params.pGameObj, params.transParams, params.bIsMasterResume,
                                    params.playingID);
    // Types with no renderer call are accepted silently.
    default:
        return SE_Success;
    }
}

void CSeSound::SeekSound(const ActionParams& params)
{
    Seek(params, params.playingID);
}

void CSeSound::SeekSoundExcept(const ActionParams& params)
{
    // A playing id of 0 matches every play, so only the game object narrows this seek.
    Seek(params, 0);
}

void CSeSound::Seek(const ActionParams& params, SePlayingID playingID)
{
    for (CSePBI* pbi = FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
        // A null game object or a zero playing id lifts that condition; when both are given, an
        // instance must match both.
        if ((params.pGameObj && pbi->m_pGameObj != params.pGameObj) ||
            (playingID != 0 && pbi->m_UserParams.PlayingID != playingID))
            continue;
        // The relative position is a fraction despite its name, so 1.2 becomes 1.0, the end. An
        // absolute time of -500 becomes 0, the start.
        if (params.bIsSeekRelativeToDuration)
            pbi->SeekPercent(std::clamp(params.fSeekPercent, kSeekStart, kSeekEnd), params.bSnapToMarker);
        else
            pbi->SeekTimeAbsolute(std::max(params.iSeekTime, 0), params.bSnapToMarker);
    }
}
