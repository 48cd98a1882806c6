// The six texture-combiner stages with their buffer, run over a run of
// fragments: each stage picks its sources, operands and mode once and then
// loops over the run's pixels. Colours are bytes held in int32; a product
// of two bytes is divided by 255.
//
// Combiner codes. Sources: 0 primary (vertex) colour, 1 and 2 the fragment
// lighting's primary and secondary colours, 3-5 textures 0-2, 13 the
// combiner buffer, 14 the stage's constant, 15 the previous stage (the
// primary colour for stage 0). Colour operands: 0 colour, 1 one minus
// colour, 2 alpha, 3 one minus alpha, 4/5 red, 8/9 green, 12/13 blue (and
// their complements). Alpha operands: 0 alpha, 1 one minus alpha, 2/3 red,
// 4/5 green, 6/7 blue. Modes: 0 replace, 1 modulate, 2 add, 3 add signed,
// 4 interpolate, 5 subtract, 6 dot3 RGB, 7 dot3 RGBA, 8 multiply-add,
// 9 add-multiply. Scales shift the result left by 0, 1 or 2.
#include <algorithm>

#include <immintrin.h>

#include "lanes.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kSourcePrimary = 0, kSourceLightPrimary = 1, kSourceLightSecondary = 2, kSourceTexture0 = 3,
                   kSourceTexture2 = 5, kSourceBuffer = 13, kSourceConstant = 14, kSourcePrevious = 15;
constexpr uint32_t kModeDot3Rgb = 6, kModeDot3Rgba = 7;
constexpr uint32_t kArgumentsMax = 3;

using Channel = int32_t[kRunPixels];

struct State {
    // The buffer and constant are filled where they are read, not cleared.
    explicit State(const CombinerInputs& inputs) : in(inputs), previous(inputs.primary) {}
    const CombinerInputs& in;
    const RunColor* previous;
    RunColor buffer, constant;
};

void Fill(RunColor& color, const uint8_t* bytes, uint32_t count)
{
    for (uint32_t c = 0; c < 4; ++c)
        std::fill(color.c[c], color.c[c] + count, int32_t(bytes[c]));
}

const RunColor& Source(State& s, uint32_t source)
{
    switch (source) {
    case kSourcePrimary:
        return *s.in.primary;
    case kSourceLightPrimary:
        return *s.in.lightPrimary;
    case kSourceLightSecondary:
        return *s.in.lightSecondary;
    case kSourceBuffer:
        return s.buffer;
    case kSourceConstant:
        return s.constant;
    case kSourcePrevious:
        return *s.previous;
    default:
        if (source >= kSourceTexture0 && source <= kSourceTexture2)
            return *s.in.texture[source - kSourceTexture0];
        return *s.in.black;
    }
}

// One channel of an operand: the source channel it reads, or its
// complement made in scratch.
const int32_t* Operand(const int32_t* from, bool invert, uint32_t count, int32_t* scratch)
{
    if (!invert)
        return from;
    for (uint32_t k = 0; k < count; ++k)
        scratch[k] = kColorMax - from[k];
    return scratch;
}

void RgbOperand(const RunColor& c, uint32_t operand, uint32_t count, Channel scratch[3], const int32_t* out[3])
{
    static constexpr int32_t kZero[kRunPixels] = {};
    const bool invert = (operand & 1u) != 0;
    const uint32_t pick = operand >> 1;
    // 0 the colour itself; 1 alpha, 2 red, 4 green, 6 blue in every channel
    for (uint32_t i = 0; i < 3; ++i) {
        const int32_t* from = pick == 0   ? c.c[i]
                              : pick == 1 ? c.c[3]
                              : pick == 2 ? c.c[0]
                              : pick == 4 ? c.c[1]
                              : pick == 6 ? c.c[2]
                                          : kZero;
        out[i] = Operand(from, invert, count, scratch[i]);
    }
}

