/*
 * Runs one source plug-in instance and feeds its PCM output to the hardware voices. StartStream
 * creates the plug-in and sizes the buffer from the format left after Init, and AcquireVoice then
 * starts the voices. Each GetBuffer call frees what has been played, lets RunPlugin refill that
 * space and has SubmitWritten queue it, in that order. The positions in m_doubleBuffer are in
 * bytes, while the plug-in and the submit counts work in frames. m_eLastFXState carries the
 * plug-in's last answer from one call to the next.
 */
#include "SoundEngine/SeAudiolib/CSeSrcPhysModel.h"

#include <algorithm>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// The format offered to source plug-ins: mono 16-bit PCM at the output
// rate, one plane per channel.
constexpr uint32_t kOfferedBits = 16;
constexpr uint32_t kOfferedBlockAlign = 2;
constexpr uint32_t kPlanar = 1;
constexpr uint32_t kBitsPerByte = 8;
// Frames per channel plane of the double buffer, and per wave buffer.
constexpr uint32_t kPlaneFrames = 1792;
// Half a plane, so one half can play while the other is refilled.
constexpr uint32_t kSubmitFrames = 896;
// The voices play 16-bit samples.
constexpr uint32_t kBytesPerFrame = 2;
constexpr double kMsToSeconds = 0.001;

} // namespace

CSeSrcPhysModel::~CSeSrcPhysModel()
{
    Release();
    m_doubleBuffer.Free();
}

// The plug-in is terminated before its context and parameters, because Init handed it both. The
// pointers are nulled, so a second call, such as the destructor's after a failed StartStream,
// finds nothing left to terminate.
void CSeSrcPhysModel::Release()
{
    if (m_pParam && g_pRTPCMgr)
        g_pRTPCMgr->UnSubscribeRTPC(m_pParam);
    if (m_pEffect)
        m_pEffect->Term(&SeFXMemAlloc::m_instanceLower);
    m_pEffect = nullptr;
    SeDelete(g_LEngineDefaultPoolId, m_pSourceFXContext);
    m_pSourceFXContext = nullptr;
    if (m_pParam)
        m_pParam->Term(&SeFXMemAlloc::m_instanceLower);
    m_pParam = nullptr;
}

SERESULT CSeSrcPhysModel::StartStream()
{
    // The reference taken here is given back by fx->Release() below, on success and failure alike.
    CSeFxCustom* fx = g_pIndex ? g_pIndex->m_idxFxCustom.GetPtrAndAddRef(CtxMedia().sourceID) : nullptr;
    if (!fx)
        return SE_Fail;
    SE::ISePluginMemAlloc* lower = &SeFXMemAlloc::m_instanceLower;
    m_FXID = fx->m_FXID;
    SERESULT result = SE_Fail;
    SE::ISePlugin* plugin = nullptr;
    SePluginInfo info = {};
    if (CSeEffectsMgr::Alloc(lower, m_FXID, plugin) == SE_Success) {
        m_pEffect = static_cast<SE::ISeSourcePlugin*>(plugin);
        // The clone lets RTPC changes move this instance's parameters without touching the shared
        // set. A failed clone is caught below, where a null m_pParam is accepted only if the
        // effect had none.
        m_pParam = fx->m_pParam ? fx->m_pParam->Clone(lower) : nullptr;
        // The instance's game object drives the clone's parameters.
        if (m_pParam)
            fx->SubscribeRTPC(m_pParam, m_pCtx->m_pGameObj);
        m_pSourceFXContext = SeNew<CSeSourceFXContext>(g_LEngineDefaultPoolId, m_pCtx);
        m_AudioFormat = {SE_CORE_SAMPLERATE, SE_SPEAKER_SETUP_MONO, kOfferedBits, kOfferedBlockAlign, 0, kPlanar};
        // An asynchronous plug-in is refused before Init is called. The channel mask is tested
        // after Init, because the plug-in may have replaced the offered mono format, and only mono
        // or stereo is accepted.
        if ((!fx->m_pParam || m_pParam) && m_pSourceFXContext && m_pEffect->GetPluginInfo(info) == SE_Success &&
            !info.bIsAsynchronous &&
            m_pEffect->Init(lower, m_pSourceFXContext, m_pParam, m_AudioFormat) == SE_Success &&
            (m_AudioFormat.uChannelMask == SE_SPEAKER_SETUP_MONO ||
             m_AudioFormat.uChannelMask == SE_SPEAKER_SETUP_STEREO))
            result = SE_Success;
    }
    if (result == SE_Success) {
        m_pCtx->m_sMediaFormat.uSampleRate = m_AudioFormat.uSampleRate;
        CacheMediaFormat(m_AudioFormat.uChannelMask);
        // Bytes in one channel plane: 1792 frames of 16 bits give 1792 * 16 / 8 = 3584.
        const uint32_t bytes = kPlaneFrames * m_AudioFormat.uBitsPerSample / kBitsPerByte;
        if (m_doubleBuffer.Alloc(static_cast<uint16_t>(bytes), m_uNumChannels) != SE_Success ||
            m_pEffect->Reset() != SE_Success)
            result = SE_Fail;
    }
    fx->Release();
    if (result != SE_Success) {
        Release();
        m_doubleBuffer.Free();
    }
    return result;
}

