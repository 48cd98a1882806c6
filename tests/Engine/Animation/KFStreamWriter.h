// Writes keyframe streams for tests, field by field: frame headers, bone
// records with their alignment counted from the stream's start, morph
// records and the end record.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Each call appends to one byte vector and returns the writer, so a record is built by chaining.
// Values go in with the machine's own byte order.
class KFStreamWriter {
public:
    static constexpr uint8_t kEnd = 0xFF;

    // The header takes 12 bytes: time 4, bones 2, flags 1, morphs 1 and a zero word of 4. Aligning
    // first lets a frame follow records of any length.
    KFStreamWriter& Frame(float time, uint16_t bones, uint8_t flags = 0, uint8_t morphs = 0)
    {
        Align(4);
        F32(time).U16(bones).U8(flags).U8(morphs);
        return U32(0);
    }
    // The end is a header whose morph count is 0xFF, so an ordinary frame must not use that count.
    KFStreamWriter& EndRecord(float time) { return Frame(time, 0, 0, kEnd); }
    KFStreamWriter& U8(uint8_t v) { return Put(&v, 1); }
    KFStreamWriter& S8(int8_t v) { return Put(&v, 1); }
    KFStreamWriter& U16(uint16_t v) { return Put(&v, 2); }
    KFStreamWriter& S16(int16_t v) { return Put(&v, 2); }
    KFStreamWriter& U32(uint32_t v) { return Put(&v, 4); }
    KFStreamWriter& F32(float v) { return Put(&v, 4); }
    // Pads with zeros to the next multiple of n, which must not be 0: size 13 with n = 4 becomes
    // 16.
    KFStreamWriter& Align(unsigned int n)
    {
        while (mBytes.size() % n != 0)
            mBytes.push_back(0);
        return *this;
    }
    // A type-0 record: the header, the key-flag word aligned to 2.
    KFStreamWriter& Bone0(uint8_t bone, uint16_t w) { return U8(0).U8(bone).Align(2).U16(w); }
    KFStreamWriter& S16x(std::initializer_list<int16_t> values)
    {
        Align(2);
        for (int16_t v : values)
            S16(v);
        return *this;
    }
    KFStreamWriter& F32x(std::initializer_list<float> values)
    {
        Align(4);
        for (float v : values)
            F32(v);
        return *this;
    }
    // The start and end values are stored shifted by 100, so -100 becomes 0 and 155 becomes 255;
    // values outside that range wrap.
    KFStreamWriter& Morph(uint8_t index, uint8_t frames, int start, int end)
    {
        return U8(index).U8(frames).U8(static_cast<uint8_t>(start + 100)).U8(static_cast<uint8_t>(end + 100));
    }

    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }

private:
    KFStreamWriter& Put(const void* v, size_t n)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + n);
        std::memcpy(mBytes.data() + at, v, n);
        return *this;
    }

    std::vector<uint8_t> mBytes;
};