const int32_t* AlphaOperand(const RunColor& c, uint32_t operand, uint32_t count, int32_t* scratch)
{
    static constexpr uint32_t kChannel[4] = {3, 0, 1, 2};
    return Operand(c.c[kChannel[(operand >> 1) & 3u]], (operand & 1u) != 0, count, scratch);
}

// Div255(a * b) for channels of bytes in 16-bit lanes, eight pixels at a
// time, then four.
void Modulate(const int32_t* a, const int32_t* b, uint32_t count, int32_t* out)
{
    constexpr uint32_t kLanes = 8, kHalfLanes = 4;
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const int32_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    auto store = [](int32_t* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); };
    uint32_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        const __m128i product = ModulateLanes(_mm_packs_epi32(load(a + k), load(a + k + kHalfLanes)),
                                              _mm_packs_epi32(load(b + k), load(b + k + kHalfLanes)));
        store(out + k, _mm_unpacklo_epi16(product, zero));
        store(out + k + kHalfLanes, _mm_unpackhi_epi16(product, zero));
    }
    if (k + kHalfLanes <= count) {
        const __m128i product = ModulateLanes(_mm_packs_epi32(load(a + k), zero), _mm_packs_epi32(load(b + k), zero));
        store(out + k, _mm_unpacklo_epi16(product, zero));
        k += kHalfLanes;
    }
    for (; k < count; ++k)
        out[k] = Div255(a[k] * b[k]);
}

void Combine(uint32_t mode, const int32_t* a, const int32_t* b, const int32_t* c, uint32_t count, int32_t* out)
{
    switch (mode) {
    case 1:
        Modulate(a, b, count, out);
        return;
    case 2:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = std::min(a[k] + b[k], kColorMax);
        return;
    case 3:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = ClampColor(a[k] + b[k] - kColorHalf);
        return;
    case 4:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = Div255(a[k] * c[k] + b[k] * (kColorMax - c[k]));
        return;
    case 5:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = std::max(a[k] - b[k], 0);
        return;
    case 8:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = std::min(Div255(a[k] * b[k]) + c[k], kColorMax);
        return;
    case 9:
        for (uint32_t k = 0; k < count; ++k)
            out[k] = Div255(std::min(a[k] + b[k], kColorMax) * c[k]);
        return;
    default:
        std::copy_n(a, count, out);
        return;
    }
}

void Dot3(const int32_t* const a[3], const int32_t* const b[3], uint32_t count, int32_t* out)
{
    for (uint32_t k = 0; k < count; ++k) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < 3; ++i)
            sum += (a[i][k] - kColorHalf) * (b[i][k] - kColorHalf);
        out[k] = ClampColor(sum * 4 / kColorMax);
    }
}

void Scale(int32_t* channel, uint32_t shift, uint32_t count)
{
    if (shift == 0)
        return;
    for (uint32_t k = 0; k < count; ++k)
        channel[k] = std::min(channel[k] << shift, kColorMax);
}

void RunStage(const CombinerStage& stage, State& s, RunColor& out)
{
    const uint32_t n = s.in.count;
    if (stage.usesConstant)
        Fill(s.constant, stage.constant, n);
    Channel rgbScratch[kArgumentsMax][3], alphaScratch[kArgumentsMax];
    const int32_t* rgb[kArgumentsMax][3] = {};
    const int32_t* alpha[kArgumentsMax] = {};
    const uint32_t rgbArguments = CombinerArguments(stage.rgbMode), alphaArguments = CombinerArguments(stage.alphaMode);
    for (uint32_t k = 0; k < rgbArguments; ++k)
        RgbOperand(Source(s, stage.rgbSource[k]), stage.rgbOperand[k], n, rgbScratch[k], rgb[k]);
    for (uint32_t k = 0; k < alphaArguments; ++k)
        alpha[k] = AlphaOperand(Source(s, stage.alphaSource[k]), stage.alphaOperand[k], n, alphaScratch[k]);
    if (stage.rgbMode == kModeDot3Rgb || stage.rgbMode == kModeDot3Rgba) {
        Dot3(rgb[0], rgb[1], n, out.c[0]);
        std::copy_n(out.c[0], n, out.c[1]);
        std::copy_n(out.c[0], n, out.c[2]);
    } else {
        for (uint32_t c = 0; c < 3; ++c)
            Combine(stage.rgbMode, rgb[0][c], rgb[1][c], rgb[2][c], n, out.c[c]);
    }
    if (stage.rgbMode == kModeDot3Rgba)
        std::copy_n(out.c[0], n, out.c[3]);
    else
        Combine(stage.alphaMode, alpha[0], alpha[1], alpha[2], n, out.c[3]);
    for (uint32_t c = 0; c < 3; ++c)
        Scale(out.c[c], stage.rgbShift, n);
    Scale(out.c[3], stage.alphaShift, n);
}

