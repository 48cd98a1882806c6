// Fixture for package loads: a temporary game card holding the packages the
// test writes, a stream manager and a package manager of the test's own as
// the engine's, and an engine part for the quit flag, the language and the
// frame counter. Loads run on their real threads; the test joins them.
#pragma once

#include <nn/fs.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackageLoadingThread.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

class PKPackageTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        GLAPIEngine::shFileIOErrorHandler = GOGameObj::kNoHandle;
        mpStreams = std::make_unique<STStreamMgr>();
        gpStreamMgrPtr = mpStreams.get();
        ASSERT_TRUE(mpStreams->Init());
        // The streamed-audio header has been parsed: other packages may load.
        mpStreams->SetStateFlags(STStreamMgr::kStateStreamsThreadDone);
        mpResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpResources.get();
        mpBanks = std::make_unique<ADAudioBankMgr>();
        gpAudioBankMgrPtr = mpBanks.get();
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        PKPackageBC::smpEngine = &mEngine;
        mpMgr = std::make_unique<PKPackageMgr>();
        gpPackageMgrPtr = mpMgr.get();
    }

    void TearDown() override
    {
        if (mpMgr) {
            mpMgr->Free();
            mpMgr.reset();
        }
        gpPackageMgrPtr = nullptr;
        PKPackageBC::smpEngine = nullptr;
        mpObjects.reset();
        gpGameObjMgrPtr = nullptr;
        gpAudioBankMgrPtr = nullptr;
        mpBanks.reset();
        gpResourceMgrPtr = nullptr;
        mpResources.reset();
        mpStreams->Quit();
        mpStreams.reset();
        gpStreamMgrPtr = nullptr;
        if (mbMounted)
            nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    // Files go to the card's "Data" folder ("L:/"); the card is indexed
    // when it is mounted, after the files are written.
    void Write(const std::string& name, const romwriter::Bytes& bytes)
    {
        ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", "Data/" + name, bytes));
    }
    void Mount()
    {
        ASSERT_TRUE(nn::fs::MountRom(8, 8, mRomWork, sizeof mRomWork).IsSuccess());
        mbMounted = true;
    }

    // Joins the current load's thread, if it has one.
    void JoinCurrentLoad()
    {
        PKPackage* current = Mgr().GetLoadingPackage();
        if (current != nullptr && current->GetLoadingThread() != nullptr)
            current->GetLoadingThread()->JoinThread();
    }

    // Runs the queued loads one after another: each thread is joined, then
    // the manager's update takes the package on and starts the next load.
    void RunLoads()
    {
        Mgr().ProcessLoadQueue(false);
        for (int guard = 0; guard < 64; ++guard) {
            if (Mgr().GetLoadingPackage() == nullptr && Mgr().GetQueueCount() == 0)
                return;
            JoinCurrentLoad();
            Mgr().Update(0.0f, false);
        }
        ADD_FAILURE() << "the loads do not end";
    }

    PKPackageMgr& Mgr() { return *mpMgr; }

    GEEngineMgrBC mEngine;
    std::unique_ptr<PKPackageMgr> mpMgr;

private:
    std::unique_ptr<GOGameObjMgr> mpObjects;
    std::unique_ptr<STStreamMgr> mpStreams;
    std::unique_ptr<RZResourceMgr> mpResources;
    std::unique_ptr<ADAudioBankMgr> mpBanks;
    alignas(8) unsigned char mRomWork[4096] = {};
    bool mbMounted = false;
};
