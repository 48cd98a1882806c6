// Writes GPU command words straight into command memory: a value word, then
// a header word (register bits 0-15, byte mask bits 16-19, extra-word count
// bits 20-27, bit 31 consecutive registers), padded to 8-byte units.
#pragma once

#include <cstdint>

namespace GRCmd {

constexpr uint32_t kByteMaskAll = 0xF;
constexpr uint32_t kByteMaskShift = 16;
constexpr uint32_t kExtraShift = 20;
constexpr uint32_t kConsecutive = 0x80000000u;

constexpr uint32_t Header(uint32_t reg, uint32_t byteMask = kByteMaskAll, uint32_t extra = 0, bool consecutive = false)
{
    return reg | byteMask << kByteMaskShift | extra << kExtraShift | (consecutive ? kConsecutive : 0);
}

} // namespace GRCmd

class GRCmdWriter {
public:
    explicit GRCmdWriter(uint32_t* at) : mpStart(at), mpAt(at), mpMoved(at) {}

    void Cmd(uint32_t value, uint32_t header)
    {
        mpAt[0] = value;
        mpAt[1] = header;
        mpAt += 2;
    }
    void Reg(uint32_t reg, uint32_t value, uint32_t byteMask = GRCmd::kByteMaskAll)
    {
        Cmd(value, GRCmd::Header(reg, byteMask));
    }
    void Word(uint32_t value) { *mpAt++ = value; }
    // Pads an odd number of extra words to the 8-byte unit.
    void Pad()
    {
        if (((mpAt - mpStart) & 1) != 0)
            Word(0);
    }

    uint32_t* At() const { return mpAt; }
    // Bytes written since the last MarkMoved.
    uint32_t Moved() const { return uint32_t(mpAt - mpMoved) * sizeof(uint32_t); }
    void MarkMoved() { mpMoved = mpAt; }
    uint32_t Bytes() const { return uint32_t(mpAt - mpStart) * sizeof(uint32_t); }

private:
    uint32_t* mpStart;
    uint32_t* mpAt;
    uint32_t* mpMoved;
};
