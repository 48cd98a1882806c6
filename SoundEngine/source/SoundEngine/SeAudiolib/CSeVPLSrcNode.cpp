/*
 * Plays sounds on the DSP's hardware voices, one mono voice per channel, and runs the effect of an
 * environmental bus. A source context holds the playing source in slot 0 and a queued one in slot
 * 1. Its Update takes slot 0 through volume computation, voice acquisition or release and buffer
 * supply, then hands over when the data ends. Wave buffers go through a ring that submission fills
 * and ReleaseData empties. A voice taken away by the DSP is only noted in OnVoiceKicked; the next
 * Update deals with it. Term must come before Destroy.
 */
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeSrcBank.h"
#include "SoundEngine/SeAudiolib/CSeSrcFile.h"
#include "SoundEngine/SeAudiolib/CSeSrcPhysModel.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

// Feedback coefficients for the one-pole filter set in UpdateLPF, one entry per 5 units of LPF.
// The entry past index 20 lets the interpolation read a right-hand neighbour at LPF 100.
const uint16_t g_LPF_conversion[22] = {0,     0,     14,    799,   2787,  5977,  10367, 16783, 21778, 25991, 28416,
                                       30355, 31726, 32244, 32570, 32668, 32734, 32754, 32760, 32764, 32765, 32765};

namespace {

// Two octaves either way, so the playback factor stays between 0.25 and 4.
constexpr float kMaxPitchCents = 2400.0f;
// The format a bus effect is given: 32-bit float planes.
constexpr uint32_t kFxBitsPerSample = 32;
constexpr uint32_t kFxBlockAlign = 4;
constexpr uint32_t kFxFloat = 1;
constexpr uint32_t kFxPlanar = 1;
// Nibbles of an ADPCM frame's header byte, and per byte.
constexpr uint64_t kAdpcmHeaderNibbles = 2;
constexpr uint64_t kNibblesPerByte = 2;
constexpr uint32_t kAdpcmFrameSamples = SE_ADPCM_FRAME_SAMPLES;
constexpr float kCentsPerOctave = 1200.0f;
constexpr float kMaxLPF = 100.0f;
// LPF 0..100 to the table index 0..20: a fraction, then table steps.
constexpr float kLPFFraction = 0.01f;
constexpr float kLPFTableSteps = 20.0f;
constexpr int32_t kFilterOne = 0x8000;
// Media rate x factor x this = samples of the media per output sample.
constexpr float kPitchRatioFactor = 3.055488e-5f;
// Frames between two volume computations, less one.
constexpr uint8_t kVolumeFramesLeft = 7;
// Identical 2D results after which the DSP keeps its mix.
constexpr uint8_t kSameVolumeLimit = 8;
// Instance priority 1..100 to the DSP's 0..32766.
constexpr float kPriorityScale = 0.01f * 32766.0f;
// Pan -100..100 to 0..1.
constexpr float kPanOffset = 100.0f;
constexpr float kPanScale = 0.005f;

// Most media samples of silence before a start inside the frame (a frame
// at the highest pitch of 48 kHz media, rounded up).
constexpr uint32_t kMaxStartSilence = 1024;
// Silence that delays a voice's start to its sample within the frame: zero
// PCM16 samples, or DSP-ADPCM frames of zero nibbles, which decode to zero
// from a zero history whatever the coefficients.
const uint8_t kSilence[kMaxStartSilence * sizeof(int16_t)] = {};
// Not const, because a wave buffer takes a pointer to a mutable context. One zero history per
// channel.
nn::snd::AdpcmContext kSilenceContext[SE_MAX_VOICE_CHANNELS] = {};

// Clamps and converts, NaN to 0.
uint16_t SaturateU16(float value)
{
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    if (!(value > 0.0f))
        return 0;
    return value >= 65535.0f ? 65535 : static_cast<uint16_t>(value);
}

} // namespace

// Joins two lists that end at EnvID 0. Current entries come first with a last value of 0, then the
// last values are filled in by id. With last {A 0.5} and current {B 0.8} the result is B going
// from 0 to 0.8 and A going from 0.5 to 0. An environment that has just been left is dropped when
// the result is already full.
void MergeLastAndCurrentValues(const SeEnvironmentValue (&last)[SE_MAX_ENVIRONMENTS],
                               const SeEnvironmentValue (&current)[SE_MAX_ENVIRONMENTS],
                               SeMergedEnvironmentValue (&merged)[SE_MAX_ENVIRONMENTS])
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < SE_MAX_ENVIRONMENTS && current[i].EnvID != 0; ++i)
        merged[count++] = {current[i], 0.0f};
    for (uint32_t i = 0; i < SE_MAX_ENVIRONMENTS && last[i].EnvID != 0; ++i) {
        bool found = false;
        for (uint32_t m = 0; m < count; ++m) {
            if (merged[m].envValue.EnvID == last[i].EnvID) {
                merged[m].fLastControlValue = last[i].fControlValue;
                found = true;
            }
        }
        if (!found && count < SE_MAX_ENVIRONMENTS)
            merged[count++] = {{last[i].EnvID, 0.0f}, last[i].fControlValue};
    }
    // The terminator is written only when there is room, so a reader must also stop at
    // SE_MAX_ENVIRONMENTS.
    if (count < SE_MAX_ENVIRONMENTS)
        merged[count] = {{0, 0.0f}, 0.0f};
}

// ---- voice playback control ----

CSeVoicePlaybackCtrl::CSeVoicePlaybackCtrl()
{
    for (auto& voice : m_pHwVoice)
        voice = nullptr;
    for (auto& slot : m_aBuffers)
        for (auto& buffer : slot)
            nn::snd::InitializeWaveBuffer(&buffer);
}

// The channel count set here bounds the loops that allocate voices and submit data, so it has to
// be known before either happens.
void CSeVoicePlaybackCtrl::CacheMediaFormat(SeChannelMask channelMask)
{
    m_uNumChannels = static_cast<uint8_t>(SeChannelCount(channelMask));
}

void CSeVoicePlaybackCtrl::SetHwState(nn::snd::Voice::State state)
{
    for (nn::snd::Voice* voice : m_pHwVoice)
        if (voice)
            voice->SetState(state);
}

void CSeVoicePlaybackCtrl::SubmitData(const void* data, uint32_t samples, uint32_t channelOffset, uintptr_t userParam,
                                      bool bLast, bool bLoop)
{
    SubmitFirstADPCMData(data, samples, channelOffset, nullptr, userParam, bLast, bLoop);
}

// Queues one block on each channel's voice, using the same ring slot for them all. The data is
// planar: channel c starts at c times channelOffset, and an offset of 0 makes the channels read
// the same bytes. The wave buffers are members because the voice keeps using them until the block
// is done. The caller must leave a slot free; userParam comes back summed from ReleaseData.
void CSeVoicePlaybackCtrl::SubmitFirstADPCMData(const void* data, uint32_t samples, uint32_t channelOffset,
                                                nn::snd::AdpcmContext* ctx, uintptr_t userParam, bool bLast, bool bLoop)
{
    BU_ASSERT(m_uNumBuffer < SE_NUM_WAVE_BUFFERS, "wave-buffer ring overrun");
    BU_ASSERT(m_uNumChannels <= SE_MAX_VOICE_CHANNELS, "more channels than voices");
    ++m_uNumBuffer;
    for (uint32_t c = 0; c < m_uNumChannels; ++c) {
        nn::snd::WaveBuffer& buffer = m_aBuffers[m_uNextBuffer][c];
        nn::snd::InitializeWaveBuffer(&buffer);
        buffer.bufferAddress = static_cast<const uint8_t*>(data) + size_t{c} * channelOffset;
        buffer.sampleLength = static_cast<int32_t>(samples);
        buffer.pAdpcmContext = ctx ? &ctx[c] : nullptr;
        buffer.userParam = userParam;
        buffer.loopFlag = bLoop;
        if (m_pHwVoice[c])
            m_pHwVoice[c]->AppendWaveBuffer(&buffer);
    }
    m_uNextBuffer = static_cast<uint8_t>((m_uNextBuffer + 1) % SE_NUM_WAVE_BUFFERS);
    m_uSampleSubmitted += samples;
    // Only ever set here, never cleared by a later block; ResetPlayback clears it.
    if (bLast)
        m_bLastBuffer = true;
}

