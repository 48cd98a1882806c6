// The command processor: splits 3D command words into register writes,
// applies them to the register state with their byte masks, feeds the
// upload ports, and hands every indexed-draw kick to the draw recorder.
#include <array>
#include <cstring>

#include "gpu_internal.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kFloat32VectorWords = 4;
constexpr uint32_t kFloat24VectorWords = 3;
constexpr uint32_t kFixedAttrWords = 3;
// A table index word holds the entry in bits 0-7 and the table in bits 8-12: 0x0305 selects entry
// 5 of table 3.
constexpr uint32_t kLutTableShift = 8;
constexpr uint32_t kLutTableBits = 0x1F;
constexpr uint32_t kLutIndexBits = 0xFF;
constexpr uint32_t kIndexBits = 0xFF;
constexpr uint32_t kFixedIndexBits = 0xF;

// The bits a header's byte mask (four bits) enables.
struct ByteMaskTable {
    uint32_t bits[16];
};
// Each mask bit widens to a whole byte, lowest first: mask 0x5 gives 0x00FF00FF.
constexpr ByteMaskTable MakeByteMaskTable()
{
    ByteMaskTable table{};
    for (uint32_t mask = 0; mask < 16; ++mask)
        for (uint32_t byte = 0; byte < 4; ++byte)
            if ((mask >> byte) & 1u)
                table.bits[mask] |= 0xFFu << (8 * byte);
    return table;
}
constexpr ByteMaskTable kByteMaskBits = MakeByteMaskTable();

uint32_t ByteMaskBits(uint8_t byteMask)
{
    return kByteMaskBits.bits[byteMask & 0xFu];
}

bool InPort(uint32_t r, uint32_t port)
{
    // Every register in the port's window feeds the same upload, so a command with consecutive
    // registers can stream through it just as one that repeats a single register.
    return r >= port && r < port + kDataPortWidth;
}

// 32-bit mode sends w, z, y, x; 24-bit mode packs four 24-bit floats in
// three words, w first.
void StoreFloatVector(Library& lib)
{
    UploadCursor& c = lib.cursor;
    float* out = lib.state.floatUniforms[c.floatIndex];
    if (c.float32) {
        // The words arrive last component first, so word 0 (w) lands in out[3] and word 3 (x) in
        // out[0]. memcpy keeps the bits as sent.
        for (uint32_t i = 0; i < kFloat32VectorWords; ++i)
            std::memcpy(&out[3 - i], &c.floatWords[i], sizeof(float));
    } else {
        UnpackFloat24Vector(c.floatWords, out);
    }
}

void FloatData(Library& lib, uint32_t value, const CommandSource& source, uint32_t offset)
{
    UploadCursor& c = lib.cursor;
    // The index moves on by itself after each full vector, so a long upload can step past the last
    // uniform. Words sent then are dropped and not counted.
    if (c.floatIndex >= kFloatUniforms) {
        Report(lib, "uniform", source.list, offset, reg::kFloatUniformData, "float uniform %u does not exist",
               c.floatIndex);
        return;
    }
    // Words gather in the cursor until the vector is whole, four in 32-bit mode or three in 24-bit
    // mode; until then the uniform keeps its old value. The count returns to zero at that point,
    // which keeps this index inside floatWords.
    c.floatWords[c.floatWordCount++] = value;
    if (c.floatWordCount < (c.float32 ? kFloat32VectorWords : kFloat24VectorWords))
        return;
    StoreFloatVector(lib);
    c.floatWordCount = 0;
    ++c.floatIndex;
}

void FloatIndex(Library& lib, uint32_t value, const CommandSource& source, uint32_t offset)
{
    UploadCursor& c = lib.cursor;
    // A new index drops a half-sent vector. It is reported before the cursor is overwritten, while
    // the old index and count are still there to name.
    if (c.floatWordCount != 0)
        Report(lib, "uniform", source.list, offset, reg::kFloatUniformIndex,
               "float uniform %u was left with %u of its words", c.floatIndex, c.floatWordCount);
    c.floatIndex = value & kIndexBits;
    c.float32 = (value & kFloatUniform32Bit) != 0;
    c.floatWordCount = 0;
}

// Writes into an upload array, refusing what runs past its end.
void PortWrite(Library& lib, uint32_t* array, uint32_t size, uint32_t& index, uint32_t value, uint16_t r,
               const CommandSource& source, uint32_t offset)
{
    // The index stops at size rather than wrapping, so each further word is refused until an index
    // write moves it back.
    if (index >= size) {
        Report(lib, "uniform", source.list, offset, r, "%s upload runs past entry %u", RegisterName(r), size);
        return;
    }
    array[index++] = value;
}

