/*
 * Plays media from an automatic stream: StartStream opens it and parses the header, and each
 * GetBuffer call takes back what the DSP has played and queues more. Mono wave buffers point
 * straight into stream memory, which stays held until played; stereo is de-interleaved into
 * ring-buffer planes and the stream buffer goes back as soon as it is copied. Reading runs ahead
 * of playing, so m_uLoopCnt and m_uFileOffset describe the read side, while m_uCurSample and
 * m_uLoopCntForMarkers follow what is heard. While virtual, TimeSkip moves these positions without
 * reading, and VirtualOff seeks the stream to match. The PCM and ADPCM classes supply header
 * parsing and the conversions between bytes and samples.
 */
#include "SoundEngine/SeAudiolib/CSeSrcFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"
#include "SoundEngine/SeAudiolib/SeFileParser.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "StreamManager/ISeStreamMgr.h"

namespace {

constexpr uint32_t kBytesPerPCMSample = 2;
constexpr uint32_t kMaxChannels = SE_MAX_VOICE_CHANNELS;
// Wave buffers hold at most this many frames.
constexpr uint32_t kMaxWaveBufferFrames = 896;
// De-interleaving planes: 2,688 frames per channel.
constexpr uint16_t kPCMPlaneBytes = 5376;
// With 8-byte frames of 14 samples this is 192 frames, the same 2,688 samples per channel as the
// PCM plane, or three full wave buffers.
constexpr uint16_t kADPCMPlaneBytes = 1536;
// Stream creation.
constexpr float kInitialThroughput = 1.0f;
// Mono plays out of the stream's own buffers, so one stays held while the next is read; stereo
// copies its data and gives the buffer back.
constexpr uint8_t kMinBuffersMono = 2;
constexpr uint8_t kMinBuffersStereo = 1;
constexpr uint32_t kMinStreamBufferSize = 3584;
constexpr uint32_t kStreamBlockSize = 8;
constexpr uint32_t kCompanyExternal = 1;
constexpr float kMaxStreamPriority = 100.0f;
// ADPCM streams ask for buffers of at least 512 bytes per channel.
constexpr uint32_t kADPCMMinBufferPerChannel = 512;
constexpr float kMsPerSecond = 1000.0f;
constexpr float kCentsPerOctave = 1200.0f;

uint32_t ReadU32(const uint8_t* at)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
    // sign bit of an int.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

SePriority StreamPriority(float priority)
{
    // Held to 0 to 100 before the conversion: 130 becomes 100.
    return static_cast<SePriority>(std::clamp(priority, 0.0f, kMaxStreamPriority));
}

} // namespace

CSeSrcFileBase::CSeSrcFileBase(CSePBI* pbi) : CSeSrcBaseEx(pbi) {}

CSeSrcFileBase::~CSeSrcFileBase()
{
    // StopStream clears the pointer after destroying the stream, so it is not destroyed twice.
    if (m_pStream)
        m_pStream->Destroy();
}

// ---- stream ----

void CSeSrcFileBase::SetStreamThroughput(float bytesPerMs)
{
    SeAutoStmHeuristics heuristics;
    // The heuristics are read, changed and written back, so fields not named here keep their
    // values. The loop bounds come from SetStreamLoop, which therefore has to run first.
    m_pStream->GetHeuristics(heuristics);
    heuristics.fThroughput = bytesPerMs;
    heuristics.uMinNumBuffers = m_uNumChannels == 1 ? kMinBuffersMono : kMinBuffersStereo;
    heuristics.priority = StreamPriority(m_pCtx->m_PriorityInfoCurrent.currentPriority.priority);
    const bool loops = m_pCtx->m_LoopCount != 1;
    heuristics.uLoopStart = loops ? m_uStmLoopStart : 0;
    heuristics.uLoopEnd = loops ? m_uStmLoopEnd : 0;
    m_pStream->SetHeuristics(heuristics);
}

void CSeSrcFileBase::SetStreamLoop(uint32_t loopStartByte, uint32_t loopEndByte)
{
    m_uStmLoopStart = loopStartByte;
    m_uStmLoopEnd = loopEndByte;
}

SERESULT CSeSrcFileBase::StartStream()
{
    // The caller may repeat StartStream while it returns SE_FormatNotReady. Each call resumes
    // where the last one stopped: at creating the stream, at waiting for the first buffer, or at
    // waiting for enough buffered data.
    if (!m_bFormatReady) {
        if (m_pStream && m_bIsFirstBufferPending) {
            const SERESULT result = ProcessFirstBuffer();
            if (result != SE_Success)
                return result;
        } else {
            // The media is named either by a file name or by a file ID; without both there is
            // nothing to open.
            if (!CtxFileName() && CtxMedia().uFileID == UINT32_MAX)
                return SE_Fail;
            SE::ISeStreamMgr* manager = SE::ISeStreamMgr::m_pStreamMgr;
            if (!manager)
                return SE_Fail;
            SeAutoStmHeuristics heuristics;
            heuristics.fThroughput = kInitialThroughput;
            heuristics.uMinNumBuffers = m_uNumChannels == 1 ? kMinBuffersMono : kMinBuffersStereo;
            heuristics.priority = StreamPriority(m_pCtx->m_PriorityInfoCurrent.currentPriority.priority);
            SeAutoStmBufSettings buffers;
            buffers.uBufferSize = 0;
            buffers.uMinBufferSize = kMinStreamBufferSize;
            buffers.uBlockSize = kStreamBlockSize;
            SeFileSystemFlags flags;
            flags.uCompanyID = CtxMedia().bExternallySupplied ? kCompanyExternal : 0;
            flags.uCodecID = m_pCtx->m_pSource->GetPluginID() >> SE_PLUGIN_NUMBER_SHIFT;
            flags.bIsLanguageSpecific = CtxMedia().bIsLanguageSpecific;
            const SERESULT created =
                CtxFileName()
                    ? manager->CreateAuto(CtxFileName(), &flags, heuristics, &buffers, m_pStream, false)
                    : manager->CreateAuto(CtxMedia().uFileID, &flags, heuristics, &buffers, m_pStream, false);
            if (created != SE_Success || !m_pStream) {
                m_pStream = nullptr;
                return SE_Fail;
            }
            // With a seek pending the prefetched start is not used, and the first stream buffer
            // supplies the header instead.
            if (CtxMedia().bPrefetch && !m_pCtx->m_bSeekDirty && m_pCtx->m_pDataPtr) {
                // The bank keeps the start of the file: play it while the
                // stream reads on after it.
                const uint8_t* data = m_pCtx->m_pDataPtr;
                const SERESULT parsed = ParseHeader(data, m_pCtx->m_uDataSize, m_pCtx->m_LoopCount);
                if (parsed != SE_Success)
                    return parsed;
                // Cut down to whole blocks so that the stream takes over on a frame boundary:
                // 10,010 bytes with 16-byte blocks become 10,000.
                uint32_t size = m_pCtx->m_uDataSize - m_pCtx->m_uDataSize % m_uBlockSize;
                // When the prefetched bytes end inside the header, nothing is played from memory
                // and the stream begins at the first media byte.
                if (size <= m_ulDataOffset)
                    size = m_ulDataOffset;
                int64_t real = 0;
                // The stream is positioned before the prefetched bytes are processed, because a
                // loop end inside them makes ProcessStreamBuffer move it to the loop start, and
                // that position has to stand.
                if (m_pStream->SetPosition(size, SE_MoveBegin, &real) != SE_Success)
                    return SE_Fail;
                uint32_t rounding = 0;
                if (m_ulDataOffset < size) {
                    // The bytes begin with the header, so its length in frames is skipped.
                    m_uStmCorrection = DataOffsetFrames();
                    if (ProcessStreamBuffer(data, size, rounding) != SE_Success)
                        return SE_Fail;
                    // These bytes belong to the bank and not to the stream, so the first release
                    // that would follow them must not reach the stream.
                    m_bSkipBufferRelease = true;
                }
                if (!m_bIsNextStmRefillAtLoopStart && !m_bIsLastStmBuffer) {
                    // The stream reads on from a block boundary at or before
                    // the end of the prefetched bytes.
                    m_uFileOffset = BytesToSampleOffset(static_cast<uint32_t>(real));
                    // Frames between where the stream really landed and where the prefetched bytes
                    // end, to be skipped in its first buffer. With 4-byte blocks, a size of 10,000
                    // and a landing at 9,728, that is 2,500 - 2,432 = 68 frames.
                    m_uStmCorrection = BytesToSampleOffset(size) - m_uFileOffset;
                }
                // Success is returned without waiting here; GetBuffer holds playback back while
                // this flag is set.
                m_bWaitForStreamBuffering = m_pCtx->m_bRequiresPreBuffering;
                m_bFormatReady = true;
                m_pStream->Start();
                return SE_Success;
            }
            if (m_pStream->Start() != SE_Success)
                return SE_Fail;
            const SERESULT result = ProcessFirstBuffer();
            if (result != SE_Success)
                return result;
        }
    }
    if (!m_bWaitForStreamBuffering)
        return SE_Success;
    uint32_t buffered = 0;
    const SERESULT status = m_pStream->QueryBufferingStatus(buffered);
    if (status == SE_DataReady || status == SE_NoDataReady) {
        uint32_t rounding = 0;
        // Bytes already taken from the stream but not yet queued count towards the buffering as
        // well.
        const uint32_t held = SampleOffsetToFileOffset(m_uNumStmSamplesLeft, rounding);
        return uint64_t{buffered} + held < m_pStream->GetNominalBuffering() ? SE_FormatNotReady : SE_Success;
    }
    // A stream with no more data will not fill any further, so it counts as ready.
    return status == SE_NoMoreData ? SE_Success : status;
}

