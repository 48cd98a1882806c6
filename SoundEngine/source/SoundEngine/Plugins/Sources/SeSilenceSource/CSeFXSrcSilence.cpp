/*
 * Delivers zeroed samples for a set time, varied at random and repeated per loop. Init draws the
 * random part once; after that the position is a byte count that TimeSkip advances, and Execute
 * builds on TimeSkip to fill a buffer. TotalBytes gives the end against which TimeSkip and Seek
 * measure. A loop count of 0 means endless, and then the position is neither moved nor checked.
 */
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFXSrcSilence.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFxSrcSilenceParams.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace {

constexpr uint32_t kBitsPerByte = 8;

// Falls back on the defaults so that the callers need no null check.
const SeFXSrcSilenceParams& ParamsOf(const CSeFxSrcSilenceParams* params)
{
    return params ? params->m_Params : CSeFxSrcSilenceParams::kDefaults;
}

} // namespace

SE::ISePlugin* CreateSilenceSource(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFXSrcSilence));
    return memory ? new (memory) CSeFXSrcSilence : nullptr;
}

SERESULT CSeFXSrcSilence::Term(SE::ISePluginMemAlloc* allocator)
{
    this->~CSeFXSrcSilence();
    allocator->Free(this);
    return SE_Success;
}

// Returns to the start but keeps the random length drawn in Init.
SERESULT CSeFXSrcSilence::Reset()
{
    m_ulOutByteCount = 0;
    m_sCurLoopCount = 0;
    return SE_Success;
}

SERESULT CSeFXSrcSilence::GetPluginInfo(SePluginInfo& info)
{
    info = {SePluginTypeSource, true, false};
    return SE_Success;
}

SERESULT CSeFXSrcSilence::Init(SE::ISePluginMemAlloc*, SE::ISeSourcePluginContext* context, SE::ISePluginParam* params,
                               SeAudioFormat& format)
{
    // The engine creates this plug-in's parameters with it, by id.
    m_pSharedParams = static_cast<CSeFxSrcSilenceParams*>(params);
    m_pSourceFXContext = context;
    m_uSampleRate = format.uSampleRate;
    m_uBytesPerSample = format.uBitsPerSample / kBitsPerByte;
    m_sNumLoops = context ? static_cast<int16_t>(context->GetNumLoops()) : 1;
    const SeFXSrcSilenceParams& p = ParamsOf(m_pSharedParams);
    const float r = static_cast<float>(SERANDOM::Rand()) / static_cast<float>(SERANDOM::kRandomMax);
    // Maps r from 0..1 onto the range from minus to plus. With -0.5, 0.5 and r = 0.25 the modifier
    // is -0.25, so a duration of 2 s becomes 1.75 s.
    m_fDurationModifier = p.fRandomizedLengthMinus + r * (p.fRandomizedLengthPlus - p.fRandomizedLengthMinus);
    m_fInitDuration = std::max(kMinDuration, p.fDuration + m_fDurationModifier);
    return SE_Success;
}

// Takes the duration from the current parameters, so a change while playing moves the end. At
// 48000 Hz, 1.75 s is 84000 frames; with 2 bytes per sample and 2 loops that makes 336000 bytes.
uint64_t CSeFXSrcSilence::TotalBytes() const
{
    const float seconds = std::max(kMinDuration, ParamsOf(m_pSharedParams).fDuration + m_fDurationModifier);
    const uint32_t frames = SeMath::SaturateToU32(static_cast<double>(m_uSampleRate) * seconds);
    // The loop count is kept signed but read as unsigned: 40000 loops are stored as -25536, and
    // the cast brings 40000 back. Starting from uint64_t keeps the product from overflowing.
    return uint64_t{m_uBytesPerSample} * static_cast<uint16_t>(m_sNumLoops) * frames;
}

// Takes the frames asked for and returns in the same variable those granted. With 400 bytes left
// at 2 bytes per sample, asking for 256 frames grants 200 and reports SE_NoMoreData.
SERESULT CSeFXSrcSilence::TimeSkip(uint32_t& frames)
{
    if (m_sNumLoops == 0)
        return SE_DataReady;
    const uint64_t total = TotalBytes();
    // A duration shortened while playing can put the end before the position, and the unsigned
    // subtraction would then wrap.
    const uint64_t left = total > m_ulOutByteCount ? total - m_ulOutByteCount : 0;
    const uint64_t asked = uint64_t{frames} * m_uBytesPerSample;
    const uint64_t taken = std::min(asked, left);
    m_ulOutByteCount += taken;
    frames = m_uBytesPerSample ? static_cast<uint32_t>(taken / m_uBytesPerSample) : 0;
    // A request that uses up exactly what is left still reports SE_DataReady; the next call then
    // grants 0 frames with SE_NoMoreData.
    return taken < asked || left == 0 ? SE_NoMoreData : SE_DataReady;
}

void CSeFXSrcSilence::Execute(SeAudioBuffer* buffer)
{
    uint32_t frames = buffer->uMaxFrames;
    buffer->eState = TimeSkip(frames);
    buffer->uValidFrames = static_cast<uint16_t>(frames);
    if (buffer->arData[0])
        std::memset(buffer->arData[0], 0, size_t{frames} * m_uBytesPerSample);
}

// The end itself is out of range, and a failed seek leaves the position where it was.
SERESULT CSeFXSrcSilence::Seek(uint32_t frame)
{
    if (m_sNumLoops == 0)
        return SE_Success;
    const uint64_t position = uint64_t{frame} * m_uBytesPerSample;
    if (position >= TotalBytes())
        return SE_Fail;
    m_ulOutByteCount = position;
    return SE_Success;
}

// An endless source has counted no bytes, so it still plays one full duration after this. One
// already past its first loop ends at the next TimeSkip.
SERESULT CSeFXSrcSilence::StopLooping()
{
    m_sNumLoops = 1;
    return SE_Success;
}

// Uses the duration fixed in Init, so later parameter changes do not show here. 1.75 s with 2
// loops gives 3500 ms; an endless source gives 0.
uint32_t CSeFXSrcSilence::GetDuration() const
{
    constexpr double kMsPerSecond = 1000.0;
    return SeMath::SaturateToU32(static_cast<double>(m_fInitDuration) * static_cast<uint16_t>(m_sNumLoops) *
                                 kMsPerSecond);
}
