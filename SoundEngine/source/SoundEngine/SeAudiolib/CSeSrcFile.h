// Sources for media streamed from a file through an automatic stream of the
// stream manager. Mono media play straight out of the stream's buffers;
// stereo media are de-interleaved into the planes of a double buffer. Loops
// re-position the stream at the loop start; seeks re-position it at the
// target; a virtual source stops its stream and follows the time.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeDoubleBuffer.h"
#include "SoundEngine/SeAudiolib/CSeSrcBaseEx.h"

namespace SE {
class ISeAutoStream;
}

// Where a pass of DSP-ADPCM media ends in the de-interleaving planes: its
// last 8-byte frame holds pad samples past the end, and the next pass starts
// on a wave buffer of its own.
struct SePlaneCut {
    uint16_t uPos = 0;
    uint16_t uPad = 0;
    // The stream went back to the loop start (else the media ends here).
    bool bLoopBack = false;
};
// Pass ends the planes hold at once; de-interleaving waits beyond them.
inline constexpr uint32_t SE_MAX_PLANE_CUTS = 4;

class CSeSrcFileBase : public CSeSrcBaseEx {
public:
    explicit CSeSrcFileBase(CSePBI* pbi);
    ~CSeSrcFileBase() override;

    SERESULT StartStream() override;
    void StopStream() override;
    SERESULT StopLooping() override;
    SERESULT ChangeSourcePosition() override;
    SERESULT VirtualOn(SeVirtualQueueBehavior behavior) override;
    SERESULT VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset) override;
    uint32_t GetDuration() const override;
    uint32_t GetDurationNoLoop() const override;
    SERESULT AcquireVoice(int32_t frameOffset) override;
    // Queues the stream's first data behind the last data of the source
    // before it, on its voices.
    void ContinueOnVoices(const CSeVPLSrcNode& previous) override;
    void OnSharedVoicesLost() override;
    SERESULT GetBuffer(uint32_t frames) override;
    SERESULT TimeSkip(uint32_t frames) override;

    // Codec operations. ParseHeader reads the media header at the start of
    // the file (size bytes of it in memory) and sets the stream up for it.
    virtual SERESULT ParseHeader(const uint8_t* buffer, uint32_t size, uint32_t loopCount) = 0;
    virtual uint32_t SampleOffsetToFileOffset(uint32_t samples, uint32_t& roundingError) const = 0;
    virtual void UpdateStreamLoopHeuristic() = 0;
    virtual uint32_t BytesToSampleOffset(uint32_t bytes) const = 0;
    // Bytes of one plane of the de-interleaving buffer.
    virtual uint16_t DoubleBufferSize() const = 0;
    // De-interleaves the held stream buffer into the planes; frames of the
    // stream buffer used.
    virtual uint32_t CopyToPlanes(uint16_t writeAvail, uint16_t& bytesWritten) = 0;
    // Frames the DSP may play from bytes of a plane.
    virtual uint32_t PlaneBytesToFrames(uint32_t bytes) const = 0;
    virtual uint32_t FramesToPlaneBytes(uint32_t frames) const = 0;
    // Queues frames at address (one plane after the other, channelOffset
    // apart).
    virtual void SubmitFrames(const uint8_t* address, uint32_t frames, uint32_t channelOffset, uintptr_t userParam,
                              bool last) = 0;
    // Readies voices that are about to get this media's buffers.
    virtual void PrepareVoices() {}

    SERESULT ProcessFirstBuffer();
    SERESULT ProcessStreamBuffer(const uint8_t* buffer, uint32_t size, uint32_t& roundingError);
    SERESULT SeekStream(uint32_t target, uint32_t& roundingError);
    void TimeSkipMarkers(uint32_t frames, uint32_t total);
    SERESULT UpdateMarkersAndPosition(uint32_t frames);
    SERESULT DSPControlMono();
    SERESULT DSPControlStereo();

    // Heuristics of a new stream, and the loop bytes of the media.
    void SetStreamLoop(uint32_t loopStartByte, uint32_t loopEndByte);
    void SetStreamThroughput(float bytesPerMs);
    // Refills the held stream buffer when it is empty (and not the last).
    SERESULT FetchStreamBuffer();
    // Gives back the oldest stream buffer, or the prefetched memory.
    void ReleaseStreamBuffer();
    // Gives back every stream buffer held.
    void ReleaseHeldBuffers();
    // Frees the de-interleaving planes and forgets the pass ends in them.
    void FreePlanes();
    // Notes a pass end at the write position of the planes when the data
    // just written ended a pass of DSP-ADPCM media.
    void CutPlanesAtPassEnd(uint16_t writtenEnd);
    // Queues the planes' data up to the next pass end when it lies within
    // a wave buffer; false when there is none.
    bool SubmitToCut(uint16_t bytes);
    // Header and loop checks both codecs share; SE_InvalidFile when the
    // header does not describe playable media.
    SERESULT ReadFormat(const uint8_t* buffer, uint32_t size, uint16_t formatTag, uint32_t& dataSize,
                        const uint8_t*& format, uint32_t& formatSize, uint16_t& blockAlign);
    uint32_t DataOffsetFrames() const { return m_uBlockSize ? BytesToSampleOffset(m_ulDataOffset) : 0; }
    // The end of the media is in the voices' queue (or nothing is left).
    bool AllQueued() const;
    // The frame the current pass of the stream ends before.
    uint32_t PassEnd() const;
    // Advances the current sample over frames: markers passed, the loop
    // wrap the stream made ahead of it.
    void AdvanceCurrentSample(uint32_t frames);

    SE::ISeAutoStream* m_pStream = nullptr;
    uint32_t m_uTotalNumSamples = 0;
    uint32_t m_ulDataOffset = 0;
    const uint8_t* m_pNextAddress = nullptr;
    uint32_t m_uNumStmSamplesLeft = 0;
    uint32_t m_uFileOffset = 0;
    uint32_t m_uStmCorrection = 0;
    CSeDoubleBuffer m_doubleBuffer;
    uint16_t m_uLoopCntForMarkers = 0;
    uint8_t m_uBlockSize = 0;
    bool m_bIsLastStmBuffer = false;
    bool m_bIsFirstBufferPending = false;
    bool m_bFormatReady = false;
    bool m_bIsNextStmRefillAtLoopStart = false;
    bool m_bWaitForStreamBuffering = false;
    bool m_bSkipBufferRelease = false;
    // Loop bytes of the stream while the sound loops.
    uint32_t m_uStmLoopStart = 0;
    uint32_t m_uStmLoopEnd = 0;
    // Samples of the last de-interleaved ADPCM frame past the pass's end.
    uint32_t m_uTailPad = 0;
    // Pass ends in the planes, oldest first.
    SePlaneCut m_aCuts[SE_MAX_PLANE_CUTS];
    uint8_t m_uFirstCut = 0;
    uint8_t m_uNumCuts = 0;
    // The next wave buffer starts a loop pass at the loop start.
    bool m_bNextSubmitStartsPass = false;
};

