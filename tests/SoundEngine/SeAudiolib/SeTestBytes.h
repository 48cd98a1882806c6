// Little-endian byte writer for the sound engine's test data (banks and
// media headers), with the RIFF media header writer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/writer/SoundBankWriter.h"

using SeTestBytes = romwriter::SoundBytes;

// A media header in RIFF form: chunks in the order added, each padded to an
// even size; "data" is written with its header and the bytes given.
class SeRiffWriter {
public:
    static constexpr uint16_t kTagPCM = 0xFFFE;
    static constexpr uint16_t kTagADPCM = 2;
    // Bytes of one DSP-ADPCM decoder record per channel.
    static constexpr uint32_t kAdpcmRecordSize = 46;

    // A PCM16 "fmt " chunk with its channel mask.
    SeRiffWriter& FmtPCM16(uint16_t channels, uint32_t rate, uint32_t channelMask)
    {
        SeTestBytes f;
        f.U16(kTagPCM).U16(channels).U32(rate).U32(rate * channels * 2).U16(static_cast<uint16_t>(channels * 2));
        f.U16(16).U16(6).U16(16).U32(channelMask);
        return Chunk("fmt ", f.Take());
    }
    // A DSP-ADPCM "fmt " chunk: 28 bytes then one decoder record per
    // channel, record c filled with the byte c + 1.
    SeRiffWriter& FmtADPCM(uint16_t channels, uint32_t rate)
    {
        SeTestBytes f;
        f.U16(kTagADPCM).U16(channels).U32(rate).U32(rate * channels * 8 / 14).U16(static_cast<uint16_t>(8 * channels));
        f.U16(4).U16(static_cast<uint16_t>(6 + kAdpcmRecordSize * channels)).U16(14).U32(channels == 1 ? 4 : 3);
        f.U32(0);
        for (uint16_t c = 0; c < channels; ++c)
            f.Raw(std::vector<uint8_t>(kAdpcmRecordSize, static_cast<uint8_t>(c + 1)));
        return Chunk("fmt ", f.Take());
    }
    // A DSP-ADPCM "fmt " chunk for playable media: the total frames and each
    // channel's decoder record {coefficients, gain 0, the first frame's
    // header as predictor/scale, history 0, the loop state {predictor/scale,
    // history 1, history 2} given for the channel or none}.
    SeRiffWriter& FmtADPCMMedia(uint16_t channels, uint32_t rate, uint32_t total, const int16_t (&coef)[16],
                                const std::vector<uint8_t>& firstHeaders,
                                const std::vector<std::array<int16_t, 3>>& loopStates = {})
    {
        SeTestBytes f;
        f.U16(kTagADPCM).U16(channels).U32(rate).U32(rate * channels * 8 / 14).U16(static_cast<uint16_t>(8 * channels));
        f.U16(4).U16(static_cast<uint16_t>(6 + kAdpcmRecordSize * channels)).U16(14).U32(channels == 1 ? 4 : 3);
        f.U32(total);
        for (uint16_t c = 0; c < channels; ++c) {
            for (int16_t k : coef)
                f.U16(static_cast<uint16_t>(k));
            const std::array<int16_t, 3> loop = c < loopStates.size() ? loopStates[c] : std::array<int16_t, 3>{};
            f.U16(0).U16(firstHeaders[c]).U16(0).U16(0);
            for (int16_t v : loop)
                f.U16(static_cast<uint16_t>(v));
        }
        return Chunk("fmt ", f.Take());
    }
    // "cue " with its points {id, position}.
    SeRiffWriter& Cue(const std::vector<std::pair<uint32_t, uint32_t>>& points, uint32_t countOverride = UINT32_MAX)
    {
        SeTestBytes c;
        c.U32(countOverride == UINT32_MAX ? static_cast<uint32_t>(points.size()) : countOverride);
        for (const auto& [id, position] : points)
            c.U32(id).U32(position).Tag("data").U32(0).U32(0).U32(position);
        return Chunk("cue ", c.Take());
    }
    // A LIST "adtl" holding one "labl".
    SeRiffWriter& Label(uint32_t cueID, const std::string& text)
    {
        SeTestBytes l;
        l.U32(cueID).Raw(text.c_str(), text.size() + 1);
        std::vector<uint8_t> labl = l.Take();
        SeTestBytes list;
        list.Tag("adtl").Tag("labl").U32(static_cast<uint32_t>(labl.size())).Raw(labl);
        if (labl.size() & 1)
            list.U8(0);
        return Chunk("LIST", list.Take());
    }
    // "smpl" with loops {start, end}, the loop records samplerData bytes
    // after the sampler chunk (samplerData counted in cbSamplerData).
    SeRiffWriter& Smpl(const std::vector<std::pair<uint32_t, uint32_t>>& loops, uint32_t samplerData = 0)
    {
        SeTestBytes s;
        s.U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0);
        s.U32(static_cast<uint32_t>(loops.size())).U32(samplerData);
        s.Raw(std::vector<uint8_t>(samplerData, 0));
        for (const auto& [start, end] : loops)
            s.U32(0).U32(0).U32(start).U32(end).U32(0).U32(0);
        return Chunk("smpl", s.Take());
    }
    SeRiffWriter& Data(const std::vector<uint8_t>& bytes) { return Chunk("data", bytes); }
    // The data chunk behind a filler chunk, so that the data starts on a
    // multiple of align bytes in the file.
    SeRiffWriter& DataAligned(const std::vector<uint8_t>& bytes, uint32_t align)
    {
        constexpr size_t kRiffHeader = 12;
        constexpr size_t kChunkHeader = 8;
        size_t at = kRiffHeader + m_body.Size() + 2 * kChunkHeader;
        size_t pad = 0;
        while ((at + pad) % align != 0)
            pad += 2;
        Chunk("JUNK", std::vector<uint8_t>(pad, 0));
        return Data(bytes);
    }
    SeRiffWriter& Chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        m_body.Chunk(tag, payload);
        if (payload.size() & 1)
            m_body.U8(0);
        return *this;
    }
    // Raw bytes after the chunks written so far.
    SeRiffWriter& Raw(const std::vector<uint8_t>& bytes)
    {
        m_body.Raw(bytes);
        return *this;
    }

    std::vector<uint8_t> Build(const char* form = "WAVE") const
    {
        SeTestBytes out;
        out.Tag("RIFF").U32(static_cast<uint32_t>(m_body.Size() + 4)).Tag(form).Raw(m_body.Bytes());
        return out.Take();
    }

private:
    SeTestBytes m_body;
};

// Little-endian 16-bit samples.
inline std::vector<uint8_t> SeSampleBytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

// Mono 16-bit PCM media of the samples at a rate (front centre).
inline std::vector<uint8_t> SeMonoPCM16Media(const std::vector<int16_t>& samples, uint32_t rate)
{
    constexpr uint32_t kFrontCentre = 4;
    return SeRiffWriter().FmtPCM16(1, rate, kFrontCentre).Data(SeSampleBytes(samples)).Build();
}
