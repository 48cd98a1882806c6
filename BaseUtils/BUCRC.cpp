#include "BaseUtils/BUCRC.h"

#include <libdeflate.h>

#include <cstring>

unsigned int* gpuiCrc32_table = nullptr;

namespace {

constexpr unsigned int kPolynomial = 0x04C11DB7u;

unsigned int sCrc32Table[256];

unsigned int Reflect(unsigned int value, int bits)
{
    unsigned int result = 0;
    for (int i = 0; i < bits; ++i) {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}

// libdeflate computes the same CRC (initial value and final complement
// included) and folds long inputs with the CPU's carry-less multiply where
// it has one, falling back to table lookups where it has not.
unsigned int Generate(const char* name, size_t length)
{
    return libdeflate_crc32(0, name, length);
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
    BUCrcInitTable32(sCrc32Table);
    gpuiCrc32_table = sCrc32Table;
}

unsigned int BUCRCGenerate(const char* name)
{
    return Generate(name, std::strlen(name));
}

unsigned int BUCRCGenerate(const char* name, unsigned int maxLength)
{
    return Generate(name, strnlen(name, maxLength));
}
