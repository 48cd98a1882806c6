// Loading parameter-block chunks built by the package writer, for the
// parameter-block tests: a read stream over the chunk bytes, optionally cut
// short, and the loaders run on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/ParamBlockWriter.h"

// A read stream over bytes of which only the first `available` arrive: the
// rest is lost as by a failing card read. With reportsSize false the stream
// does not know its size, so the loss is not flagged by the stream itself.
class GLCutStream : public BUStream {
public:
    GLCutStream(romwriter::Bytes bytes, size_t available, bool reportsSize = true) : mBytes(std::move(bytes))
    {
        mAccess = kAccRead;
        mSize = reportsSize ? mBytes.size() : 0;
        mAvailable = std::min(available, mBytes.size());
        mpBuf = mBytes.data();
        mBufEnd = static_cast<unsigned int>(mAvailable);
    }

    explicit GLCutStream(romwriter::Bytes bytes) : GLCutStream(bytes, bytes.size()) {}

    int UpdateBuf(bool, unsigned long long) override { return 0; }
    void FlushBuf(bool) override {}
    void Close() override {}
    using BUStream::SetPos;
    void SetPos(unsigned long long position) override
    {
        mCursor = static_cast<unsigned int>(std::min<unsigned long long>(position, mAvailable));
    }

private:
    romwriter::Bytes mBytes;
    size_t mAvailable = 0;
};

// Runs the block or array loader on one chunk at the start of the stream.
template <class Out>
bool GLLoadChunk(GLParamBlockMgr& mgr, BUStream& stream, Out*& out)
{
    LDChunk chunk;
    if (!chunk.Read(stream))
        return false;
    return mgr.Load(chunk, stream, false, out);
}

template <class Out>
bool GLLoadChunk(GLParamBlockMgr& mgr, const romwriter::ChunkWriter& writer, Out*& out)
{
    GLCutStream stream(writer.Build());
    return GLLoadChunk(mgr, stream, out);
}

// A valid record of the given type id with one u32 field.
inline romwriter::Bytes GLTestRecord(uint32_t typeId, uint32_t field = 0)
{
    return romwriter::ArgsRecordWriter(typeId).U32(field).Build();
}
