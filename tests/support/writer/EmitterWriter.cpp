/*
 * Lays out particle emitter data by filling zeroed, sized records at byte offsets and wrapping
 * them in chunks. Emissions and fields become the type chunks of a game object, and a particle
 * type becomes the class data of a resource record. Offsets that no setter touches stay 0, so gaps
 * in a layout need no explicit padding.
 */
#include "support/writer/EmitterWriter.h"

#include <cstring>

namespace romwriter {

namespace {

constexpr uint32_t kEmissionRecordSize = 256;
constexpr uint32_t kParticleTypeRecordSize = 252;

// A fixed-size little-endian record filled at offsets.
class Record {
public:
    explicit Record(uint32_t size) : mBytes(size, 0) {}
    // There is no bounds check: offset + 4 must not pass the record's size. Shifting the value out
    // byte by byte keeps the result little-endian on any host.
    Record& U32(uint32_t offset, uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i)
            mBytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    Record& U16(uint32_t offset, uint16_t value)
    {
        mBytes[offset] = static_cast<uint8_t>(value);
        mBytes[offset + 1] = static_cast<uint8_t>(value >> 8);
        return *this;
    }
    Record& F32(uint32_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(offset, bits);
    }
    template <size_t N>
    Record& Floats(uint32_t offset, const std::array<float, N>& values)
    {
        for (size_t i = 0; i < N; ++i)
            F32(offset + static_cast<uint32_t>(4 * i), values[i]);
        return *this;
    }
    // Tag and size take 8 bytes and the values follow. EmissionChunk leaves 36 bytes per curve
    // (0x58, 0x7C, then 0xA0), so 28 remain for the values; a longer array would run into the next
    // field.
    Record& Curve(uint32_t offset, const UpdateFrequencyCurveRecord& curve)
    {
        U32(offset, curve.tag).U32(offset + 4, curve.size);
        return Floats(offset + 8, curve.values);
    }
    const Bytes& Build() const { return mBytes; }

private:
    Bytes mBytes;
};

} // namespace

ChunkWriter EmissionChunk(const EmissionFields& f)
{
    Record r(kEmissionRecordSize);
    r.U32(0x00, f.flags).U32(0x04, f.typeCrc).F32(0x08, f.prewarm).F32(0x0C, f.rate).F32(0x10, f.scale);
    r.Floats(0x14, f.pitch).Floats(0x1C, f.yaw).Floats(0x24, f.speed).Floats(0x2C, f.shape).Floats(0x38, f.origin);
    r.U32(0x44, f.capacity).F32(0x48, f.delay).F32(0x4C, f.duration).F32(0x50, f.farDistance).F32(0x54, f.farFade);
    r.Curve(0x58, f.curves[0]).Curve(0x7C, f.curves[1]);
    r.U32(0xA0, f.splineCrc).U32(0xA4, f.extraBits).F32(0xA8, f.nearDistance).F32(0xAC, f.nearFade);
    // The matrix fills 0xB0 to 0xF0, 64 bytes, and the word at 0xFC ends the record at exactly
    // 256.
    r.Floats(0xB0, f.matrix).U32(0xF0, f.burst).U32(0xF4, f.kept[0]).U32(0xF8, f.kept[1]).U32(0xFC, f.nameCrc);
    return ChunkWriter(kChunkEmission).Raw(r.Build());
}

ChunkWriter FieldChunk(const FieldFields& f)
{
    constexpr uint32_t kCommonSize = 76;
    // Parameters follow the common part: two of them make 84 bytes, at offsets 76 and 80. The kind
    // code goes in front of the record, so these offsets start 4 bytes into the chunk's payload.
    Record r(kCommonSize + 4 * static_cast<uint32_t>(f.params.size()));
    r.U32(0x00, f.frameMode).Floats(0x04, f.position).Floats(0x10, f.direction);
    r.U16(0x1C, f.enabled ? 1 : 0).U16(0x1E, f.boundKind).Floats(0x20, f.boxOffset).Floats(0x2C, f.boxHalfExtents);
    r.Floats(0x38, f.sphereOffset).F32(0x44, f.sphereRadius).U32(0x48, f.emissionMask);
    for (size_t i = 0; i < f.params.size(); ++i)
        r.F32(kCommonSize + static_cast<uint32_t>(4 * i), f.params[i]);
    return ChunkWriter(kChunkEmitterField).U32(f.kindCode).Raw(r.Build());
}

GameObjRecord EmitterObject(uint32_t nameCrc, const std::vector<EmissionFields>& emissions,
                            const std::vector<FieldFields>& fields)
{
    GameObjRecord record;
    record.nameCrc = nameCrc;
    record.name = "emitter";
    record.type = kGameObjEmitter;
    Record type(8);
    // The count covers the emissions alone; the field chunks follow them uncounted.
    type.U32(0, static_cast<uint32_t>(emissions.size()));
    record.typeRecord = type.Build();
    for (const EmissionFields& emission : emissions)
        record.typeChunks.push_back(EmissionChunk(emission));
    for (const FieldFields& field : fields)
        record.typeChunks.push_back(FieldChunk(field));
    return record;
}

ChunkWriter ParticleTypeDataChunk(const ParticleTypeFields& f)
{
    Record r(kParticleTypeRecordSize);
    r.U32(0, f.flags).U32(4, f.textureCrc).F32(8, f.lifeMax).F32(12, f.lifeMin).Floats(16, f.keyTimes);
    r.F32(28, f.sizeMax).F32(32, f.sizeMin);
    // Key pairs sit at 36, 44, 52 and 60 and colours at 68, 84, 100 and 116, ending at 132 where
    // direction starts.
    for (uint32_t k = 0; k < 4; ++k) {
        r.Floats(36 + 8 * k, f.keyPairs[k]);
        r.Floats(68 + 16 * k, f.keyColours[k]);
    }
    r.Floats(132, f.direction).U16(144, f.frameCount).F32(148, f.frameRate).F32(152, f.loopCount);
    r.Floats(156, f.keyValues);
    ChunkWriter chunk(kChunkParticleTypeData);
    chunk.Raw(r.Build());
    // With a frame count of 0 the chunk ends after the record and frames is ignored. Otherwise the
    // number written next is that of the frames given, whatever frameCount says.
    if (f.frameCount == 0)
        return chunk;
    chunk.U32(static_cast<uint32_t>(f.frames.size()));
    for (const auto& [index, uv] : f.frames) {
        chunk.U32(index);
        for (float value : uv)
            chunk.F32(value);
    }
    return chunk;
}

ResourceRecord ParticleTypeRecord(uint32_t nameCRC, const ParticleTypeFields& fields)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeParticleType;
    record.classData = ParticleTypeDataChunk(fields);
    return record;
}

} // namespace romwriter
