// Feeds a built chunk to a reader through a memory stream, as a package
// file would hold it (another chunk follows).
#pragma once

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/ChunkWriter.h"

template <class F>
void FeedChunk(const romwriter::ChunkWriter& chunk, F&& reader)
{
    romwriter::Bytes bytes = chunk.Build();
    bytes.resize(bytes.size() + romwriter::ChunkWriter::kHeaderSize, 0);
    BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
    LDChunk root;
    if (root.Read(stream))
        reader(root, stream);
}
