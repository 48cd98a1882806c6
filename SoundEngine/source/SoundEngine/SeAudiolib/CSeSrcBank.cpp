#include "SoundEngine/SeAudiolib/CSeSrcBank.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/SeFileParser.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

namespace {

constexpr uint32_t kBytesPerPCMSample = 2;
// The DSP takes starts on 32-byte addresses: 16 PCM frames, or four ADPCM
// frames of 14 samples.
constexpr uint32_t kPCMStartAlign = 16;
constexpr uint32_t kADPCMStartAlign = 4 * SE_ADPCM_FRAME_SAMPLES;
constexpr uint32_t kMaxChannels = SE_MAX_VOICE_CHANNELS;
constexpr float kCentsPerOctave = 1200.0f;

uint32_t AlignDown(uint32_t frame, uint32_t align)
{
    return frame - frame % align;
}

uint16_t ReadU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t{ReadU16(at)} | uint32_t{ReadU16(at + 2)} << 16;
}

} // namespace

CSeSrcBankBase::CSeSrcBankBase(CSePBI* pbi) : CSeSrcBaseEx(pbi) {}

SERESULT CSeSrcBankBase::StopLooping()
{
    if (m_uLoopCnt != 1) {
        if (HasVoice()) {
            // The tail must be queued before the loop lets go.
            SubmitPendingTail();
            BreakHWLoop();
        }
        m_uLoopCnt = 1;
    }
    return SE_Success;
}

SERESULT CSeSrcBankBase::TimeSkip(uint32_t frames)
{
    if (m_bWasStoppedSampleAccurately)
        return SE_NoMoreData;
    const uint32_t advance = static_cast<uint32_t>(GetPitchSRRatio(m_pCtx->m_sMediaFormat.uSampleRate) * static_cast<float>(frames));
    uint32_t position = m_uCurSample + advance;
    SERESULT result = SE_DataReady;
    if (m_uLoopCnt == 1 || position < m_uLoopEndSample) {
        if (position >= m_uTotalNumSamples) {
            position = m_uLoopStartSample;
            result = SE_NoMoreData;
        }
    } else {
        position = m_uLoopStartSample;
    }
    const SERESULT update = UpdateSource(position);
    return result == SE_NoMoreData ? result : update;
}

SERESULT CSeSrcBankBase::VirtualOn(SeVirtualQueueBehavior behavior)
{
    if (behavior == SeVirtualQueueBehavior_FromBeginning) {
        m_uLoopCnt = m_pCtx->m_LoopCount;
        m_uCurSample = 0;
    }
    return SE_Success;
}

SERESULT CSeSrcBankBase::VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset)
{
    if (behavior == SeVirtualQueueBehavior_FromElapsedTime && useSourceOffset)
        return TakeSourceOffset();
    return SE_Success;
}

SERESULT CSeSrcBankBase::TakeSourceOffset()
{
    const uint32_t target = GetSourceOffset();
    if (target >= m_uTotalNumSamples)
        return SE_Fail;
    m_uCurSample = target;
    ClearCtxSeek();
    return SE_Success;
}

SERESULT CSeSrcBankBase::ChangeSourcePosition()
{
    const bool heldVoices = HasVoice();
    if (heldVoices)
        FreeVoices(false);
    const SERESULT result = TakeSourceOffset();
    if (result != SE_Success)
        return result;
    return heldVoices ? AcquireVoice(0) : SE_Success;
}

uint32_t CSeSrcBankBase::GetDuration() const
{
    return DurationMs(m_uTotalNumSamples);
}

uint32_t CSeSrcBankBase::GetDurationNoLoop() const
{
    return DurationNoLoopMs(m_uTotalNumSamples);
}

