/*
 * Serves the base class's window from memory. A fixed stream has the caller's buffer as its single
 * window and cannot grow. A dynamic stream keeps a singly linked chain of equal blocks, allocated
 * as writing or seeking reaches them, and MakeWindow puts one block at a time in view. Reading
 * back walks the same chain, after SetPos has returned to an earlier position.
 */
#include "BaseUtils/Stream/BUMemStream.h"

#include <new>

BUMemStream::BUMemStream()
{
    mSizeFollowsWrites = 1;
}

BUMemStream::BUMemStream(void* buffer, unsigned int size, Acc access)
{
    mpBuf = static_cast<unsigned char*>(buffer);
    mBufEnd = size;
    mAccess = access;
    if (access == kAccRead) {
        mSize = size;
    } else {
        mSizeFollowsWrites = 1;
    }
}

BUMemStream::BUMemStream(unsigned int blockSize) : mBlockSize(blockSize), mDynamic(1)
{
    mAccess = kAccWrite;
    mSizeFollowsWrites = 1;
}

BUMemStream::~BUMemStream()
{
    Block* block = mpFirstBlock;
    while (block != nullptr) {
        Block* next = block->pNext;
        // Frees only what NewBlock allocated; a caller's buffer is never in the chain and stays
        // the caller's.
        if (mDynamic != 0) {
            delete[] block->pData;
        }
        delete block;
        block = next;
    }
}

void BUMemStream::Close() {}

BUMemStream::Block* BUMemStream::NewBlock()
{
    // A zero-sized block would add no room, so SetPos could never advance past it.
    if (mBlockSize == 0) {
        return nullptr;
    }
    Block* block = new (std::nothrow) Block{nullptr, nullptr, mBlockSize};
    if (block == nullptr) {
        return nullptr;
    }
    block->pData = new (std::nothrow) unsigned char[mBlockSize]();
    if (block->pData == nullptr) {
        delete block;
        return nullptr;
    }
    return block;
}

void BUMemStream::MakeWindow(Block* block, unsigned long long blockPos)
{
    mpCurBlock = block;
    mBufPos = blockPos;
    mpBuf = block->pData;
    mBufEnd = block->size;
    mCursor = 0;
}

int BUMemStream::UpdateBuf(bool wait, unsigned long long)
{
    // Past the written data there is nothing to read.
    if (GetPos() >= mSize) {
        return 0;
    }
    FlushBuf(wait);
    return 0;
}

void BUMemStream::FlushBuf(bool)
{
    // A fixed window stays full, which makes the base class's write fail.
    if (mDynamic == 0) {
        return;
    }
    if (mpCurBlock == nullptr) {
        if (mpFirstBlock == nullptr) {
            mpFirstBlock = NewBlock();
        }
        if (mpFirstBlock == nullptr) {
            mFailed = 1;
            return;
        }
        MakeWindow(mpFirstBlock, 0);
        return;
    }
    // A block left from earlier writing is reused with its contents; a new one is made only at the
    // chain's end.
    if (mpCurBlock->pNext == nullptr) {
        mpCurBlock->pNext = NewBlock();
        if (mpCurBlock->pNext == nullptr) {
            mFailed = 1;
            return;
        }
    }
    MakeWindow(mpCurBlock->pNext, mBufPos + mpCurBlock->size);
}

void BUMemStream::SetPos(unsigned long long position)
{
    if (mDynamic == 0) {
        mCursor = position < mBufEnd ? static_cast<unsigned int>(position) : mBufEnd;
        return;
    }
    Block* block = mpCurBlock;
    unsigned long long blockPos = mBufPos;
    // Blocks link forwards only, so moving back before the window restarts from the first block.
    if (block == nullptr || position < mBufPos) {
        if (mpFirstBlock == nullptr) {
            mpFirstBlock = NewBlock();
        }
        block = mpFirstBlock;
        blockPos = 0;
    }
    while (block != nullptr && position >= blockPos + block->size) {
        if (block->pNext == nullptr) {
            block->pNext = NewBlock();
        }
        blockPos += block->size;
        if (block->pNext == nullptr) {
            break;
        }
        block = block->pNext;
    }
    if (block == nullptr || position >= blockPos + block->size) {
        // Out of memory: stay at the end of the last block there is.
        mFailed = 1;
        if (block != nullptr) {
            MakeWindow(block, blockPos - block->size);
            mCursor = mBufEnd;
        }
        return;
    }
    // With blocks of 1024 bytes, position 2500 lands in the third block: window at 2048, cursor
    // 452. Seeking leaves mSize alone; only a write raises it.
    MakeWindow(block, blockPos);
    mCursor = static_cast<unsigned int>(position - blockPos);
}
