// Sources for media held whole in memory with a bank. The media is queued on
// the voices once (lead-in, a hardware-looping loop region, tail) and the
// source then only follows the DSP's play position: loop wraps, markers and
// position reports.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/SeMarkersStandIn.h"

class CSeSrcBankBase : public CSeVPLSrcNode {
public:
    explicit CSeSrcBankBase(CSePBI* pbi);

    SERESULT StopLooping() override;
    SERESULT TimeSkip(uint32_t frames) override;
    SERESULT VirtualOn(SeVirtualQueueBehavior behavior) override;
    SERESULT VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset) override;
    SERESULT ChangeSourcePosition() override;
    uint32_t GetDuration() const override;
    void StopStream() override { m_markers.Free(); }
    SeChannelMask ChannelMask() const override { return m_uChannelMask; }

    // Follows the DSP to newPosition: loop wraps, markers passed, position
    // reports; SE_NoMoreData once everything queued has been played.
    SERESULT UpdateSource(uint32_t newPosition);

    // Takes the instance's pending seek when it lies inside the media.
    SERESULT TakeSourceOffset();
    // Passes on the markers at positions in [from, to).
    void NotifyMarkers(uint32_t from, uint32_t to);

    // Loop passes left (0 forever, 1 the last pass).
    uint32_t m_uLoopCnt = 1;
    uint32_t m_uCurSample = 0;
    uint32_t m_uLoopStart = 0;
    // Inclusive.
    uint32_t m_uLoopEnd = 0;
    CSeMarkers m_markers;
    uint32_t m_ulDataSize = 0;
    const uint8_t* m_pucDataStart = nullptr;
    uint32_t m_uTotalNumSamples = 0;
    SeChannelMask m_uChannelMask = SE_SPEAKER_SETUP_MONO;
};

class CSeSrcBankPCM : public CSeSrcBankBase {
public:
    explicit CSeSrcBankPCM(CSePBI* pbi) : CSeSrcBankBase(pbi) {}

    SERESULT StartStream() override;
    SERESULT AcquireVoice(int32_t frameOffset) override;
    SERESULT GetBuffer(uint32_t frames) override;

    uint16_t m_uBytesPerSample = 0;
};