SERESULT CSeSrcFileBase::ProcessFirstBuffer()
{
    m_bWaitForStreamBuffering = m_pCtx->m_bRequiresPreBuffering;
    void* data = nullptr;
    uint32_t size = 0;
    const SERESULT got = m_pStream->GetBuffer(data, size, false);
    if (got == SE_NoDataReady) {
        // StartStream sees this flag on its next call and comes back here instead of creating a
        // second stream.
        m_bIsFirstBufferPending = true;
        return SE_FormatNotReady;
    }
    if (got != SE_DataReady && got != SE_NoMoreData)
        return SE_Fail;
    m_bIsFirstBufferPending = false;
    if (!data)
        return SE_InvalidFile;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The header has to lie whole in this first buffer, since it is parsed from these bytes alone.
    const SERESULT parsed = ParseHeader(bytes, size, m_pCtx->m_LoopCount);
    if (parsed != SE_Success)
        return parsed;
    uint32_t rounding = 0;
    if (!m_pCtx->m_bSeekDirty) {
        // The buffer starts at the beginning of the file, so the frames to skip are those the
        // header takes up.
        m_uStmCorrection = DataOffsetFrames();
        if (ProcessStreamBuffer(bytes, size, rounding) != SE_Success)
            return SE_Fail;
        m_bFormatReady = true;
        return SE_Success;
    }
    // This also sets m_uLoopCnt to the passes left from the target, which SeekStream needs for the
    // loop hint. No loop-back has been read ahead yet, so the marker count starts at 0.
    const uint32_t target = GetSourceOffset();
    m_uLoopCntForMarkers = 0;
    if (target >= m_uTotalNumSamples)
        return SE_Fail;
    if (SeekStream(target, rounding) != SE_Success)
        return SE_Fail;
    // The buffer in hand held the header and the start of the media; after the seek, its samples
    // are not played.
    ReleaseStreamBuffer();
    m_uNumStmSamplesLeft = 0;
    ClearCtxSeek();
    // ClearCtxSeek comes first, then the samples by which the target lies inside its ADPCM frame
    // are stored as the seek position. For PCM this is 0.
    m_pCtx->m_uSeekPosition = rounding;
    m_bFormatReady = true;
    return SE_Success;
}

bool CSeSrcFileBase::AllQueued() const
{
    // In stereo, the stream may be used up while the planes still hold data that has not been
    // queued.
    return m_bIsLastStmBuffer && m_uNumStmSamplesLeft == 0 &&
           (m_uNumChannels == 1 || m_doubleBuffer.GetSubmitAvail() == 0);
}

uint32_t CSeSrcFileBase::PassEnd() const
{
    // The last pass runs on through the tail to the end of the media; earlier ones stop after the
    // inclusive loop end. The result counts from the start of the file, header included, like
    // m_uFileOffset.
    const uint32_t pass = m_uLoopCnt == 1 ? m_uTotalNumSamples : m_uLoopEndSample + 1;
    return DataOffsetFrames() + pass;
}

