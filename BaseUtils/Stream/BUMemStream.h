// A byte stream over memory: one caller-given buffer (fixed), or a chain of
// zero-filled blocks that grows as the stream is written or moved (dynamic).
#pragma once

#include "BaseUtils/Stream/BUStream.h"

class BUMemStream : public BUStream {
public:
    // An empty fixed stream: no buffer; size follows writes.
    BUMemStream();
    // A fixed stream over the caller's buffer. Read access: size is the
    // buffer's size. Write access: size starts at 0 and follows writes.
    BUMemStream(void* buffer, unsigned int size, Acc access);
    // A dynamic stream of blocks of blockSize bytes, written then read back;
    // size follows writes.
    explicit BUMemStream(unsigned int blockSize);
    ~BUMemStream() override;

    int UpdateBuf(bool wait, unsigned long long position) override;
    void FlushBuf(bool wait) override;
    void Close() override;
    using BUStream::SetPos;
    void SetPos(unsigned long long position) override;

private:
    struct Block {
        unsigned char* pData;
        Block* pNext;
        unsigned int size;
    };

    Block* NewBlock();
    void MakeWindow(Block* block, unsigned long long blockPos);

    Block* mpFirstBlock = nullptr;
    Block* mpCurBlock = nullptr;
    unsigned int mBlockSize = 0;
    uint8_t mDynamic = 0;
};