// Turns a sample index into the address of the byte that holds it, skipping the header byte of
// each frame. With the 14 samples of a DSP-ADPCM frame, sample 28 is nibble 28 + 4 + 2 = 34, so
// byte 17, the first data byte of the third 8-byte frame. An odd sample lands on the byte it
// shares with the one before.
const uint8_t* CSeVoicePlaybackCtrl::ADPCMSampleOffsetToVoiceAddr(const uint8_t* base, uint32_t sampleOffset)
{
    const uint64_t nibble =
        uint64_t{sampleOffset} + kAdpcmHeaderNibbles * (sampleOffset / kAdpcmFrameSamples) + kAdpcmHeaderNibbles;
    return base + nibble / kNibblesPerByte;
}

// Retires finished blocks from the oldest on and stops at the first unfinished one, which keeps
// the ring in order. Channel 0 speaks for the others, as they were submitted together with equal
// lengths. The result is the sum of the userParam values of the retired blocks.
uint32_t CSeVoicePlaybackCtrl::ReleaseData()
{
    uint32_t released = 0;
    while (m_uNumBuffer > 0 && m_aBuffers[m_uCurBuffer][0].status == nn::snd::WaveBuffer::STATUS_DONE) {
        nn::snd::WaveBuffer& buffer = m_aBuffers[m_uCurBuffer][0];
        m_uSampleSubmitted -= static_cast<uint32_t>(buffer.sampleLength);
        released += static_cast<uint32_t>(buffer.userParam);
        // Reinitialising also clears the done status, so a retired slot is not counted again when
        // the ring comes round.
        for (uint32_t c = 0; c < SE_MAX_VOICE_CHANNELS; ++c)
            nn::snd::InitializeWaveBuffer(&m_aBuffers[m_uCurBuffer][c]);
        m_uCurBuffer = static_cast<uint8_t>((m_uCurBuffer + 1) % SE_NUM_WAVE_BUFFERS);
        --m_uNumBuffer;
    }
    return released;
}

// Clears the loop flag of the first looping slot it finds and tells each voice about the change,
// so the block plays to its end and the voice moves on. Nothing happens when no slot loops.
void CSeVoicePlaybackCtrl::BreakHWLoop()
{
    for (uint32_t slot = 0; slot < SE_NUM_WAVE_BUFFERS; ++slot) {
        if (!m_aBuffers[slot][0].loopFlag)
            continue;
        for (uint32_t c = 0; c < m_uNumChannels; ++c) {
            m_aBuffers[slot][c].loopFlag = false;
            if (m_pHwVoice[c])
                m_pHwVoice[c]->UpdateWaveBuffer(&m_aBuffers[slot][c]);
        }
        return;
    }
}

// The flag also keeps the context from chaining the next source's data onto these voices, since
// they now end at a chosen sample rather than at the end of the data.
void CSeVoicePlaybackCtrl::StopSampleAccurate(int32_t samples)
{
    m_bWasStoppedSampleAccurately = true;
    for (nn::snd::Voice* voice : m_pHwVoice)
        if (voice)
            voice->StopAfterSamples(samples);
    m_bLastBuffer = true;
}

// Reports which buffer the position counts from as well as the position, because the oldest buffer
// may be a stretch of start silence instead of media. A waiting buffer gives its start and 0; a
// slot that is neither waiting nor playing gives a null base.
uint32_t CSeVoicePlaybackCtrl::GetCurPosition(const void*& base) const
{
    const nn::snd::WaveBuffer& buffer = m_aBuffers[m_uCurBuffer][0];
    if (buffer.status == nn::snd::WaveBuffer::STATUS_PLAY) {
        base = buffer.bufferAddress;
        return m_pHwVoice[0] ? m_pHwVoice[0]->GetPlayPosition() : 0;
    }
    base = buffer.status == nn::snd::WaveBuffer::STATUS_WAIT ? buffer.bufferAddress : nullptr;
    return 0;
}

// Forgets the ring and its counters but leaves the voices alone. FreeVoices calls it after freeing
// them, because a live voice may still refer to these buffers.
void CSeVoicePlaybackCtrl::ResetPlayback()
{
    m_uSampleSubmitted = 0;
    m_uCurBuffer = 0;
    m_uNextBuffer = 0;
    m_uNumBuffer = 0;
    m_bLastBuffer = false;
    for (auto& slot : m_aBuffers)
        for (auto& buffer : slot)
            nn::snd::InitializeWaveBuffer(&buffer);
}

// ---- source node ----

CSeVPLSrcNode::CSeVPLSrcNode(CSePBI* pbi) : m_pCtx(pbi) {}

const SeMediaInformation& CSeVPLSrcNode::CtxMedia() const
{
    return m_pCtx->m_pSource->GetSrcTypeInfo().mediaInfo;
}

const char* CSeVPLSrcNode::CtxFileName() const
{
    const SeSrcTypeInfo& info = m_pCtx->m_pSource->GetSrcTypeInfo();
    // For a file source the in-memory pointer carries the file name; for other types it is not
    // text, hence the null.
    return info.mediaInfo.Type == SrcTypeFile ? static_cast<const char*>(info.pInMemoryData) : nullptr;
}

// Drops a pending seek as a whole, so that a leftover flag cannot change how a later position is
// read.
void CSeVPLSrcNode::ClearCtxSeek()
{
    m_pCtx->m_bSeekDirty = false;
    m_pCtx->m_bSeekRelativeToDuration = false;
    m_pCtx->m_bSnapSeekToMarker = false;
    m_pCtx->m_uSeekPosition = 0;
}

// Picks the node class from where the media lives and, except for modelled sources, from its
// codec. An unsupported pair and a failed allocation end alike: the instance is destroyed here, so
// the caller must not use pbi after a null result.
CSeVPLSrcNode* CSeVPLSrcNode::Create(CSePBI* pbi)
{
    CSeVPLSrcNode* node = nullptr;
    const uint32_t codec = pbi->m_pSource->GetPluginID() >> SE_PLUGIN_NUMBER_SHIFT;
    const bool file = pbi->m_pSource->GetSrcTypeInfo().mediaInfo.Type == SrcTypeFile;
    if (pbi->m_pSource->GetSrcTypeInfo().mediaInfo.Type == SrcTypeModelled)
        node = SeNew<CSeSrcPhysModel>(g_LEngineDefaultPoolId, pbi);
    else if (file && codec == SE_CODECID_PCM)
        node = SeNew<CSeSrcFilePCM>(g_LEngineDefaultPoolId, pbi);
    else if (file && codec == SE_CODECID_ADPCM)
        node = SeNew<CSeSrcFileADPCM>(g_LEngineDefaultPoolId, pbi);
    else if (pbi->m_pSource->GetSrcTypeInfo().mediaInfo.Type == SrcTypeMemory && codec == SE_CODECID_PCM)
        node = SeNew<CSeSrcBankPCM>(g_LEngineDefaultPoolId, pbi);
    else if (pbi->m_pSource->GetSrcTypeInfo().mediaInfo.Type == SrcTypeMemory && codec == SE_CODECID_ADPCM)
        node = SeNew<CSeSrcBankADPCM>(g_LEngineDefaultPoolId, pbi);
    if (!node) {
        pbi->Destroy(CtxDestroyReasonPlayFailed);
        return nullptr;
    }
    node->CacheMediaFormat(node->ChannelMask());
    return node;
}

void CSeVPLSrcNode::Destroy(CSeVPLSrcNode* node)
{
    SeDelete(g_LEngineDefaultPoolId, node);
}

void CSeVPLSrcNode::Stop()
{
    m_pCtx->Stop();
    m_bPlaying = false;
}

