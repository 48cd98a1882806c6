/*
 * Keeps the table from chunk type to loader without owning the loaders; each one removes itself
 * when destroyed.
 */
#include "Engine/Loading/LDLoader.h"

#include "Engine/Loading/LDChunk.h"

LDLoader* LDLoader::spLoaders[CM_CHUNK_COUNT] = {};

int LDLoader::LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage*)
{
    return chunk.Skip(stream);
}

LDLoader::~LDLoader()
{
    // One loader may serve several types, so the scan does not stop at the first match.
    for (LDLoader*& slot : spLoaders) {
        if (slot == this) {
            slot = nullptr;
        }
    }
}

void LDLoader::Register(CMChunkTypes_e type)
{
    if (type >= CM_CHUNK_COUNT) {
        return;
    }
    spLoaders[type] = this;
}

LDLoader* LDLoader::GetLoader(CMChunkTypes_e type)
{
    if (type == CM_CHUNK_NONE || type >= CM_CHUNK_COUNT) {
        return nullptr;
    }
    return spLoaders[type];
}