void FixedAttrData(Library& lib, uint32_t value)
{
    UploadCursor& c = lib.cursor;
    // Words for an attribute that does not exist are dropped without a report, but they still
    // count, so the three-word grouping stays in step.
    if (c.fixedIndex < kFixedAttributes)
        lib.state.fixedAttributes[c.fixedIndex][c.fixedWords] = value;
    if (++c.fixedWords == kFixedAttrWords) {
        c.fixedWords = 0;
        ++c.fixedIndex;
    }
}

// What a write to a register does besides setting it.
enum class Effect : uint8_t {
    Unknown, // not a register: the write is refused
    None,
    FloatIndex,
    FloatData,
    ProgramIndex,
    ProgramData,
    DescriptorIndex,
    DescriptorData,
    FogIndex,
    FogData,
    LutIndex,
    LutData,
    FixedIndex,
    FixedData,
    Entry,
    Kick,
};

Effect EffectOf(uint32_t r)
{
    // Tested first, so an address that is not a known register gets no effect even if it falls
    // inside a port's window.
    if (!IsKnownRegister(r))
        return Effect::Unknown;
    if (r == reg::kFloatUniformIndex)
        return Effect::FloatIndex;
    if (InPort(r, reg::kFloatUniformData))
        return Effect::FloatData;
    if (r == reg::kProgramIndex)
        return Effect::ProgramIndex;
    if (InPort(r, reg::kProgramData))
        return Effect::ProgramData;
    if (r == reg::kDescriptorIndex)
        return Effect::DescriptorIndex;
    if (InPort(r, reg::kDescriptorData))
        return Effect::DescriptorData;
    if (r == reg::kFogIndex)
        return Effect::FogIndex;
    if (InPort(r, reg::kFogData))
        return Effect::FogData;
    if (r == reg::kLutIndex)
        return Effect::LutIndex;
    if (InPort(r, reg::kLutData))
        return Effect::LutData;
    if (r == reg::kFixedAttrIndex)
        return Effect::FixedIndex;
    // This window is as wide as one attribute, three registers, not kDataPortWidth. Which of the
    // three is written does not matter: FixedAttrData places words by arrival order.
    if (r >= reg::kFixedAttrData && r < reg::kFixedAttrData + kFixedAttrWords)
        return Effect::FixedData;
    if (r == reg::kVertexEntry)
        return Effect::Entry;
    if (r == reg::kDrawIndexed)
        return Effect::Kick;
    return Effect::None;
}

// Every register's effect, worked out once: a frame writes thousands of
// registers.
const std::array<Effect, kRegisterCount>& Effects()
{
    // A function-local static is built on first use, and the language guarantees that threads
    // arriving together wait for that one build.
    static const std::array<Effect, kRegisterCount> table = [] {
        std::array<Effect, kRegisterCount> effects{};
        for (uint32_t r = 0; r < kRegisterCount; ++r)
            effects[r] = EffectOf(r);
        return effects;
    }();
    return table;
}

// The side effects of a write with at least one byte enabled.
void Trigger(Library& lib, Effect effect, uint16_t r, uint32_t value, const CommandSource& source, uint32_t offset)
{
    UploadCursor& c = lib.cursor;
    host::GpuState& s = lib.state;
    switch (effect) {
    case Effect::Unknown:
    case Effect::None:
        break;
    case Effect::FloatIndex:
        FloatIndex(lib, value, source, offset);
        break;
    case Effect::FloatData:
        FloatData(lib, value, source, offset);
        break;
    case Effect::ProgramIndex:
        // Masking with the size minus one wraps the index into the array, which holds only while
        // the size is a power of two. The same goes for the descriptor and fog indices below.
        c.programIndex = value & (kProgramWords - 1);
        break;
    case Effect::ProgramData:
        PortWrite(lib, s.program, kProgramWords, c.programIndex, value, r, source, offset);
        break;
    case Effect::DescriptorIndex:
        c.descriptorIndex = value & (kDescriptors - 1);
        break;
    case Effect::DescriptorData:
        PortWrite(lib, s.descriptors, kDescriptors, c.descriptorIndex, value, r, source, offset);
        break;
    case Effect::FogIndex:
        c.fogIndex = value & (kFogEntries - 1);
        break;
    case Effect::FogData:
        PortWrite(lib, s.fog, kFogEntries, c.fogIndex, value, r, source, offset);
        break;
    case Effect::LutIndex:
        // The table stays chosen until the next index write: running off its end is refused by
        // PortWrite and does not go on into the next table.
        c.lutTable = (value >> kLutTableShift) & kLutTableBits;
        c.lutIndex = value & kLutIndexBits;
        break;
    case Effect::LutData:
        PortWrite(lib, s.luts[c.lutTable], kLutEntries, c.lutIndex, value, r, source, offset);
        break;
    case Effect::FixedIndex:
        c.fixedIndex = value & kFixedIndexBits;
        // Starting again at word 0 discards any part of an attribute sent before.
        c.fixedWords = 0;
        break;
    case Effect::FixedData:
        FixedAttrData(lib, value);
        break;
    case Effect::Entry:
        // Only the fact that an entry was set is noted here; the value itself is already in the
        // register state.
        c.entryBound = true;
        break;
    case Effect::Kick:
        // Write has stored the kick's own value and all earlier writes have been applied, so the
        // recorder sees the state as it stands at this point in the list.
        OnDrawKick(lib, {source.list, offset});
        break;
    }
}