// A rate of 0 freezes the position extrapolated for the game. Clearing m_bPlaying makes Update
// return at once.
void CSeVPLSrcNode::Pause()
{
    if (g_pPositionRepository)
        g_pPositionRepository->SetRate(m_pCtx->m_UserParams.PlayingID, 0.0f);
    m_bPlaying = false;
}

// The rate is the pitch as a factor: 0 cents gives 1 and 1200 cents gives 2. Clearing both volume
// counters makes the next Update compute a mix and send it, instead of trusting what the DSP held
// before the pause.
void CSeVPLSrcNode::Resume()
{
    if (g_pPositionRepository)
        g_pPositionRepository->SetRate(m_pCtx->m_UserParams.PlayingID, std::exp2(m_fPitch / kCentsPerOctave));
    SetHwState(nn::snd::Voice::STATE_PLAY);
    m_bPlaying = true;
    m_uSameVolume = 0;
    m_uVolumeCalculationCount = 0;
}

bool CSeVPLSrcNode::WantsPlayPosition() const
{
    return (m_pCtx->m_uRegisteredNotif & SE_EnableGetSourcePlayPosition) != 0 && g_pPositionRepository;
}

// The order matters: the position entry is removed with the playing id read from the instance, so
// that happens before the instance is destroyed. Voices go first, without turning the instance
// virtual, as it is about to end.
void CSeVPLSrcNode::Term(SeCtxDestroyReason reason)
{
    FreeVoices(true);
    if (WantsPlayPosition())
        g_pPositionRepository->RemoveSource(m_pCtx->m_UserParams.PlayingID, this);
    m_pCtx->Destroy(reason);
    StopStream();
}

// The duration is 0 while the stream has not started. The estimate divides it by the pitch factor,
// so 1000 at 1200 cents becomes 500; the effective parameters are refreshed first because the
// pitch is read from them.
void CSeVPLSrcNode::NotifyCtxStart()
{
    const uint32_t duration = m_bIOReady ? GetDuration() : 0;
    m_pCtx->CalcEffectiveParams();
    const float estimated = static_cast<float>(duration) / std::exp2(m_pCtx->m_EffectiveParams.Pitch / kCentsPerOctave);
    m_pCtx->Play(estimated);
    if (g_pPlayingMgr)
        g_pPlayingMgr->NotifyDuration(m_pCtx->m_UserParams.PlayingID, static_cast<float>(duration), estimated,
                                      m_pCtx->GetSoundID());
    if (WantsPlayPosition())
        g_pPositionRepository->AddSource(m_pCtx->m_UserParams.PlayingID, this);
}

// Can be called repeatedly: once the stream has started it only answers success. Until then each
// call tries again and passes on the result, which lets callers wait on SE_FormatNotReady.
SERESULT CSeVPLSrcNode::TryEnsureStreamStarted()
{
    if (m_bIOReady)
        return SE_Success;
    const SERESULT result = StartStream();
    if (result == SE_Success)
        m_bIOReady = true;
    return result;
}

SERESULT CSeVPLSrcNode::Seek()
{
    // With no stream there is no position to move, and the request in the instance is left as it
    // is.
    if (!m_bIOReady)
        return SE_Success;
    m_uSameVolume = 0;
    m_uVolumeCalculationCount = 0;
    return ChangeSourcePosition();
}

bool CSeVPLSrcNode::IsInitiallyUnderThreshold() const
{
    return CSeListener::IsInitiallyUnderThreshold(m_pCtx);
}

// Priority 1 or less maps to 0 and each step adds about 327.66, so 50 gives 49 * 327.66 = 16055
// after truncation.
uint16_t CSeVPLSrcNode::VoicePriority(float instancePriority)
{
    return SaturateU16((instancePriority - 1.0f) * kPriorityScale);
}

// Takes one voice per channel at the instance's priority. When a channel gets none, the voices of
// the channels before it are given back, the instance turns virtual and m_bIsHardwareKicked is
// set. Update reads that flag to tell a shortage of voices, which it retries, from a real failure.
SERESULT CSeVPLSrcNode::GetHardwareVoices(nn::snd::SampleFormat format, uint32_t sampleRate)
{
    m_uCurrentPriority = VoicePriority(m_pCtx->m_PriorityInfoCurrent.currentPriority.priority);
    for (uint32_t c = 0; c < m_uNumChannels; ++c) {
        // The context goes along as the callback argument, because voices can pass from one of its
        // sources to the other while they play.
        nn::snd::Voice* voice =
            nn::snd::AllocVoice(m_uCurrentPriority, CSeLEngine::CallbackVoice, reinterpret_cast<uintptr_t>(m_pCbx));
        m_pHwVoice[c] = voice;
        if (!voice || !m_pHwVoice[0]) {
            for (uint32_t held = 0; held < c; ++held) {
                if (m_pHwVoice[held]) {
                    nn::snd::FreeVoice(m_pHwVoice[held]);
                    --CSeLEngine::m_uNumHWVoices;
                }
                m_pHwVoice[held] = nullptr;
            }
            m_pHwVoice[c] = nullptr;
            m_pCtx->Virtualize();
            ResetPlayback();
            m_bIsHardwareKicked = true;
            return SE_Fail;
        }
        ++CSeLEngine::m_uNumHWVoices;
        voice->SetChannelCount(1);
        voice->SetSampleFormat(format);
        voice->SetSampleRate(static_cast<int32_t>(sampleRate));
    }
    m_pCtx->Devirtualize(true);
    m_bIsHardwareKicked = false;
    // A new voice knows nothing of the source's pitch or filter, so both are marked for
    // UpdateAllSourceParams. The same-volume count restarts so that ApplyVolumes sends the mix.
    m_bPitchChanged = true;
    m_bLPFChanged = true;
    m_uSameVolume = 0;
    return SE_Success;
}

// Queues silence so that the sound begins at its sample inside the frame, and returns its length
// in media samples. At 32000 Hz and pitch 0 the ratio is about 0.978, so an offset of 100 gives
// 97.8, rounded to 98. The userParam of 0 keeps the silence out of the sum ReleaseData returns.
uint32_t CSeVPLSrcNode::SubmitStartSilence(int32_t frameOffset)
{
    if (frameOffset <= 0)
        return 0;
    // The offset counts output samples; the voice plays media samples.
    const int32_t offset = std::min<int32_t>(frameOffset, nn::snd::NN_SND_SAMPLES_PER_FRAME);
    const float media = GetPitchSRRatio(m_pCtx->m_sMediaFormat.uSampleRate) * static_cast<float>(offset);
    const auto frames = static_cast<uint32_t>(std::min<long>(std::lround(media), kMaxStartSilence));
    if (frames == 0)
        return 0;
    // Every channel reads the same silence.
    if (VoiceFormat() == nn::snd::SAMPLE_FORMAT_ADPCM)
        SubmitFirstADPCMData(ADPCMSampleOffsetToVoiceAddr(kSilence, 0), frames, 0, kSilenceContext, 0, false, false);
    else
        SubmitData(kSilence, frames, 0, 0, false, false);
    return frames;
}

// Lets a queued source append its data to the voices of the one before it for a gapless change.
// Channel count, sample format and rate must match, as the voices were set up with them. Only the
// pointers are copied: the earlier source still owns the voices until the context hands them over.
// A refusal changes nothing.
bool CSeVPLSrcNode::ShareVoicesOf(const CSeVPLSrcNode& previous)
{
    if (previous.m_uNumChannels != m_uNumChannels || previous.VoiceFormat() != VoiceFormat() ||
        previous.m_pCtx->m_sMediaFormat.uSampleRate != m_pCtx->m_sMediaFormat.uSampleRate)
        return false;
    for (uint32_t c = 0; c < SE_MAX_VOICE_CHANNELS; ++c)
        m_pHwVoice[c] = previous.m_pHwVoice[c];
    m_uCurrentPriority = previous.m_uCurrentPriority;
    m_bSharesVoices = true;
    return true;
}

