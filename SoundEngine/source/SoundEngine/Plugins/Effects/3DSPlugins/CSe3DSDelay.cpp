/*
 * Configures a DSP delay effect and hands it to the auxiliary bus, which does the audio work. Init
 * copies the parameters into the DSP's own structure, has the effect accept them and then attaches
 * it with work memory; Term undoes this. Nothing here passes later parameter changes to the DSP.
 */
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelay.h"

#include <cmath>
#include <new>

#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelayParams.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/Se3DSFxAttach.h"
#include "SoundEngine/SeAudiolib/SeMath.h"

namespace {

// What the plug-in holds before Init.
constexpr uint32_t kCreatedDelayMs = 250;
// Used with the delay above only when Init gets no parameters; the parameter class has its own
// defaults, with a delay of 100 ms instead of 250.
constexpr float kCreatedFeedback = 0.4f;
constexpr float kCreatedDamping = 0.5f;
// The tail ends when the echoes have fallen this far.
constexpr double kTailDecibels = -60.0;
constexpr double kDecibelsPerDecade = 20.0;

} // namespace

SE::ISePlugin* Create3DSDelay(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSDelay));
    return memory ? new (memory) CSe3DSDelay : nullptr;
}

CSe3DSDelay::CSe3DSDelay() : m_param{kCreatedDelayMs, kCreatedFeedback, kCreatedDamping, false} {}

SERESULT CSe3DSDelay::Term(SE::ISePluginMemAlloc* allocator)
{
    // The effect is a member of this object, so it must leave the bus before the destructor runs.
    // The context is read here for the bus id and must still be alive. After a failed Init the
    // buffer is null and Detach does nothing.
    Se3DSFx::Detach(m_fx, allocator, m_pBuffer, Se3DSFx::AuxBusOf(m_pCtx));
    this->~CSe3DSDelay();
    allocator->Free(this);
    return SE_Success;
}

SERESULT CSe3DSDelay::GetPluginInfo(SePluginInfo& info)
{
    info = {SePluginTypeEffect, true, false};
    return SE_Success;
}

SERESULT CSe3DSDelay::Init(SE::ISePluginMemAlloc* allocator, SE::ISeEffectPluginContext* context,
                           SE::ISePluginParam* params, SeAudioFormat&)
{
    // The engine creates this plug-in's parameters with it, by id.
    m_pParams = static_cast<CSe3DSDelayParams*>(params);
    m_pCtx = context;
    if (m_pParams) {
        Se3DSDelayParams& p = m_pParams->m_Params;
        m_param = {SeMath::SaturateToU32(p.NonRTPC.fDelay), p.RTPC.fFeedback, p.RTPC.fDamping, false};
        // The values have just been taken over, so both groups count as unchanged from here.
        p.RTPC.bHasChanged = false;
        p.NonRTPC.bHasChanged = false;
    }
    // Must precede Attach, which asks the effect how much work memory it needs for these
    // parameters.
    if (!m_fx.SetParam(m_param))
        return SE_Fail;
    return Se3DSFx::Attach(m_fx, allocator, m_pBuffer, Se3DSFx::AuxBusOf(m_pCtx));
}

// Uses the current parameters, not the values Init gave to the DSP. With the defaults, a feedback
// of 0.4 loses about 7.96 dB per echo, so 60 dB take about 7.54 echoes; adding one and multiplying
// by 100 ms gives about 854 ms. A feedback of 0 makes the logarithm minus infinity and the echo
// count 0, leaving one delay.
uint32_t CSe3DSDelay::GetTailTime() const
{
    if (!m_pParams)
        return 0;
    const Se3DSDelayParams& p = m_pParams->m_Params;
    const double echoes = kTailDecibels / (kDecibelsPerDecade * std::log10(static_cast<double>(p.RTPC.fFeedback)));
    return SeMath::SaturateToU32((echoes + 1.0) * p.NonRTPC.fDelay);
}
