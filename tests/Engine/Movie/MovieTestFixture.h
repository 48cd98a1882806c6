// Movies under test: a game-object manager with a requester object whose
// logic records the messages it gets, a logic manager that keeps delayed
// messages, and a temporary game card read through a stream manager of the
// test's own with "D:" on the card root. Movies are written on the card by
// the movie writer; the stream worker runs on the test's thread (Drain)
// unless a test starts it.
#pragma once

#include <nn/fs.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../Audio2/ADTestAudioEvents.h"
#include "../Streaming/STIOTestFixture.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Graphics/3ds/Render/Movie/GRRenderMovie.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Movie/3ds/MvMovieDecoder.h"
#include "Engine/Movie/3ds/MvMovieSound.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOTask.h"
#include "host/host.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/MovieWriter.h"

// Also keeps the movie handle each message carried.
class MovieMessageRecorder : public LogicRecorder {
public:
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        mHandles.push_back(payload != nullptr ? *static_cast<const uint32_t*>(payload) : kNoPayload);
        if (id == HUDSubtitleMsgData::kMessageId && payload != nullptr)
            mSubtitles.push_back(*static_cast<const HUDSubtitleMsgData*>(payload));
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    static constexpr uint32_t kNoPayload = 0xDEADBEEF;
    std::vector<uint32_t> mHandles;
    std::vector<HUDSubtitleMsgData> mSubtitles;
};

class MovieTestFixture : public GOGameObjTestFixture {
protected:
    static constexpr float kStep = 1.0f / 30.0f;
    static constexpr uint32_t kBackgroundEventId = 0x1234;
    static constexpr uint32_t kSoundtrackEventId = 0x5678;

