#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

float sfMaxRadius = 0.0f;

} // namespace

CSeLimiterStandIn CSeURendererStandIn::m_GlobalLimiter;

SERESULT CSeURendererStandIn::Init()
{
    return CSeLEngine::Init();
}

void CSeURendererStandIn::Term()
{
    CSePBIStandIn::DestroyAll();
    CSeLEngine::Term();
}

void CSeURendererStandIn::ProcessLimiters() { SeTraceStandIn::RecordFrameStep("limiters"); }

void CSeURendererStandIn::PerformContextNotif()
{
    SeTraceStandIn::RecordFrameStep("notifications");
    CSePBIStandIn::ProcessFrame();
}

void CSeURendererStandIn::StopAllPBIs(CSeUsageSlot* slot)
{
    SeTraceStandIn::Record("stop-pbis bank=%u", slot->m_BankID);
}

void CSeURendererStandIn::ResetAllEffectsUsingThisMedia(const uint8_t* data)
{
    SeTraceStandIn::Record("reset-effects data=%d", data != nullptr);
}

void CSeURendererStandIn::GetMaxRadius(GameObjDst* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        objects[i].m_dst = sfMaxRadius;
}

void CSeURendererStandIn::SetMaxRadius(float radius) { sfMaxRadius = radius; }
