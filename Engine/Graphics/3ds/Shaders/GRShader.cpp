/*
 * Turns a shader binary into GPU command words that can be sent as they are. LoadFromShBin checks
 * the container, then builds one record per entry point with its constant commands, and one
 * prepare block that loads the program and its operand descriptors. Sizes are worked out first by
 * ConstantBytes and PrepareSize and the words written afterwards by InitEntryPoint, MakePrepareCmd
 * and WriteChunks, so a change to what is written needs the same change to the sizes; assertions
 * compare the two. The binary is not copied, only pointed to.
 */
#include "Engine/Graphics/3ds/Shaders/GRShader.h"

#include <bit>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRCmdWriter.h"

namespace {

using GRCmd::Header;

constexpr uint32_t kChunkWords = 128;
// A full chunk is 128 data words, one header and one padding word: 130 words, or 520 bytes.
constexpr uint32_t kChunkBytes = 520;
// The preamble's 84 words plus three single register writes of two words each: 90 words, or 360
// bytes.
constexpr uint32_t kFixedPrepareBytes = 360;
// Four unused ids side by side, one byte per component of an output register.
constexpr uint32_t kUnusedMap = 0x1F1F1F1F;
constexpr uint8_t kUnusedId = 0x1F;
constexpr uint32_t kOutputRegisters = kGRShaderOutputMaps;
constexpr uint32_t kBoolRegisters = 16;
constexpr uint32_t kIntRegisters = 4;
constexpr uint32_t kFloatRegisters = 96;
constexpr uint32_t kIntCmdBytes = 8;
// A register index, a header, three packed data words and one padding word.
constexpr uint32_t kFloatCmdBytes = 24;
constexpr uint32_t kConstantEntryBytes = 20;
constexpr uint32_t kOutputEntryBytes = 8;
constexpr uint32_t kFloat24Mask = 0xFFFFFF;

constexpr uint16_t kRegProgramIndex = 0x2CB;
constexpr uint16_t kRegProgramData = 0x2CC;
constexpr uint16_t kRegProgramEnd = 0x2BF;
constexpr uint16_t kRegDescriptorIndex = 0x2D5;
constexpr uint16_t kRegDescriptorData = 0x2D6;
constexpr uint16_t kRegIntUniform = 0x2B1;
constexpr uint16_t kRegFloatIndex = 0x2C0;

// DVLB / DVLP / DVLE field offsets.
constexpr uint32_t kDvlbCount = 4, kDvlbOffsets = 8;
constexpr uint32_t kDvlpProgramOffset = 8, kDvlpProgramWords = 12, kDvlpDescOffset = 16, kDvlpDescCount = 20,
                   kDvlpHeaderBytes = 24;
constexpr uint32_t kDvleEntry = 8, kDvleInputMask = 16, kDvleConstOffset = 24, kDvleConstCount = 28,
                   kDvleOutputOffset = 40, kDvleOutputCount = 44, kDvleHeaderBytes = 48;

enum ConstantType : uint16_t { kConstBool = 0, kConstInt = 1, kConstFloat = 2 };

// Copies the bytes out because a field in the binary need not be aligned for a direct read.
uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint16_t U16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 96, 8
// bytes are refused because only 4 remain.
bool Fits(uint32_t size, uint64_t offset, uint64_t bytes)
{
    return offset <= size && bytes <= size - offset;
}

// A DVLE's tables lie inside it.
bool DvleValid(const GRShExeImgInfo& dvle)
{
    // The header has to be present before the table offsets and counts can be read from it.
    if (dvle.size < kDvleHeaderBytes)
        return false;
    const uint8_t* d = dvle.data;
    // The counts are widened before multiplying; in 32 bits a huge count could wrap to a small
    // size and pass.
    return Fits(dvle.size, U32(d + kDvleConstOffset), uint64_t(U32(d + kDvleConstCount)) * kConstantEntryBytes) &&
           Fits(dvle.size, U32(d + kDvleOutputOffset), uint64_t(U32(d + kDvleOutputCount)) * kOutputEntryBytes);
}

// This test and the next are shared by ConstantBytes and InitEntryPoint, which keeps the size
// computed and the commands written in step.
bool IntConstant(uint16_t type, uint16_t reg)
{
    return type == kConstInt && reg < kIntRegisters;
}
bool FloatConstant(uint16_t type, uint16_t reg)
{
    return type == kConstFloat && reg < kFloatRegisters;
}

// One integer and two float constants need 8 + 2 * 24 = 56 bytes. Booleans count nothing because
// they go into the record's masks, and constants with a register out of range are skipped.
uint32_t ConstantBytes(const GRShExeImgInfo& dvle)
{
    const uint8_t* table = dvle.data + U32(dvle.data + kDvleConstOffset);
    uint32_t bytes = 0;
    for (uint32_t i = 0, n = U32(dvle.data + kDvleConstCount); i < n; ++i) {
        const uint8_t* c = table + i * kConstantEntryBytes;
        const uint16_t type = U16(c), reg = U16(c + 2);
        bytes += IntConstant(type, reg) ? kIntCmdBytes : FloatConstant(type, reg) ? kFloatCmdBytes : 0;
    }
    return bytes;
}

struct Semantic {
    uint8_t id;
    uint32_t clock;
    bool counts; // the component took a semantic, so the next one moves on
};

// The semantic id of the next component of an output of this type, n
// components of it mapped already.
Semantic NextSemantic(uint16_t type, uint32_t n)
{
    // Ids run on from a base for the type: two components of type 3 get 12 and 13, and a third
    // gets the unused id. Type 4 has the single id 16 and does not advance the count.
    switch (type) {
    case 0:
        return {uint8_t(n), n == 1 ? 1u : 0u, true};
    case 1:
        return {uint8_t(4 + n), 1u << 24, true};
    case 2:
        return {uint8_t(8 + n), 1u << 1, true};
    case 3:
        return n < 2 ? Semantic{uint8_t(12 + n), 1u << 8, true} : Semantic{kUnusedId, 0, false};
    case 4:
        return {16, 3u << 16, false};
    case 5:
        return n < 2 ? Semantic{uint8_t(14 + n), 1u << 9, true} : Semantic{kUnusedId, 0, false};
    case 6:
        return n < 2 ? Semantic{uint8_t(22 + n), 1u << 10, true} : Semantic{kUnusedId, 0, false};
    case 8:
        return n < 3 ? Semantic{uint8_t(18 + n), 1u << 24, true} : Semantic{kUnusedId, 0, false};
    default:
        return {kUnusedId, 0, false};
    }
}

bool TexCoordType(uint16_t type)
{
    return type >= 3 && type <= 6;
}

int32_t sNextShaderId = 0;

} // namespace

