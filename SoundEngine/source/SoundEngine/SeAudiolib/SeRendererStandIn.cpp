#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

float sfMaxRadius = 0.0f;

void Unlink(CSeLimiter*& head, CSeLimiter* limiter)
{
    for (CSeLimiter** link = &head; *link; link = &(*link)->pNextLightItem) {
        if (*link == limiter) {
            *link = limiter->pNextLightItem;
            limiter->pNextLightItem = nullptr;
            return;
        }
    }
}

} // namespace

CSeLimiter CSeURendererStandIn::m_GlobalLimiter(0, true, false);
CSeLimiter* CSeURendererStandIn::m_pAMLimiters = nullptr;
SERESULT CSeURendererStandIn::m_eKickResult = SE_Success;
CSeParameterNodeBase* CSeURendererStandIn::m_pKickedNode = nullptr;
CSeLimiter* CSeURendererStandIn::m_pBusLimiters = nullptr;

void CSeURendererStandIn::AddAMLimiter(CSeLimiter* limiter)
{
    limiter->pNextLightItem = m_pAMLimiters;
    m_pAMLimiters = limiter;
}

void CSeURendererStandIn::RemoveAMLimiter(CSeLimiter* limiter) { Unlink(m_pAMLimiters, limiter); }

void CSeURendererStandIn::AddBusLimiter(CSeLimiter* limiter)
{
    limiter->pNextLightItem = m_pBusLimiters;
    m_pBusLimiters = limiter;
}

void CSeURendererStandIn::RemoveBusLimiter(CSeLimiter* limiter) { Unlink(m_pBusLimiters, limiter); }

SERESULT CSeURendererStandIn::Init()
{
    return CSeLEngine::Init();
}

void CSeURendererStandIn::Term()
{
    m_eKickResult = SE_Success;
    m_pKickedNode = nullptr;
    CSePBIStandIn::DestroyAll();
    CSeLEngine::Term();
}

SERESULT CSeURendererStandIn::Kick(float priority, CSeRegisteredObj* gameObj, SeUniqueID nodeID, bool killNewest,
                                   bool useVirtualBehavior, CSeParameterNodeBase*& kickedNode, KickFrom from)
{
    SeTraceStandIn::Record("kick priority=%g obj=%d node=%u newest=%d virtual=%d from=%u", priority,
                           gameObj ? static_cast<int>(gameObj->ID()) : -1, nodeID, killNewest, useVirtualBehavior,
                           from);
    kickedNode = m_pKickedNode;
    return m_eKickResult;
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
