/*
 * Plays sound that the host program writes into the engine's buffer, then scales it in place by a
 * gain. Init lets the host adjust the format and prepares the gain ramp. Each Execute sets the
 * ramp's target from the current parameters and the host's gain, has the host fill the buffer, and
 * runs ApplyGain over the result. The callbacks are static, so they must be installed before a
 * source is initialised for its format to be asked for.
 */
#include "Plugins/SeAudioInput/CSeFXSrcAudioInput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "Plugins/SeAudioInput/CSeFxSrcAudioInputParams.h"

namespace {

constexpr float kUnityGain = 1.0f;
constexpr float kDecibelsPerGainDecade = 20.0f;
constexpr uint32_t kSampleTypeFloat = 1;
constexpr uint32_t kMaxPlanes = 2;

// A scaled integer sample truncated back, held to its type's range (NaN 0).
template <class T>
T Saturate(float value)
{
    // NaN compares unequal to itself, and it has to be caught here because it would pass both
    // range tests below and reach an undefined cast.
    if (!(value == value))
        return 0;
    const float low = static_cast<float>(std::numeric_limits<T>::min());
    // The int32_t maximum rounds up to 2147483648 as a float, one more than the type holds.
    // Testing with >= therefore keeps that value out of the cast. For int16_t, 30000 at gain 2
    // gives 60000, which returns 32767.
    const float high = static_cast<float>(std::numeric_limits<T>::max());
    if (value <= low)
        return std::numeric_limits<T>::min();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Works in place and ticks the ramp once per sample, so the caller's ramp ends advanced by the
// number of frames.
template <class T>
void ScaleInteger(void* plane, uint32_t frames, CSeValueRamp& ramp)
{
    T* samples = static_cast<T*>(plane);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = Saturate<T>(static_cast<float>(samples[i]) * ramp.Tick());
}

// Float samples are not clamped, so a gain above 1 may take them past full scale.
void ScaleFloat(void* plane, uint32_t frames, CSeValueRamp& ramp)
{
    float* samples = static_cast<float*>(plane);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] *= ramp.Tick();
}

} // namespace

// One set of callbacks serves all instances; the playing ID passed with each call tells the host
// which source is asking.
SeAudioInputExecuteCallbackFunc CSeFXSrcAudioInput::m_pfnExecCallback = nullptr;
SeAudioInputGetFormatCallbackFunc CSeFXSrcAudioInput::m_pfnGetFormatCallback = nullptr;
SeAudioInputGetGainCallbackFunc CSeFXSrcAudioInput::m_pfnGetGainCallback = nullptr;

SE::ISePlugin* CreateAudioInputSource(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFXSrcAudioInput));
    return memory ? new (memory) CSeFXSrcAudioInput : nullptr;
}

// A refused call leaves the earlier callbacks in place. A null getGain is accepted and replaces
// any earlier one, leaving the gain to the parameters alone.
void SetAudioInputCallbacks(SeAudioInputExecuteCallbackFunc exec, SeAudioInputGetFormatCallbackFunc getFormat,
                            SeAudioInputGetGainCallbackFunc getGain)
{
    if (!exec || !getFormat)
        return;
    CSeFXSrcAudioInput::m_pfnExecCallback = exec;
    CSeFXSrcAudioInput::m_pfnGetFormatCallback = getFormat;
    CSeFXSrcAudioInput::m_pfnGetGainCallback = getGain;
}

void CSeFXSrcAudioInput::ClearCallbacks()
{
    m_pfnExecCallback = nullptr;
    m_pfnGetFormatCallback = nullptr;
    m_pfnGetGainCallback = nullptr;
}

// The memory came from the allocator through placement new, so the destructor is called by hand
// before Free. The object must not be used afterwards.
SERESULT CSeFXSrcAudioInput::Term(SE::ISePluginMemAlloc* allocator)
{
    this->~CSeFXSrcAudioInput();
    allocator->Free(this);
    return SE_Success;
}

// The gain ramp keeps its place across a reset.
SERESULT CSeFXSrcAudioInput::Reset()
{
    return SE_Success;
}

SERESULT CSeFXSrcAudioInput::GetPluginInfo(SePluginInfo& info)
{
    info = {SePluginTypeSource, true, false};
    return SE_Success;
}

