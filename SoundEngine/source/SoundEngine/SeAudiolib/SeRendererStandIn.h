// Stand-in: the upper renderer and the lower engine, until they land. They
// start and stop, record the steps of each audio frame, answer the maximum
// radius a test sets, keep the global voice limit, and run the stand-in play
// instances once per frame in the context notifications. The lower engine
// keeps the output's panning rule, starts the listeners and the panning,
// stamps the position repository each frame and records environment bypasses.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;

struct SeThreadProperties {
    int32_t nPriority;
    uint32_t uStackSize;
};

struct SePlatformInitSettings {
    SeThreadProperties threadLEngine;
    SeThreadProperties threadBankManager;
    SeThreadProperties threadMonitor;
    uint32_t uLEngineDefaultPoolSize;
    float fLEngineDefaultPoolRatioThreshold;
};

class CSeLEngineStandIn {
public:
    static void GetDefaultPlatformInitSettings(SePlatformInitSettings& settings);
    static void ApplyGlobalSettings(const SePlatformInitSettings* settings);
    static const SePlatformInitSettings& GlobalSettings();
    // What the next Init answers.
    static void SetInitResult(SERESULT result);
    static SERESULT Init();
    static void Stop();
    static void Term();
    static void Perform();
    static bool IsInitialized();
    // The environment's bus effects are bypassed or not (recorded).
    static void BypassEnvFx(SeUniqueID envID, bool bypass);

    // Reset to speakers by Init.
    static SePanningRule m_panningRule;
};
using CSeLEngine = CSeLEngineStandIn;

struct CSeLEngineCmdsStandIn {
    static uint32_t m_ulPlayEventID;
    static bool m_bProcessPlayCmdsNeeded;
    static void ProcessPlayCommands();
};
using CSeLEngineCmds = CSeLEngineCmdsStandIn;

// The renderer's global voice limiter.
struct CSeLimiterStandIn {
    uint16_t m_u16LimiterMax = 0;
};

class CSeURendererStandIn {
public:
    static SERESULT Init();
    static void Term();
    static void ProcessLimiters();
    static void PerformContextNotif();
    static void StopAllPBIs(CSeUsageSlot* slot);
    // Effects reading the media's data start over (its data is replaced).
    static void ResetAllEffectsUsingThisMedia(const uint8_t* data);
    // Fills the largest radius of each game object of the array given.
    static void GetMaxRadius(GameObjDst* objects, uint32_t count);
    static void SetMaxRadius(float radius);

    static CSeLimiterStandIn m_GlobalLimiter;
};
using CSeURenderer = CSeURendererStandIn;