GRShader::~GRShader()
{
    Release();
}

// Safe to repeat, since deleting null does nothing; a load calls it first and again when
// allocation fails. The records live inside the entry block, so their pointer is only cleared, and
// the binary belongs to the caller.
void GRShader::Release()
{
    delete[] mpuiPrepareCmds;
    delete[] mpuiEntryBlock;
    mpuiPrepareCmds = nullptr;
    mpuiEntryBlock = nullptr;
    mpEntries = nullptr;
    muiEntryCount = 0;
    muiPrepareBytes = 0;
    mpuiBinary = nullptr;
    miId = -1;
}

// An upper bound. The tail of m words needs a header, plus padding when m is even: 130 words give
// 520 + 4 * (2 + 1 + 1) = 536 bytes. For m = 0 it still counts 8 bytes that WriteChunks does not
// write.
uint32_t GRShader::PrepareSize(uint32_t programWords, uint32_t descriptors)
{
    auto chunked = [](uint32_t n) {
        const uint32_t m = n % kChunkWords;
        return n / kChunkWords * kChunkBytes + 4 * (m + 1 + (m % 2 == 0 ? 1 : 0));
    };
    return kFixedPrepareBytes + chunked(programWords) + chunked(descriptors);
}

// Writes a preamble of fixed length and returns the address just after it, where the program
// upload continues.
uint32_t* GRShader::MakePrepareCmd(uint32_t* out)
{
    constexpr uint32_t kGeometryOffWords = 9, kDescriptorClearWords = 29;
    GRCmdWriter w(out);
    // With a byte mask of 0 these words change no register byte, and the same goes for the two
    // longer runs below. Masks 0x9 and 0xA write bytes 0 and 3, and bytes 1 and 3.
    w.Cmd(0, Header(0x251, 0, kGeometryOffWords));
    for (uint32_t i = 0; i < kGeometryOffWords; ++i)
        w.Word(0);
    // One value, one header and nine words make 11, an odd number; the padding puts the next
    // command back on an 8-byte boundary.
    w.Pad();
    for (int pass = 0; pass < 2; ++pass) {
        w.Cmd(0, Header(0x200, 0, kDescriptorClearWords));
        for (uint32_t i = 0; i < kDescriptorClearWords; ++i)
            w.Word(0);
        w.Pad();
        if (pass == 0)
            w.Cmd(0, Header(0x229, 0x9));
    }
    w.Cmd(0, Header(0x244, 0x1));
    w.Reg(0x252, 0);
    w.Cmd(0xA0000000, Header(0x289, 0xA));
    BU_ASSERT(w.Bytes() == kPreambleWords * sizeof(uint32_t), "preamble length");
    return w.At();
}

