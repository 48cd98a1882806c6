// Sources for media held whole in memory with a bank. The media is queued on
// the voices once (lead-in, a hardware-looping loop region, tail) and the
// source then only follows the DSP's play position: loop wraps, markers and
// position reports.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeSrcBaseEx.h"
#include "SoundEngine/SeAudiolib/SeFileParser.h"

class CSeSrcBankBase : public CSeSrcBaseEx {
public:
    explicit CSeSrcBankBase(CSePBI* pbi);

    SERESULT StopLooping() override;
    SERESULT TimeSkip(uint32_t frames) override;
    SERESULT VirtualOn(SeVirtualQueueBehavior behavior) override;
    SERESULT VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset) override;
    SERESULT ChangeSourcePosition() override;
    uint32_t GetDuration() const override;
    uint32_t GetDurationNoLoop() const override;
    // Takes voices and queues the media from the current sample.
    SERESULT AcquireVoice(int32_t frameOffset) override;
    // Queues the media behind the last data of the source before it, on
    // its voices, when they play the same format at the same rate.
    void ContinueOnVoices(const CSeVPLSrcNode& previous) override;

    // Follows the DSP to newPosition: loop wraps, markers passed, position
    // reports; SE_NoMoreData once everything queued has been played. A
    // wrap back to the same position is only known to the caller
    // (wentRound).
    SERESULT UpdateSource(uint32_t newPosition, bool wentRound = false);
    // The voices play the loop buffer now.
    bool PlaysLoopBuffer() const;

    // Takes the instance's pending seek when it lies inside the media.
    SERESULT TakeSourceOffset();
    // Reads the media header of the instance's in-memory file: the format
    // (formatTag, mono or stereo, a rate), the channel planes, the loop and
    // markers. SE_InvalidFile for a header that does not parse or fit.
    SERESULT ParseMedia(uint16_t formatTag, FormatInfo& format, uint32_t& loopStart, uint32_t& loopEnd,
                        uint32_t& dataSize, uint32_t& dataOffset);
    // Takes the loop (the whole media when loopEnd is 0 or the instance
    // plays once) once it lies inside the media and the buffer is exactly
    // the file, then a pending seek.
    SERESULT SetUpLoop(uint32_t loopStart, uint32_t loopEnd, uint32_t dataSize, uint32_t dataOffset);
    // Queues the media from the current sample aligned down to align:
    // everything on the last pass, else lead-in, hardware loop and tail;
    // behind silence up to a start inside the frame when frameOffset > 0.
    void QueueMedia(uint32_t align, int32_t frameOffset = 0);
    // The tail from the loop end + 1 aligned down, the last buffer.
    void SubmitTail(uint32_t align);
    // Gives back what the DSP has played, then queues a tail left waiting
    // for room in the ring.
    void SubmitPendingTail();
    // Readies voices that are about to get this media's buffers.
    virtual void PrepareVoices() {}
    // The frame boundary starts are aligned down to.
    virtual uint32_t StartAlign() const = 0;
    // Queues count frames from frame on every channel's plane. A buffer that
    // does not follow on from the one before says so (first): the voices'
    // first buffer, and a loop buffer queued after a whole pass, whose
    // passes start from the loop's own state.
    virtual void SubmitFrames(uint32_t frame, uint32_t count, bool first, bool last, bool loop) = 0;
    // The frame a DSP address byteOffset bytes into a plane plays.
    virtual uint32_t FrameOfByteOffset(uint32_t byteOffset) const = 0;
    // Follows the DSP's play position; clears the hardware loop when the
    // last pass begins.
    SERESULT FollowPlayPosition();
    uint32_t m_ulDataSize = 0;
    const uint8_t* m_pucDataStart = nullptr;
    uint32_t m_uTotalNumSamples = 0;
    // The tail waits for the start's silence to leave the ring.
    bool m_bTailPending = false;
};

class CSeSrcBankPCM : public CSeSrcBankBase {
public:
    explicit CSeSrcBankPCM(CSePBI* pbi) : CSeSrcBankBase(pbi) {}

    SERESULT StartStream() override;
    SERESULT GetBuffer(uint32_t) override { return FollowPlayPosition(); }
    nn::snd::SampleFormat VoiceFormat() const override { return nn::snd::SAMPLE_FORMAT_PCM16; }
    uint32_t StartAlign() const override;
    void SubmitFrames(uint32_t frame, uint32_t count, bool first, bool last, bool loop) override;
    uint32_t FrameOfByteOffset(uint32_t byteOffset) const override { return byteOffset / m_uBytesPerSample; }

    uint16_t m_uBytesPerSample = 0;
};

// Media in the DSP's ADPCM: each channel plane is decoded by its voice from
// the coefficients and start state of the channel's decoder record.
class CSeSrcBankADPCM : public CSeSrcBankBase {
public:
    explicit CSeSrcBankADPCM(CSePBI* pbi) : CSeSrcBankBase(pbi) {}

    SERESULT StartStream() override;
    SERESULT GetBuffer(uint32_t) override { return FollowPlayPosition(); }
    nn::snd::SampleFormat VoiceFormat() const override { return nn::snd::SAMPLE_FORMAT_ADPCM; }
    void PrepareVoices() override;
    uint32_t StartAlign() const override;
    void SubmitFrames(uint32_t frame, uint32_t count, bool first, bool last, bool loop) override;
    uint32_t FrameOfByteOffset(uint32_t byteOffset) const override
    {
        return byteOffset / SE_ADPCM_FRAME_BYTES * SE_ADPCM_FRAME_SAMPLES;
    }

    SeADPCMDecodingInfo m_WiiADPCMDecodingInfo[SE_MAX_VOICE_CHANNELS] = {};
    // Start states of the channels' first buffer, and of their loop passes.
    nn::snd::AdpcmContext m_adpcmContext[SE_MAX_VOICE_CHANNELS] = {};
    nn::snd::AdpcmContext m_adpcmLoopContext[SE_MAX_VOICE_CHANNELS] = {};
};