SERESULT CSeSrcFileBase::ProcessStreamBuffer(const uint8_t* buffer, uint32_t size, uint32_t& roundingError)
{
    // A buffer read after a loop-back begins the next pass: mono DSP-ADPCM
    // queues it with the loop context (stereo cuts its planes instead).
    if (m_bIsNextStmRefillAtLoopStart && m_uNumChannels == 1 && VoiceFormat() == nn::snd::SAMPLE_FORMAT_ADPCM)
        m_bNextSubmitStartsPass = true;
    // Taken before the loop count is lowered below, since the buffer belongs to the pass now being
    // read.
    const uint32_t end = PassEnd();
    const uint32_t frames = BytesToSampleOffset(size);
    const uint32_t begin = m_uFileOffset;
    m_uFileOffset += frames;
    uint32_t rounding = 0;
    // The address of the first frame to play, and the frames the DSP plays
    // from it (ADPCM starts on the 14-sample frame that holds it).
    const uint32_t skipBytes = SampleOffsetToFileOffset(m_uStmCorrection, rounding);
    // ADPCM can only start on a frame: a correction of 30 samples skips 2 frames, or 28 samples,
    // and the other 2 are played.
    const uint32_t skip = BytesToSampleOffset(skipBytes);
    m_bIsNextStmRefillAtLoopStart = false;
    // Outside input: a header (or a skip) longer than the buffer.
    if (skipBytes > size)
        return SE_Fail;
    m_pNextAddress = buffer + skipBytes;
    m_uNumStmSamplesLeft = frames - skip;
    if (m_uFileOffset < end) {
        m_uStmCorrection = 0;
        return SE_Success;
    }
    // The buffer reaches the end of the pass.
    const uint64_t first = uint64_t{begin} + skip;
    // Example: a header of 20 frames and a loop end of 4,999 put the pass end at 5,020. A buffer
    // of 1,000 frames that begins at 4,500 then has 520 to play. A skip that already reaches the
    // end leaves 0.
    m_uNumStmSamplesLeft = first < end ? static_cast<uint32_t>(end - first) : 0;
    m_uStmCorrection = 0;
    if (m_uLoopCnt == 1) {
        m_bIsLastStmBuffer = true;
        return SE_Success;
    }
    // Loop the stream back to the loop start.
    const uint32_t loopByte = SampleOffsetToFileOffset(m_uLoopStartSample, roundingError);
    int64_t real = 0;
    if (m_pStream->SetPosition(int64_t{m_ulDataOffset} + loopByte, SE_MoveBegin, &real) != SE_Success)
        return SE_Fail;
    const uint32_t realFrames = BytesToSampleOffset(static_cast<uint32_t>(real));
    // The stream may land before the requested byte, and the difference is skipped in the next
    // buffer. With the loop start at file frame 1,020 and a landing at 1,016, that is 4 frames.
    m_uStmCorrection = m_uLoopStartSample + DataOffsetFrames() - realFrames;
    m_uFileOffset = realFrames;
    // A count of 0 loops forever and must not be lowered.
    if (m_uLoopCnt > 1)
        --m_uLoopCnt;
    // The voices have not reached this loop-back yet; AdvanceCurrentSample takes it off once the
    // play position crosses the loop end.
    ++m_uLoopCntForMarkers;
    m_bIsNextStmRefillAtLoopStart = true;
    // On the last pass the stream should no longer expect a jump at the loop end but read on into
    // the tail.
    if (m_uLoopCnt == 1)
        UpdateStreamLoopHeuristic();
    return SE_Success;
}

SERESULT CSeSrcFileBase::SeekStream(uint32_t target, uint32_t& roundingError)
{
    // The byte is that of the ADPCM frame holding the target. Target 100 lies in frame 7, which
    // starts at sample 98, so the rounding error is 2.
    const uint32_t byte = SampleOffsetToFileOffset(target, roundingError);
    int64_t real = 0;
    if (m_pStream->SetPosition(int64_t{m_ulDataOffset} + byte, SE_MoveBegin, &real) != SE_Success)
        return SE_Fail;
    m_uCurSample = target;
    m_uFileOffset = BytesToSampleOffset(static_cast<uint32_t>(real));
    // Whatever lies between the landing position and the target is skipped by the next
    // ProcessStreamBuffer call.
    m_uStmCorrection = target + DataOffsetFrames() - m_uFileOffset;
    UpdateStreamLoopHeuristic();
    m_bWaitForStreamBuffering = m_pCtx->m_bRequiresPreBuffering;
    return SE_Success;
}

void CSeSrcFileBase::ReleaseStreamBuffer()
{
    // Set after a start from prefetched bytes: the first release then stands for those bytes and
    // no stream buffer is given back.
    if (m_bSkipBufferRelease)
        m_bSkipBufferRelease = false;
    else if (m_pStream)
        m_pStream->ReleaseBuffer();
}

void CSeSrcFileBase::FreePlanes()
{
    // The cuts are positions in the planes and mean nothing once the planes are gone.
    m_doubleBuffer.Free();
    m_uFirstCut = 0;
    m_uNumCuts = 0;
}

void CSeSrcFileBase::ReleaseHeldBuffers()
{
    // Both callers stop the stream first and then drop m_uNumStmSamplesLeft, because
    // m_pNextAddress points into a buffer that is returned here.
    m_bSkipBufferRelease = false;
    if (!m_pStream)
        return;
    while (m_pStream->ReleaseBuffer() == SE_Success) {
    }
}

void CSeSrcFileBase::StopStream()
{
    if (m_pStream) {
        m_pStream->Destroy();
        m_pStream = nullptr;
    }
    // A later StartStream then begins again with creating the stream.
    m_bFormatReady = false;
    FreePlanes();
    CSeSrcBaseEx::StopStream();
}

SERESULT CSeSrcFileBase::StopLooping()
{
    // PassEnd now reaches to the end of the media, so the pass being read goes on into the tail.
    // If the stream has already been moved back to the loop start, that pass is still played.
    m_uLoopCnt = 1;
    if (m_pStream) {
        SeAutoStmHeuristics heuristics;
        m_pStream->GetHeuristics(heuristics);
        heuristics.uLoopStart = 0;
        heuristics.uLoopEnd = 0;
        m_pStream->SetHeuristics(heuristics);
    }
    return SE_Success;
}

uint32_t CSeSrcFileBase::GetDuration() const
{
    return DurationMs(m_uTotalNumSamples);
}

uint32_t CSeSrcFileBase::GetDurationNoLoop() const
{
    return DurationNoLoopMs(m_uTotalNumSamples);
}

// ---- voices ----

SERESULT CSeSrcFileBase::AcquireVoice(int32_t frameOffset)
{
    // The planes are allocated before the voices are taken, so a failed allocation leaves no voice
    // held. They may already exist, in which case they are kept.
    if (m_uNumChannels > 1 && !m_doubleBuffer.m_pDoubleBuffer[0]) {
        const SERESULT made = m_doubleBuffer.Alloc(DoubleBufferSize(), m_uNumChannels);
        if (made != SE_Success)
            return made;
    }
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    const SERESULT result = GetHardwareVoices(VoiceFormat(), rate);
    if (result != SE_Success)
        return result;
    // This comes before the first media buffer, which for ADPCM must carry the decoder's start
    // state.
    PrepareVoices();
    SubmitStartSilence(frameOffset);
    SetPitch(rate);
    // The voices start with at most the silence queued; the media follows with the next GetBuffer.
    SetHwState(nn::snd::Voice::STATE_PLAY);
    return SE_Success;
}

void CSeSrcFileBase::ContinueOnVoices(const CSeVPLSrcNode& previous)
{
    if (m_uNumChannels > 1 && !m_doubleBuffer.m_pDoubleBuffer[0] &&
        m_doubleBuffer.Alloc(DoubleBufferSize(), m_uNumChannels) != SE_Success)
        return;
    // If the planes or the voices cannot be had, the source just returns without queuing anything.
    if (!ShareVoicesOf(previous))
        return;
    PrepareVoices();
    // A stream that fails here fails again at this source's first update,
    // which stops the context.
    if (m_uNumChannels > 1)
        DSPControlStereo();
    else
        DSPControlMono();
}

void CSeSrcFileBase::OnSharedVoicesLost()
{
    // What was queued on them is read again from where this source starts.
    VirtualOn(SeVirtualQueueBehavior_Resume);
    // Passing false resumes at m_uCurSample and not at the instance's seek.
    VirtualOff(SeVirtualQueueBehavior_Resume, false);
}

