#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

// Lower-engine defaults: thread priorities and stacks, pool.
constexpr int32_t kLEnginePriority = 15;
constexpr int32_t kBankPriority = 16;
constexpr int32_t kMonitorPriority = 17;
constexpr uint32_t kThreadStack = 16 * 1024;
constexpr uint32_t kLEnginePoolSize = 256 * 1024;
constexpr float kPoolRatioThreshold = 1.0f;

SePlatformInitSettings sSettings{};
SERESULT sInitResult = SE_Success;
bool sbInitialized = false;
float sfMaxRadius = 0.0f;

} // namespace

uint32_t CSeLEngineCmdsStandIn::m_ulPlayEventID = 0;
bool CSeLEngineCmdsStandIn::m_bProcessPlayCmdsNeeded = false;
CSeLimiterStandIn CSeURendererStandIn::m_GlobalLimiter;
SePanningRule CSeLEngineStandIn::m_panningRule = SePanningRule_Speakers;

void CSeLEngineStandIn::GetDefaultPlatformInitSettings(SePlatformInitSettings& settings)
{
    settings.threadLEngine = {kLEnginePriority, kThreadStack};
    settings.threadBankManager = {kBankPriority, kThreadStack};
    settings.threadMonitor = {kMonitorPriority, kThreadStack};
    settings.uLEngineDefaultPoolSize = kLEnginePoolSize;
    settings.fLEngineDefaultPoolRatioThreshold = kPoolRatioThreshold;
}

void CSeLEngineStandIn::ApplyGlobalSettings(const SePlatformInitSettings* settings)
{
    if (settings)
        sSettings = *settings;
    else
        GetDefaultPlatformInitSettings(sSettings);
}

const SePlatformInitSettings& CSeLEngineStandIn::GlobalSettings() { return sSettings; }

void CSeLEngineStandIn::SetInitResult(SERESULT result) { sInitResult = result; }

SERESULT CSeLEngineStandIn::Init()
{
    m_panningRule = SePanningRule_Speakers;
    sbInitialized = sInitResult == SE_Success;
    if (!sbInitialized)
        return sInitResult;
    const SERESULT result = CSeListener::Init();
    if (result != SE_Success)
        return result;
    CSeSpeakerPan::Init();
    return SE_Success;
}

void CSeLEngineStandIn::Stop() {}

void CSeLEngineStandIn::Term() { sbInitialized = false; }

void CSeLEngineStandIn::Perform()
{
    SeTraceStandIn::RecordFrameStep("lower-engine");
    if (g_pPositionRepository && !g_pPositionRepository->IsEmpty())
        g_pPositionRepository->m_i64LastTimeUpdated = CSePositionRepository::CurrentTick();
}

void CSeLEngineStandIn::BypassEnvFx(SeUniqueID envID, bool bypass)
{
    SeTraceStandIn::Record("bypass-env-fx env=%u bypass=%d", envID, bypass);
}

bool CSeLEngineStandIn::IsInitialized() { return sbInitialized; }

void CSeLEngineCmdsStandIn::ProcessPlayCommands()
{
    m_bProcessPlayCmdsNeeded = false;
    SeTraceStandIn::RecordFrameStep("play-commands");
}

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
