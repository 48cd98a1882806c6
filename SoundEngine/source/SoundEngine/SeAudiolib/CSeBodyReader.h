// Reads a bank object's body field by field, little-endian and unaligned,
// never past its size: a read that would go past it fails, and so does
// every later one.
#pragma once

#include <cstdint>
#include <cstring>

class CSeBodyReader {
public:
    CSeBodyReader(const void* data, uint32_t size) : m_pData(static_cast<const uint8_t*>(data)), m_uSize(size) {}

    bool ReadU8(uint8_t& value) { return Read(&value, sizeof value); }
    bool ReadU16(uint16_t& value)
    {
        uint8_t bytes[sizeof(uint16_t)];
        if (!Read(bytes, sizeof bytes))
            return false;
        value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        uint8_t bytes[sizeof(uint32_t)];
        if (!Read(bytes, sizeof bytes))
            return false;
        value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return true;
    }
    bool ReadS32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!ReadU32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool ReadF32(float& value)
    {
        uint32_t bits = 0;
        if (!ReadU32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool ReadF64(double& value)
    {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ReadU32(low) || !ReadU32(high))
            return false;
        const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // count bytes as they stand.
    bool ReadBytes(void* out, uint32_t count) { return Read(out, count); }

    // Passes over count bytes.
    bool Skip(uint32_t count)
    {
        if (m_bFailed || count > m_uSize - m_uOffset) {
            m_bFailed = true;
            return false;
        }
        m_uOffset += count;
        return true;
    }
    // count records of recordSize bytes fit in what is left (computed in
    // 64 bits); a count that does not fit fails the reader, so a count read
    // from the body is checked before it sizes anything.
    bool CanHold(uint64_t count, uint32_t recordSize)
    {
        if (m_bFailed || count * recordSize > m_uSize - m_uOffset) {
            m_bFailed = true;
            return false;
        }
        return true;
    }
    // The next unread byte.
    const uint8_t* Position() const { return m_pData + m_uOffset; }

    bool Failed() const { return m_bFailed; }
    uint32_t Remaining() const { return m_uSize - m_uOffset; }

private:
    bool Read(void* out, uint32_t count)
    {
        if (m_bFailed || count > m_uSize - m_uOffset) {
            m_bFailed = true;
            return false;
        }
        std::memcpy(out, m_pData + m_uOffset, count);
        m_uOffset += count;
        return true;
    }

    const uint8_t* m_pData;
    uint32_t m_uSize;
    uint32_t m_uOffset = 0;
    bool m_bFailed = false;
};