// Sends the words to one register, which passes them on to consecutive places, so its index
// register must be set beforehand. A count of 0 writes nothing.
uint32_t* GRShader::WriteChunks(uint32_t* out, const uint32_t* words, uint32_t count, uint16_t reg)
{
    GRCmdWriter w(out);
    for (uint32_t at = 0; at < count; at += kChunkWords) {
        const uint32_t n = count - at < kChunkWords ? count - at : kChunkWords;
        // The first word travels in front of the header, so the header counts only the n - 1 that
        // follow.
        w.Cmd(words[at], Header(reg, GRCmd::kByteMaskAll, n - 1));
        for (uint32_t k = 1; k < n; ++k)
            w.Word(words[at + k]);
        w.Pad();
    }
    return w.At();
}

// Expects tables that passed DvleValid, and a record still at its defaults apart from the command
// pointer and size, because masks are ORed in and counts incremented.
void GRShader::InitEntryPoint(GRShaderEntryPoint* record, const GRShExeImgInfo* dvle) const
{
    const uint8_t* d = dvle->data;
    GRShaderEntryPoint& e = *record;
    const uint8_t* constants = d + U32(d + kDvleConstOffset);
    const uint32_t constantCount = U32(d + kDvleConstCount);
    for (uint32_t i = 0; i < constantCount; ++i) {
        const uint8_t* c = constants + i * kConstantEntryBytes;
        const uint16_t reg = U16(c + 2);
        // The mask records which booleans the binary sets and the values hold their state, so a
        // false one still differs from one not given: register 3 set to false gives mask 0x8 and
        // value 0.
        if (U16(c) == kConstBool && reg < kBoolRegisters) {
            e.boolMask |= uint16_t(1u << reg);
            e.boolValues |= uint16_t((U32(c + 4) & 1) << reg);
        }
    }
    e.entryAddress = uint16_t(U32(d + kDvleEntry));
    e.inputCount = uint8_t(std::popcount(U16(d + kDvleInputMask)));

    for (uint32_t& map : e.outputMaps)
        map = kUnusedMap;
    const uint8_t* outputs = d + U32(d + kDvleOutputOffset);
    for (uint32_t i = 0, n = U32(d + kDvleOutputCount); i < n; ++i) {
        const uint8_t* o = outputs + i * kOutputEntryBytes;
        const uint16_t type = U16(o), reg = U16(o + 2), mask = U16(o + 4);
        if (reg >= kOutputRegisters)
            continue;
        if (TexCoordType(type))
            e.outputAttrMode = 1;
        uint32_t mapped = 0;
        // The component picks the byte and the mapped count picks the id. Type 2 with mask 0x7
        // gives 0x1F0A0908. Only the component's own byte is replaced, so outputs can share a
        // register: type 3 on the first two components and type 4 on the third give 0x1F100D0C.
        for (uint32_t c = 0; c < 4; ++c) {
            if (!(mask & (1u << c)))
                continue;
            const Semantic s = NextSemantic(type, mapped);
            const uint32_t shift = 8 * c;
            e.outputMaps[reg] = (e.outputMaps[reg] & ~(0xFFu << shift)) | uint32_t(s.id) << shift;
            e.outputClock |= s.clock;
            mapped += s.counts ? 1 : 0;
        }
    }
    // Counted from the finished maps, so a register shared by two outputs counts once.
    for (uint32_t r = 0; r < kOutputRegisters; ++r)
        if (e.outputMaps[r] != kUnusedMap) {
            e.outputMask |= uint16_t(1u << r);
            ++e.outputCount;
        }

    auto* out = const_cast<uint32_t*>(e.constantCmds);
    GRCmdWriter w(out);
    for (uint32_t i = 0; i < constantCount; ++i) {
        const uint8_t* c = constants + i * kConstantEntryBytes;
        const uint16_t type = U16(c), reg = U16(c + 2);
        const uint32_t x = U32(c + 4), y = U32(c + 8), z = U32(c + 12), wv = U32(c + 16);
        if (IntConstant(type, reg)) {
            // The low byte of each component is packed with x lowest: (3, 0, 1, 0) becomes
            // 0x00010003.
            w.Reg(kRegIntUniform + reg, (x & 0xFF) | (y & 0xFF) << 8 | (z & 0xFF) << 16 | (wv & 0xFF) << 24);
        } else if (FloatConstant(type, reg)) {
            // The components are already 24-bit floats; four of them fill three words exactly,
            // with w first. The last zero word is padding.
            const uint32_t fx = x & kFloat24Mask, fy = y & kFloat24Mask, fz = z & kFloat24Mask, fw = wv & kFloat24Mask;
            w.Cmd(reg & 0xFF, Header(kRegFloatIndex, GRCmd::kByteMaskAll, 3, true));
            w.Word(fw << 8 | fz >> 16);
            w.Word(fz << 16 | fy >> 8);
            w.Word(fy << 24 | fx);
            w.Word(0);
        }
    }
    BU_ASSERT(w.Bytes() == e.constantBytes, "constant commands differ from their computed size");
}

