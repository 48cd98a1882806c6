/*
 * Turns names into ids with a reflected CRC-32, one table lookup per byte. The table must be
 * filled first: until then its entries are zero and ids come out wrong without any error.
 */
#include "Gamelogic/Main/Util/CRC32Generator.h"

namespace {

constexpr unsigned int kuiPolynomial = 0x04C11DB7;
constexpr unsigned char kucPadByte = 0x2D; // '-'

unsigned int crcPolyTable[256] = {};

unsigned int Reflect(unsigned int value, unsigned int bits)
{
    unsigned int reflected = 0;
    for (unsigned int i = 0; i < bits; ++i) {
        if (value & (1u << i))
            reflected |= 1u << (bits - 1 - i);
    }
    return reflected;
}

} // namespace

void CRC32Generator::Initialize()
{
    for (unsigned int i = 0; i < 256; ++i) {
        // Reflecting the index here and the result below lets Step shift right and consume the low
        // byte first. For i = 1 the register starts as 0x80000000.
        unsigned int reg = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ kuiPolynomial : reg << 1;
        crcPolyTable[i] = Reflect(reg, 32);
    }
}

unsigned int CRC32Generator::Step(unsigned int crc, unsigned char byte)
{
    return crcPolyTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

unsigned int CRC32Generator::CalculateCRC(const char* name)
{
    unsigned int crc = 0xFFFFFFFF;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        const unsigned char c = (*p >= 'a' && *p <= 'z') ? static_cast<unsigned char>(*p - 32) : *p;
        crc = Step(crc, c);
    }
    // The final inversion comes before padding, so a padded id is not the CRC of the name with
    // dashes appended. An empty name gives 0 here and is therefore padded.
    crc = ~crc;
    // Ids never fall below kuiMinId: pad the finished value until they do.
    while (crc < kuiMinId)
        crc = Step(crc, kucPadByte);
    return crc;
}

unsigned int CRC32Generator::GetTableEntry(unsigned char i)
{
    return crcPolyTable[i];
}