// One stage that replaces or modulates, over operands that each read a
// channel as it stands (or zero), is the usual set-up of a draw: its
// routine reads every output channel's arguments straight from their
// sources, eight pixels at a time, with no operand copies, constant fills
// or per-mode passes. Where each argument of each channel reads is worked
// out once for the draw (Pipeline::combinerReads): a channel of one of the
// run's colours, or one value over the run (the stage's constant, the
// buffer colour, zero) read from eight lanes of that value.
constexpr uint32_t kGroup = 8;
constexpr uint32_t kModeReplace = 0, kModeModulate = 1;
static_assert(kRunPixels % kGroup == 0, "runs hold whole groups");

// The run's colours a read names, by source code: primary, the two light
// colours, textures 0-2, then black for the codes with no colour.
constexpr uint32_t kReadBlack = 6, kReadColors = 7;
// Reads from kReadValue on are the value read - kReadValue in every lane.
constexpr uint16_t kReadValue = kReadColors * 4;

struct Broadcasts {
    alignas(16) int32_t lanes[kColorMax + 1][kGroup];
};

constexpr Broadcasts MakeBroadcasts()
{
    Broadcasts b{};
    for (int32_t v = 0; v <= kColorMax; ++v)
        for (uint32_t k = 0; k < kGroup; ++k)
            b.lanes[v][k] = v;
    return b;
}

constexpr Broadcasts kBroadcasts = MakeBroadcasts();

// The channel of a source's colour an operand reads for output channel c
// (alpha the fourth), or kNoChannel for zero.
constexpr uint32_t kNoChannel = 4;
uint32_t OperandChannel(uint32_t operand, uint32_t c)
{
    if (c == 3) {
        static constexpr uint32_t kAlphaChannel[4] = {3, 0, 1, 2};
        return kAlphaChannel[(operand >> 1) & 3u];
    }
    // As RgbOperand: 0 the colour itself, 1 alpha, 2 red, 4 green, 6 blue.
    static constexpr uint32_t kPickChannel[8] = {kNoChannel, 3, 0, kNoChannel, 1, kNoChannel, 2, kNoChannel};
    const uint32_t pick = operand >> 1;
    return pick == 0 ? c : kPickChannel[pick];
}

// Where argument k of channel c of the single stage reads, as Source and
// the operand would pick it; the previous colour is the primary colour.
uint16_t Read(const Pipeline& p, const CombinerStage& stage, uint32_t k, uint32_t c)
{
    const uint32_t source = c == 3 ? stage.alphaSource[k] : stage.rgbSource[k];
    const uint32_t channel = OperandChannel(c == 3 ? stage.alphaOperand[k] : stage.rgbOperand[k], c);
    if (channel == kNoChannel)
        return kReadValue;
    if (source == kSourceConstant)
        return uint16_t(kReadValue + stage.constant[channel]);
    if (source == kSourceBuffer)
        return uint16_t(kReadValue + p.bufferColor[channel]);
    const uint32_t color = source == kSourcePrevious ? kSourcePrimary : source <= kSourceTexture2 ? source : kReadBlack;
    return uint16_t(color * 4 + channel);
}

// Argument k of channel c reads at[k][c] + (x & mask[k][c]) for the group
// at pixel x.
struct StageReads {
    const int32_t* at[2][4];
    uint32_t mask[2][4];
};