SERESULT CSeSrcFileBase::FetchStreamBuffer()
{
    // On success there may still be no frames, when the stream has nothing ready or has ended;
    // callers check m_uNumStmSamplesLeft. The loop goes round again when a buffer lies wholly in
    // skipped frames or past the pass end.
    while (m_uNumStmSamplesLeft == 0 && !m_bIsLastStmBuffer) {
        // The instance's priority can change while it plays, so it is passed on before each
        // request.
        SeAutoStmHeuristics heuristics;
        m_pStream->GetHeuristics(heuristics);
        heuristics.priority = StreamPriority(m_pCtx->m_PriorityInfoCurrent.currentPriority.priority);
        m_pStream->SetHeuristics(heuristics);
        void* data = nullptr;
        uint32_t size = 0;
        const SERESULT got = m_pStream->GetBuffer(data, size, false);
        if (got == SE_NoDataReady)
            return SE_Success;
        // Only an end without data finishes the source here; SE_NoMoreData that comes with a
        // buffer is processed like any other.
        if (got == SE_NoMoreData && !data) {
            // The file ends before the media its header describes: what
            // was queued is the end.
            m_bIsLastStmBuffer = true;
            return SE_Success;
        }
        if (got != SE_DataReady && got != SE_NoMoreData)
            return SE_Fail;
        uint32_t rounding = 0;
        if (ProcessStreamBuffer(static_cast<const uint8_t*>(data), size, rounding) != SE_Success)
            return SE_Fail;
        if (m_uNumStmSamplesLeft > 0)
            break;
        // Nothing of it plays: it goes back with the last buffer queued
        // (stream buffers are given back oldest first), or now.
        if (m_uNumChannels == 1 && m_uNumBuffer > 0) {
            // The ring size is added before the subtraction so that a next index of 0 wraps to the
            // last entry.
            const uint32_t newest = (m_uNextBuffer + SE_NUM_WAVE_BUFFERS - 1) % SE_NUM_WAVE_BUFFERS;
            // In mono, userParam counts the stream buffers to give back once this wave buffer has
            // been played. A value of 1 becomes 2 here, and GetBuffer then releases both.
            ++m_aBuffers[newest][0].userParam;
        } else {
            ReleaseStreamBuffer();
        }
    }
    return SE_Success;
}

SERESULT CSeSrcFileBase::DSPControlMono()
{
    while (m_uNumBuffer < SE_NUM_WAVE_BUFFERS) {
        if (FetchStreamBuffer() != SE_Success)
            return SE_Fail;
        if (m_uNumStmSamplesLeft == 0)
            break;
        // A wave buffer takes at most 896 frames, which is 64 whole ADPCM frames, so the next
        // piece starts on a frame boundary too. 2,000 frames go out as 896, 896 and 208.
        const uint32_t n = std::min(m_uNumStmSamplesLeft, kMaxWaveBufferFrames);
        const bool empties = n == m_uNumStmSamplesLeft;
        const bool last = empties && m_bIsLastStmBuffer;
        // Just the piece that empties the stream buffer carries 1, because the earlier pieces
        // still share that memory with it.
        SubmitFrames(m_pNextAddress, n, 0, empties ? 1 : 0, last);
        uint32_t rounding = 0;
        const uint32_t bytes = SampleOffsetToFileOffset(n, rounding);
        nn::snd::FlushDataCache(reinterpret_cast<uintptr_t>(m_pNextAddress), bytes);
        m_pNextAddress += bytes;
        m_uNumStmSamplesLeft -= n;
    }
    return SE_Success;
}

void CSeSrcFileBase::CutPlanesAtPassEnd(uint16_t writtenEnd)
{
    // DSP-ADPCM passes may end inside a frame, and a loop pass starts again
    // from the loop context: both need a wave buffer to end there.
    if (VoiceFormat() != nn::snd::SAMPLE_FORMAT_ADPCM || m_uNumStmSamplesLeft != 0 ||
        !(m_bIsNextStmRefillAtLoopStart || m_bIsLastStmBuffer))
        return;
    // DSPControlStereo stops filling while the cut ring is full, so there is room for one more.
    BU_ASSERT(m_uNumCuts < SE_MAX_PLANE_CUTS, "plane cut ring overrun");
    SePlaneCut& cut = m_aCuts[(m_uFirstCut + m_uNumCuts) % SE_MAX_PLANE_CUTS];
    // A write that ends exactly at the end of the plane gives position 0.
    cut.uPos = static_cast<uint16_t>(writtenEnd % m_doubleBuffer.m_Bufferallocsize);
    // m_uTailPad comes from the latest CopyToPlanes, so the cut has to be recorded right after
    // that copy.
    cut.uPad = static_cast<uint16_t>(m_uTailPad);
    cut.bLoopBack = m_bIsNextStmRefillAtLoopStart;
    ++m_uNumCuts;
}

bool CSeSrcFileBase::SubmitToCut(uint16_t bytes)
{
    if (m_uNumCuts == 0)
        return false;
    const SePlaneCut cut = m_aCuts[m_uFirstCut];
    const uint16_t size = m_doubleBuffer.m_Bufferallocsize;
    // The plane size is added before subtracting so that a cut behind the submit position counts
    // as ahead, round the ring.
    uint32_t toCut = (cut.uPos + size - m_doubleBuffer.m_uSubmitPos) % size;
    // A cut at the submit position lies a whole plane ahead.
    if (toCut == 0)
        toCut = size;
    // A cut beyond the available bytes or one wave buffer is left for later. DSPControlStereo then
    // queues an ordinary piece, which is shorter than the distance and so does not run over the
    // cut.
    if (toCut > bytes || PlaneBytesToFrames(toCut) > kMaxWaveBufferFrames)
        return false;
    // The padding samples of the last frame are not played. From 1,200 to a cut at 1,304 there are
    // 104 bytes, or 182 samples; with a padding of 5, 177 are queued, while the submit position
    // still moves by all 104 bytes.
    const uint32_t frames = PlaneBytesToFrames(toCut) - cut.uPad;
    // A cut without a loop-back marks the end of the media, so its buffer is the last.
    SubmitFrames(m_doubleBuffer.m_pDoubleBuffer[0] + m_doubleBuffer.m_uSubmitPos, frames, size, toCut,
                 !cut.bLoopBack);
    m_doubleBuffer.AdvanceSubmitPos(static_cast<uint16_t>(toCut));
    m_uFirstCut = static_cast<uint8_t>((m_uFirstCut + 1) % SE_MAX_PLANE_CUTS);
    --m_uNumCuts;
    // After a loop-back the next buffer has to start from the loop's decoder state.
    m_bNextSubmitStartsPass = cut.bLoopBack;
    return true;
}

