// Vertex fetch: twelve attribute buffers, each a base offset, a stride and
// a list of elements (an attribute or a run of padding), read in signed
// byte, unsigned byte, short or float components; attributes without an
// element take their fixed value. Values reach the shader unscaled.
#include <cstring>

#include "../fields.h"
#include "../gpu_internal.h"
#include "gpu/regs.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kNibble = 4;
constexpr uint32_t kElementsLowCount = 8;
constexpr uint32_t kFixedMaskShift = 16;
constexpr uint32_t kAttributeCountShift = 28;
constexpr uint32_t kTypeFloat = 3;
constexpr float kDefaultInput[kComponents] = {0.0f, 0.0f, 0.0f, 1.0f};

uint32_t Nibble(uint32_t word, uint32_t index)
{
    return (word >> (kNibble * index)) & kNibbleBits;
}

float Component(const uint8_t* at, uint32_t type)
{
    switch (type) {
    case 0:
        return float(int8_t(*at));
    case 1:
        return float(*at);
    case 2: {
        int16_t value;
        std::memcpy(&value, at, sizeof value);
        return float(value);
    }
    default: {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

// count (1 to 4) floats from at, each count a copy of its own size (a
// copy of a size known only at run time is a slow string move).
void CopyFloats(const uint8_t* at, uint32_t count, float* out)
{
    switch (count) {
    case 1:
        std::memcpy(out, at, sizeof(float));
        break;
    case 2:
        std::memcpy(out, at, 2 * sizeof(float));
        break;
    case 3:
        std::memcpy(out, at, 3 * sizeof(float));
        break;
    default:
        std::memcpy(out, at, kComponents * sizeof(float));
        break;
    }
}

} // namespace

VertexFetcher::VertexFetcher(const host::GpuState& s)
{
    const uint32_t* r = s.regs;
    const uint32_t formatsLow = r[reg::kVertexFormatLow], formatsHigh = r[reg::kVertexFormatHigh];
    const uint32_t attributes = (formatsHigh >> kAttributeCountShift) + 1;
    const uint32_t fixedMask = formatsHigh >> kFixedMaskShift;
    const uint32_t mapLow = r[reg::kVertexInputMapLow], mapHigh = r[reg::kVertexInputMapHigh];
    auto registerOf = [&](uint32_t a) {
        return a < kElementsLowCount ? Nibble(mapLow, a) : Nibble(mapHigh, a - kElementsLowCount);
    };
    auto formatOf = [&](uint32_t a) {
        return a < kElementsLowCount ? Nibble(formatsLow, a) : Nibble(formatsHigh, a - kElementsLowCount);
    };

    for (uint32_t i = 0; i < kInputRegisters; ++i)
        std::memcpy(mFixed.v[i], kDefaultInput, sizeof kDefaultInput);
    for (uint32_t a = 0; a < attributes && a < kFixedAttributes; ++a)
        if ((fixedMask >> a) & 1u)
            UnpackFloat24Vector(s.fixedAttributes[a], mFixed.v[registerOf(a)]);

    const uintptr_t base = uintptr_t(r[reg::kVertexBase]) << kAddressShift;
    for (uint32_t b = 0; b < kVertexBuffers; ++b) {
        const uint32_t* buffer = &r[reg::kVertexBuffer0 + b * reg::kVertexBufferStride];
        const uint32_t count = buffer[2] >> kBufferCountShift;
        const uint32_t stride = (buffer[2] >> kBufferStrideShift) & kBufferStrideBits;
        uint32_t offset = 0;
        for (uint32_t e = 0; e < count; ++e) {
            const uint32_t code =
                e < kElementsLowCount ? Nibble(buffer[1], e) : Nibble(buffer[2], e - kElementsLowCount);
            if (code >= kFirstPaddingCode) {
                offset += (code - kFirstPaddingCode + 1) * kPaddingUnit;
                continue;
            }
            const uint32_t format = formatOf(code);
            const uint32_t type = format & 3u;
            const uint32_t size = kComponentBytes[type];
            offset = (offset + size - 1) / size * size; // components sit on their own size
            if (code < attributes && ((fixedMask >> code) & 1u) == 0 && mElementCount < kFixedAttributes)
                mElements[mElementCount++] = {reinterpret_cast<const uint8_t*>(base + buffer[0] + offset), stride,
                                              uint8_t(type), uint8_t((format >> 2) + 1), uint8_t(registerOf(code))};
            offset += size * ((format >> 2) + 1);
        }
    }
}

void VertexFetcher::Start(ShaderInput& in) const
{
    std::memcpy(&in, &mFixed, sizeof in);
}

// Each element writes all four components of its register, so what a
// vertex leaves there is never read for the next.
void VertexFetcher::Fetch(uint32_t index, ShaderInput& in) const
{
    for (uint32_t i = 0; i < mElementCount; ++i) {
        const Element& e = mElements[i];
        const uint8_t* at = e.base + size_t(index) * e.stride;
        float* out = in.v[e.reg];
        const uint32_t size = kComponentBytes[e.type];
        if (e.type == kTypeFloat) {
            CopyFloats(at, e.count, out);
        } else {
            for (uint32_t c = 0; c < e.count; ++c)
                out[c] = Component(at + c * size, e.type);
        }
        for (uint32_t c = e.count; c < kComponents; ++c)
            out[c] = kDefaultInput[c];
    }
}

} // namespace gpu::detail