class CSeSrcFilePCM : public CSeSrcFileBase {
public:
    explicit CSeSrcFilePCM(CSePBI* pbi) : CSeSrcFileBase(pbi) {}

    SERESULT ParseHeader(const uint8_t* buffer, uint32_t size, uint32_t loopCount) override;
    uint32_t SampleOffsetToFileOffset(uint32_t samples, uint32_t& roundingError) const override;
    void UpdateStreamLoopHeuristic() override;
    uint32_t BytesToSampleOffset(uint32_t bytes) const override;
    uint16_t DoubleBufferSize() const override;
    uint32_t CopyToPlanes(uint16_t writeAvail, uint16_t& bytesWritten) override;
    uint32_t PlaneBytesToFrames(uint32_t bytes) const override;
    uint32_t FramesToPlaneBytes(uint32_t frames) const override;
    void SubmitFrames(const uint8_t* address, uint32_t frames, uint32_t channelOffset, uintptr_t userParam,
                      bool last) override;
    nn::snd::SampleFormat VoiceFormat() const override { return nn::snd::SAMPLE_FORMAT_PCM16; }
};

// DSP-ADPCM: each channel's voice decodes with the coefficients and start
// state of the channel's decoder record; stereo files interleave 8-byte
// frames of the channels.
class CSeSrcFileADPCM : public CSeSrcFileBase {
public:
    explicit CSeSrcFileADPCM(CSePBI* pbi) : CSeSrcFileBase(pbi) {}

    SERESULT ParseHeader(const uint8_t* buffer, uint32_t size, uint32_t loopCount) override;
    uint32_t SampleOffsetToFileOffset(uint32_t samples, uint32_t& roundingError) const override;
    void UpdateStreamLoopHeuristic() override;
    uint32_t BytesToSampleOffset(uint32_t bytes) const override;
    uint16_t DoubleBufferSize() const override;
    uint32_t CopyToPlanes(uint16_t writeAvail, uint16_t& bytesWritten) override;
    uint32_t PlaneBytesToFrames(uint32_t bytes) const override;
    uint32_t FramesToPlaneBytes(uint32_t frames) const override;
    void SubmitFrames(const uint8_t* address, uint32_t frames, uint32_t channelOffset, uintptr_t userParam,
                      bool last) override;
    void PrepareVoices() override;
    nn::snd::SampleFormat VoiceFormat() const override { return nn::snd::SAMPLE_FORMAT_ADPCM; }

    // Contexts of the channels' first buffer, and of the first buffer of
    // each later loop pass.
    enum ContextKind : uint32_t { kStartContext = 0, kLoopContext = 1, kContextKinds = 2 };
    SeADPCMDecodingInfo m_WiiADPCMDecodingInfo[SE_MAX_VOICE_CHANNELS] = {};
    nn::snd::AdpcmContext m_adpcmContext[kContextKinds][SE_MAX_VOICE_CHANNELS] = {};
    bool m_bFirstSubmit = true;
};