SERESULT CSeSrcFileBase::DSPControlStereo()
{
    // First the planes are filled from the stream, then whatever they hold is queued as wave
    // buffers. A full cut ring also stops the filling until cuts have been queued.
    while (m_doubleBuffer.GetWriteAvail() > 0 && m_uNumCuts < SE_MAX_PLANE_CUTS) {
        if (FetchStreamBuffer() != SE_Success)
            return SE_Fail;
        if (m_uNumStmSamplesLeft == 0)
            break;
        const uint16_t at = m_doubleBuffer.m_uWritePos;
        uint16_t written = 0;
        const uint32_t used = CopyToPlanes(m_doubleBuffer.GetWriteAvail(), written);
        // The DSP reads memory and not the CPU cache, so the bytes are written out before they are
        // queued below.
        for (uint32_t c = 0; c < m_uNumChannels; ++c)
            nn::snd::FlushDataCache(reinterpret_cast<uintptr_t>(m_doubleBuffer.m_pDoubleBuffer[c] + at), written);
        // Lowered before the cut is recorded, because a cut is due only when nothing of the pass
        // remains.
        m_uNumStmSamplesLeft -= used;
        CutPlanesAtPassEnd(static_cast<uint16_t>(at + written));
        // Everything has been copied into the planes, so no wave buffer refers to the stream
        // buffer.
        if (m_uNumStmSamplesLeft == 0)
            ReleaseStreamBuffer();
        m_doubleBuffer.AdvanceWritePos(written);
    }
    while (m_uNumBuffer < SE_NUM_WAVE_BUFFERS) {
        const bool end = m_bIsLastStmBuffer && m_uNumStmSamplesLeft == 0;
        const uint16_t bytes = m_doubleBuffer.GetSubmitAvail();
        // Cuts go first: a pass end needs its own buffer end even when more data follows.
        if (SubmitToCut(bytes))
            continue;
        // Data past the end of the plane: what lies before it goes now.
        const bool wraps = m_doubleBuffer.m_bFull || m_doubleBuffer.m_uWritePos < m_doubleBuffer.m_uSubmitPos;
        const uint32_t available = PlaneBytesToFrames(bytes);
        // A piece shorter than 896 frames waits for more data, unless the media has ended or the
        // rest continues at the start of the plane.
        if (available == 0 || (available < kMaxWaveBufferFrames && !end && !wraps))
            break;
        const uint32_t n = std::min(available, kMaxWaveBufferFrames);
        const uint16_t advance = static_cast<uint16_t>(FramesToPlaneBytes(n));
        // PCM records no cuts, so its last buffer is recognised here, when it reaches the write
        // position. In a plane of 5,376 bytes, a submit position of 4,480 plus 896 bytes wraps to
        // 0 and matches a write position of 0.
        const bool last = end && m_uNumCuts == 0 &&
                          (m_doubleBuffer.m_uSubmitPos + advance) % m_doubleBuffer.m_Bufferallocsize ==
                              m_doubleBuffer.m_uWritePos;
        // The user parameter holds the plane bytes of this buffer, which GetBuffer later adds to
        // the read position.
        SubmitFrames(m_doubleBuffer.m_pDoubleBuffer[0] + m_doubleBuffer.m_uSubmitPos, n,
                     m_doubleBuffer.m_Bufferallocsize, advance, last);
        m_doubleBuffer.AdvanceSubmitPos(advance);
    }
    return SE_Success;
}

SERESULT CSeSrcFileBase::GetBuffer(uint32_t frames)
{
    if (m_bWaitForStreamBuffering) {
        uint32_t buffered = 0;
        const SERESULT status = m_pStream->QueryBufferingStatus(buffered);
        if (status == SE_DataReady || status == SE_NoDataReady) {
            uint32_t rounding = 0;
            const uint32_t held = SampleOffsetToFileOffset(m_uNumStmSamplesLeft, rounding);
            // Until enough is buffered nothing is queued, and neither position nor markers move.
            if (uint64_t{buffered} + held < m_pStream->GetNominalBuffering())
                return SE_NoDataReady;
        } else if (status != SE_NoMoreData) {
            return status;
        }
        m_bWaitForStreamBuffering = false;
    }
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    UpdateAllSourceParams(rate);
    const float ratio = GetPitchSRRatio(rate);
    // What has been played is taken back before refilling, since this frees wave buffers and plane
    // space. The number means plane bytes in stereo and stream buffers in mono.
    const uint32_t released = ReleaseData();
    SERESULT result = SE_Success;
    if (m_uNumChannels > 1) {
        // Stereo wave buffers carry the plane bytes they hold.
        if (released > 0)
            m_doubleBuffer.AdvanceReadPos(static_cast<uint16_t>(released));
        result = DSPControlStereo();
    } else {
        for (uint32_t i = 0; i < released; ++i)
            ReleaseStreamBuffer();
        result = DSPControlMono();
    }
    if (result != SE_Success)
        return SE_Fail;
    // Nothing is queued although the media has not ended: the stream is late. The play position
    // stays put, so markers are not reported ahead of the sound.
    if (m_uNumBuffer == 0 && !m_bLastBuffer && !AllQueued())
        return SE_NoDataReady;
    // An offset of -1 means that no stop is pending. Reading clears it, so it is acted on once.
    if (const int32_t stopOffset = m_pCtx->GetAndClearStopOffset(); stopOffset != -1)
        StopVoicesSampleAccurate(stopOffset);
    // The ratio turns output frames into media frames: at 0.5, 256 output frames move the position
    // by 128.
    return UpdateMarkersAndPosition(static_cast<uint32_t>(ratio * static_cast<float>(frames)));
}

void CSeSrcFileBase::AdvanceCurrentSample(uint32_t frames)
{
    uint32_t advance = frames;
    // Without a loop-back waiting, the position runs past the loop end into the tail. Example for
    // a loop of 1,000 to 4,999: from 4,900, an advance of 256 reports the markers in 4,900 to
    // 4,999, then goes on from 1,000 with the other 156 and ends at 1,156.
    if (m_uLoopCntForMarkers > 0 && uint64_t{m_uCurSample} + advance > m_uLoopEndSample) {
        // A position already past the loop end has nothing left to play before the wrap.
        const uint32_t toEnd = m_uCurSample <= m_uLoopEndSample ? m_uLoopEndSample + 1 - m_uCurSample : 0;
        NotifyMarkers(m_uCurSample, m_uLoopEndSample + 1);
        advance = advance > toEnd ? advance - toEnd : 0;
        m_uCurSample = m_uLoopStartSample;
        --m_uLoopCntForMarkers;
    }
    NotifyMarkers(m_uCurSample, m_uCurSample + advance);
    m_uCurSample += advance;
}

SERESULT CSeSrcFileBase::UpdateMarkersAndPosition(uint32_t frames)
{
    // Reported before the advance, so it is the position at the start of this block. The pitch is
    // in cents: 1,200 gives a rate of 2, and -1,200 gives 0.5.
    UpdatePositionInfo(std::exp2(m_fPitch / kCentsPerOctave), m_uCurSample, m_uTotalNumSamples);
    AdvanceCurrentSample(frames);
    const bool playing = HasVoice() && m_pHwVoice[0]->IsPlaying();
    // Everything queued has been played once the last buffer is back.
    if ((m_bLastBuffer || AllQueued()) && m_uNumBuffer == 0)
        return SE_NoMoreData;
    // The position is only counted and may reach the end before the DSP does, so the source lasts
    // until the voice has stopped.
    if ((m_uCurSample >= m_uTotalNumSamples || m_bWasStoppedSampleAccurately) && !playing)
        return SE_NoMoreData;
    return SE_DataReady;
}

// ---- virtual time ----

