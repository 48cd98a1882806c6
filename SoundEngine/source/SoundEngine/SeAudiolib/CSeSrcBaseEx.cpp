/*
 * Shared arithmetic of the media sources: seeks become sample frames, frames become milliseconds,
 * and header bytes become decoder records. GetSourceOffset turns the instance's seek into a frame
 * and lets ReduceIntoLoop fold it into the loop region, which also sets m_uLoopCnt to the passes
 * then left. The derived sources must have filled in the loop region, markers and sample rate from
 * the media header before a seek is resolved. Position reports and marker notifications go out
 * through global managers.
 */
#include "SoundEngine/SeAudiolib/CSeSrcBaseEx.h"

#include <algorithm>

#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

namespace {

constexpr double kMsToSeconds = 0.001;
constexpr uint64_t kMsPerSecond = 1000;

// Milliseconds of frames at rate, held to the 32-bit range.
uint32_t FramesToMs(uint64_t frames, uint32_t rate)
{
    // A rate of 0 gives 0 instead of a division by zero.
    if (rate == 0)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(frames * kMsPerSecond / rate, UINT32_MAX));
}

uint16_t ReadU16(const uint8_t* at)
{
    // Built byte by byte, so the record may lie at an odd address.
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

} // namespace

void ReadADPCMDecodingInfo(const uint8_t* record, SeADPCMDecodingInfo& info)
{
    for (uint32_t i = 0; i < SE_ADPCM_COEF_COUNT; ++i)
        info.coef[i] = static_cast<int16_t>(ReadU16(record + 2 * i));
    // The coefficients take 32 bytes and the seven 16-bit state fields 14, together the 46 bytes
    // of a record.
    const uint8_t* state = record + 2 * SE_ADPCM_COEF_COUNT;
    info.gain = ReadU16(state);
    info.predScale = ReadU16(state + 2);
    info.yn1 = static_cast<int16_t>(ReadU16(state + 4));
    info.yn2 = static_cast<int16_t>(ReadU16(state + 6));
    info.loopPredScale = ReadU16(state + 8);
    info.loopYn1 = static_cast<int16_t>(ReadU16(state + 10));
    info.loopYn2 = static_cast<int16_t>(ReadU16(state + 12));
}

void PrepareADPCMVoice(nn::snd::Voice* voice, const SeADPCMDecodingInfo& info, nn::snd::AdpcmContext& context)
{
    nn::snd::AdpcmParam param = {};
    for (uint32_t i = 0; i < SE_ADPCM_COEF_COUNT; ++i)
        param.coef[i] = info.coef[i];
    voice->SetAdpcmParam(param);
    context = {info.predScale, info.yn1, info.yn2};
}

CSeSrcBaseEx::CSeSrcBaseEx(CSePBI* pbi) : CSeVPLSrcNode(pbi), m_uLoopCnt(pbi->m_LoopCount) {}

uint64_t CSeSrcBaseEx::ReduceIntoLoop(uint64_t target)
{
    // Early returns leave m_uLoopCnt alone, so the caller sets it first. With a loop of 100 to 199
    // and 3 passes, target 350 is 2 passes and 50 frames in: it becomes 150 with 1 pass left.
    // Target 450 has used up the passes and becomes 250, past the loop end.
    const uint32_t count = m_pCtx->m_LoopCount;
    if (count == 1 || target <= m_uLoopEndSample || m_uLoopEndSample < m_uLoopStartSample)
        return target;
    const uint64_t length = uint64_t{m_uLoopEndSample} - m_uLoopStartSample + 1;
    const uint64_t passes = (target - m_uLoopStartSample) / length;
    const uint64_t rest = (target - m_uLoopStartSample) % length;
    if (count == 0) {
        m_uLoopCnt = 0;
        return m_uLoopStartSample + rest;
    }
    if (passes < count) {
        m_uLoopCnt = static_cast<uint32_t>(count - passes);
        return m_uLoopStartSample + rest;
    }
    m_uLoopCnt = 1;
    return target - uint64_t{count - 1} * length;
}

uint32_t CSeSrcBaseEx::GetSourceOffset()
{
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    uint64_t target = 0;
    if (m_pCtx->m_bSeekRelativeToDuration) {
        // The duration is 0 for a sound that loops forever, so the percentage is then taken of one
        // pass.
        uint32_t duration = GetDuration();
        if (duration == 0)
            duration = GetDurationNoLoop();
        const double frames =
            static_cast<double>(m_pCtx->m_fSeekPercent) * duration * rate * kMsToSeconds;
        target = frames > 0.0 ? static_cast<uint64_t>(frames) : 0;
    } else {
        target = uint64_t{m_pCtx->m_uSeekPosition} * rate / SE_CORE_SAMPLERATE;
    }
    m_uLoopCnt = m_pCtx->m_LoopCount;
    target = ReduceIntoLoop(target);
    if (m_pCtx->m_bSnapSeekToMarker && m_markers.m_hdrMarkers.uNumMarkers > 0) {
        const SeAudioMarker* closest = m_markers.GetClosestMarker(static_cast<uint32_t>(std::min<uint64_t>(target, UINT32_MAX)));
        // The count starts afresh, because the passes left now follow from the marker's position.
        m_uLoopCnt = m_pCtx->m_LoopCount;
        target = ReduceIntoLoop(closest->dwPosition);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(target, UINT32_MAX));
}

void CSeSrcBaseEx::UpdatePositionInfo(float rate, uint32_t startPos, uint32_t fileEnd)
{
    if (!WantsPlayPosition())
        return;
    SeBufferPosInformation info;
    info.uStartPos = startPos;
    info.fLastRate = rate;
    info.uFileEnd = fileEnd;
    info.uSampleRate = m_pCtx->m_sMediaFormat.uSampleRate;
    g_pPositionRepository->UpdatePositionInfo(m_pCtx->m_UserParams.PlayingID, &info, this);
}

void CSeSrcBaseEx::NotifyMarkers(uint32_t from, uint32_t to)
{
    if (g_pPlayingMgr)
        m_markers.NotifyRelevantMarkers(m_pCtx, from, to);
}

uint32_t CSeSrcBaseEx::DurationMs(uint32_t total) const
{
    const uint32_t loops = m_pCtx->m_LoopCount;
    if (loops == 0)
        return 0;
    // The loop end is inclusive, hence the + 1. A total of 48,000 frames with a loop of 0 to
    // 23,999 played 3 times gives 96,000 frames, or 2,000 ms at 48,000 Hz.
    const uint64_t frames =
        uint64_t{total} + uint64_t{loops - 1} * (uint64_t{m_uLoopEndSample} - m_uLoopStartSample + 1);
    return FramesToMs(frames, m_pCtx->m_sMediaFormat.uSampleRate);
}

uint32_t CSeSrcBaseEx::DurationNoLoopMs(uint32_t total) const
{
    return FramesToMs(total, m_pCtx->m_sMediaFormat.uSampleRate);
}