// Takes shared voices away from the queued source before the owner stops or frees them; otherwise
// the queued source would keep pointers to freed voices. Only the source in slot 0 can have such a
// successor. OnSharedVoicesLost then lets the successor adjust to having none.
void CSeVPLSrcNode::ReleaseSharingSuccessor()
{
    if (!m_pCbx || m_pCbx->m_pSources[0] != this)
        return;
    CSeVPLSrcNode* next = m_pCbx->m_pSources[1];
    if (!next || !next->m_bSharesVoices)
        return;
    for (nn::snd::Voice*& voice : next->m_pHwVoice)
        voice = nullptr;
    next->m_bSharesVoices = false;
    next->ResetPlayback();
    next->OnSharedVoicesLost();
}

void CSeVPLSrcNode::StopVoicesSampleAccurate(int32_t samples)
{
    ReleaseSharingSuccessor();
    StopSampleAccurate(samples);
}

// Gives back the voices still held and empties the ring. Pass true when the instance is ending,
// false when it lives on without voices and must be counted as virtual. Entries cleared by
// OnVoiceKicked are skipped, so the voice count drops once for each voice.
void CSeVPLSrcNode::FreeVoices(bool termination)
{
    ReleaseSharingSuccessor();
    for (nn::snd::Voice*& voice : m_pHwVoice) {
        if (!voice)
            continue;
        nn::snd::FreeVoice(voice);
        BU_ASSERT(CSeLEngine::m_uNumHWVoices > 0, "voice count below zero");
        --CSeLEngine::m_uNumHWVoices;
        voice = nullptr;
    }
    if (!termination)
        m_pCtx->Virtualize();
    ResetPlayback();
}

// The DSP has already taken the voice, so it is forgotten and counted but not freed. The rest
// waits for Update, which sees m_bDeferredDropVoices, moves the source to its virtual or killed
// state and frees the voices of the remaining channels.
void CSeVPLSrcNode::OnVoiceKicked(nn::snd::Voice* voice)
{
    for (nn::snd::Voice*& held : m_pHwVoice) {
        if (held != voice)
            continue;
        held = nullptr;
        // The source before owns shared voices: it counts the drop, and its
        // handling of the drop releases this source.
        if (m_bSharesVoices)
            continue;
        BU_ASSERT(CSeLEngine::m_uNumHWVoices > 0, "voice count below zero");
        --CSeLEngine::m_uNumHWVoices;
        m_bDeferredDropVoices = true;
    }
}

// Recomputes only while a pitch change is pending and leaves the flag set, since the voices have
// not been told yet. 32000 Hz media at 1200 cents gives 32000 * 2 * 3.055488e-5, about 1.96 media
// samples per output sample.
float CSeVPLSrcNode::GetPitchSRRatio(uint32_t sampleRate)
{
    if (m_bPitchChanged)
        m_LastPitchSRRatio = static_cast<float>(sampleRate) * std::exp2(m_fPitch / kCentsPerOctave) * kPitchRatioFactor;
    return m_LastPitchSRRatio;
}

void CSeVPLSrcNode::SetPitch(uint32_t sampleRate)
{
    // Refreshes the cached ratio while the flag is still set; once it is cleared below,
    // GetPitchSRRatio returns the cached value.
    GetPitchSRRatio(sampleRate);
    const float factor = std::exp2(m_fPitch / kCentsPerOctave);
    for (nn::snd::Voice* voice : m_pHwVoice)
        if (voice)
            voice->SetPitch(factor);
    m_bPitchChanged = false;
}

// Sends the voices only what has changed. The priority flag lives in the instance and is consumed
// here, so a change is passed on once.
void CSeVPLSrcNode::UpdateAllSourceParams(uint32_t sampleRate)
{
    if (m_bPitchChanged)
        SetPitch(sampleRate);
    if (m_bLPFChanged)
        UpdateLPF();
    if (m_pCtx->m_bDoPriority) {
        m_pCtx->m_bDoPriority = false;
        m_uCurrentPriority = VoicePriority(m_pCtx->m_PriorityInfoCurrent.currentPriority.priority);
        for (nn::snd::Voice* voice : m_pHwVoice)
            if (voice)
                voice->SetPriority(m_uCurrentPriority);
    }
}

// Interpolates the table and sets the filter from the result. LPF 50 gives x = 10, the entry
// 28416, and coefficients 32768 - 28416 = 4352 and 28416; LPF 52.5 falls halfway to the next
// entry, about 29385. LPF 0 switches the filter off instead.
void CSeVPLSrcNode::UpdateLPF()
{
    const float x = m_fLPF * kLPFFraction * kLPFTableSteps;
    const uint16_t i = SaturateU16(x);
    const uint32_t next = std::min<uint32_t>(i + 1u, 21u);
    const float table =
        g_LPF_conversion[i] + (static_cast<float>(g_LPF_conversion[next]) - g_LPF_conversion[i]) * (x - i);
    const int16_t fb = static_cast<int16_t>(static_cast<uint32_t>(table));
    const nn::snd::MonoFilterCoefficients coefficients = {static_cast<int16_t>(kFilterOne - fb), fb};
    for (nn::snd::Voice* voice : m_pHwVoice) {
        if (!voice)
            continue;
        if (m_fLPF == 0.0f)
            voice->SetFilterType(nn::snd::FILTER_TYPE_NONE);
        else
            voice->SetMonoFilterCoefficients(coefficients);
    }
    m_bLPFChanged = false;
}

