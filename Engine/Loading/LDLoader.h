// Base class of chunk loaders and the registry that maps a top-level chunk
// type to the loader of its chunks.
#pragma once

#include "Engine/Loading/CMChunkTypes.h"

class BUStream;
class LDChunk;
class PKPackage;

class LDLoader {
public:
    LDLoader() = default;
    LDLoader(const LDLoader&) = delete;
    LDLoader& operator=(const LDLoader&) = delete;

    // Loads one chunk of a registered type. The base version skips it.
    virtual int LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package);
    // Clears every registry slot that points to this loader.
    virtual ~LDLoader();

    // Makes this loader the one for a chunk type (the last registration wins).
    void Register(CMChunkTypes_e type);
    // The loader of a type, or null (type 0 and types past the table).
    static LDLoader* GetLoader(CMChunkTypes_e type);

private:
    static LDLoader* spLoaders[CM_CHUNK_COUNT];
};
