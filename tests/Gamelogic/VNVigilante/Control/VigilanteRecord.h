// Argument records of the vigilante tests, built by offset: fixed fields,
// then arrays of nested records (each element padded to the largest, so the
// first element's size word is the stride) and word arrays, each laid after
// the fixed part and inside the enclosing record. Also a seed that makes
// the game's next random draw a chosen value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "Gamelogic/Main/Math/RandGen.h"

class VigilanteRecord {
public:
    explicit VigilanteRecord(uint32_t fixedSize = BaseArgs::kHeaderSize) : mFixed(fixedSize, 0) {}

    VigilanteRecord& U32(uint32_t at, uint32_t value)
    {
        std::memcpy(&mFixed[at], &value, sizeof(value));
        return *this;
    }
    VigilanteRecord& I32(uint32_t at, int32_t value) { return U32(at, static_cast<uint32_t>(value)); }
    VigilanteRecord& F32(uint32_t at, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return U32(at, bits);
    }
    VigilanteRecord& Records(uint32_t at, std::vector<VigilanteRecord> elements)
    {
        mRecords.emplace_back(at, std::move(elements));
        return *this;
    }
    VigilanteRecord& Words(uint32_t at, std::vector<uint32_t> words)
    {
        mWords.emplace_back(at, std::move(words));
        return *this;
    }
    // A curve through the keys {time, value}.
    VigilanteRecord& Curve(uint32_t at, std::vector<std::pair<float, float>> keys)
    {
        mCurves.emplace_back(at, std::move(keys));
        return *this;
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out = mFixed;
        for (const auto& [at, elements] : mRecords) {
            std::vector<std::vector<uint8_t>> built;
            size_t stride = BaseArgs::kHeaderSize;
            for (const VigilanteRecord& element : elements) {
                built.push_back(element.Bytes());
                stride = std::max(stride, built.back().size());
            }
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (std::vector<uint8_t>& element : built) {
                element.resize(stride, 0);
                Put(element, 0, static_cast<uint32_t>(stride));
                out.insert(out.end(), element.begin(), element.end());
            }
            Array(out, at, first, static_cast<uint32_t>(elements.size()));
        }
        for (const auto& [at, words] : mWords) {
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (uint32_t word : words) {
                out.resize(out.size() + sizeof(word));
                Put(out, out.size() - sizeof(word), word);
            }
            Array(out, at, first, static_cast<uint32_t>(words.size()));
        }
        for (const auto& [at, keys] : mCurves) {
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (const auto& [time, value] : keys) {
                out.resize(out.size() + sizeof(CurveKey));
                const CurveKey key{time, value};
                std::memcpy(&out[out.size() - sizeof(CurveKey)], &key, sizeof(key));
            }
            Put(out, at + offsetof(GLCurveArgs, muiKeyOffset), first - (at + GLCurveArgs::kuiKeyOffsetBase));
            Put(out, at + offsetof(GLCurveArgs, muiKeyCount), static_cast<uint32_t>(keys.size()));
        }
        Put(out, 0, static_cast<uint32_t>(out.size()));
        Put(out, 2 * sizeof(uint32_t), 1);
        return out;
    }

    // The bytes as 4-byte aligned storage.
    std::vector<uint32_t> Words() const
    {
        const std::vector<uint8_t> bytes = Bytes();
        std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

private:
    static void Put(std::vector<uint8_t>& out, size_t at, uint32_t value) { std::memcpy(&out[at], &value, 4); }
    static void Array(std::vector<uint8_t>& out, uint32_t at, uint32_t first, uint32_t count)
    {
        const uint16_t offset = static_cast<uint16_t>(first - at);
        const uint16_t n = static_cast<uint16_t>(count);
        std::memcpy(&out[at], &offset, sizeof(offset));
        std::memcpy(&out[at + 2], &n, sizeof(n));
    }

    std::vector<uint8_t> mFixed;
    std::vector<std::pair<uint32_t, std::vector<VigilanteRecord>>> mRecords;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mWords;
    std::vector<std::pair<uint32_t, std::vector<std::pair<float, float>>>> mCurves;
};

// The seed after which RandGen's next draw is the 15-bit value draw.
inline uint32_t SeedForDraw(uint32_t draw)
{
    // The multiplier's inverse modulo 2^32, by Newton's iteration.
    uint32_t inverse = RandGen::kuiMultiplier;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - RandGen::kuiMultiplier * inverse;
    return (((draw & 0x7FFFu) << 16) - RandGen::kuiIncrement) * inverse;
}