SERESULT CSeSrcPhysModel::AcquireVoice(int32_t)
{
    m_doubleBuffer.Reset();
    const SERESULT result = GetHardwareVoices(nn::snd::SAMPLE_FORMAT_PCM16, m_pCtx->m_sMediaFormat.uSampleRate);
    if (result != SE_Success)
        return result;
    SetPitch(m_pCtx->m_sMediaFormat.uSampleRate);
    SetHwState(nn::snd::Voice::STATE_PLAY);
    // Clears an earlier SE_NoMoreData, which would keep RunPlugin from calling the plug-in for the
    // new voices.
    m_eLastFXState = SE_NoDataReady;
    return SE_Success;
}

void CSeSrcPhysModel::RunPlugin(uint32_t requested, bool virtualVoice)
{
    const SeChannelMask mask = m_AudioFormat.uChannelMask;
    while (m_doubleBuffer.GetWriteAvail() > 0 && m_eLastFXState != SE_NoMoreData) {
        SeAudioBuffer buffer = {};
        for (uint32_t c = 0; c < m_uNumChannels; ++c)
            buffer.arData[c] = m_doubleBuffer.m_pDoubleBuffer[c] + m_doubleBuffer.m_uWritePos;
        buffer.uChannelMask = mask;
        buffer.eState = SE_DataNeeded;
        // Limited by both free space and request: with 1000 bytes free and 896 frames requested,
        // the plug-in may write 500 frames.
        buffer.uMaxFrames =
            static_cast<uint16_t>(std::min<uint32_t>(m_doubleBuffer.GetWriteAvail() / kBytesPerFrame, requested));
        buffer.uValidFrames = 0;
        m_pEffect->Execute(&buffer);
        m_eLastFXState = buffer.eState;
        if (virtualVoice)
            return;
        // Outside the engine: a plug-in never writes beyond what it was given.
        const uint16_t valid = std::min(buffer.uValidFrames, buffer.uMaxFrames);
        // The DSP reads main memory, so the samples must leave the CPU cache before SubmitWritten
        // queues them.
        for (uint32_t c = 0; c < m_uNumChannels; ++c)
            nn::snd::FlushDataCache(reinterpret_cast<uintptr_t>(buffer.arData[c]), size_t{valid} * kBytesPerFrame);
        m_doubleBuffer.AdvanceWritePos(static_cast<uint16_t>(valid * kBytesPerFrame));
        // A plug-in that wrote nothing is asked again next frame.
        if (valid == 0)
            return;
    }
}

void CSeSrcPhysModel::SubmitWritten()
{
    const bool ended = m_eLastFXState == SE_NoMoreData;
    while (m_uNumBuffer < SE_NUM_WAVE_BUFFERS && !m_bLastBuffer) {
        // A full buffer whose submit position met the write position may be
        // all queued already: what is queued and not played bounds it.
        const CSeDoubleBuffer& ring = m_doubleBuffer;
        // Equal read and write positions can mean full or empty, and m_bFull tells them apart. The
        // modulo handles a wrapped write position: with 3584 bytes, read at 1792 and write at 0,
        // (0 + 3584 - 1792) % 3584 leaves 1792 bytes, or 896 frames.
        const uint32_t unread =
            ring.m_bFull ? ring.m_Bufferallocsize
                         : (ring.m_uWritePos + ring.m_Bufferallocsize - ring.m_uReadPos) % ring.m_Bufferallocsize;
        const uint32_t unqueued = unread / kBytesPerFrame - m_uSampleSubmitted;
        const uint32_t available = std::min<uint32_t>(ring.GetSubmitAvail() / kBytesPerFrame, unqueued);
        uint32_t frames = std::min(available, kSubmitFrames);
        // Until the plug-in ends, only whole 896-frame buffers are queued and a shorter rest
        // waits. At the end, 1000 available frames go out as 896 unmarked and then 104 marked
        // last.
        if (available < kSubmitFrames && !ended)
            return;
        // The end of a plug-in's data: what is left, marked last (possibly
        // an empty buffer that the DSP finishes at once).
        const bool last = ended && available <= kSubmitFrames;
        const uint8_t* data = m_doubleBuffer.m_pDoubleBuffer[0] + m_doubleBuffer.m_uSubmitPos;
        SubmitData(data, frames, m_doubleBuffer.m_Bufferallocsize, frames, last, false);
        m_doubleBuffer.AdvanceSubmitPos(static_cast<uint16_t>(frames * kBytesPerFrame));
    }
}

