// An environmental bus with the share set of one environment, in an index of
// their own, for lower-engine tests that run without the sound engine.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeFxShareSet.h"

class SeEnvBusFixture {
public:
    static constexpr SeUniqueID kBusID = 0xE0;

    // The share set names the plug-in with the parameters (the caller's).
    SeEnvBusFixture(SeUniqueID envID, uint32_t pluginID, SE::ISePluginParam* params = nullptr)
    {
        mIndex.Init();
        g_pIndex = &mIndex;
        mBus.m_bIsEnvironmental = true;
        mShareSet = CSeFxShareSet::Create(envID);
        if (mShareSet)
            mShareSet->SetFX(pluginID, params);
    }
    ~SeEnvBusFixture()
    {
        if (mShareSet) {
            // The parameters stay the caller's.
            mShareSet->m_pParam = nullptr;
            mShareSet->Release();
        }
        g_pIndex = nullptr;
    }
    SeEnvBusFixture(const SeEnvBusFixture&) = delete;
    SeEnvBusFixture& operator=(const SeEnvBusFixture&) = delete;

    SE::CSeBusCtx Context() { return SE::CSeBusCtx(&mBus); }

    CSeAudioLibIndex mIndex;
    CSeBus mBus{kBusID};
    CSeFxShareSet* mShareSet = nullptr;
};
