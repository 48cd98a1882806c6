/*
 * Packs names into one flat chunk without padding, each entry sized by its own length word: the
 * name "ab" takes 4 + 4 + 2 = 10 bytes.
 */
#include "support/writer/ParamDescNameWriter.h"

#include "support/writer/ParamBlockWriter.h"

namespace romwriter {

ChunkWriter ParamDescNameChunk(const std::vector<ParamDescNameEntry>& entries)
{
    ChunkWriter chunk(kChunkParamDescNames);
    chunk.U32(static_cast<uint32_t>(entries.size()));
    for (const ParamDescNameEntry& entry : entries) {
        chunk.U32(entry.id).U32(static_cast<uint32_t>(entry.name.size()));
        chunk.Raw(Bytes(entry.name.begin(), entry.name.end()));
    }
    return chunk;
}

} // namespace romwriter
