// Movies under test: a game-object manager with a requester object whose
// logic records the messages it gets, a logic manager that keeps delayed
// messages, a stream manager with "D:" on the card root, and scriptable
// decoders and sounds handed to the test as they are made.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Graphics/GRRenderMovieStandIn.h"
#include "Engine/Hud/HUDTxtMgrBCStandIn.h"
#include "Engine/Movie/3ds/MvMovieDecoderStandIn.h"
#include "Engine/Movie/3ds/MvMovieSoundStandIn.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Movie/MVResourcesStandIn.h"
#include "Engine/Streaming/STStreamMgr.h"

// Also keeps the movie handle each message carried.
class MovieMessageRecorder : public LogicRecorder {
public:
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        mHandles.push_back(payload != nullptr ? *static_cast<const uint32_t*>(payload) : kNoPayload);
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    static constexpr uint32_t kNoPayload = 0xDEADBEEF;
    std::vector<uint32_t> mHandles;
};

class MovieTestFixture : public GOGameObjTestFixture {
protected:
    static constexpr float kStep = 1.0f / 30.0f;

    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        GOLogicStandIn::SetHooks(&mRecorder);
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        mStreamMgr = std::make_unique<STStreamMgr>();
        mStreamMgr->MapDeviceDrive('D', "/");
        gpStreamMgrPtr = mStreamMgr.get();
        MvMovieDecoder::SetObserver(&MovieTestFixture::OnDecoder, this);
        MvMovieSound::SetObserver(&MovieTestFixture::OnSound, this);
        GRFrameCounterStandIn::Reset();
        GRRenderMovie::ResetRequests();
        HUDTxtMgrBC::ResetAnnouncements();
        mpRequester = Listed();
        AddLogic(mpRequester);
        mhRequester = mpRequester->GetHandle();
    }

    void TearDown() override
    {
        MvMovieDecoder::SetObserver(nullptr, nullptr);
        MvMovieSound::SetObserver(nullptr, nullptr);
        MVResourcesStandIn::SetHooks(nullptr);
        gpStreamMgrPtr = nullptr;
        mStreamMgr.reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
        GRFrameCounterStandIn::Reset();
        GOGameObjTestFixture::TearDown();
    }

    static void OnDecoder(MvMovieDecoder* decoder, void* cookie)
    {
        auto* self = static_cast<MovieTestFixture*>(cookie);
        decoder->mbFailed = self->mbFailDecoders;
        self->mDecoders.push_back(decoder);
    }

    static void OnSound(MvMovieSound* sound, void* cookie)
    {
        static_cast<MovieTestFixture*>(cookie)->mSounds.push_back(sound);
    }

    MovieParams Params(const char* name = "intro") const
    {
        MovieParams params;
        std::strcpy(params.mszName, name);
        params.mhRequester = mhRequester;
        return params;
    }

    // The decoder made last, with its data buffered and its first picture
    // decoded.
    MvMovieDecoder* ReadyDecoder(uint64_t durationUs = 2000000)
    {
        MvMovieDecoder* decoder = mDecoders.back();
        decoder->muiDurationUs = durationUs;
        decoder->mbBuffered = true;
        decoder->mbFirstFrameReady = true;
        decoder->mpFrame = mFrame;
        return decoder;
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

    MovieMessageRecorder mRecorder;
    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<STStreamMgr> mStreamMgr;
    std::vector<MvMovieDecoder*> mDecoders;
    std::vector<MvMovieSound*> mSounds;
    bool mbFailDecoders = false;
    GOGameObj* mpRequester = nullptr;
    GameObjHandle mhRequester = 0;
    unsigned char mFrame[16] = {};
};
