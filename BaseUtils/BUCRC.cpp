#include "BaseUtils/BUCRC.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

unsigned int* gpuiCrc32_table = nullptr;

namespace {

constexpr unsigned int kPolynomial = 0x04C11DB7u;

// Long inputs are hashed as four interleaved lanes of kLaneBytes each, so the
// lookups of one lane overlap the others'; the lane results are then joined
// by advancing each over the bytes that follow it.
constexpr size_t kLanes = 4;
constexpr size_t kLaneBytes = 128;

struct CrcTables {
    // slice[k][b]: the contribution of byte b followed by k zero bytes.
    uint32_t slice[8][256];
    // advance[k][b]: byte k of a CRC register advanced over kLaneBytes zero bytes.
    uint32_t advance[4][256];
};

CrcTables sCrcTables;
const CrcTables* spCrcTables = nullptr;

static_assert(std::endian::native == std::endian::little, "the eight-byte step reads little-endian words");

unsigned int Reflect(unsigned int value, int bits)
{
    unsigned int result = 0;
    for (int i = 0; i < bits; ++i) {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}

uint32_t UpdateByte(const CrcTables& t, uint32_t crc, unsigned char byte)
{
    return t.slice[0][(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

void BuildSliceTables(CrcTables& t)
{
    for (unsigned int i = 0; i < 256; ++i) {
        uint32_t crc = t.slice[0][i];
        for (int k = 1; k < 8; ++k) {
            crc = UpdateByte(t, crc, 0);
            t.slice[k][i] = crc;
        }
    }
}

void BuildAdvanceTables(CrcTables& t)
{
    for (unsigned int k = 0; k < 4; ++k) {
        for (unsigned int i = 0; i < 256; ++i) {
            uint32_t crc = i << (8 * k);
            for (size_t n = 0; n < kLaneBytes; ++n)
                crc = UpdateByte(t, crc, 0);
            t.advance[k][i] = crc;
        }
    }
}

uint64_t Load64(const unsigned char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

uint32_t Update8(const CrcTables& t, uint32_t crc, const unsigned char* bytes)
{
    const uint64_t w = Load64(bytes) ^ crc;
    return t.slice[7][w & 0xFFu] ^ t.slice[6][(w >> 8) & 0xFFu] ^ t.slice[5][(w >> 16) & 0xFFu] ^
           t.slice[4][(w >> 24) & 0xFFu] ^ t.slice[3][(w >> 32) & 0xFFu] ^ t.slice[2][(w >> 40) & 0xFFu] ^
           t.slice[1][(w >> 48) & 0xFFu] ^ t.slice[0][w >> 56];
}

uint32_t Advance(const CrcTables& t, uint32_t crc)
{
    return t.advance[0][crc & 0xFFu] ^ t.advance[1][(crc >> 8) & 0xFFu] ^ t.advance[2][(crc >> 16) & 0xFFu] ^
           t.advance[3][crc >> 24];
}

// Lanes after the first start from 0: the register is linear in its start
// value, so advancing the earlier result and adding gives the whole block.
uint32_t UpdateBlock(const CrcTables& t, uint32_t crc, const unsigned char* bytes)
{
    uint32_t lane[kLanes] = {crc};
    for (size_t offset = 0; offset < kLaneBytes; offset += 8) {
        for (size_t k = 0; k < kLanes; ++k)
            lane[k] = Update8(t, lane[k], bytes + k * kLaneBytes + offset);
    }
    crc = lane[0];
    for (size_t k = 1; k < kLanes; ++k)
        crc = Advance(t, crc) ^ lane[k];
    return crc;
}

uint32_t Update(uint32_t crc, const unsigned char* bytes, size_t length)
{
    const CrcTables& t = *spCrcTables;
    for (; length >= kLanes * kLaneBytes; length -= kLanes * kLaneBytes, bytes += kLanes * kLaneBytes)
        crc = UpdateBlock(t, crc, bytes);
    for (; length >= 8; length -= 8, bytes += 8)
        crc = Update8(t, crc, bytes);
    for (; length > 0; --length, ++bytes)
        crc = UpdateByte(t, crc, *bytes);
    return crc;
}

unsigned int Generate(const char* name, size_t length)
{
    return ~Update(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(name), length);
}

} // namespace

void BUCrcInitTable32(unsigned int* table)
{
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int crc = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
        table[i] = Reflect(crc, 32);
    }
}

void BUCrcInitTable()
{
    BUCrcInitTable32(sCrcTables.slice[0]);
    BuildSliceTables(sCrcTables);
    BuildAdvanceTables(sCrcTables);
    spCrcTables = &sCrcTables;
    gpuiCrc32_table = sCrcTables.slice[0];
}

unsigned int BUCRCGenerate(const char* name)
{
    return Generate(name, std::strlen(name));
}

unsigned int BUCRCGenerate(const char* name, unsigned int maxLength)
{
    return Generate(name, strnlen(name, maxLength));
}