// Computes the target gains (Next) and the gains to ramp from (Previous) for each channel, and
// returns true. It does so on one call in eight; the calls between return false, leave the mix
// untouched and only update silent. Pitch and LPF changes are flagged here and sent by
// UpdateAllSourceParams.
bool CSeVPLSrcNode::GetVolumes(SeChannelMask channelMask, SeVPLMix& mix, bool& silent)
{
    if (m_uVolumeCalculationCount != 0) {
        --m_uVolumeCalculationCount;
        silent = m_bPreviousSilent || m_pCtx->m_bIsForcedToVirtualize;
        // A bus not marked active counts down its effect's tail in IsExpired, so the buses this
        // source last sent to are marked on the skipped calls too.
        for (uint32_t bus = 0; bus < SE_MAX_ENVIRONMENTS; ++bus)
            if (m_BitfieldLastEnvUsed & (1u << bus))
                CSeLEngine::MarkEnvBusActive(bus);
        return false;
    }
    m_uVolumeCalculationCount = kVolumeFramesLeft;
    m_pCtx->CalcEffectiveParams();
    const uint32_t n = SeChannelCount(channelMask);
    const bool envSend = m_bEnvironmental;
    const float objectDry = m_pCtx->m_pGameObj ? m_pCtx->m_pGameObj->m_fDryLevelValue : 1.0f;
    // Without a send the direct gain is not scaled by the dry level. The constant 0 then keeps
    // changes of that level from upsetting the comparison with prevDryLevel below.
    const float dryLevel = envSend ? CSeLEngine::m_fNextEnvVolume * objectDry : 0.0f;
    const SeSoundParams& params = m_pCtx->m_EffectiveParams;

    const float pitch = std::clamp(params.Pitch, -kMaxPitchCents, kMaxPitchCents);
    if (pitch != m_fPitch) {
        m_fPitch = pitch;
        m_bPitchChanged = true;
    }
    float lpf = m_fLPF;
    if (m_pCtx->m_bIsForcedToVirtualize) {
        for (uint32_t c = 0; c < n; ++c) {
            mix.AudioMix[c].Next.Set(0.0f);
            mix.EnvMix[c].Next.Set(0.0f);
        }
        // Makes the next 2D comparison fail, so that the gains are computed afresh and not reused
        // from the zeros stored now.
        m_pCtx->m_Prev2DParams.prev2DParams.m_fPAN_RL = CSePBI::kNoPreviousPan;
        silent = true;
    } else if ((m_pCtx->m_p3DSound != nullptr)) {
        SeSoundPositioningParams positioning;
        m_pCtx->Get3DPositioningParams(&positioning);
        float obstructionLPF = 0.0f;
        CSeListener::Get3DVolumes(m_pCtx, positioning, channelMask, mix.EnvMix, mix.AudioMix, &lpf, &obstructionLPF,
                                  envSend);
        // Silent means that no speaker gain of any channel is above the threshold, the send
        // included when there is one.
        silent = true;
        for (uint32_t c = 0; c < n; ++c) {
            for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
                if (envSend) {
                    mix.AudioMix[c].Next[s] *= CSeLEngine::m_fNextEnvVolume;
                    silent = silent && mix.EnvMix[c].Next[s] <= g_fVolumeThreshold;
                }
                silent = silent && mix.AudioMix[c].Next[s] <= g_fVolumeThreshold;
            }
        }
    } else {
        lpf = params.LPF;
        silent = params.Volume <= g_fVolumeThresholdDB;
        const BaseGenParams& base = m_pCtx->m_BasePosParams;
        Prev2DParams& prev = m_pCtx->m_Prev2DParams;
        const BaseGenParams& last = prev.prev2DParams;
        // With the same pan, volume and dry level the last gains are reused. Each repeat raises
        // m_uSameVolume, which stops at its maximum because wrapping to 0 would make ApplyVolumes
        // send again.
        if (last.m_fPAN_RL == base.m_fPAN_RL && last.m_fPAN_FR == base.m_fPAN_FR &&
            last.m_fCenterPCT == base.m_fCenterPCT && last.bIsPannerEnabled == base.bIsPannerEnabled &&
            prev.prevVolume == params.Volume && prev.prevDryLevel == dryLevel) {
            for (uint32_t c = 0; c < n; ++c) {
                mix.AudioMix[c].Next.volumes = m_PreviousDirect[c];
                if (envSend)
                    mix.EnvMix[c].Next.volumes = m_PreviousEnv[c];
            }
            if (m_uSameVolume < UINT8_MAX)
                ++m_uSameVolume;
        } else {
            m_uSameVolume = 0;
            prev = Prev2DParams{base, params.Volume, dryLevel};
            const float g = SeMath::dBToLin(params.Volume);
            SeSIMDSpeakerVolumes gains[SE_MAX_VOICE_CHANNELS] = {};
            // Pan is moved from -100..100 to 0..1, so -100 gives 0, the centre 0.5 and 100 gives
            // 1.
            CSeSpeakerPan::GetSpeakerVolumes2DPan((base.m_fPAN_RL + kPanOffset) * kPanScale,
                                                  (base.m_fPAN_FR + kPanOffset) * kPanScale, 0.0f,
                                                  base.bIsPannerEnabled, channelMask, gains);
            for (uint32_t c = 0; c < n; ++c) {
                for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
                    mix.AudioMix[c].Next[s] = gains[c][s] * g;
                    // The send takes the full gain and the direct path the dry share of it: a gain
                    // of 0.5 with a dry level of 0.8 sends 0.5 and leaves 0.4. The copy must come
                    // before the scaling.
                    if (envSend) {
                        mix.EnvMix[c].Next[s] = mix.AudioMix[c].Next[s];
                        mix.AudioMix[c].Next[s] *= dryLevel;
                    }
                }
            }
        }
    }
    // A forced-virtual source keeps its last filter value, as none was computed for it.
    if (!m_pCtx->m_bIsForcedToVirtualize) {
        lpf = std::clamp(lpf, 0.0f, kMaxLPF);
        if (lpf != m_fLPF)
            m_bLPFChanged = true;
        m_fLPF = lpf;
    }
    silent = silent || m_pCtx->m_bIsForcedToVirtualize;
    for (uint32_t c = 0; c < n; ++c) {
        if (silent) {
            mix.AudioMix[c].Next.Set(0.0f);
            mix.EnvMix[c].Next.Set(0.0f);
        }
        // Chooses where the ramp starts: from zero after silence or for a requested fade-in, at
        // the target itself on a first run so that the attack is not softened, and otherwise at
        // the gains stored last time.
        if (m_bPreviousSilent) {
            mix.AudioMix[c].Previous.Set(0.0f);
            mix.EnvMix[c].Previous.Set(0.0f);
        } else if (m_bFirstRun) {
            mix.AudioMix[c].Previous = mix.AudioMix[c].Next;
            mix.EnvMix[c].Previous = mix.EnvMix[c].Next;
        } else {
            mix.AudioMix[c].Previous.volumes = m_PreviousDirect[c];
            mix.EnvMix[c].Previous.volumes = m_PreviousEnv[c];
        }
        m_PreviousDirect[c] = mix.AudioMix[c].Next.volumes;
        m_PreviousEnv[c] = mix.EnvMix[c].Next.volumes;
    }
    // Update treats a source as inaudible only when this result and the one before are both
    // silent, which leaves one mix to ramp down to zero. A first run has nothing to ramp down, so
    // its silence counts as the earlier one too and the source can start out virtual.
    if (!m_bPreviousSilent && m_bFirstRun)
        m_bPreviousSilent = silent;
    return true;
}

// Sends the mix to the voices, the direct gains to the main bus and the environmental ones to an
// auxiliary bus each. The parameters are read from the voice first, so fields not written here
// keep their values.
void CSeVPLSrcNode::ApplyVolumes(uint32_t channels, SeVPLMix& mix)
{
    SeMergedEnvironmentValue merged[SE_MAX_ENVIRONMENTS] = {};
    int32_t busIndex[SE_MAX_ENVIRONMENTS] = {-1, -1};
    if (m_bEnvironmental) {
        m_BitfieldLastEnvUsed = 0;
        SeEnvironmentValue current[SE_MAX_ENVIRONMENTS];
        m_pCtx->GetEnvironmentValues(current);
        MergeLastAndCurrentValues(m_LastEnvironmentValues, current, merged);
        for (uint32_t e = 0; e < SE_MAX_ENVIRONMENTS; ++e) {
            if (merged[e].envValue.EnvID == 0)
                break;
            busIndex[e] = CSeLEngine::GetEnvironmentalBus(merged[e].envValue.EnvID, m_pCtx);
        }
        for (uint32_t e = 0; e < SE_MAX_ENVIRONMENTS; ++e)
            m_LastEnvironmentValues[e] = current[e];
    }
    // After eight repeats the DSP already holds these gains as both start and target, so sending
    // them again would change nothing.
    if (m_uSameVolume >= kSameVolumeLimit)
        return;
    for (uint32_t c = 0; c < channels && c < SE_MAX_VOICE_CHANNELS; ++c) {
        nn::snd::Voice* voice = m_pHwVoice[c];
        if (!voice)
            continue;
        nn::snd::MixParam param = voice->GetMixParam();
        nn::snd::MixParam start = param;
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
            param.mainBus[s] = mix.AudioMix[c].Next[s];
            start.mainBus[s] = mix.AudioMix[c].Previous[s];
        }
        for (uint32_t e = 0; e < SE_MAX_ENVIRONMENTS; ++e) {
            if (busIndex[e] < 0)
                continue;
            CSeLEngine::MarkEnvBusActive(static_cast<uint32_t>(busIndex[e]));
            m_BitfieldLastEnvUsed = static_cast<uint8_t>(m_BitfieldLastEnvUsed | (1u << busIndex[e]));
            float* send = busIndex[e] == 0 ? param.auxBusA : param.auxBusB;
            float* sendStart = busIndex[e] == 0 ? start.auxBusA : start.auxBusB;
            for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
                send[s] = mix.EnvMix[c].Next[s];
                sendStart[s] = mix.EnvMix[c].Previous[s];
            }
        }
        voice->SetMixParam(param);
        // The start gains go along with the targets, so the level ramps across the frame instead
        // of jumping.
        voice->SetStartMixParam(start);
    }
}