// Any earlier shader is released first, so a failed load leaves the object empty rather than
// holding the old one.
bool GRShader::LoadFromShBin(const unsigned* binary, unsigned bytes)
{
    Release();
    const auto* base = reinterpret_cast<const uint8_t*>(binary);
    if (bytes < kDvlbOffsets)
        return false;
    const uint32_t count = U32(base + kDvlbCount);
    // The program block follows the offset table directly: with two entries it starts at 8 + 2 * 4
    // = 16.
    const uint64_t dvlp = kDvlbOffsets + uint64_t(count) * 4;
    if (!Fits(bytes, dvlp, kDvlpHeaderBytes))
        return false;
    const uint8_t* p = base + dvlp;
    const uint32_t pBytes = uint32_t(bytes - dvlp);
    const uint32_t programWords = U32(p + kDvlpProgramWords), descCount = U32(p + kDvlpDescCount);
    // The descriptor limit protects the fixed array filled below, and the offsets must be
    // multiples of 4 because the program is read in place as words.
    if (descCount > kMaxDescriptors || !Fits(pBytes, U32(p + kDvlpProgramOffset), uint64_t(programWords) * 4) ||
        !Fits(pBytes, U32(p + kDvlpDescOffset), uint64_t(descCount) * 8) || U32(p + kDvlpProgramOffset) % 4 != 0 ||
        U32(p + kDvlpDescOffset) % 4 != 0)
        return false;

    // Records first, then each entry's constant commands in entry order.
    const size_t recordBytes = (size_t(count) * sizeof(GRShaderEntryPoint) + 7) & ~size_t(7);
    // The records are rounded up to 8 bytes, so 20 would become 24. Command sizes are multiples of
    // 8 too, which keeps each entry's commands aligned.
    size_t total = recordBytes;
    // This pass checks the entries before anything is allocated, and the second pass relies on it.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = U32(base + kDvlbOffsets + 4 * i);
        if (offset >= bytes)
            return false;
        // The size runs to the end of the binary, not to the end of this entry.
        const GRShExeImgInfo dvle{base + offset, bytes - offset};
        if (!DvleValid(dvle))
            return false;
        total += ConstantBytes(dvle);
    }
    mpuiEntryBlock = new (std::nothrow) uint8_t[total];
    const uint32_t prepareBytes = PrepareSize(programWords, descCount);
    mpuiPrepareCmds = new (std::nothrow) uint32_t[prepareBytes / 4];
    if (mpuiEntryBlock == nullptr || mpuiPrepareCmds == nullptr) {
        Release();
        return false;
    }
    mpuiBinary = binary;
    mpEntries = new (mpuiEntryBlock) GRShaderEntryPoint[count];
    muiEntryCount = count;
    size_t at = recordBytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = U32(base + kDvlbOffsets + 4 * i);
        const GRShExeImgInfo dvle{base + offset, bytes - offset};
        // Pointer and size must be set before InitEntryPoint, which writes through one and checks
        // against the other.
        mpEntries[i].constantCmds = reinterpret_cast<const uint32_t*>(mpuiEntryBlock + at);
        mpEntries[i].constantBytes = ConstantBytes(dvle);
        InitEntryPoint(&mpEntries[i], &dvle);
        at += mpEntries[i].constantBytes;
    }

    const auto* program = reinterpret_cast<const uint32_t*>(p + U32(p + kDvlpProgramOffset));
    GRCmdWriter w(MakePrepareCmd(mpuiPrepareCmds));
    // The index goes to 0 before the data so that the program loads from its start; the
    // descriptors below follow the same order.
    w.Reg(kRegProgramIndex, 0);
    uint32_t* out = WriteChunks(w.At(), program, programWords, kRegProgramData);
    GRCmdWriter tail(out);
    tail.Reg(kRegProgramEnd, 1);
    tail.Reg(kRegDescriptorIndex, 0);
    out = tail.At();
    const uint8_t* descriptors = p + U32(p + kDvlpDescOffset);
    // A descriptor takes 8 bytes in the binary but only its first word is uploaded, so these are
    // gathered into the unbroken run WriteChunks needs.
    uint32_t firstWords[kMaxDescriptors];
    for (uint32_t i = 0; i < descCount; ++i)
        firstWords[i] = U32(descriptors + 8 * i);
    out = WriteChunks(out, firstWords, descCount, kRegDescriptorData);
    muiPrepareBytes = uint32_t(out - mpuiPrepareCmds) * sizeof(uint32_t);
    BU_ASSERT(muiPrepareBytes <= prepareBytes, "prepare commands past their block");
    // Ids are taken only on success and not reused after a release, so loading again gives a new
    // one.
    miId = sNextShaderId++;
    return true;
}
