/*
 * Configures a DSP reverb effect and attaches it to the auxiliary bus. Init translates the
 * parameters into the DSP's structure, rounding filter lengths to whole frames, and the effect
 * must accept them before it gets work memory. m_param points into this object for its filter
 * sizes, so the object has to stay at one address while that pointer is in use. Term takes the
 * effect off the bus before destroying it.
 */
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverb.h"

#include <new>

#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverbParams.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/Se3DSFxAttach.h"
#include "SoundEngine/SeAudiolib/SeMath.h"

namespace {

using Defaults = CSe3DSReverbParams;

// Filter sizes are whole DSP frames.
uint32_t FilterSamples(float samples)
{
    // The integer division drops the remainder. With a frame of 160 samples, for example, 3100
    // would become 19 * 160 = 3040, and anything below one frame would become 0.
    const uint32_t whole = SeMath::SaturateToU32(samples);
    return whole / SE_NUM_SAMPLES_PER_FRAME * SE_NUM_SAMPLES_PER_FRAME;
}

} // namespace

SE::ISePlugin* Create3DSReverb(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSReverb));
    return memory ? new (memory) CSe3DSReverb : nullptr;
}

// The initialisers follow the order of the DSP structure's fields, which differs from the order of
// the parameter ids. These values stay in force if Init gets no parameters; the filter pointer
// then still refers to the DSP library's default sizes, not to m_filterSize.
CSe3DSReverb::CSe3DSReverb()
    : m_param{static_cast<uint32_t>(Defaults::kDefaults[Defaults::kEarlyTime]),
              static_cast<uint32_t>(Defaults::kDefaults[Defaults::kFusedTime]),
              static_cast<uint32_t>(Defaults::kDefaults[Defaults::kPreDelayTime]),
              Defaults::kDefaults[Defaults::kColoration],
              Defaults::kDefaults[Defaults::kDamping],
              &nn::snd::FxReverb::DEFAULT_FILTER_SIZE,
              Defaults::kDefaults[Defaults::kEarlyGain],
              Defaults::kDefaults[Defaults::kFusedGain]},
      m_filterSize{static_cast<uint32_t>(Defaults::kDefaults[Defaults::kCombFilter0]),
                   static_cast<uint32_t>(Defaults::kDefaults[Defaults::kCombFilter1]),
                   static_cast<uint32_t>(Defaults::kDefaults[Defaults::kAllPass])}
{}

SERESULT CSe3DSReverb::Term(SE::ISePluginMemAlloc* allocator)
{
    // Has to come first: the bus refers to m_fx, which dies with this object, and the context is
    // still needed to find the bus. If Init failed, there is no buffer and nothing is detached.
    Se3DSFx::Detach(m_fx, allocator, m_pBuffer, Se3DSFx::AuxBusOf(m_pCtx));
    this->~CSe3DSReverb();
    allocator->Free(this);
    return SE_Success;
}

SERESULT CSe3DSReverb::GetPluginInfo(SePluginInfo& info)
{
    info = {SePluginTypeEffect, true, false};
    return SE_Success;
}

SERESULT CSe3DSReverb::Init(SE::ISePluginMemAlloc* allocator, SE::ISeEffectPluginContext* context,
                            SE::ISePluginParam* params, SeAudioFormat&)
{
    // The engine creates this plug-in's parameters with it, by id.
    m_pParams = static_cast<CSe3DSReverbParams*>(params);
    m_pCtx = context;
    if (m_pParams) {
        Se3DSReverbParams::RTPCParams& rtpc = m_pParams->m_Params.RTPC;
        Se3DSReverbParams::NonRTPCParams& fixed = m_pParams->m_Params.NonRTPC;
        // Filled before SetParam, which gets these sizes only through the pointer set below.
        m_filterSize = {FilterSamples(fixed.fCombFilter0), FilterSamples(fixed.fCombFilter1),
                        FilterSamples(fixed.fAllPass)};
        m_param.earlyReflectionTime = SeMath::SaturateToU32(fixed.fEarlyTime);
        m_param.fusedTime = SeMath::SaturateToU32(rtpc.fFusedTime);
        m_param.preDelayTime = SeMath::SaturateToU32(fixed.fPreDelayTime);
        m_param.coloration = rtpc.fColoration;
        m_param.damping = rtpc.fDamping;
        m_param.earlyGain = rtpc.fEarlyGain;
        m_param.fusedGain = rtpc.fFusedGain;
        // Replaces the pointer to the library's defaults that the constructor stored.
        m_param.pFilterSize = &m_filterSize;
        // Both groups have now been taken over, so their flags are lowered.
        rtpc.bHasChanged = false;
        fixed.bHasChanged = false;
    }
    // The work memory's size is asked of the effect in Attach, so the parameters must be in place
    // by then. A refusal returns before any memory is allocated.
    if (!m_fx.SetParam(m_param))
        return SE_Fail;
    return Se3DSFx::Attach(m_fx, allocator, m_pBuffer, Se3DSFx::AuxBusOf(m_pCtx));
}

// Reads the current parameters, which may have changed since Init configured the DSP. The defaults
// give 100 + 4000 = 4100 ms. The sum is made in double and then held to the range of uint32_t.
uint32_t CSe3DSReverb::GetTailTime() const
{
    if (!m_pParams)
        return 0;
    const Se3DSReverbParams& p = m_pParams->m_Params;
    return SeMath::SaturateToU32(static_cast<double>(p.NonRTPC.fPreDelayTime) + p.RTPC.fFusedTime);
}
