// The parameter-block manager: loads parameter blocks and block arrays from
// package chunks, shares identical blocks by content hash, counts their
// references and makes private blocks for objects built at run time.
//
// Blocks are loaded on package loading threads and released on the main
// thread: the shared hash, its count and the reference counts of shared
// blocks and of arrays change under the manager lock only.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUMTHash.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Loading/CMChunkTypes.h"

struct BaseArgs;
class BUStream;
class GLParamBlock;
class GLParamBlockArray;
class LDChunk;
class ParamDescName;

class GLParamBlockMgr {
public:
    static constexpr uint32_t kBucketCount = 509;
    static constexpr uint32_t kNameTableBucketCount = 109;
    static constexpr uint32_t kChunkParamBlock = CM_SUBCHUNK_PARAM_BLOCK;
    static constexpr uint32_t kChunkArray = CM_SUBCHUNK_PARAM_BLOCK_ARRAY;
    static constexpr uint32_t kChunkArrayHeader = CM_SUBCHUNK_PARAM_BLOCK_ARRAY_HEADER;
    static constexpr uint32_t kChunkArrayTransform = CM_SUBCHUNK_PARAM_BLOCK_TRANSFORM;
    static constexpr uint32_t kChunkNameTable = CM_CHUNK_PARAM_NAME_TABLE;

    GLParamBlockMgr();
    ~GLParamBlockMgr();
    GLParamBlockMgr(const GLParamBlockMgr&) = delete;
    GLParamBlockMgr& operator=(const GLParamBlockMgr&) = delete;

    // A 5009 chunk: the shared block of its content hash (one more
    // reference), loaded when new. False, creating nothing and leaving out
    // as it was, for another chunk type, a malformed record or a short read.
    bool Load(LDChunk& chunk, BUStream& stream, bool unused, GLParamBlock*& out);
    // A 3201 chunk whose first sub-chunk is its 3200 header. False, creating
    // nothing and leaving out as it was, otherwise.
    bool Load(LDChunk& chunk, BUStream& stream, bool unused, GLParamBlockArray*& out);
    // A new private block holding a copy of args (no data for null or an
    // empty record).
    GLParamBlock* Create(const BaseArgs* args, GLParamBlock*& out);
    // Null for null; one more reference, or with deep a private copy.
    GLParamBlock* Copy(GLParamBlock* block, bool deep);
    // Drops one reference; null is ignored.
    void Release(GLParamBlock* block);
    void Release(GLParamBlockArray* array);
    // Chunk 65, the names of the parameter descriptions (debugging aid):
    // u32 entry count, then per entry u32 type id, u32 name length and the
    // name's bytes (a zero byte ends a name early). A truncated or
    // inconsistent table enters nothing; an id already named keeps its first
    // name. The stream is left at the chunk's end.
    void LoadNameTable(LDChunk& chunk, BUStream& stream);
    // The name of a parameter description, or null when no table named it.
    const char* GetParamDescName(uint32_t id) const;

    // Number of shared blocks in the hash.
    uint32_t GetBlockCount();

private:
    // A record read from a 5009 chunk, checked against its payload.
    uint8_t* ReadRecord(LDChunk& chunk, BUStream& stream);
    // The shared block of hash h with one more reference, or null. Lock held.
    GLParamBlock* TakeShared(uint32_t hash);
    // Drops a reference to a shared block; true when it was the last one and
    // the block has left its bucket.
    bool ReleaseShared(GLParamBlock* block);
    // Loads one block sub-chunk of an array into the next free position.
    void LoadArrayBlock(LDChunk& sub, BUStream& stream, GLParamBlockArray& array, uint32_t& stored);
    static void LoadArrayTransform(LDChunk& sub, BUStream& stream, GLParamBlockArray& array);
    // Enters the names of a checked chunk-65 payload. Lock held.
    void EnterNames(const uint8_t* payload, uint32_t size);
    void EnterName(uint32_t id, const char* text, uint32_t length);
    // A read that delivered less than asked: the stream is left failed and
    // its failure callback has run.
    static void ReportShortRead(BUStream& stream);

    GLParamBlock* mpBuckets[kBucketCount] = {};
    uint32_t muiBlockCount = 0;
    // Guards the shared blocks' hash and reference counts, and the names.
    BUCriticalSection mLock;
    BUMTHash<uint32_t, ParamDescName*, 4096> mNameTable{kNameTableBucketCount};
    // Every name in the table, freed with the manager.
    ParamDescName* mpNames = nullptr;
};

extern GLParamBlockMgr* gpParamBlockMgrPtr;