constexpr uint32_t Arguments(uint32_t rgbMode, uint32_t alphaMode)
{
    return rgbMode == kModeModulate || alphaMode == kModeModulate ? 2 : 1;
}

// The run's colour a read names. Each is fetched alone: the caller has
// just stored the inputs one pointer at a time, and a wider load of
// several would wait for those stores to reach the cache.
const RunColor* Color(const CombinerInputs& in, uint32_t color)
{
    switch (color) {
    case kSourcePrimary:
        return in.primary;
    case kSourceLightPrimary:
        return in.lightPrimary;
    case kSourceLightSecondary:
        return in.lightSecondary;
    case kReadBlack:
        return in.black;
    default:
        return in.texture[color - kSourceTexture0];
    }
}

template <uint32_t kArguments>
void SetReads(const Pipeline& p, const CombinerInputs& in, StageReads& r)
{
    for (uint32_t k = 0; k < kArguments; ++k)
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t read = p.combinerReads[k][c];
            const bool value = read >= kReadValue;
            r.at[k][c] = value ? kBroadcasts.lanes[read - kReadValue] : Color(in, read / 4)->c[read % 4];
            r.mask[k][c] = value ? 0u : ~0u;
        }
}

// The stage over the run's pixels in groups of eight, four to a register.
// The lanes past the run's count are worked out from whatever the sources
// hold there and never read.
template <uint32_t RgbMode, uint32_t AlphaMode>
void StageGroups(const StageReads& r, uint32_t count, RunColor& out)
{
    constexpr uint32_t kHalf = kGroup / 2, kLast = Arguments(RgbMode, AlphaMode) - 1;
    auto load = [](const int32_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    auto store = [](int32_t* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); };
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t x = 0; x < count; x += kGroup)
        for (uint32_t c = 0; c < 4; ++c) {
            const int32_t* a = r.at[0][c] + (x & r.mask[0][c]);
            if ((c == 3 ? AlphaMode : RgbMode) == kModeReplace) {
                store(out.c[c] + x, load(a));
                store(out.c[c] + x + kHalf, load(a + kHalf));
                continue;
            }
            const int32_t* b = r.at[kLast][c] + (x & r.mask[kLast][c]);
            const __m128i product = ModulateLanes(_mm_packs_epi32(load(a), load(a + kHalf)),
                                                  _mm_packs_epi32(load(b), load(b + kHalf)));
            store(out.c[c] + x, _mm_unpacklo_epi16(product, zero));
            store(out.c[c] + x + kHalf, _mm_unpackhi_epi16(product, zero));
        }
}

__attribute__((target("avx2"))) inline __m256i Load8(const int32_t* from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

__attribute__((target("avx2"))) inline void Store8(int32_t* to, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}

// StageGroups two groups at a time, eight pixels to a register. Packing
// works within each half of a register, so the product's low halves hold
// the first group and its high halves the second, as unpacking gives them.
template <uint32_t RgbMode, uint32_t AlphaMode>
__attribute__((target("avx2"))) void StageGroupsWide(const StageReads& r, uint32_t count, RunColor& out)
{
    constexpr uint32_t kPair = 2 * kGroup, kLast = Arguments(RgbMode, AlphaMode) - 1;
    static_assert(kRunPixels % kPair == 0, "runs hold whole pairs of groups");
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
    for (uint32_t x = 0; x < count; x += kPair)
        for (uint32_t c = 0; c < 4; ++c) {
            const int32_t* a = r.at[0][c];
            const uint32_t mask = r.mask[0][c];
            const __m256i a0 = Load8(a + (x & mask)), a1 = Load8(a + ((x + kGroup) & mask));
            if ((c == 3 ? AlphaMode : RgbMode) == kModeReplace) {
                Store8(out.c[c] + x, a0);
                Store8(out.c[c] + x + kGroup, a1);
                continue;
            }
            const int32_t* b = r.at[kLast][c];
            const uint32_t maskB = r.mask[kLast][c];
            const __m256i b0 = Load8(b + (x & maskB)), b1 = Load8(b + ((x + kGroup) & maskB));
            // Div255 of the product, as ModulateLanes.
            const __m256i sum =
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(b0, b1)), one);
            const __m256i product = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
            Store8(out.c[c] + x, _mm256_unpacklo_epi16(product, zero));
            Store8(out.c[c] + x + kGroup, _mm256_unpackhi_epi16(product, zero));
        }
}