// Runs one source for one frame. The order is: wait for the start offset, compute the mix, handle
// voices the DSP took, acquire or release voices by audibility, then supply data. budget is shared
// by the callers and limits how many sources may win back lost voices. pause is set once a pause
// has taken effect; SE_NoMoreData means the source is finished and SE_Fail that the context must
// end.
SERESULT CSeVPLSrcNode::Update(uint16_t frames, uint32_t& budget, bool& pause, CSeVPLSrcCbxNode* cbx)
{
    if (!m_bPlaying)
        return SE_DataReady;
    int32_t off = m_pCtx->m_iFrameOffset;
    // Counts down to the start. With frames of 160, an offset of 200 waits one frame and becomes
    // 40; the next frame starts the sound 40 samples in and leaves -120, which marks the delay as
    // over.
    if (off >= 0) {
        m_pCtx->m_iFrameOffset -= frames;
        if (off >= frames)
            return SE_DataReady;
    }
    SeVPLMix mix = {};
    bool silent = false;
    bool changed = GetVolumes(ChannelMask(), mix, silent);
    // A source that began under the threshold may not have opened its stream yet, so this happens
    // when it first becomes audible. The attempt depends on a freshly computed mix.
    if (changed && !(m_bPreviousSilent && silent) && !m_bIOReady) {
        const SERESULT started = TryEnsureStreamStarted();
        if (started != SE_Success) {
            m_bAudible = false;
            m_bPreviousSilent = silent;
            return started;
        }
    }
    if (m_bDeferredDropVoices) {
        // VirtualOn runs before FreeVoices, because FreeVoices empties the ring that still shows
        // how far playback got. Setting m_bIsHardwareKicked afterwards sends later attempts
        // through the budget.
        if (cbx->m_eBelowThresholdBehavior == SeBelowThresholdBehavior_KillVoice)
            cbx->NotifyVoiceKilled();
        else
            VirtualOn(cbx->m_eVirtualBehavior);
        FreeVoices(false);
        m_bDeferredDropVoices = false;
        m_bIsHardwareKicked = true;
    }
    if (cbx->m_eState != NodeStatePlay)
        return SE_DataReady;
    if (cbx->CheckVoiceKilled())
        return SE_Fail;
    const SeBelowThresholdBehavior below = cbx->m_eBelowThresholdBehavior;
    bool audible = m_bAudible;
    if (changed) {
        // One silent mix after an audible one still counts as audible, so the fade to zero is
        // played before the voices go.
        audible = !(m_bPreviousSilent && silent);
        bool acquire = false;
        // A source without voices has nothing to fade out, so a pending stop or pause takes effect
        // at once.
        if (!HasVoice()) {
            if (m_pCtx->m_bWasStopped)
                return SE_NoMoreData;
            if (m_pCtx->m_bWasPaused) {
                pause = true;
                return SE_DataReady;
            }
            acquire = true;
        } else if (!audible) {
            if (below == SeBelowThresholdBehavior_KillVoice) {
                cbx->Stop();
                FreeVoices(true);
            } else if (below == SeBelowThresholdBehavior_SetAsVirtualVoice && m_bAudible) {
                VirtualOn(cbx->m_eVirtualBehavior);
                FreeVoices(false);
            }
        }
        if (acquire) {
            // Voice acquisition.
            bool take = false;
            bool fromBudget = false;
            int32_t offset = 0;
            // Three cases lead to a voice: a first run, a return after the DSP took the voices,
            // and a return after being virtual for low volume. Only the first passes on the offset
            // into the frame.
            if (m_bFirstRun) {
                if (audible || below == SeBelowThresholdBehavior_ContinueToPlay) {
                    offset = off > 0 ? off : 0;
                    take = true;
                } else if (below == SeBelowThresholdBehavior_SetAsVirtualVoice) {
                    m_pCtx->Virtualize();
                    // A sound that restarts from its beginning has no position to track while
                    // virtual, so VirtualOn is not needed.
                    if (cbx->m_eVirtualBehavior == SeVirtualQueueBehavior_FromBeginning) {
                        m_bAudible = audible;
                        m_bPreviousSilent = silent;
                        m_bFirstRun = false;
                        return SE_DataReady;
                    }
                    VirtualOn(cbx->m_eVirtualBehavior);
                } else {
                    cbx->NotifyVoiceKilled();
                }
            } else if (m_bIsHardwareKicked) {
                // Limits how many sources regain voices at a time. With the budget used up, the
                // source stays virtual and asks again at its next computed mix.
                if ((audible || below == SeBelowThresholdBehavior_ContinueToPlay) && budget > 0) {
                    --budget;
                    fromBudget = true;
                    if (VirtualOff(cbx->m_eVirtualBehavior, false) != SE_Success)
                        return SE_Fail;
                    take = true;
                }
            } else if (audible && below == SeBelowThresholdBehavior_SetAsVirtualVoice) {
                if (m_bAudible) {
                    take = true;
                } else {
                    // The instance decides how the source comes back: as it is, with its frame
                    // offset reset, or not at all, in which case SE_Fail ends it.
                    switch (m_pCtx->NotifyVirtualOff(cbx->m_eVirtualBehavior)) {
                    case VirtualHandling_NotHandled:
                        if (VirtualOff(cbx->m_eVirtualBehavior, false) != SE_Success)
                            return SE_Fail;
                        break;
                    case VirtualHandling_ResetFrameOffset:
                        if (VirtualOff(cbx->m_eVirtualBehavior, true) != SE_Success)
                            return SE_Fail;
                        break;
                    case VirtualHandling_ShouldStop:
                        return SE_Fail;
                    }
                    take = true;
                }
            }
            if (take) {
                if (AcquireVoice(offset) == SE_Success) {
                    // A voice taken up again in the middle of a sound ramps from zero to avoid a
                    // click. A first start keeps the start gains from GetVolumes; m_bFirstRun is
                    // cleared only further down.
                    if (fromBudget || !m_bFirstRun)
                        for (uint32_t c = 0; c < m_uNumChannels; ++c)
                            mix.AudioMix[c].Previous.Set(0.0f), mix.EnvMix[c].Previous.Set(0.0f);
                } else {
                    // Without the kicked flag the failure has nothing to do with a lack of voices,
                    // so waiting for one would not help.
                    if (!m_bIsHardwareKicked)
                        return SE_Fail;
                    audible = false;
                    if (below == SeBelowThresholdBehavior_KillVoice)
                        cbx->NotifyVoiceKilled();
                    // VirtualOff was already called for this attempt, so the source is put back
                    // into its virtual state.
                    if (fromBudget)
                        VirtualOn(cbx->m_eVirtualBehavior);
                }
            }
        }
        m_bAudible = audible;
        m_bPreviousSilent = silent;
        m_bFirstRun = false;
        if (HasVoice())
            ApplyVolumes(m_uNumChannels, mix);
    }
    if (!HasVoice()) {
        // A virtual sound that keeps its place in time must advance without voices, so the frame
        // is skipped over in the media.
        if (cbx->m_eVirtualBehavior == SeVirtualQueueBehavior_FromElapsedTime &&
            below != SeBelowThresholdBehavior_KillVoice)
            return TimeSkip(frames);
        return SE_DataReady;
    }
    const SERESULT r = GetBuffer(frames);
    // A voice that has left the play state has finished its stop or pause, which can now be
    // reported. Other results from GetBuffer pass through unchanged.
    if (!HasVoice() || (!m_pHwVoice[0]->IsPlaying() && m_pHwVoice[0]->GetState() != nn::snd::Voice::STATE_PLAY)) {
        if (r == SE_DataReady || r == SE_NoDataReady) {
            if (m_pCtx->m_bWasStopped)
                return SE_NoMoreData;
            if (m_pCtx->m_bWasPaused) {
                pause = true;
                return SE_DataReady;
            }
        }
        return r;
    }
    // The data came too late for this mix to be heard. The cached pan and both counters are
    // invalidated so that the next frame computes and sends a new one.
    if (r == SE_NoDataReady) {
        m_pCtx->m_Prev2DParams.prev2DParams.m_fPAN_RL = CSePBI::kNoPreviousPan;
        m_uSameVolume = 0;
        m_uVolumeCalculationCount = 0;
        // Only a mix computed this frame holds the gains it started from;
        // otherwise the stored ones already are those gains.
        if (changed)
            for (uint32_t c = 0; c < m_uNumChannels; ++c) {
                m_PreviousDirect[c] = mix.AudioMix[c].Previous.volumes;
                m_PreviousEnv[c] = mix.EnvMix[c].Previous.volumes;
            }
    }
    return r;
}

