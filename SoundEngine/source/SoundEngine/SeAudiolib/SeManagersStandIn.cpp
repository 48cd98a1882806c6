#include "SoundEngine/SeAudiolib/SeManagersStandIn.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

bool sbStreamMgrCreated = false;

} // namespace

SeMemPoolId SeFXMemAllocStandIn::m_instanceUpper = SE_INVALID_POOL_ID;


void CSeEnvironmentsMgrStandIn::SetEnvironmentVolume(SeUniqueID env, float volume)
{
    SeTraceStandIn::Record("env-volume env=%u volume=%g", env, volume);
}

void CSeEnvironmentsMgrStandIn::BypassEnvironment(SeUniqueID env, bool bypass)
{
    SeTraceStandIn::Record("env-bypass env=%u bypass=%d", env, bypass);
}

void CSeEnvironmentsMgrStandIn::SetCurveEnabled(uint32_t x, uint32_t y, bool enabled)
{
    SeTraceStandIn::Record("env-curve-enabled x=%u y=%u enabled=%d", x, y, enabled);
}

void CSeEnvironmentsMgrStandIn::SetObsOccCurve(uint32_t x, uint32_t y, uint32_t count, const void*, uint8_t scaling)
{
    SeTraceStandIn::Record("env-curve x=%u y=%u points=%u scaling=%u", x, y, count, scaling);
}

void CSePositionRepositoryStandIn::SetAnswer(SERESULT result, SeTimeMs position)
{
    m_result = result;
    m_position = position;
}

SERESULT CSePositionRepositoryStandIn::GetCurrPosition(SePlayingID, SeTimeMs* position, bool) const
{
    if (m_result == SE_Success)
        *position = m_position;
    return m_result;
}

void CSePositionRepositoryStandIn::RemovePlayingID(SePlayingID playingID)
{
    SeTraceStandIn::Record("position forget pid=%u", playingID);
}

void CSeListenerStandIn::SetListenerPosition(uint32_t index, const SeListenerPosition& position)
{
    SeTraceStandIn::Record("listener-position listener=%u x=%g", index, position.Position.X);
}

void CSeListenerStandIn::SetListenerSpatialization(uint32_t index, bool spatialized, const SeSpeakerVolumes* volumes)
{
    SeTraceStandIn::Record("listener-spatialization listener=%u spatialized=%d volumes=%d", index, spatialized,
                           volumes != nullptr);
}

void CSeListenerStandIn::SetListenerPipeline(uint32_t index, bool audio, bool feedback)
{
    SeTraceStandIn::Record("listener-pipeline listener=%u audio=%d feedback=%d", index, audio, feedback);
}

void CSeListenerStandIn::SetScalingFactor(uint32_t index, float value)
{
    SeTraceStandIn::Record("listener-scaling listener=%u value=%g", index, value);
}

SERESULT CSeEffectsMgrStandIn::RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                              SeCreatePluginCallback, SeCreateParamCallback)
{
    SeTraceStandIn::Record("register-plugin type=%u company=%u id=%u", type, companyID, pluginID);
    return SE_Success;
}

namespace SEStreamMgrStandIn {

void Create() { sbStreamMgrCreated = true; }
void Destroy() { sbStreamMgrCreated = false; }
bool IsCreated() { return sbStreamMgrCreated; }

} // namespace SEStreamMgrStandIn
