// A resource manager and a parameter-block manager for tests of resources
// that hold parameter blocks. At the end every resource is unloaded and
// every block must have been released.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"
#include "support/writer/ResourceLibraryWriter.h"

class RZParamResourceFixture : public HostTest {
protected:
    static void SetUpTestSuite()
    {
        GLParamBlock::StaticInit();
        GLParamBlockArray::StaticInit();
    }

    void SetUp() override
    {
        HostTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
        mpBlocks = std::make_unique<GLParamBlockMgr>();
        gpParamBlockMgrPtr = mpBlocks.get();
        mpMgr = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpMgr.get();
        RZResourceMgrBC::smpEngine = &mEngine;
    }

    void TearDown() override
    {
        mpMgr->Terminate();
        mpMgr->UnloadAllRes();
        ExpectPoolsBack();
        EXPECT_EQ(mpBlocks->GetBlockCount(), 0u) << "every block released";
        gpResourceMgrPtr = nullptr;
        mpMgr.reset();
        gpParamBlockMgrPtr = nullptr;
        mpBlocks.reset();
        RZResourceMgrBC::smpEngine = nullptr;
        GRFrameCounterStandIn::Reset();
        HostTest::TearDown();
    }

    // Checks, once every resource is unloaded, that the pools got their
    // objects back.
    virtual void ExpectPoolsBack() {}

    // Reads one library chunk for the package; true when the stream failed.
    bool LoadLibrary(const romwriter::ResourceLibrary& library, unsigned int package)
    {
        mBytes = romwriter::ResourceLibraryChunk(library).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        mpMgr->LoadRezLibrary(chunk, stream, package);
        return stream.Fail();
    }

    class TestEngine : public GEEngineMgrBC {};

    std::unique_ptr<GLParamBlockMgr> mpBlocks;
    std::unique_ptr<RZResourceMgr> mpMgr;
    TestEngine mEngine;
    romwriter::Bytes mBytes;
};