// ---- source context ----

CSePBI* CSeVPLSrcCbxNode::FirstInstance() const
{
    return m_pSources[0] ? m_pSources[0]->m_pCtx : nullptr;
}

SERESULT CSeVPLSrcCbxNode::Init(bool environmental)
{
    m_eState = NodeStateInit;
    m_pSources[0] = m_pSources[1] = nullptr;
    m_bIsEnvironmentalBus = environmental;
    m_bDoKillVoice = false;
    return SE_Success;
}

// Creates a source for the instance and puts it in the first empty slot. Only the active source
// decides the threshold and virtual behaviour; a queued one takes what the context already has.
// SE_NoDataReady and SE_FormatNotReady still count as a started source that needs more time. When
// the start fails, Term ends the instance as well, so pbi is gone for the caller.
SERESULT CSeVPLSrcCbxNode::AddSrc(CSePBI* pbi, bool active)
{
    CSeVPLSrcNode* source = CSeVPLSrcNode::Create(pbi);
    if (!source)
        return SE_Fail;
    pbi->m_pCbx = this;
    source->m_pCbx = this;
    source->m_bEnvironmental = m_bIsEnvironmentalBus;
    if (active) {
        m_eBelowThresholdBehavior = pbi->GetVirtualBehavior(m_eVirtualBehavior);
        // A sound that plays on below the threshold must keep its place in time if the DSP takes
        // its voices.
        if (m_eBelowThresholdBehavior == SeBelowThresholdBehavior_ContinueToPlay)
            m_eVirtualBehavior = SeVirtualQueueBehavior_FromElapsedTime;
    }
    SERESULT result = SE_Success;
    bool start = true;
    if (m_eBelowThresholdBehavior != SeBelowThresholdBehavior_ContinueToPlay && source->IsInitiallyUnderThreshold()) {
        // SE_PartialSuccess tells the caller that the sound was refused for its volume and not by
        // an error.
        if (m_eBelowThresholdBehavior == SeBelowThresholdBehavior_KillVoice) {
            source->Term(CtxDestroyReasonPlayFailed);
            CSeVPLSrcNode::Destroy(source);
            return SE_PartialSuccess;
        }
        // Such a sound would only be rewound later, so its stream stays closed until Update finds
        // it audible.
        if (m_eVirtualBehavior == SeVirtualQueueBehavior_FromBeginning && active)
            start = false;
    }
    if (start) {
        result = source->TryEnsureStreamStarted();
        if (result != SE_Success && result != SE_NoDataReady && result != SE_FormatNotReady) {
            source->Term(CtxDestroyReasonPlayFailed);
            CSeVPLSrcNode::Destroy(source);
            return result;
        }
    }
    // Pretending that the source was silent before makes its first mix ramp up from zero.
    source->m_bPreviousSilent = pbi->m_bNeedsFadeIn;
    for (CSeVPLSrcNode*& slot : m_pSources) {
        if (!slot) {
            slot = source;
            return result;
        }
    }
    source->Term(CtxDestroyReasonPlayFailed);
    CSeVPLSrcNode::Destroy(source);
    return result;
}

// Asks whether a waiting context can join the pipeline; slot 0 must be filled. SE_FormatNotReady
// means ask again later, either for the stream or because the start is too far off. With a
// look-ahead of 1 the window is two frames long, and a start at or past its end waits.
SERESULT CSeVPLSrcCbxNode::AddPipelineDeferred(CSePBI* pbi)
{
    const SERESULT result = m_pSources[0]->TryEnsureStreamStarted();
    if (result == SE_FormatNotReady)
        return SE_FormatNotReady;
    if (result == SE_Success) {
        const int32_t window = (static_cast<int32_t>(SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead) + 1) *
                               nn::snd::NN_SND_SAMPLES_PER_FRAME;
        return pbi->m_iFrameOffset < window ? SE_Success : SE_FormatNotReady;
    }
    m_pSources[0]->Term(CtxDestroyReasonPlayFailed);
    CSeVPLSrcNode::Destroy(m_pSources[0]);
    // The queued source moves up, so that slot 0 is the filled one if either is. SE_Fail is
    // returned even then.
    m_pSources[0] = m_pSources[1];
    m_pSources[1] = nullptr;
    return SE_Fail;
}

// Starts a freshly initialised context. On one that is playing or paused it acts as a stop, and on
// a stopped one it does nothing.
void CSeVPLSrcCbxNode::Start()
{
    if (m_eState == NodeStateInit) {
        m_pSources[0]->NotifyCtxStart();
        m_pSources[0]->m_bPlaying = true;
        m_eState = NodeStatePlay;
    } else if (m_eState != NodeStateStop) {
        Stop();
    }
}

void CSeVPLSrcCbxNode::Stop()
{
    for (CSeVPLSrcNode* source : m_pSources)
        if (source)
            source->Stop();
    m_eState = NodeStateStop;
    // Tells the lower engine that a context has changed state. The voices are not freed here; Term
    // does that.
    CSeLEngine::m_bIsPipelineDirty = true;
}

void CSeVPLSrcCbxNode::Pause()
{
    // Only a playing context can be paused. In any other state, already paused included, the call
    // turns into a stop.
    if (m_eState != NodeStatePlay) {
        Stop();
        return;
    }
    FirstInstance()->Pause();
    for (CSeVPLSrcNode* source : m_pSources)
        if (source)
            source->Pause();
    m_eState = NodeStatePause;
}

void CSeVPLSrcCbxNode::PauseAtStart()
{
    // m_bFirstRun is cleared by the first Update that gets through the voice decision, so a sound
    // that has begun is left alone.
    if (m_pSources[0] && m_pSources[0]->m_bFirstRun)
        Pause();
}

void CSeVPLSrcCbxNode::Resume()
{
    if (m_eState != NodeStatePause)
        return;
    FirstInstance()->Resume();
    for (CSeVPLSrcNode* source : m_pSources)
        if (source)
            source->Resume();
    m_eState = NodeStatePlay;
}

// Lets the source of this instance finish its current pass. If the stream has not started or the
// loop cannot be broken, the whole context is stopped, a queued source included, since the sound
// would otherwise go on looping.
void CSeVPLSrcCbxNode::StopLooping(CSePBI* pbi)
{
    for (CSeVPLSrcNode* source : m_pSources) {
        if (!source || source->m_pCtx != pbi)
            continue;
        if (source->m_bIOReady && source->StopLooping() == SE_Success)
            return;
        Stop();
        return;
    }
}

void CSeVPLSrcCbxNode::SeekSource()
{
    // A sound that goes virtual and returns from its beginning does not take seeks, even while it
    // is audible.
    if (m_eVirtualBehavior == SeVirtualQueueBehavior_FromBeginning &&
        m_eBelowThresholdBehavior == SeBelowThresholdBehavior_SetAsVirtualVoice)
        return;
    if (m_pSources[0] && m_pSources[0]->Seek() != SE_Success)
        Stop();
}