    // Threaded tests start the stream worker and the decoding thread.
    virtual bool Threaded() const { return false; }
    // A clock of the test's own, installed before any thread starts.
    virtual std::shared_ptr<host::Clock> MakeClock() { return nullptr; }

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mRoot = host::TestStartUp({});
        mpClock = MakeClock();
        if (mpClock != nullptr)
            host::SetClock(mpClock);
        GOLogicStandIn::SetHooks(&mRecorder);
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        mStreamMgr = std::make_unique<STIOTestMgr>();
        gpStreamMgrPtr = mStreamMgr.get();
        if (Threaded()) {
            ASSERT_TRUE(mStreamMgr->Init());
        } else {
            STIOTask::StaticInit();
            STFile::StaticInit();
        }
        mStreamMgr->MapDeviceDrive('D', "/");
        MVMovieImp::StaticInit();
        GRTexture::StaticInit();
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mEvents = std::make_unique<ADTestAudioEvents>();
        kBackgroundEvent = mEvents->Add(kBackgroundEventId);
        kSoundtrackEvent = mEvents->Add(kSoundtrackEventId);
        GRFrameCounterStandIn::Reset();
        mpRequester = Listed();
        AddLogic(mpRequester);
        mhRequester = mpRequester->GetHandle();
        // The requester also receives the movies' subtitles.
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        mTexts->SetSubtitleObject(mpRequester);
    }

    void TearDown() override
    {
        MVMovieImp::StaticTerminate();
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mEvents.reset();
        SoundEngineRecorder::Reset();
        mStreamMgr->Quit();
        mStreamMgr.reset();
        if (mpClock != nullptr)
            host::SetClock(nullptr);
        gpStreamMgrPtr = nullptr;
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
        GRFrameCounterStandIn::Reset();
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        host::TestShutDown();
        GOGameObjTestFixture::TearDown();
    }

    // Writes the files under the card's root, then mounts it.
    void Mount(const std::vector<std::pair<std::string, romwriter::Bytes>>& files)
    {
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(romwriter::WriteRomFile(mRoot + "/rom", path, bytes));
        ASSERT_TRUE(nn::fs::MountRom(8, 8, mRomWork, sizeof mRomWork).IsSuccess());
    }

    // A test movie of the given pictures (30 a second), without audio.
    static romwriter::Bytes SilentMovie(uint32_t pictures = 20, uint32_t width = 64, uint32_t height = 32)
    {
        romwriter::TestMovieParams params;
        params.width = width;
        params.height = height;
        params.pictures = pictures;
        params.channels = 0;
        return romwriter::MakeTestMovie(params);
    }

    // Whether the movie's quad is the one its picture gets on the screen.
    static bool QuadIs(const MVMovieImp& movie, unsigned width, unsigned height, Screens_e screen)
    {
        GRRenderMovie::QuadVertex expected[GRRenderMovie::kQuadVertices];
        GRRenderMovie::ComputeQuad(width, height, screen, expected);
        return movie.GetQuadBuf() != nullptr && std::memcmp(movie.GetQuadBuf(), expected, sizeof expected) == 0;
    }

    // Runs the stream worker's queue on the test's thread.
    void Drain()
    {
        STWorkerThread& worker = mStreamMgr->Worker();
        while (STIOTask* task = worker.PopOptimalTask())
            worker.RunTask(task);
    }

    // One decoding pass with the reads it asked for; true on progress.
    bool Decode(MVMovieImp& movie)
    {
        const bool progress = movie.ExecuteDecoding();
        Drain();
        return progress;
    }

    // Decoding passes until the decoder has its data and its first picture
    // (or has failed); false when it never gets there.
    bool DecodeUntilReady(MVMovieImp& movie)
    {
        for (int pass = 0; pass < 200; ++pass) {
            MvMovieDecoder* decoder = movie.GetDecoder();
            if (decoder == nullptr)
                return false;
            if (decoder->HasFailed() || (decoder->IsAllBuffersFilled() && decoder->IsFirstFrameReady()))
                return !decoder->HasFailed();
            Decode(movie);
        }
        return false;
    }

    // Frames of decoding and updating until done says so.
    template <class Movie, class Done>
    bool RunUntil(Movie& movie, Done done, int frames = 600)
    {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            Decode(movie);
            movie.Update(kStep);
            GRFrameCounterStandIn::Advance(1);
        }
        return done();
    }

    MovieParams Params(const char* name = "intro") const
    {
        MovieParams params;
        std::strcpy(params.mszName, name);
        params.mhRequester = mhRequester;
        return params;
    }

    // Ids of the messages the requester got, in order.
    std::vector<unsigned> Messages() const
    {
        std::vector<unsigned> ids;
        for (const LogicRecorder::Call& call : mRecorder.mCalls) {
            if (std::strcmp(call.what, "SendMessage") == 0)
                ids.push_back(call.id);
        }
        return ids;
    }

    bool Received(unsigned id) const
    {
        for (unsigned got : Messages()) {
            if (got == id)
                return true;
        }
        return false;
    }

    // Ids of the delayed messages waiting for the requester.
    std::vector<unsigned> DelayedMessages() const
    {
        std::vector<unsigned> ids;
        for (const GLPostedMessage* message = mLogicMgr->GetDelayedList().GetHead(); message != nullptr;
             message = message->mpNext) {
            if (message->mhTarget == mhRequester)
                ids.push_back(message->muiId);
        }
        return ids;
    }

    // The grey of the first pixel of picture i of a test movie.
    static uint8_t PictureGrey(uint32_t picture)
    {
        const int y = romwriter::TestMovieLuma(picture);
        const int grey = ((y - 16) * 1192 + 512) >> 10;
        return static_cast<uint8_t>(grey < 0 ? 0 : grey > 255 ? 255 : grey);
    }

    MovieMessageRecorder mRecorder;
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<STIOTestMgr> mStreamMgr;
    GOGameObj* mpRequester = nullptr;
    GameObjHandle mhRequester = 0;
    std::string mRoot;
    std::shared_ptr<host::Clock> mpClock;
    alignas(8) unsigned char mRomWork[4096] = {};
    // The sound each movie sound posted, or null.
    const ADAudioHandle* SoundOf(const MvMovieSound* sound) const
    {
        return sound != nullptr ? mAudio->ResolveHandle(sound->GetAudioHandle()) : nullptr;
    }

    std::unique_ptr<ADAudio2Mgr> mAudio;
    std::unique_ptr<ADTestAudioEvents> mEvents;
    ResourceHandle kBackgroundEvent = kNoResourceHandle;
    ResourceHandle kSoundtrackEvent = kNoResourceHandle;
};
