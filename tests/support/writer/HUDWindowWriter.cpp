/*
 * Writes HUD windows as nested chunks, from the inside out. A base record and already built
 * attribute chunks form a variant, and the variants together form the window's data chunk. The
 * text and 3D functions build such attributes.
 */
#include "support/writer/HUDWindowWriter.h"

namespace romwriter {

namespace {

constexpr uint16_t kVersionWithoutDepth = 6;
constexpr uint32_t kScreenPadding = 3;

} // namespace

ChunkWriter HUDWindowBaseChunk(const HUDWindowRecord& r)
{
    ChunkWriter chunk(0, r.version);
    chunk.U32(r.attributes).U32(r.options).U32(0);
    for (float v : r.position)
        chunk.F32(v);
    for (float v : r.clip)
        chunk.F32(v);
    chunk.U32(r.parent).U32(r.priority);
    for (const auto& colour : r.colours)
        for (float v : colour)
            chunk.F32(v);
    chunk.F32(r.rotation).F32(r.pivot[0]).F32(r.pivot[1]).U8(r.screen);
    // Three zero bytes round the screen byte up to a full word, keeping the depth float aligned.
    for (uint32_t i = 0; i < kScreenPadding; ++i)
        chunk.U8(0);
    // Version 6 records end here, 4 bytes shorter; all other versions carry the depth.
    if (r.version != kVersionWithoutDepth)
        chunk.F32(r.depth);
    return chunk;
}

ChunkWriter HUDTextChunk(const HUDTextRecord& r)
{
    ChunkWriter chunk(kHUDTextChunk);
    chunk.U32(r.overrides).U32(r.style);
    for (float v : r.margins)
        chunk.F32(v);
    chunk.U32(r.string).U32(r.fitMaxLines);
    for (float v : r.fit)
        chunk.F32(v);
    return chunk.U32(r.hAlign).U32(r.vAlign).U32(r.argb);
}

ChunkWriter HUD3DChunk(uint32_t object, float fov)
{
    return ChunkWriter(kHUD3DChunk).U32(object).F32(1.0f).F32(1.0f).F32(1.0f).F32(fov).F32(0.5f).F32(0.5f);
}

ChunkWriter HUDWindowVariant(const HUDWindowRecord& record, const std::vector<ChunkWriter>& attributes)
{
    ChunkWriter variant(0);
    // The base record goes first and the attributes keep the caller's order.
    variant.Sub(HUDWindowBaseChunk(record));
    for (const ChunkWriter& attribute : attributes)
        variant.Sub(attribute);
    return variant;
}

ChunkWriter HUDWindowDataChunk(const std::vector<ChunkWriter>& variants)
{
    ChunkWriter data(0);
    // No count is stored; an empty list gives an empty chunk.
    for (const ChunkWriter& variant : variants)
        data.Sub(variant);
    return data;
}

} // namespace romwriter