SERESULT CSeSrcBankBase::UpdateSource(uint32_t newPosition, bool wentRound)
{
    UpdateAllSourceParams(m_pCtx->m_sMediaFormat.uSampleRate);
    if (m_bWasStoppedSampleAccurately && !(HasVoice() && m_pHwVoice[0]->IsPlaying()))
        return SE_NoMoreData;
    SERESULT result = SE_DataReady;
    if (m_uNumBuffer == 0 && m_bLastBuffer) {
        newPosition = m_uTotalNumSamples;
        result = SE_NoMoreData;
    }
    if ((newPosition < m_uCurSample || wentRound) && m_uLoopCnt != 1) {
        // The DSP went round the loop.
        NotifyMarkers(m_uCurSample, m_uLoopEndSample + 1);
        m_uCurSample = m_uLoopStartSample;
        if (m_uLoopCnt > 1)
            --m_uLoopCnt;
    }
    if (newPosition > m_uCurSample) {
        UpdatePositionInfo(std::exp2(m_fPitch / kCentsPerOctave), newPosition, m_uTotalNumSamples);
        NotifyMarkers(m_uCurSample, newPosition);
        m_uCurSample = newPosition;
    }
    return result;
}

SERESULT CSeSrcBankBase::ParseMedia(uint16_t formatTag, FormatInfo& format, uint32_t& loopStart, uint32_t& loopEnd,
                                    uint32_t& dataSize, uint32_t& dataOffset)
{
    const uint8_t* media = m_pCtx->m_pDataPtr;
    if (SeFileParser::Parse(media, m_pCtx->m_uDataSize, format, &m_markers, &loopStart, &loopEnd, &dataSize,
                            &dataOffset, nullptr) != SE_Success)
        return SE_InvalidFile;
    const WaveFormatExtensible& wave = format.format;
    // Outside input: the voices take one or two channels, as many as the
    // channel mask names, at a known rate.
    if (wave.wFormatTag != formatTag || wave.nChannels == 0 || wave.nChannels > kMaxChannels ||
        static_cast<uint32_t>(std::popcount(wave.dwChannelMask)) != wave.nChannels || wave.nSamplesPerSec == 0)
        return SE_InvalidFile;
    m_uChannelMask = wave.nChannels == 1 ? SE_SPEAKER_SETUP_MONO : SE_SPEAKER_SETUP_STEREO;
    CacheMediaFormat(m_uChannelMask);
    m_pCtx->m_sMediaFormat.uSampleRate = wave.nSamplesPerSec;
    m_pucDataStart = media + dataOffset;
    m_ulDataSize = dataSize / wave.nChannels;
    return SE_Success;
}

SERESULT CSeSrcBankBase::SetUpLoop(uint32_t loopStart, uint32_t loopEnd, uint32_t dataSize, uint32_t dataOffset)
{
    if (m_uTotalNumSamples == 0)
        return SE_Fail;
    if (loopEnd == 0 || m_uLoopCnt == 1)
        loopEnd = m_uTotalNumSamples - 1;
    // The loop end is a frame of the media; the whole file is in memory.
    if (loopEnd < loopStart || loopEnd >= m_uTotalNumSamples || uint64_t{dataOffset} + dataSize != m_pCtx->m_uDataSize)
        return SE_Fail;
    m_uLoopStartSample = loopStart;
    m_uLoopEndSample = loopEnd;
    if (m_pCtx->m_bSeekDirty)
        return TakeSourceOffset();
    return SE_Success;
}