void Write(Library& lib, uint16_t r, uint32_t value, uint8_t byteMask, const CommandSource& source, uint32_t offset)
{
    // The range test must come before the table lookup, because a consecutive run can count up
    // past the last register.
    const Effect effect = r < kRegisterCount ? Effects()[r] : Effect::Unknown;
    if (effect == Effect::Unknown) {
        Report(lib, "register", source.list, offset, r, "write to unknown register 0x%03X", r);
        return;
    }
    // With no byte enabled nothing happens at all: the register keeps its value, no upload cursor
    // moves and no draw is kicked. An unknown register has been reported by now even so.
    if (byteMask == 0)
        return;
    const uint32_t bits = ByteMaskBits(byteMask);
    uint32_t& shadow = lib.state.regs[r];
    // Disabled bytes keep their old value: 0x11223344 written with 0xAABBCCDD under mask 0x3
    // becomes 0x1122CCDD.
    shadow = (shadow & ~bits) | (value & bits);
    // The effect receives the word as sent, not the merged register value, so upload ports and
    // index registers take all 32 bits whichever bytes the mask enables.
    Trigger(lib, effect, r, value, source, offset);
}

} // namespace

bool ProcessCommands(Library& lib, const uint32_t* words, uint32_t count, const CommandSource& source, bool stopAtEnd)
{
    // A unit is a data word, its header, then the extra data words. The result is true only when
    // stopAtEnd is set and the end marker was met; running out of words gives false, whether or
    // not the block was well formed.
    uint32_t at = 0;
    while (at + kCommandUnitWords <= count) {
        const uint32_t offset = source.offset + at * 4;
        const uint32_t header = words[at + 1];
        const CommandHeader h = DecodeHeader(header);
        const uint32_t used = kCommandUnitWords + h.extra;
        // Units take an even number of words: one extra word makes 3 used and 4 padded, two extra
        // make 4 and need no padding.
        const uint32_t padded = (used + 1) & ~1u;
        // Checked before any write, padding included, so a unit that is cut short changes no
        // state. Nothing after it can be located, so the block is given up.
        if (at + padded > count) {
            Report(lib, "padding", source.list, offset, h.reg, "%s: %u extra words run past the end of the block",
                   RegisterName(h.reg), h.extra);
            return false;
        }
        // This report and the next are notes only: the unit is still carried out.
        if ((header & kHeaderReservedMask) != 0)
            Report(lib, "padding", source.list, offset, h.reg, "%s: reserved header bits 0x%08X set",
                   RegisterName(h.reg), header & kHeaderReservedMask);
        if (padded != used && words[at + used] != 0)
            Report(lib, "padding", source.list, offset + used * 4, h.reg, "%s: padding word 0x%08X is not zero",
                   RegisterName(h.reg), words[at + used]);
        Write(lib, h.reg, words[at], h.byteMask, source, offset);
        for (uint32_t i = 1; i <= h.extra; ++i) {
            // Extra words go either to the registers that follow or all to the same one, which is
            // how a port is fed. With register r and two extras, the targets are r, r+1, r+2 or r
            // three times.
            const uint16_t target = h.consecutive ? uint16_t(h.reg + i) : h.reg;
            Write(lib, target, words[at + 1 + i], h.byteMask, source, offset);
        }
        at += padded;
        // The cursor has already moved on, so at - padded leads back to this unit's first data
        // word. The marker's own writes have been applied before the stop.
        if (stopAtEnd && h.reg == reg::kEndMarker && words[at - padded] == kEndMarkerValue)
            return true;
    }
    // Fewer words remain than a data word and header need.
    if (at != count)
        Report(lib, "padding", source.list, source.offset + at * 4, 0, "block ends inside a command unit");
    return false;
}

} // namespace gpu::detail
