// Fixture for the streaming tests: a temporary game card with the given
// files, and a stream manager of the test's own as the engine's.
#pragma once

#include <nn/fs.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "host/faults.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

class StreamingTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mpPreviousMgr = gpStreamMgrPtr;
        mpMgr = std::make_unique<STStreamMgr>();
        gpStreamMgrPtr = mpMgr.get();
        ASSERT_TRUE(mpMgr->Init());
    }

    void TearDown() override
    {
        mpMgr->Quit();
        mpMgr.reset();
        gpStreamMgrPtr = mpPreviousMgr;
        nn::fs::Unmount("ROM:");
        host::Faults().Clear();
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    // Writes the files under the card's root, then mounts it (the card is
    // indexed at mount) for at most maxFiles open files.
    void Mount(const std::vector<std::pair<std::string, romwriter::Bytes>>& files, int32_t maxFiles = 8)
    {
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", path, bytes));
        ASSERT_TRUE(nn::fs::MountRom(maxFiles, 8, mRomWork, sizeof mRomWork).IsSuccess());
    }

    // A pattern that differs from block to block.
    static romwriter::Bytes Pattern(size_t n)
    {
        romwriter::Bytes bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 17) * 13 + (i >> 8));
        return bytes;
    }

    STStreamMgr& Mgr() { return *mpMgr; }

private:
    std::unique_ptr<STStreamMgr> mpMgr;
    STStreamMgr* mpPreviousMgr = nullptr;
    alignas(8) unsigned char mRomWork[4096] = {};
};