void CSeSrcBankBase::QueueMedia(uint32_t align, int32_t frameOffset)
{
    m_bTailPending = false;
    // Past the loop end only the tail is left to play.
    if (m_uCurSample > m_uLoopEndSample)
        m_uLoopCnt = 1;
    // A start inside the frame first waits in silence, a buffer of its own.
    const bool silence = SubmitStartSilence(frameOffset) > 0;
    const uint32_t start = AlignDown(m_uCurSample, align);
    // The DSP plays from the aligned frame: positions read back from it
    // start there, not below the current sample (which would read as a wrap).
    m_uCurSample = start;
    if (m_uLoopCnt == 1) {
        SubmitFrames(start, m_uTotalNumSamples - start, true, true, false);
        return;
    }
    // A start before the loop leads in up to it; a start inside it plays the
    // rest of that pass first, so the loop buffer does not follow on from it.
    const bool leadsInToLoop = m_uCurSample < m_uLoopStartSample;
    const uint32_t leadIn = leadsInToLoop ? m_uLoopStartSample - start : m_uLoopEndSample - start + 1;
    SubmitFrames(start, leadIn, true, false, false);
    const uint32_t loopStart = AlignDown(m_uLoopStartSample, align);
    const bool loopIsLast = m_uLoopEndSample + 1 == m_uTotalNumSamples;
    SubmitFrames(loopStart, m_uLoopEndSample - loopStart + 1, !leadsInToLoop, loopIsLast, true);
    if (loopIsLast)
        return;
    // Behind the silence the ring has no room for the tail: it follows once
    // the silence is played, while the loop buffer repeats.
    if (silence) {
        m_bTailPending = true;
        return;
    }
    SubmitTail(align);
}

void CSeSrcBankBase::SubmitTail(uint32_t align)
{
    const uint32_t tail = AlignDown(m_uLoopEndSample + 1, align);
    SubmitFrames(tail, m_uTotalNumSamples - tail, false, true, false);
}

void CSeSrcBankBase::SubmitPendingTail()
{
    ReleaseData();
    if (!m_bTailPending || m_uNumBuffer >= SE_NUM_WAVE_BUFFERS)
        return;
    m_bTailPending = false;
    SubmitTail(StartAlign());
}

SERESULT CSeSrcBankBase::FollowPlayPosition()
{
    SubmitPendingTail();
    if (const int32_t stopOffset = m_pCtx->GetAndClearStopOffset(); stopOffset != -1)
        StopVoicesSampleAccurate(stopOffset);
    const void* base = nullptr;
    const uint32_t played = GetCurPosition(base);
    uint32_t position = m_uCurSample;
    const auto* address = static_cast<const uint8_t*>(base);
    // The silence before a start inside the frame is not the media.
    if (address && address >= m_pucDataStart && address < m_pucDataStart + size_t{m_ulDataSize} * m_uNumChannels) {
        const auto offset = static_cast<uint32_t>(address - m_pucDataStart);
        position = played + FrameOfByteOffset(offset);
    }
    // A loop exactly as long as the DSP's step comes round to the same
    // position every update: the voice played on, so it went round once.
    const bool wentRound = position == m_uCurSample && PlaysLoopBuffer();
    const uint32_t loopsBefore = m_uLoopCnt;
    const SERESULT result = UpdateSource(position, wentRound);
    if (loopsBefore != 1 && m_uLoopCnt == 1)
        BreakHWLoop();
    return result;
}

bool CSeSrcBankBase::PlaysLoopBuffer() const
{
    if (!HasVoice() || m_pHwVoice[0]->GetState() != nn::snd::Voice::STATE_PLAY)
        return false;
    const nn::snd::WaveBuffer& buffer = m_aBuffers[m_uCurBuffer][0];
    return buffer.status == nn::snd::WaveBuffer::STATUS_PLAY && buffer.loopFlag;
}

SERESULT CSeSrcBankBase::AcquireVoice(int32_t frameOffset)
{
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    const SERESULT result = GetHardwareVoices(VoiceFormat(), rate);
    if (result != SE_Success)
        return result;
    PrepareVoices();
    UpdateAllSourceParams(rate);
    QueueMedia(StartAlign(), frameOffset);
    SetPitch(rate);
    SetHwState(nn::snd::Voice::STATE_PLAY);
    return SE_Success;
}

void CSeSrcBankBase::ContinueOnVoices(const CSeVPLSrcNode& previous)
{
    if (!ShareVoicesOf(previous))
        return;
    PrepareVoices();
    QueueMedia(StartAlign());
}

