/*
 * Builds the class data of a sound bank from an AudioBank description. AudioBankClassData writes
 * the header sub-chunk first, then the extra headers, the state lists and the image, leaving out
 * the optional parts that are absent. Sizes and offsets are worked out from the lists, so a
 * fixture changes the lists and the numbers follow.
 */
#include "support/writer/AudioBankWriter.h"

namespace romwriter {

namespace {

constexpr uint32_t kBankHeaderVersion = 0x71;
constexpr uint32_t kLanguageEntrySize = 8;
constexpr uint32_t kTimingRecordSize = 12;
constexpr uint16_t kExtraHeaderVersion = 1;

// The data of an extra header: N language entries {offset, present}, then
// each language's block {count, count x {0, start, end}}.
Bytes ExtraHeaderData(const ExtraHeader& header)
{
    Bytes data;
    if (header.languages.empty())
        return data;
    uint32_t offset = 0;
    // Offsets count from the end of the entry table, so the first is 0. Languages with 2 and 1
    // timings get offsets 0 and 4 + 2 x 12 = 28, and their blocks follow the 16-byte table.
    for (const SubtitleTimes& language : header.languages) {
        PutU32(data, offset);
        PutU32(data, 1);
        offset += 4 + uint32_t(language.times.size()) * kTimingRecordSize;
    }
    for (const SubtitleTimes& language : header.languages) {
        PutU32(data, uint32_t(language.times.size()));
        for (const auto& [start, end] : language.times) {
            PutU32(data, 0);
            // Used only to turn floats into bytes: just the payload is taken, so the type 0 is
            // never written.
            ChunkWriter words(0);
            words.F32(start).F32(end);
            data.insert(data.end(), words.Payload().begin(), words.Payload().end());
        }
    }
    return data;
}

} // namespace

Bytes AudioBankImage(uint32_t bankId, uint32_t body)
{
    Bytes image{'B', 'K', 'H', 'D'};
    // The size counts what follows it: the version and id words (8 bytes) and the body. A body of
    // 16 gives a size of 24 and an image of 32 bytes.
    PutU32(image, body + 8);
    PutU32(image, kBankHeaderVersion);
    PutU32(image, bankId);
    image.resize(16 + body, 0xA5);
    return image;
}

ChunkWriter ExtraHeaderChunk(const ExtraHeader& header)
{
    const Bytes data = ExtraHeaderData(header);
    ChunkWriter chunk(kChunkAudioExtraHeader, kExtraHeaderVersion);
    // The timing table sits at the data's start: a non-zero second-table
    // offset says the data has timing, and no second table is present.
    const uint32_t timing = header.languages.empty() ? 0 : uint32_t(header.languages.size()) * kLanguageEntrySize;
    chunk.U32(header.id).U32(0xFFFFFFFFu).U32(uint32_t(data.size())).U32(timing).U32(0);
    chunk.Raw(data);
    return chunk;
}

ChunkWriter AudioBankClassData(const AudioBank& bank)
{
    // A supplied image is used as it is; bankId and imageBody then have no effect.
    const Bytes image = bank.image.empty() ? AudioBankImage(bank.bankId, bank.imageBody) : bank.image;
    ChunkWriter header(kChunkAudioBankHeader, bank.version);
    header.U32(bank.dopplerId);
    // Older versions lack this word, so their image size and event count sit 4 bytes earlier.
    if (bank.version >= kAudioBankHeaderVersion)
        header.F32(bank.dopplerSetting);
    // A bank without its image states size 0, matching the image sub-chunk left out below.
    header.U32(bank.withImage ? uint32_t(image.size()) : 0).U32(uint32_t(bank.events.size()));
    for (const AudioEventRecord& event : bank.events) {
        header.U32(event.id).U32(event.flags).F32(event.radius).U32(event.bus).U32(uint32_t(event.samples.size()));
        for (uint32_t sample : event.samples)
            header.U32(sample);
    }
    ChunkWriter data(kChunkAudioBankData);
    data.Sub(header);
    for (const ExtraHeader& extra : bank.extraHeaders)
        data.Sub(ExtraHeaderChunk(extra));
    if (!bank.states.empty()) {
        ChunkWriter states(kChunkAudioStateInfos);
        for (const StateInfo& state : bank.states) {
            states.U32(state.state).U32(uint32_t(state.samples.size()));
            for (uint32_t sample : state.samples)
                states.U32(sample);
        }
        data.Sub(states);
    }
    if (bank.withImage) {
        ChunkWriter imageChunk(kChunkAudioBankImage);
        imageChunk.Raw(image);
        data.Sub(imageChunk);
    }
    return data;
}

} // namespace romwriter
