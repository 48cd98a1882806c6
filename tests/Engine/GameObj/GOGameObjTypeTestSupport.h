// Helpers of the typed-object tests: a fixture with a parameter-block
// manager of its own, and a built chunk fed to a reader through a memory
// stream, as a package file would hold it (another chunk follows).
#pragma once

#include <memory>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/ChunkWriter.h"

class GOParamBlockTestFixture : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        static const bool pool = (GLParamBlock::StaticInit(), true);
        (void)pool;
        mBlocks = std::make_unique<GLParamBlockMgr>();
        gpParamBlockMgrPtr = mBlocks.get();
    }

    void TearDown() override
    {
        GOGameObjTestFixture::TearDown();
        gpParamBlockMgrPtr = nullptr;
        mBlocks.reset();
    }

    std::unique_ptr<GLParamBlockMgr> mBlocks;
};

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