SERESULT CSeSrcPhysModel::GetBuffer(uint32_t frames)
{
    // With voices, the end is reported only here, once the last buffer is queued and the first
    // voice has stopped.
    if (HasVoice() && m_bLastBuffer && !m_pHwVoice[0]->IsPlaying())
        return SE_NoMoreData;
    if (!m_pEffect)
        return SE_Fail;
    const bool virtualVoice = !HasVoice();
    UpdateAllSourceParams(m_pCtx->m_sMediaFormat.uSampleRate);
    const float ratio = GetPitchSRRatio(m_pCtx->m_sMediaFormat.uSampleRate);
    uint32_t requested = kSubmitFrames;
    if (virtualVoice) {
        m_doubleBuffer.Reset();
        // Source frames needed for the output frames at the current pitch: a ratio of 1.5 and 160
        // frames ask for 240.
        requested = static_cast<uint32_t>(ratio * static_cast<float>(frames));
    }
    // Played frames are released before the plug-in runs, so their space can be refilled in this
    // same call.
    const uint32_t released = ReleaseData();
    // Nothing released leaves a full buffer full.
    if (released > 0)
        m_doubleBuffer.AdvanceReadPos(static_cast<uint16_t>(released * kBytesPerFrame));
    RunPlugin(requested, virtualVoice);
    if (!virtualVoice) {
        SubmitWritten();
        // The plug-in has ended but the voices still play what it wrote.
        if (m_eLastFXState == SE_NoMoreData)
            return SE_DataReady;
    }
    return m_eLastFXState;
}

SERESULT CSeSrcPhysModel::TimeSkip(uint32_t frames)
{
    if (!m_pEffect)
        return SE_DataReady;
    uint32_t skipped = frames;
    const SERESULT result = m_pEffect->TimeSkip(skipped);
    // A plug-in without a skip of its own is run through GetBuffer instead, so it still moves on.
    if (result != SE_NotImplemented)
        return result;
    return GetBuffer(frames);
}

SERESULT CSeSrcPhysModel::ChangeSourcePosition()
{
    // The target in frames of the plug-in's rate.
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    uint64_t target = 0;
    if (m_pCtx->m_bSeekRelativeToDuration) {
        const uint32_t duration = m_pEffect ? m_pEffect->GetDuration() : 0;
        // The duration is in milliseconds: 0.5 of 2000 ms at 32000 Hz is 0.5 * 2000 * 32000 *
        // 0.001 = 32000 frames. A negative product becomes 0.
        const double frames = static_cast<double>(m_pCtx->m_fSeekPercent) * duration * rate * kMsToSeconds;
        target = frames > 0.0 ? static_cast<uint64_t>(frames) : 0;
    } else {
        // Scales the position from SE_CORE_SAMPLERATE to the plug-in's rate. The product is taken
        // in 64 bits because it can exceed 32, and the result is capped before Seek.
        target = uint64_t{m_pCtx->m_uSeekPosition} * rate / SE_CORE_SAMPLERATE;
    }
    ClearCtxSeek();
    return m_pEffect ? m_pEffect->Seek(static_cast<uint32_t>(std::min<uint64_t>(target, UINT32_MAX))) : SE_Success;
}

SERESULT CSeSrcPhysModel::StopLooping()
{
    return m_pEffect ? m_pEffect->StopLooping() : SE_Fail;
}

SERESULT CSeSrcPhysModel::VirtualOn(SeVirtualQueueBehavior behavior)
{
    // Other behaviours leave the plug-in's position alone.
    if (behavior == SeVirtualQueueBehavior_FromBeginning && m_pEffect)
        return m_pEffect->Reset();
    return SE_Success;
}

uint32_t CSeSrcPhysModel::GetDuration() const
{
    return m_pEffect ? m_pEffect->GetDuration() : 0;
}