SERESULT CSeSrcFileBase::TimeSkip(uint32_t frames)
{
    // Media not started yet has no time to follow.
    if (!m_bFormatReady)
        return SE_DataReady;
    // A stop that is due while virtual ends the source at once, as there is no voice to stop at an
    // exact sample.
    if (m_bWasStoppedSampleAccurately || m_pCtx->GetAndClearStopOffset() != -1)
        return SE_NoMoreData;
    const uint32_t rate = m_pCtx->m_sMediaFormat.uSampleRate;
    const uint32_t skip = static_cast<uint32_t>(GetPitchSRRatio(rate) * static_cast<float>(frames));
    SERESULT result = SE_DataReady;
    // The rest of the media is already in hand, so the skip uses up its samples.
    if (m_bIsLastStmBuffer) {
        const uint32_t used = std::min(skip, m_uNumStmSamplesLeft);
        uint32_t rounding = 0;
        m_pNextAddress += SampleOffsetToFileOffset(used, rounding);
        m_uNumStmSamplesLeft -= used;
        result = m_uNumStmSamplesLeft == 0 ? SE_NoMoreData : SE_DataReady;
    } else {
        // The stream is not read here; the file offset only serves to notice the end of a pass.
        m_uFileOffset += skip;
        if (m_uFileOffset >= PassEnd()) {
            if (m_uLoopCnt == 1) {
                m_bIsLastStmBuffer = true;
                result = SE_NoMoreData;
            } else {
                m_uFileOffset = DataOffsetFrames() + m_uLoopStartSample;
                if (m_uLoopCnt > 1)
                    --m_uLoopCnt;
                // Counted before TimeSkipMarkers runs, since the current sample wraps only while a
                // loop-back is waiting.
                ++m_uLoopCntForMarkers;
            }
        }
    }
    TimeSkipMarkers(skip, m_uTotalNumSamples);
    return result;
}

void CSeSrcFileBase::TimeSkipMarkers(uint32_t frames, uint32_t total)
{
    UpdatePositionInfo(std::exp2(m_fPitch / kCentsPerOctave), m_uCurSample, total);
    AdvanceCurrentSample(frames);
}

SERESULT CSeSrcFileBase::VirtualOn(SeVirtualQueueBehavior behavior)
{
    if (!m_pStream || !m_bFormatReady)
        return SE_Success;
    m_pStream->Stop();
    ReleaseHeldBuffers();
    // The samples left lay in the buffers just given back.
    m_uNumStmSamplesLeft = 0;
    m_bIsLastStmBuffer = false;
    // Loop-backs the stream made ahead of the current sample are undone:
    // the time skip counts the passes from the current sample again.
    if (m_uLoopCntForMarkers > 0 && m_uLoopCnt != 0)
        m_uLoopCnt += m_uLoopCntForMarkers;
    m_uLoopCntForMarkers = 0;
    if (behavior == SeVirtualQueueBehavior_FromBeginning) {
        int64_t real = 0;
        // Starting over is prepared now: the stream is placed at the first media byte and the loop
        // count and sample are reset, so VirtualOff needs no seek.
        m_pStream->SetPosition(m_ulDataOffset, SE_MoveBegin, &real);
        m_uFileOffset = BytesToSampleOffset(static_cast<uint32_t>(real));
        m_uStmCorrection = DataOffsetFrames() - m_uFileOffset;
        m_uLoopCnt = m_pCtx->m_LoopCount;
        m_uCurSample = 0;
        m_bWaitForStreamBuffering = m_pCtx->m_bRequiresPreBuffering;
    } else {
        // TimeSkip goes on from what has been heard, not from how far the stream had read.
        m_uFileOffset = DataOffsetFrames() + m_uCurSample;
    }
    // The plane data belongs to the old read position. AcquireVoice allocates the planes again.
    FreePlanes();
    return SE_Success;
}

SERESULT CSeSrcFileBase::VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset)
{
    if (!m_pStream || !m_bFormatReady)
        return SE_Success;
    if (behavior != SeVirtualQueueBehavior_FromBeginning) {
        uint32_t target = m_uCurSample;
        if (useSourceOffset) {
            // GetSourceOffset has set the passes left for the new target, so loop-backs counted
            // for the old position no longer apply.
            target = GetSourceOffset();
            m_uLoopCntForMarkers = 0;
            if (target >= m_uTotalNumSamples)
                return SE_Fail;
        }
        uint32_t rounding = 0;
        if (SeekStream(target, rounding) != SE_Success)
            return SE_Fail;
        if (useSourceOffset) {
            ClearCtxSeek();
            m_pCtx->m_uSeekPosition = rounding;
        }
    } else {
        UpdateStreamLoopHeuristic();
    }
    if (m_uLoopCnt == 1)
        UpdateStreamLoopHeuristic();
    return m_pStream->Start();
}

SERESULT CSeSrcFileBase::ChangeSourcePosition()
{
    const bool heldVoices = HasVoice();
    // The voices go first, because their wave buffers point into the planes and stream buffers
    // that are given up next.
    if (heldVoices)
        FreeVoices(false);
    FreePlanes();
    m_pStream->Stop();
    ReleaseHeldBuffers();
    m_uNumStmSamplesLeft = 0;
    m_bIsLastStmBuffer = false;
    m_uLoopCntForMarkers = 0;
    const uint32_t target = GetSourceOffset();
    uint32_t rounding = 0;
    if (target >= m_uTotalNumSamples || SeekStream(target, rounding) != SE_Success)
        return SE_Fail;
    ClearCtxSeek();
    if (m_pStream->Start() != SE_Success)
        return SE_Fail;
    // Voices are taken again only if the source held some. Their planes are allocated anew, as
    // they were freed above.
    return heldVoices ? AcquireVoice(0) : SE_Success;
}

// ---- header ----

SERESULT CSeSrcFileBase::ReadFormat(const uint8_t* buffer, uint32_t size, uint16_t formatTag, uint32_t& dataSize,
                                    const uint8_t*& format, uint32_t& formatSize, uint16_t& blockAlign)
{
    FormatInfo info = {};
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t dataOffset = 0;
    // An earlier parse may have left markers, which would otherwise mix with those of this header.
    m_markers.Free();
    if (SeFileParser::Parse(buffer, size, info, &m_markers, &loopStart, &loopEnd, &dataSize, &dataOffset, nullptr) !=
        SE_Success)
        return SE_InvalidFile;
    const WaveFormatExtensible& wave = info.format;
    // Outside input: one or two channels, as many as the mask names, at a
    // known rate, whole frames from the data's start.
    if (wave.wFormatTag != formatTag || wave.nChannels == 0 || wave.nChannels > kMaxChannels ||
        static_cast<uint32_t>(std::popcount(wave.dwChannelMask)) != wave.nChannels || wave.nSamplesPerSec == 0 ||
        wave.nBlockAlign == 0 || wave.nBlockAlign > UINT8_MAX)
        return SE_InvalidFile;
    m_uChannelMask = wave.nChannels == 1 ? SE_SPEAKER_SETUP_MONO : SE_SPEAKER_SETUP_STEREO;
    CacheMediaFormat(m_uChannelMask);
    m_pCtx->m_sMediaFormat.uSampleRate = wave.nSamplesPerSec;
    m_ulDataOffset = dataOffset;
    m_uLoopStartSample = loopStart;
    m_uLoopEndSample = loopEnd;
    format = info.pFormat;
    formatSize = info.uFormatSize;
    // The limit of UINT8_MAX checked above matters because ParseHeader narrows the block size to 8
    // bits.
    blockAlign = wave.nBlockAlign;
    return SE_Success;
}

