#include "Engine/GameLogic/GLParamBlockMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "Engine/Loading/LDChunk.h"

GLParamBlockMgr::GLParamBlockMgr()
{
    GECallTrace::Record("GLParamBlockMgr::GLParamBlockMgr");
}

GLParamBlockMgr::~GLParamBlockMgr()
{
    GECallTrace::Record("GLParamBlockMgr::~GLParamBlockMgr");
}

// Stand-in: loading and sharing blocks by content hash arrive with the
// argument records; until then a chunk is passed over and loads nothing.
bool GLParamBlockMgr::Load(LDChunk& chunk, BUStream& stream, bool, GLParamBlock*&)
{
    if (chunk.GetType() != kChunkParamBlock)
        return false;
    chunk.Close(stream);
    return false;
}

// Stand-in: see the block loader above.
bool GLParamBlockMgr::Load(LDChunk& chunk, BUStream& stream, bool, GLParamBlockArray*&)
{
    if (chunk.GetType() != kChunkArray)
        return false;
    chunk.Close(stream);
    return false;
}

GLParamBlock* GLParamBlockMgr::Create(const BaseArgs* args, GLParamBlock*& out)
{
    out = new GLParamBlock;
    if (out == nullptr)
        return nullptr;
    out->muiRefCount = 1;
    out->muiHash = GLParamBlock::kPrivateHash;
    if (args != nullptr)
        out->SetParamBlock(args);
    return out;
}

GLParamBlock* GLParamBlockMgr::Copy(GLParamBlock* block, bool deep)
{
    if (block == nullptr)
        return nullptr;
    if (!deep) {
        mLock.Enter();
        ++block->muiRefCount;
        mLock.Leave();
        return block;
    }
    GLParamBlock* copy = nullptr;
    return Create(block->GetData(), copy);
}

void GLParamBlockMgr::Release(GLParamBlock* block)
{
    if (block == nullptr)
        return;
    if (block->IsPrivate()) {
        if (--block->muiRefCount == 0)
            delete block;
        return;
    }
    mLock.Enter();
    const bool last = --block->muiRefCount == 0;
    if (last) {
        GLParamBlock** link = &mpBuckets[block->muiHash % kBucketCount];
        while (*link != nullptr && *link != block)
            link = &(*link)->mpNext;
        if (*link == block) {
            *link = block->mpNext;
            --muiBlockCount;
        }
    }
    mLock.Leave();
    if (last)
        delete block;
}

void GLParamBlockMgr::Release(GLParamBlockArray* array)
{
    if (array == nullptr)
        return;
    mLock.Enter();
    const bool last = --array->muiRefCount == 0;
    mLock.Leave();
    if (!last)
        return;
    const unsigned count = array->muiCount < 2 ? 1 : array->muiCount;
    for (unsigned i = 0; i < count; ++i)
        Release(array->GetBlock(i));
    delete[] array->mppBlocks;
    delete array->mpTransform;
    delete array;
}

void GLParamBlockMgr::LoadNameTable(LDChunk& chunk, BUStream& stream)
{
    chunk.Close(stream);
}

const char* GLParamBlockMgr::GetParamDescName(uint32_t) const
{
    return nullptr;
}
