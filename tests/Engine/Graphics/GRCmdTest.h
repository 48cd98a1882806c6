// Fixture for the command-buffer back end: the host GPU started with a bump
// allocator, the command-buffer manager created, one command buffer active
// and recording into its bound list.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Platform/gpu/GpuTest.h"

class GRCmdTest : public GpuTest {
public:
    static constexpr unsigned kBufferBytes = 0x4000;
    static constexpr unsigned kRequests = 128;

    void SetUp() override
    {
        GpuTest::SetUp();
        guiDeviceMemoryPhysicalAddress = uint32_t(nn::os::GetDeviceMemoryAddress());
        GRCmdBufferMgrCreate();
        mBuffer = StartBuffer(kBufferBytes);
    }

    void TearDown() override
    {
        GRCmdBufferMgrDestroy();
        GRCmdList::smuiBoundCmdList = 0;
        GpuTest::TearDown();
    }

    // A new buffer made active, its chain cleared and bound.
    static GRCmdBuffer* StartBuffer(unsigned bytes)
    {
        GRCmdBuffer* buffer = gpCmdBufferMgrPtr->CreateCmdBuffer(bytes, kRequests, false);
        buffer->CurrentList().ClearCmdList();
        buffer->CurrentList().BindCurrent();
        GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
        return buffer;
    }

    static uint32_t* WriteAddress()
    {
        GLint at = 0;
        nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &at);
        return reinterpret_cast<uint32_t*>(uintptr_t(uint32_t(at)));
    }

    // The words an action writes into the bound list.
    static std::vector<uint32_t> WordsOf(const std::function<void()>& action)
    {
        uint32_t* before = WriteAddress();
        action();
        return std::vector<uint32_t>(before, WriteAddress());
    }

    std::vector<uint32_t> WriteState()
    {
        return WordsOf([this] { mBuffer->WriteDirtyStates(); });
    }

    // Folds the active chain and runs it on the host GPU.
    void RunActive()
    {
        mBuffer->CurrentList().Fold();
        GRCmdList::Bind(mBuffer->CurrentList().Id(0));
        nngxRunCmdlist();
    }

    GRCmdBuffer* mBuffer = nullptr;
};