// ---- 16-bit PCM ----

SERESULT CSeSrcFilePCM::ParseHeader(const uint8_t* buffer, uint32_t size, uint32_t loopCount)
{
    uint32_t dataSize = 0;
    const uint8_t* format = nullptr;
    uint32_t formatSize = 0;
    uint16_t align = 0;
    const SERESULT read = ReadFormat(buffer, size, SE_FORMAT_TAG_PCM, dataSize, format, formatSize, align);
    if (read != SE_Success)
        return read;
    // Positions count whole frames from the start of the file, so the header must be a whole
    // number of them too: 44 bytes with 4-byte frames are 11 frames.
    if (align != m_uNumChannels * kBytesPerPCMSample || m_ulDataOffset % align != 0)
        return SE_InvalidFile;
    m_uBlockSize = static_cast<uint8_t>(align);
    m_uTotalNumSamples = dataSize / align;
    if (m_uTotalNumSamples == 0)
        return SE_InvalidFile;
    const bool loops = loopCount != 1;
    // A loop end of 0 stands for the whole media, and a sound played once also takes the whole
    // media as its region.
    if (loops && m_uLoopEndSample != 0) {
        if (m_uLoopStartSample > m_uLoopEndSample || m_uLoopEndSample >= m_uTotalNumSamples)
            return SE_InvalidFile;
    } else {
        m_uLoopStartSample = 0;
        m_uLoopEndSample = m_uTotalNumSamples - 1;
    }
    // The byte range ends after the last loop frame: with data at 44, 4-byte frames and a loop of
    // 0 to 999, it is 44 to 4,044. It is set before SetStreamThroughput, which passes it to the
    // stream.
    SetStreamLoop(m_ulDataOffset + m_uLoopStartSample * align, m_ulDataOffset + (m_uLoopEndSample + 1) * align);
    // In bytes per millisecond: 4 bytes at 48,000 Hz make 192.
    SetStreamThroughput(static_cast<float>(align) * static_cast<float>(m_pCtx->m_sMediaFormat.uSampleRate) / kMsPerSecond);
    m_pStream->SetMinimalBufferSize(kMaxWaveBufferFrames * align);
    return SE_Success;
}

uint32_t CSeSrcFilePCM::SampleOffsetToFileOffset(uint32_t samples, uint32_t& roundingError) const
{
    // Any PCM frame can be addressed, so nothing is rounded.
    roundingError = 0;
    return samples * m_uBlockSize;
}

uint32_t CSeSrcFilePCM::BytesToSampleOffset(uint32_t bytes) const
{
    return bytes / m_uBlockSize;
}

void CSeSrcFilePCM::UpdateStreamLoopHeuristic()
{
    SeAutoStmHeuristics heuristics;
    m_pStream->GetHeuristics(heuristics);
    // Decided by the passes left and not by the instance's loop count, so the hint goes away when
    // the last pass begins.
    const bool loops = m_uLoopCnt != 1;
    heuristics.uLoopStart = loops ? m_uStmLoopStart : 0;
    heuristics.uLoopEnd = loops ? m_uStmLoopEnd : 0;
    m_pStream->SetHeuristics(heuristics);
}

uint16_t CSeSrcFilePCM::DoubleBufferSize() const
{
    return kPCMPlaneBytes;
}

uint32_t CSeSrcFilePCM::CopyToPlanes(uint16_t writeAvail, uint16_t& bytesWritten)
{
    // Limited by the plane space as well as by the frames left, so neither the ring nor the stream
    // buffer is overrun.
    const uint32_t frames = std::min<uint32_t>(writeAvail / kBytesPerPCMSample, m_uNumStmSamplesLeft);
    auto* left = reinterpret_cast<int16_t*>(m_doubleBuffer.m_pDoubleBuffer[0] + m_doubleBuffer.m_uWritePos);
    auto* right = reinterpret_cast<int16_t*>(m_doubleBuffer.m_pDoubleBuffer[1] + m_doubleBuffer.m_uWritePos);
    for (uint32_t f = 0; f < frames; ++f) {
        // Copied with memcpy, so the stream address needs no 16-bit alignment.
        std::memcpy(&left[f], m_pNextAddress + f * m_uBlockSize, kBytesPerPCMSample);
        std::memcpy(&right[f], m_pNextAddress + f * m_uBlockSize + kBytesPerPCMSample, kBytesPerPCMSample);
    }
    m_pNextAddress += frames * m_uBlockSize;
    // Bytes per plane, half of what was read from the stream.
    bytesWritten = static_cast<uint16_t>(frames * kBytesPerPCMSample);
    return frames;
}

uint32_t CSeSrcFilePCM::PlaneBytesToFrames(uint32_t bytes) const
{
    return bytes / kBytesPerPCMSample;
}

uint32_t CSeSrcFilePCM::FramesToPlaneBytes(uint32_t frames) const
{
    return frames * kBytesPerPCMSample;
}

void CSeSrcFilePCM::SubmitFrames(const uint8_t* address, uint32_t frames, uint32_t channelOffset,
                                 uintptr_t userParam, bool last)
{
    SubmitData(address, frames, channelOffset, userParam, last, false);
}

// ---- DSP-ADPCM ----

