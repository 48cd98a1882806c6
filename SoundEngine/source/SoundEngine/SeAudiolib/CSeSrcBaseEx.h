// What the media sources (streamed files and bank media) share: the loop
// passes left, the current sample, the loop region, the media's markers, the
// seek target of the instance and the play-position reports.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/CSeMarkers.h"

// RIFF format tags of 16-bit PCM and DSP-ADPCM media.
inline constexpr uint16_t SE_FORMAT_TAG_PCM = 0xFFFE;
inline constexpr uint16_t SE_FORMAT_TAG_ADPCM = 2;

// One channel's DSP-ADPCM decoder record of a media header (46 bytes).
struct SeADPCMDecodingInfo {
    int16_t coef[16];
    uint16_t gain;
    uint16_t predScale;
    int16_t yn1;
    int16_t yn2;
    uint16_t loopPredScale;
    int16_t loopYn1;
    int16_t loopYn2;
};
inline constexpr uint32_t SE_ADPCM_RECORD_SIZE = 46;
// ADPCM "fmt " fields: total sample frames, then one record per channel.
inline constexpr uint32_t SE_ADPCM_FMT_TOTAL_OFFSET = 24;
inline constexpr uint32_t SE_ADPCM_FMT_RECORDS_OFFSET = 28;
inline constexpr uint32_t SE_ADPCM_COEF_COUNT = 16;
// The record at bytes (little-endian).
void ReadADPCMDecodingInfo(const uint8_t* record, SeADPCMDecodingInfo& out);
// Gives the voice the record's coefficients; the record's start state is
// the context of the voice's first buffer.
void PrepareADPCMVoice(nn::snd::Voice* voice, const SeADPCMDecodingInfo& info, nn::snd::AdpcmContext& context);

class CSeSrcBaseEx : public CSeVPLSrcNode {
public:
    explicit CSeSrcBaseEx(CSePBI* pbi);

    void StopStream() override { m_markers.Free(); }
    SeChannelMask ChannelMask() const override { return m_uChannelMask; }

    // The sample frame of the media the instance's seek asks for, reduced
    // into the loop (and m_uLoopCnt set to the passes then left) when the
    // sound loops; snapped to the closest marker when the instance asks.
    uint32_t GetSourceOffset();
    // Tells the position repository where the source plays, when the
    // instance registered for play-position callbacks.
    void UpdatePositionInfo(float rate, uint32_t startPos, uint32_t fileEnd);
    // Passes on the markers at positions in [from, to).
    void NotifyMarkers(uint32_t from, uint32_t to);
    // Milliseconds of media of total frames played its loop count of times
    // (0 when looping forever), and of one pass; held to 32 bits.
    uint32_t DurationMs(uint32_t total) const;
    uint32_t DurationNoLoopMs(uint32_t total) const;

    CSeMarkers m_markers;
    // Loop passes left, the current one included (0 forever, 1 the last).
    uint32_t m_uLoopCnt = 1;
    uint32_t m_uCurSample = 0;
    uint32_t m_uLoopStartSample = 0;
    // Inclusive.
    uint32_t m_uLoopEndSample = 0;
    SeChannelMask m_uChannelMask = SE_SPEAKER_SETUP_MONO;

private:
    // A target past the loop end of a looping sound, as a position inside
    // the loop (or past it once the finite passes are used up).
    uint64_t ReduceIntoLoop(uint64_t target);
};