SePlayingID CSeFXSrcAudioInput::PlayingID() const
{
    return m_pSourceFXContext ? m_pSourceFXContext->GetPlayingID() : SE_INVALID_PLAYING_ID;
}

// Read anew for each buffer, so a changed parameter or host gain takes effect at the next Execute.
// For example, -20 dB gives 10^(-1) = 0.1, and a host gain of 0.5 makes it 0.05.
float CSeFXSrcAudioInput::TargetGain() const
{
    float gain =
        m_pSharedParams ? std::pow(10.0f, m_pSharedParams->m_Params.fGain / kDecibelsPerGainDecade) : kUnityGain;
    if (m_pfnGetGainCallback)
        gain *= m_pfnGetGainCallback(PlayingID());
    return gain;
}

SERESULT CSeFXSrcAudioInput::Init(SE::ISePluginMemAlloc*, SE::ISeSourcePluginContext* context,
                                  SE::ISePluginParam* params, SeAudioFormat& format)
{
    // The context and parameters are stored first because PlayingID and TargetGain below read
    // them.
    m_pSourceFXContext = context;
    // The engine creates this plug-in's parameters with it, by id.
    m_pSharedParams = static_cast<CSeFxSrcAudioInputParams*>(params);
    if (m_pfnGetFormatCallback)
        m_pfnGetFormatCallback(PlayingID(), format);
    // Copied after the callback, since ApplyGain must know the format the host really delivers.
    m_Format = format;
    // The ramp ticks once per frame: at 48000 Hz the step is 1/4800, so a change of 1.0 spreads
    // over 4800 frames.
    const float step = kUnityGain / (static_cast<float>(m_Format.uSampleRate) * kRampSeconds);
    m_GainRamp.Init(step, TargetGain());
    return SE_Success;
}

void CSeFXSrcAudioInput::Execute(SeAudioBuffer* buffer)
{
    if (!m_pfnExecCallback) {
        buffer->eState = SE_Fail;
        buffer->uValidFrames = 0;
        return;
    }
    // The target must be set before ApplyGain, which works on copies of this ramp.
    m_GainRamp.SetTarget(TargetGain());
    m_pfnExecCallback(PlayingID(), buffer);
    ApplyGain(buffer);
}

// Expects one plane per channel. A null plane is skipped, and if no plane is scaled the ramp does
// not advance.
void CSeFXSrcAudioInput::ApplyGain(SeAudioBuffer* buffer)
{
    const uint32_t planes = std::min<uint32_t>(std::popcount(buffer->uChannelMask), kMaxPlanes);
    // The host sets uValidFrames, so it is capped at the buffer's capacity to keep the scaling
    // within the planes.
    const uint32_t frames = std::min(buffer->uValidFrames, buffer->uMaxFrames);
    const uint32_t formatChannels = std::popcount(static_cast<uint32_t>(m_Format.uChannelMask));
    // The sample size is derived from the format: a block of 4 bytes over 2 channels gives 2,
    // hence int16_t. A format without channels gives 0, which matches no integer type.
    const uint32_t bytes = formatChannels ? m_Format.uBlockAlign / formatChannels : 0;
    const CSeValueRamp start = m_GainRamp;
    for (uint32_t c = 0; c < planes; ++c) {
        void* plane = buffer->arData[c];
        if (!plane)
            continue;
        // Every channel follows the same gain curve.
        CSeValueRamp ramp = start;
        // The type is tested before the size because float and int32_t samples both take 4 bytes.
        // Integer samples of another size, such as 3 bytes, are left as they are.
        if (m_Format.uTypeID == kSampleTypeFloat)
            ScaleFloat(plane, frames, ramp);
        else if (bytes == sizeof(int8_t))
            ScaleInteger<int8_t>(plane, frames, ramp);
        else if (bytes == sizeof(int16_t))
            ScaleInteger<int16_t>(plane, frames, ramp);
        else if (bytes == sizeof(int32_t))
            ScaleInteger<int32_t>(plane, frames, ramp);
        // Each scaled plane ends at the same ramp position, so storing it repeatedly advances the
        // ramp by one buffer, not by one buffer per channel.
        m_GainRamp = ramp;
    }
}