SERESULT CSeSrcFileADPCM::ParseHeader(const uint8_t* buffer, uint32_t size, uint32_t loopCount)
{
    uint32_t dataSize = 0;
    const uint8_t* format = nullptr;
    uint32_t formatSize = 0;
    uint16_t align = 0;
    const SERESULT read = ReadFormat(buffer, size, SE_FORMAT_TAG_ADPCM, dataSize, format, formatSize, align);
    if (read != SE_Success)
        return read;
    const uint32_t channels = m_uNumChannels;
    // The records are read at fixed offsets, so the format chunk must be long enough: 28 + 2 * 46
    // = 120 bytes for stereo.
    if (formatSize < SE_ADPCM_FMT_RECORDS_OFFSET + SE_ADPCM_RECORD_SIZE * channels)
        return SE_InvalidFile;
    m_uBlockSize = static_cast<uint8_t>(SE_ADPCM_FRAME_BYTES * channels);
    if (m_ulDataOffset % m_uBlockSize != 0)
        return SE_InvalidFile;
    // The sample count comes from the header because the data size cannot tell how much of the
    // last frame is padding.
    m_uTotalNumSamples = ReadU32(format + SE_ADPCM_FMT_TOTAL_OFFSET);
    for (uint32_t c = 0; c < channels; ++c)
        ReadADPCMDecodingInfo(format + SE_ADPCM_FMT_RECORDS_OFFSET + SE_ADPCM_RECORD_SIZE * c,
                              m_WiiADPCMDecodingInfo[c]);
    // A loop end of 0 means the whole media.
    if (m_uLoopEndSample == 0 || loopCount == 1) {
        if (m_uLoopEndSample == 0)
            m_uLoopStartSample = 0;
        m_uLoopEndSample = m_uTotalNumSamples > 0 ? m_uTotalNumSamples - 1 : 0;
    }
    // These values come from the file and are used for offsets and pass ends, so an empty media or
    // a loop outside it is refused.
    if (m_uTotalNumSamples == 0 || m_uLoopStartSample > m_uLoopEndSample || m_uLoopEndSample >= m_uTotalNumSamples)
        return SE_InvalidFile;
    const float throughput = static_cast<float>(m_pCtx->m_sMediaFormat.uSampleRate) * static_cast<float>(channels) *
                             SE_ADPCM_FRAME_BYTES / SE_ADPCM_FRAME_SAMPLES / kMsPerSecond;
    uint64_t loopStart = uint64_t{m_uLoopStartSample} * channels * SE_ADPCM_FRAME_BYTES / SE_ADPCM_FRAME_SAMPLES;
    // Aligned down to a whole block: a stereo loop start of 30 gives byte 34, which becomes 32,
    // the start of frame 2.
    loopStart -= loopStart % m_uBlockSize;
    uint32_t rounding = 0;
    uint32_t loopEnd = SampleOffsetToFileOffset(m_uLoopEndSample + 1, rounding);
    if (rounding != 0)
        loopEnd += (rounding + 2) / 2;
    // These bounds only advise the stream. The exact pass end is worked out in samples by
    // ProcessStreamBuffer.
    SetStreamLoop(static_cast<uint32_t>(m_ulDataOffset + loopStart), m_ulDataOffset + loopEnd);
    SetStreamThroughput(throughput);
    m_pStream->SetMinimalBufferSize(kADPCMMinBufferPerChannel * channels);
    return SE_Success;
}

uint32_t CSeSrcFileADPCM::SampleOffsetToFileOffset(uint32_t samples, uint32_t& roundingError) const
{
    // Rounds down to the frame that holds the sample and reports how far inside it lies: 100
    // samples are 7 frames with 2 over.
    const uint32_t frames = samples / SE_ADPCM_FRAME_SAMPLES;
    roundingError = samples - frames * SE_ADPCM_FRAME_SAMPLES;
    return frames * m_uBlockSize;
}

uint32_t CSeSrcFileADPCM::BytesToSampleOffset(uint32_t bytes) const
{
    // The product is formed in 64 bits, as 32 would overflow beyond about 306 million bytes.
    return static_cast<uint32_t>(uint64_t{bytes} * SE_ADPCM_FRAME_SAMPLES / m_uBlockSize);
}

void CSeSrcFileADPCM::UpdateStreamLoopHeuristic()
{
    SeAutoStmHeuristics heuristics;
    m_pStream->GetHeuristics(heuristics);
    const bool loops = m_uLoopCnt != 1;
    heuristics.uLoopStart = loops ? m_uStmLoopStart : 0;
    heuristics.uLoopEnd = loops ? m_uStmLoopEnd : 0;
    m_pStream->SetHeuristics(heuristics);
}

uint16_t CSeSrcFileADPCM::DoubleBufferSize() const
{
    return kADPCMPlaneBytes;
}

uint32_t CSeSrcFileADPCM::CopyToPlanes(uint16_t writeAvail, uint16_t& bytesWritten)
{
    // Rounded up, since a partly used last frame has to be copied whole: 30 samples need 3 frames.
    const uint32_t wanted = (m_uNumStmSamplesLeft + SE_ADPCM_FRAME_SAMPLES - 1) / SE_ADPCM_FRAME_SAMPLES;
    const uint32_t frames = std::min<uint32_t>(writeAvail / SE_ADPCM_FRAME_BYTES, wanted);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < m_uNumChannels; ++c)
            std::memcpy(m_doubleBuffer.m_pDoubleBuffer[c] + m_doubleBuffer.m_uWritePos + f * SE_ADPCM_FRAME_BYTES,
                        m_pNextAddress + f * m_uBlockSize + c * SE_ADPCM_FRAME_BYTES, SE_ADPCM_FRAME_BYTES);
    }
    m_pNextAddress += frames * m_uBlockSize;
    bytesWritten = static_cast<uint16_t>(frames * SE_ADPCM_FRAME_BYTES);
    // Samples that count as played from the stream. For those 3 frames it is 30 of 42, which
    // leaves a tail padding of 12 for CutPlanesAtPassEnd.
    const uint32_t samples = std::min(frames * SE_ADPCM_FRAME_SAMPLES, m_uNumStmSamplesLeft);
    // The media may end inside its last frame.
    m_uTailPad = frames * SE_ADPCM_FRAME_SAMPLES - samples;
    return samples;
}

uint32_t CSeSrcFileADPCM::PlaneBytesToFrames(uint32_t bytes) const
{
    return bytes / SE_ADPCM_FRAME_BYTES * SE_ADPCM_FRAME_SAMPLES;
}

uint32_t CSeSrcFileADPCM::FramesToPlaneBytes(uint32_t frames) const
{
    // Rounds up, unlike PlaneBytesToFrames: 100 samples take 8 frames, or 64 bytes.
    return (frames + SE_ADPCM_FRAME_SAMPLES - 1) / SE_ADPCM_FRAME_SAMPLES * SE_ADPCM_FRAME_BYTES;
}

void CSeSrcFileADPCM::PrepareVoices()
{
    // The next buffer is the first on these voices and has to carry the start state.
    m_bFirstSubmit = true;
    for (uint32_t c = 0; c < m_uNumChannels; ++c) {
        const SeADPCMDecodingInfo& info = m_WiiADPCMDecodingInfo[c];
        nn::snd::AdpcmContext& start = m_adpcmContext[kStartContext][c];
        PrepareADPCMVoice(m_pHwVoice[c], info, start);
        // A loop from the media's start begins from the start state; any
        // other from the decoder state the record gives for the loop start.
        m_adpcmContext[kLoopContext][c] =
            m_uLoopStartSample == 0 ? start : nn::snd::AdpcmContext{info.loopPredScale, info.loopYn1, info.loopYn2};
    }
}

void CSeSrcFileADPCM::SubmitFrames(const uint8_t* address, uint32_t frames, uint32_t channelOffset,
                                   uintptr_t userParam, bool last)
{
    const uint8_t* voiceAddress = ADPCMSampleOffsetToVoiceAddr(address, 0);
    nn::snd::AdpcmContext* contexts = nullptr;
    // The first buffer takes the start state even if it also begins a pass. A buffer that does
    // neither gets no context, as its data follows on from the one before.
    if (m_bFirstSubmit)
        contexts = m_adpcmContext[kStartContext];
    else if (m_bNextSubmitStartsPass)
        contexts = m_adpcmContext[kLoopContext];
    SubmitFirstADPCMData(voiceAddress, frames, channelOffset, contexts, userParam, last, false);
    // Both flags hold for one buffer; left set, they would reset the decoder in the middle of
    // continuous data.
    m_bFirstSubmit = false;
    m_bNextSubmitStartsPass = false;
}