// Updates the playing source and changes to the queued one in the same frame when the first has
// run out, so no frame is lost between them. Slot 0 must be filled.
SERESULT CSeVPLSrcCbxNode::Update(uint16_t frames, uint32_t& budget, bool& pause)
{
    pause = false;
    CSeVPLSrcNode* next = m_pSources[1];
    const CSeVPLSrcNode* first = m_pSources[0];
    // Voices still playing the first source's last data take the next
    // source's data behind it.
    if (next && !next->HasVoice() && next->m_bIOReady && first->HasVoice() && first->m_bLastBuffer &&
        !first->m_bWasStoppedSampleAccurately && !first->m_bDeferredDropVoices)
        next->ContinueOnVoices(*first);
    SERESULT r = m_pSources[0]->Update(frames, budget, pause, this);
    if (r == SE_Fail || m_bDoKillVoice)
        return SE_Fail;
    if (!m_pSources[1] || m_eState != NodeStatePlay)
        return r;
    // While the first source still plays, the queued one opens its stream early. SE_FormatNotReady
    // is expected there and ignored; another result than success replaces that of the first
    // source.
    if (r != SE_NoMoreData) {
        const SERESULT ahead = m_pSources[1]->TryEnsureStreamStarted();
        return ahead != SE_Success && ahead != SE_FormatNotReady ? ahead : r;
    }
    // The first source has finished: the queued one takes over in this frame
    // (with the voices it already plays on, if it shares them).
    if (m_pSources[1]->m_bSharesVoices) {
        // Ownership moves here. The pointers are cleared so that Term below frees nothing, and the
        // sharing flag is cleared so that ReleaseSharingSuccessor does not take the voices back.
        // The voice count stays the same.
        for (nn::snd::Voice*& voice : m_pSources[0]->m_pHwVoice)
            voice = nullptr;
        m_pSources[1]->m_bSharesVoices = false;
    }
    m_pSources[0]->Stop();
    m_pSources[0]->Term(CtxDestroyReasonFinished);
    CSeVPLSrcNode::Destroy(m_pSources[0]);
    m_pSources[0] = m_pSources[1];
    m_pSources[1] = nullptr;
    m_pSources[0]->NotifyCtxStart();
    m_pSources[0]->m_bPlaying = true;
    const SERESULT started = m_pSources[0]->TryEnsureStreamStarted();
    // The new source has taken slot 0 but cannot deliver yet; reporting a lack of data keeps the
    // context alive.
    if (started == SE_FormatNotReady)
        return SE_NoDataReady;
    if (started != SE_Success)
        return SE_Fail;
    bool secondPause = false;
    r = m_pSources[0]->Update(frames, budget, secondPause, this);
    pause = pause && secondPause;
    return m_bDoKillVoice ? SE_Fail : r;
}

// Both sources are told, because shared voices appear in both. Only the owner counts the loss.
void CSeVPLSrcCbxNode::OnVoiceKicked(nn::snd::Voice* voice)
{
    for (CSeVPLSrcNode* source : m_pSources)
        if (source)
            source->OnVoiceKicked(voice);
}

void CSeVPLSrcCbxNode::Term()
{
    for (CSeVPLSrcNode*& source : m_pSources) {
        if (!source)
            continue;
        // Slot 0 ends first and is cleared only after its Term, because ReleaseSharingSuccessor
        // finds the queued source through m_pSources and must take shared voices from it before
        // they are freed.
        source->Term(m_bDoKillVoice ? CtxDestroyReasonPlayFailed : CtxDestroyReasonFinished);
        CSeVPLSrcNode::Destroy(source);
        source = nullptr;
    }
}

// ---- environmental mix bus ----

SERESULT CSeVPLMixBusNode::Init(SeChannelMask channelMask)
{
    *this = CSeVPLMixBusNode{};
    // The assignment above overwrites the effect pointers without freeing them, so an effect still
    // in place has to be dropped beforehand.
    m_uChannelMask = channelMask;
    return SE_Success;
}

// Replaces the bus effect with the one set for the environment. No effect is a success and leaves
// the bus bare. The plug-in needs its parameters and context at Init, so those are made first; a
// failure once the plug-in exists goes through DropFx, which copes with a half-built state.
SERESULT CSeVPLMixBusNode::SetInsertFx(SeUniqueID envID, int32_t auxID)
{
    m_EnvID = envID;
    DropFx();
    SeFXDesc desc;
    m_BusContext.GetFX(envID, 0, desc);
    if (!desc.pFx || desc.pFx->m_FXID == SE_INVALID_PLUGIN_ID)
        return SE_Success;
    SE::ISePluginMemAlloc* lower = &SeFXMemAlloc::m_instanceLower;
    m_uiID = desc.pFx->m_FXID;
    SE::ISePlugin* plugin = nullptr;
    const SERESULT made = CSeEffectsMgr::Alloc(lower, m_uiID, plugin);
    if (made != SE_Success)
        return made;
    m_pEffect = static_cast<SE::ISeInPlaceEffectPlugin*>(plugin);
    if (desc.pFx->m_pParam) {
        // The effect gets its own copy, so that game-parameter changes reach this bus without
        // altering the shared settings.
        m_pFXParams = desc.pFx->m_pParam->Clone(lower);
        if (!m_pFXParams) {
            DropFx();
            return SE_Fail;
        }
        // A bus effect follows the global game-parameter values.
        desc.pFx->SubscribeRTPC(m_pFXParams, nullptr);
    }
    m_pBusFXContext = SeNew<CSeBusFXContext>(g_LEngineDefaultPoolId, this, 0, envID, static_cast<int8_t>(auxID));
    if (!m_pBusFXContext || m_pBusFXContext->LoadMedia(*desc.pFx) != SE_Success) {
        DropFx();
        return SE_Fail;
    }
    m_bBypass = desc.bIsBypassed;
    SeAudioFormat format = {SE_CORE_SAMPLERATE, m_uChannelMask, kFxBitsPerSample, kFxBlockAlign, kFxFloat, kFxPlanar};
    SERESULT result = m_pEffect->Init(lower, m_pBusFXContext, m_pFXParams, format);
    if (result == SE_Success)
        result = m_pEffect->Reset();
    if (result != SE_Success) {
        DropFx();
        return result;
    }
    m_AuxID = auxID;
    // The tail time is how long the effect still sounds after its input stops, and IsExpired
    // counts it down.
    m_TailDuration = m_TimeToLive = m_pEffect->GetTailTime();
    return SE_Success;
}

// Takes the effect down in the reverse of its dependencies: the plug-in ends before the context
// and parameters it was given, and the parameters are unsubscribed before they end so that no
// update reaches them afterwards. Missing parts are skipped, so it can be called at any stage and
// more than once.
void CSeVPLMixBusNode::DropFx()
{
    SE::ISePluginMemAlloc* lower = &SeFXMemAlloc::m_instanceLower;
    if (m_pEffect)
        m_pEffect->Term(lower);
    m_pEffect = nullptr;
    SeDelete(g_LEngineDefaultPoolId, m_pBusFXContext);
    m_pBusFXContext = nullptr;
    if (m_pFXParams && g_pRTPCMgr)
        g_pRTPCMgr->UnSubscribeRTPC(m_pFXParams);
    if (m_pFXParams)
        m_pFXParams->Term(lower);
    m_pFXParams = nullptr;
    m_uiID = UINT32_MAX;
}

void CSeVPLMixBusNode::ResetFxUsingMedia(const uint8_t* data)
{
    if (!m_pBusFXContext || !m_pBusFXContext->UsesMedia(data))
        return;
    // The effect is reset after the reload, so it does not go on with state built from the old
    // media. Effects that do not use this data are left running.
    m_pBusFXContext->ReloadMedia(data);
    if (m_pEffect)
        m_pEffect->Reset();
}

// Expects one call per elapsed interval and consumes the active flag, so senders must mark the bus
// again before each call. With a tail of 1000 ms and calls 400 ms apart, the idle calls leave 600,
// then 200, and the third reports expiry.
bool CSeVPLMixBusNode::IsExpired(uint32_t elapsedMs)
{
    if (m_bIsActive) {
        m_bIsActive = false;
        m_TimeToLive = m_TailDuration;
        return false;
    }
    // Comparing before subtracting keeps the unsigned remainder from wrapping below zero.
    if (elapsedMs >= m_TimeToLive)
        return true;
    m_TimeToLive -= elapsedMs;
    return false;
}