// ---- 16-bit PCM ----

SERESULT CSeSrcBankPCM::StartStream()
{
    if (!m_pCtx->m_pDataPtr)
        return SE_Fail;
    FormatInfo format = {};
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    const SERESULT parsed = ParseMedia(SE_FORMAT_TAG_PCM, format, loopStart, loopEnd, dataSize, dataOffset);
    if (parsed != SE_Success)
        return parsed;
    const WaveFormatExtensible& wave = format.format;
    if (wave.nBlockAlign != wave.nChannels * kBytesPerPCMSample)
        return SE_InvalidFile;
    m_uBytesPerSample = static_cast<uint16_t>(kBytesPerPCMSample);
    m_uTotalNumSamples = dataSize / wave.nBlockAlign;
    return SetUpLoop(loopStart, loopEnd, dataSize, dataOffset);
}

uint32_t CSeSrcBankPCM::StartAlign() const
{
    return kPCMStartAlign;
}

void CSeSrcBankPCM::SubmitFrames(uint32_t frame, uint32_t count, bool, bool last, bool loop)
{
    SubmitData(m_pucDataStart + size_t{frame} * kBytesPerPCMSample, count, m_ulDataSize, 0, last, loop);
}

// ---- DSP-ADPCM ----

SERESULT CSeSrcBankADPCM::StartStream()
{
    if (!m_pCtx->m_pDataPtr)
        return SE_Fail;
    FormatInfo format = {};
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    const SERESULT parsed = ParseMedia(SE_FORMAT_TAG_ADPCM, format, loopStart, loopEnd, dataSize, dataOffset);
    if (parsed != SE_Success)
        return parsed;
    const uint32_t channels = format.format.nChannels;
    // The decoder records must lie inside the "fmt " chunk.
    if (format.uFormatSize < SE_ADPCM_FMT_RECORDS_OFFSET + SE_ADPCM_RECORD_SIZE * channels)
        return SE_InvalidFile;
    m_uTotalNumSamples = ReadU32(format.pFormat + SE_ADPCM_FMT_TOTAL_OFFSET);
    // Every frame the total asks for lies inside its channel's plane.
    const uint64_t frames = (uint64_t{m_uTotalNumSamples} + SE_ADPCM_FRAME_SAMPLES - 1) / SE_ADPCM_FRAME_SAMPLES;
    if (frames * SE_ADPCM_FRAME_BYTES > m_ulDataSize)
        return SE_InvalidFile;
    for (uint32_t c = 0; c < channels; ++c)
        ReadADPCMDecodingInfo(format.pFormat + SE_ADPCM_FMT_RECORDS_OFFSET + SE_ADPCM_RECORD_SIZE * c, m_WiiADPCMDecodingInfo[c]);
    return SetUpLoop(loopStart, loopEnd, dataSize, dataOffset);
}

void CSeSrcBankADPCM::PrepareVoices()
{
    for (uint32_t c = 0; c < m_uNumChannels; ++c) {
        const SeADPCMDecodingInfo& info = m_WiiADPCMDecodingInfo[c];
        PrepareADPCMVoice(m_pHwVoice[c], info, m_adpcmContext[c]);
        m_adpcmLoopContext[c] = {info.loopPredScale, info.loopYn1, info.loopYn2};
    }
}

uint32_t CSeSrcBankADPCM::StartAlign() const
{
    return kADPCMStartAlign;
}

void CSeSrcBankADPCM::SubmitFrames(uint32_t frame, uint32_t count, bool first, bool last, bool loop)
{
    const uint8_t* address = ADPCMSampleOffsetToVoiceAddr(m_pucDataStart, frame);
    nn::snd::AdpcmContext* context = nullptr;
    if (first)
        context = loop ? m_adpcmLoopContext : m_adpcmContext;
    SubmitFirstADPCMData(address, count, m_ulDataSize, context, 0, last, loop);
}
