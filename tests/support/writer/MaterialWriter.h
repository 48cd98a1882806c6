// Materials as a geometry's description holds them: the key, the animation
// index, the settings record (444 bytes from version 6, 440 before) and one
// chunk per animation, each a header then channel chunks of a channel header
// and its keys.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

struct MaterialAnimKeyDesc {
    float time = 0.0f;
    uint32_t flags = 0;
    std::vector<uint32_t> words; // the value words as stored
};

struct MaterialAnimChannelDesc {
    uint32_t type = 0;
    uint32_t target = 0;
    uint16_t headerVersion = 3;
    int64_t claimedKeys = -1; // -1: the number of keys
    std::array<uint32_t, 4> transformValues{};
    std::vector<MaterialAnimKeyDesc> keys;
    bool withHeader = true;
    bool withKeys = true;
};

struct MaterialAnimDesc {
    uint32_t value = 0;
    int64_t claimedChannels = -1; // -1: the number of channels
    std::vector<MaterialAnimChannelDesc> channels;
};

struct MaterialDesc {
    static constexpr unsigned kContextBytes = 112;

    uint64_t key = 0;
    uint16_t settingsVersion = 6;
    uint32_t secondFlags = 0;
    uint32_t flags = 0;
    std::array<Bytes, 3> contexts{Bytes(kContextBytes), Bytes(kContextBytes), Bytes(kContextBytes)};
    uint8_t alphaRef = 0;
    uint8_t normalMapSlot = 255;
    uint8_t blend = 0;
    std::array<uint8_t, 3> uvSets{255, 255, 255};
    std::array<uint8_t, 3> uvAddressing{};
    uint8_t context2Stage = 0;
    std::array<uint32_t, 3> textures{};
    std::array<uint8_t, 4> storedBytes{};
    std::array<uint32_t, 2> storedWords{};
    std::vector<std::pair<uint32_t, uint32_t>> index; // name id, animation index
    int64_t claimedIndexEntries = -1;                 // -1: the number of entries
    std::vector<MaterialAnimDesc> animations;
};

ChunkWriter MaterialAnimChunk(const MaterialAnimDesc& animation);
ChunkWriter MaterialChunk(const MaterialDesc& material);
// A plain material whose key is id.
ChunkWriter MaterialChunk(uint32_t id);

} // namespace romwriter
