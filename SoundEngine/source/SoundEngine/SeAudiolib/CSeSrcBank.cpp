#include "SoundEngine/SeAudiolib/CSeSrcBank.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/SeFileParser.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"

namespace {

// RIFF format tag of 16-bit PCM media.
constexpr uint16_t kFormatTagPCM = 0xFFFE;
constexpr uint32_t kBytesPerPCMSample = 2;
// The DSP takes PCM starts on 32-byte addresses: 16 frames.
constexpr uint32_t kPCMStartAlign = 16;
constexpr float kCentsPerOctave = 1200.0f;
constexpr uint64_t kMsPerSecond = 1000;

uint32_t AlignDown(uint32_t frame, uint32_t align)
{
    return frame - frame % align;
}

} // namespace

CSeSrcBankBase::CSeSrcBankBase(CSePBI* pbi) : CSeVPLSrcNode(pbi), m_uLoopCnt(pbi->m_LoopCount) {}

SERESULT CSeSrcBankBase::StopLooping()
{
    if (m_uLoopCnt != 1) {
        if (HasVoice())
            BreakHWLoop();
        m_uLoopCnt = 1;
    }
    return SE_Success;
}

SERESULT CSeSrcBankBase::TimeSkip(uint32_t frames)
{
    if (m_bWasStoppedSampleAccurately)
        return SE_NoMoreData;
    const uint32_t advance = static_cast<uint32_t>(GetPitchSRRatio(m_pCtx->m_uDataRate) * static_cast<float>(frames));
    uint32_t position = m_uCurSample + advance;
    SERESULT result = SE_DataReady;
    if (m_uLoopCnt == 1 || position < m_uLoopEnd) {
        if (position >= m_uTotalNumSamples) {
            position = m_uLoopStart;
            result = SE_NoMoreData;
        }
    } else {
        position = m_uLoopStart;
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
    const uint32_t target = m_pCtx->GetSourceOffset();
    if (target >= m_uTotalNumSamples)
        return SE_Fail;
    m_uCurSample = target;
    m_pCtx->ClearSeek();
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
    const uint32_t loops = m_pCtx->m_LoopCount;
    if (loops == 0 || m_pCtx->m_uDataRate == 0)
        return 0;
    const uint64_t frames =
        uint64_t{m_uTotalNumSamples} + uint64_t{loops - 1} * (uint64_t{m_uLoopEnd} - m_uLoopStart + 1);
    return static_cast<uint32_t>(frames * kMsPerSecond / m_pCtx->m_uDataRate);
}

void CSeSrcBankBase::NotifyMarkers(uint32_t from, uint32_t to)
{
    if (!g_pPlayingMgr)
        return;
    for (uint32_t i = 0; i < m_markers.uNumMarkers; ++i) {
        const SeAudioMarker& marker = m_markers.m_pMarkers[i];
        if (marker.dwPosition >= from && marker.dwPosition < to)
            g_pPlayingMgr->NotifyMarker(m_pCtx, marker);
    }
}

SERESULT CSeSrcBankBase::UpdateSource(uint32_t newPosition)
{
    UpdateAllSourceParams(m_pCtx->m_uDataRate);
    if (m_bWasStoppedSampleAccurately && !(HasVoice() && m_pHwVoice[0]->IsPlaying()))
        return SE_NoMoreData;
    SERESULT result = SE_DataReady;
    if (m_uNumBuffer == 0 && m_bLastBuffer) {
        newPosition = m_uTotalNumSamples;
        result = SE_NoMoreData;
    }
    if (newPosition < m_uCurSample && m_uLoopCnt != 1) {
        // The DSP went round the loop.
        NotifyMarkers(m_uCurSample, m_uLoopEnd + 1);
        m_uCurSample = m_uLoopStart;
        if (m_uLoopCnt > 1)
            --m_uLoopCnt;
    }
    if (newPosition > m_uCurSample) {
        if ((m_pCtx->m_uRegisteredNotif & SE_EnableGetSourcePlayPosition) && g_pPositionRepository) {
            SeBufferPosInformation info;
            info.uStartPos = newPosition;
            info.fLastRate = std::exp2(m_fPitch / kCentsPerOctave);
            info.uFileEnd = m_uTotalNumSamples;
            info.uSampleRate = m_pCtx->m_uDataRate;
            g_pPositionRepository->UpdatePositionInfo(m_pCtx->m_UserParams.PlayingID, &info, this);
        }
        NotifyMarkers(m_uCurSample, newPosition);
        m_uCurSample = newPosition;
    }
    return result;
}

// ---- 16-bit PCM ----

SERESULT CSeSrcBankPCM::StartStream()
{
    const uint8_t* media = m_pCtx->m_pMediaPtr;
    if (!media)
        return SE_Fail;
    FormatInfo format = {};
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    if (SeFileParser::Parse(media, m_pCtx->m_uMediaSize, format, &m_markers, &loopStart, &loopEnd, &dataSize,
                            &dataOffset, nullptr) != SE_Success)
        return SE_InvalidFile;
    const WaveFormatExtensible& wave = format.format;
    // Outside input: the voices take mono or stereo 16-bit frames only.
    if (wave.wFormatTag != kFormatTagPCM || (wave.nChannels != 1 && wave.nChannels != 2) ||
        wave.nBlockAlign != wave.nChannels * kBytesPerPCMSample || wave.nSamplesPerSec == 0)
        return SE_InvalidFile;
    m_uChannelMask = wave.nChannels == 1 ? SE_SPEAKER_SETUP_MONO : SE_SPEAKER_SETUP_STEREO;
    CacheMediaFormat(m_uChannelMask);
    m_pCtx->m_uDataRate = wave.nSamplesPerSec;
    m_uBytesPerSample = static_cast<uint16_t>(kBytesPerPCMSample);
    m_pucDataStart = media + dataOffset;
    m_ulDataSize = dataSize / wave.nChannels;
    m_uTotalNumSamples = dataSize / wave.nBlockAlign;
    if (m_uTotalNumSamples == 0)
        return SE_Fail;
    if (loopEnd == 0 || m_uLoopCnt == 1)
        loopEnd = m_uTotalNumSamples - 1;
    // The loop end is a frame of the media; the whole file is in memory.
    if (loopEnd < loopStart || loopEnd >= m_uTotalNumSamples || uint64_t{dataOffset} + dataSize != m_pCtx->m_uMediaSize)
        return SE_Fail;
    m_uLoopStart = loopStart;
    m_uLoopEnd = loopEnd;
    if (m_pCtx->RequiresSourceSeek())
        return TakeSourceOffset();
    return SE_Success;
}

SERESULT CSeSrcBankPCM::AcquireVoice(int32_t)
{
    const uint32_t rate = m_pCtx->m_uDataRate;
    const SERESULT result = GetHardwareVoices(nn::snd::SAMPLE_FORMAT_PCM16, rate);
    if (result != SE_Success)
        return result;
    UpdateAllSourceParams(rate);
    // Past the loop end only the tail is left to play.
    if (m_uCurSample > m_uLoopEnd)
        m_uLoopCnt = 1;
    const uint32_t start = AlignDown(m_uCurSample, kPCMStartAlign);
    // The DSP plays from the aligned frame: positions read back from it
    // start there, not below the current sample (which would read as a wrap).
    m_uCurSample = start;
    const uint8_t* data = m_pucDataStart;
    if (m_uLoopCnt == 1) {
        SubmitData(data + start * kBytesPerPCMSample, m_uTotalNumSamples - start, m_ulDataSize, 0, true, false);
    } else {
        const uint32_t leadIn = m_uCurSample < m_uLoopStart ? m_uLoopStart - start : m_uLoopEnd - start + 1;
        SubmitData(data + start * kBytesPerPCMSample, leadIn, m_ulDataSize, 0, false, false);
        const uint32_t loopStart = AlignDown(m_uLoopStart, kPCMStartAlign);
        const bool loopIsLast = m_uLoopEnd + 1 == m_uTotalNumSamples;
        SubmitData(data + loopStart * kBytesPerPCMSample, m_uLoopEnd - loopStart + 1, m_ulDataSize, 0, loopIsLast,
                   true);
        if (!loopIsLast) {
            const uint32_t tail = AlignDown(m_uLoopEnd + 1, kPCMStartAlign);
            SubmitData(data + tail * kBytesPerPCMSample, m_uTotalNumSamples - tail, m_ulDataSize, 0, true, false);
        }
    }
    SetPitch(rate);
    SetHwState(nn::snd::Voice::STATE_PLAY);
    return SE_Success;
}

SERESULT CSeSrcBankPCM::GetBuffer(uint32_t)
{
    ReleaseData();
    const void* base = nullptr;
    const uint32_t played = GetCurPosition(base);
    uint32_t position = m_uCurSample;
    if (base) {
        const uint32_t offset = static_cast<uint32_t>(static_cast<const uint8_t*>(base) - m_pucDataStart);
        position = played + offset / kBytesPerPCMSample;
    }
    const uint32_t loopsBefore = m_uLoopCnt;
    const SERESULT result = UpdateSource(position);
    if (loopsBefore != 1 && m_uLoopCnt == 1)
        BreakHWLoop();
    return result;
}
