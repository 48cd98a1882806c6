// Sound data: the class data of a sound-bank record (a header sub-chunk
// with the doppler settings, the image size and the event table, then the
// bank image, extra headers and state sample lists), and extra headers with
// subtitle timing.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kChunkAudioBankLibrary = CM_CHUNK_AUDIO_BANK_LIBRARY;
constexpr uint32_t kChunkAudioBankCutsceneLibrary = CM_CHUNK_AUDIO_BANK_CUTSCENE_LIBRARY;
constexpr uint32_t kChunkAudioSampleLibrary = CM_CHUNK_AUDIO_SAMPLE_LIBRARY;
constexpr uint32_t kChunkAudioBankData = CM_SUBCHUNK_AUDIO_BANK_DATA;
// The bank's first sub-chunk is its header, whatever its type.
constexpr uint32_t kChunkAudioBankHeader = 4402;
constexpr uint32_t kChunkAudioBankImage = CM_SUBCHUNK_AUDIO_BANK_IMAGE;
constexpr uint32_t kChunkAudioStateInfos = CM_SUBCHUNK_AUDIO_STATE_INFOS;
constexpr uint32_t kChunkAudioExtraHeader = CM_SUBCHUNK_AUDIO_EXTRA_HEADER;
constexpr uint16_t kAudioBankHeaderVersion = 6;

struct AudioEventRecord {
    uint32_t id = 0;
    uint32_t flags = 0;
    float radius = 0.0f;
    uint32_t bus = 0;
    std::vector<uint32_t> samples;
};

// Subtitle timing of one language: {start, end} per sub-string.
struct SubtitleTimes {
    std::vector<std::pair<float, float>> times;
};

// An extra header (sub-chunk 4607, version 1): its data holds one timing
// block per language slot when languages are given.
struct ExtraHeader {
    uint32_t id = 0;
    std::vector<SubtitleTimes> languages;
};

struct StateInfo {
    uint32_t state = 0;
    std::vector<uint32_t> samples;
};

struct AudioBank {
    uint32_t bankId = 0;
    uint32_t dopplerId = 0xFFFFFFFFu;
    float dopplerSetting = 1.0f;
    uint16_t version = kAudioBankHeaderVersion;
    std::vector<AudioEventRecord> events;
    // Bytes of the image after its bank header ("BKHD", size, version, id).
    uint32_t imageBody = 16;
    bool withImage = true;
    // The whole image as the sound engine reads it (bank header and
    // hierarchy); empty writes a bank header and imageBody filler bytes.
    Bytes image;
    std::vector<ExtraHeader> extraHeaders;
    std::vector<StateInfo> states;
};

// A bank image whose bank header names the id.
Bytes AudioBankImage(uint32_t bankId, uint32_t body);
ChunkWriter AudioBankClassData(const AudioBank& bank);
ChunkWriter ExtraHeaderChunk(const ExtraHeader& header);

} // namespace romwriter