template <uint32_t RgbMode, uint32_t AlphaMode, bool Wide>
const RunColor& RunSingleStage(const Pipeline& p, const CombinerInputs& in, RunColor results[2])
{
    StageReads reads;
    SetReads<Arguments(RgbMode, AlphaMode)>(p, in, reads);
    if constexpr (Wide)
        StageGroupsWide<RgbMode, AlphaMode>(reads, in.count, results[0]);
    else
        StageGroups<RgbMode, AlphaMode>(reads, in.count, results[0]);
    return results[0];
}

// Whether the processor has 32-byte integer lanes (AVX2).
const bool kWideLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// Whether an argument's operand reads a channel as it stands (no complement).
bool Plain(const uint8_t* operands, uint32_t mode)
{
    for (uint32_t k = 0; k < CombinerArguments(mode); ++k)
        if ((operands[k] & 1u) != 0)
            return false;
    return true;
}

} // namespace

void ChooseCombiners(Pipeline& p)
{
    p.combiners = nullptr;
    if (p.activeStageCount != 1)
        return;
    const CombinerStage& stage = p.stages[p.activeStages[0]];
    const bool takes = !stage.passThrough && stage.rgbMode <= kModeModulate && stage.alphaMode <= kModeModulate &&
                       stage.rgbShift == 0 && stage.alphaShift == 0 && Plain(stage.rgbOperand, stage.rgbMode) &&
                       Plain(stage.alphaOperand, stage.alphaMode);
    if (!takes)
        return;
    for (uint32_t k = 0; k < kCombinerReadArguments; ++k)
        for (uint32_t c = 0; c < 4; ++c)
            p.combinerReads[k][c] = Read(p, stage, k, c);
    static constexpr CombinerRoutine kRoutines[2][2][2] = {
        {{RunSingleStage<kModeReplace, kModeReplace, false>, RunSingleStage<kModeReplace, kModeModulate, false>},
         {RunSingleStage<kModeModulate, kModeReplace, false>, RunSingleStage<kModeModulate, kModeModulate, false>}},
        {{RunSingleStage<kModeReplace, kModeReplace, true>, RunSingleStage<kModeReplace, kModeModulate, true>},
         {RunSingleStage<kModeModulate, kModeReplace, true>, RunSingleStage<kModeModulate, kModeModulate, true>}}};
    p.combiners = kRoutines[p.wideLanes && kWideLanes][stage.rgbMode][stage.alphaMode];
}

const RunColor& RunCombiners(const Pipeline& p, const CombinerInputs& in, RunColor results[2])
{
    if (p.combiners != nullptr)
        return p.combiners(p, in, results);
    const uint32_t n = in.count;
    State s(in);
    if (p.bufferUsed)
        Fill(s.buffer, p.bufferColor, n);
    uint32_t written = 0; // results alternate, so a stage never writes what it reads
    for (uint32_t k = 0; k < p.activeStageCount; ++k) {
        const CombinerStage& stage = p.stages[p.activeStages[k]];
        RunColor& next = results[written & 1];
        if (!stage.passThrough)
            RunStage(stage, s, next);
        // The buffer this stage latches is the result before it.
        for (uint32_t c = 0; c < 4; ++c)
            if (c == 3 ? stage.alphaToBuffer : stage.rgbToBuffer)
                std::copy_n(s.previous->c[c], n, s.buffer.c[c]);
        if (!stage.passThrough) {
            s.previous = &next;
            ++written;
        }
    }
    return *s.previous;
}

} // namespace gpu::detail
