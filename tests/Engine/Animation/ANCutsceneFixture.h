// Cutscenes played from a built resource: the resource manager reads the
// cutscene, the test stands in for the loading thread (it refreshes the
// chunks when it chooses), and a target object records the messages sent
// to it; posted messages stay in the logic manager's lists.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Engine/Animation/ANCutScene.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Resources/RZCutScene.h"
#include "../Graphics/ImageTestSupport.h"
#include "../Resources/RZModelTestFixture.h"
#include "support/writer/CutSceneWriter.h"

// The base for cutscene tests: Prepare() asks for chunks, Refresh() reads or frees them and
// Frame() advances the manager, so a test decides when data arrives. Sent messages reach
// SendMessage() below because the fixture installs itself as the logic hook.
class ANCutsceneTest : public RZModelTest, public GOLogicStandIn::Hooks {
protected:
    static constexpr uint32_t kCutScene = 0xC075;
    static constexpr float kDuration = 4.0f;

    struct Message {
        unsigned int id;
        Cutscene_MsgData data;
    };

    void SetUp() override
    {
        RZModelTest::SetUp();
        static const bool pools = (GLLogicInstance::StaticInit(), true);
        (void)pools;
        GOLogicStandIn::SetHooks(this);
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mLogic = std::make_unique<CapturingLogicMgr>();
        gpLogicMgrPtr = mLogic.get();
        mpTarget = new GOGameObj(0, GAMEOBJ_BASE);
        mpTarget->flags |= GOGameObj::kFlagsFullyActive;
        mpTarget->AddLogicInstance(new GLLogicInstance);
        mObjects->Register(mpTarget);
        mMgr = std::make_unique<ANCutsceneMgr>();
        gpCutsceneMgrPtr = mMgr.get();
    }

    // Taken down in reverse: the cutscene manager goes first, while the objects and the logic
    // manager it sends and posts messages through are still there. Posted messages are cleared
    // before their manager is freed.
    void TearDown() override
    {
        mMgr.reset();
        gpCutsceneMgrPtr = nullptr;
        mLogic->ClearPosted();
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GOLogicStandIn::SetHooks(nullptr);
        RZModelTest::TearDown();
    }

    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        // Copied before mAnswer runs, so the list shows what was sent and not the reply written
        // over it.
        Message message{id, *static_cast<Cutscene_MsgData*>(payload)};
        if (mAnswer)
            mAnswer(id, *static_cast<Cutscene_MsgData*>(payload));
        mMessages.push_back(message);
        return 0;
    }

    // Chunks of one second each from starts; every chunk a key chunk.
    RZCutScene* LoadCutScene(const std::vector<float>& starts, float duration = kDuration)
    {
        romwriter::CutSceneHeader header;
        header.duration = duration;
        header.objects = {{0x100, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, duration}};
        romwriter::CutSceneData data;
        // Only the starts come from the caller, so chunks may leave gaps and the first need not
        // begin at 0.
        for (float start : starts)
            data.chunks.push_back({start, start + 1.0f, true, {romwriter::Bytes(8, 0xA5)}});
        data.skipBlocks = {romwriter::Bytes(8, 0x5A)};
        romwriter::ResourceLibrary library;
        library.chunkType = romwriter::kChunkCutSceneLibrary;
        // Each load names a new resource: an unloaded one stays known by its name.
        library.records = {romwriter::CutSceneRecord(kCutScene + muiLoads, header)};
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkCutSceneLibrary, library.records));
        // The count goes up here, after the record was written with the same value; raising it
        // earlier would search for a name that was not loaded.
        mpCutScene = Find<RZCutScene>(CM_RESOURCE_CUTSCENE, kCutScene + muiLoads++);
        if (mpCutScene == nullptr)
            return nullptr;
        // Stays in a member because Refresh() reads it again later; a new load replaces it, so
        // Refresh() serves the last cutscene loaded.
        mData = romwriter::CutSceneDataBytes(data);
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        LDChunk record;
        LDChunk first;
        // Moves the stream past the record's header and that of its first sub-chunk, where
        // LoadDiscardableData() takes over.
        EXPECT_TRUE(record.Read(stream) && record.ReadSub(first, stream));
        EXPECT_TRUE(mpCutScene->LoadDiscardableData(record, stream, 0));
        // Set by hand in place of the loading thread; without kFlagDataInMemory a cutscene does
        // not get past preparation.
        mpCutScene->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        return mpCutScene;
    }

    // The loading thread's turn: wanted chunks are read, released ones freed.
    void Refresh()
    {
        // A new stream each time, so that a refresh starts from the beginning of the data.
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        mpCutScene->RefreshChunks(stream, 0);
    }

    CutscenePlayParams PlayParams() const
    {
        CutscenePlayParams params{};
        params.mhResource = mpCutScene->GetHandle();
        params.mhTarget = mpTarget->GetHandle();
        for (CutsceneSoundtrackParams& soundtrack : params.maSoundtracks)
            soundtrack = CutsceneSoundtrackParams{};
        return params;
    }

    // With atOnce false the cutscene winds down over later frames, which need a refresh to free
    // its chunks.
    static CutsceneStopParams StopParams(CutsceneHandle handle, bool atOnce)
    {
        return {{CutsceneStopParams::kTag, sizeof(CutsceneStopParams)}, handle, static_cast<uint8_t>(atOnce), {}};
    }

    // One animation frame as the animation manager brackets it.
    void Frame(float dt, bool refresh = true)
    {
        // The refresh comes last, so a chunk asked for in this frame is in memory only for the
        // next one. Passing false for refresh acts out a loader that has fallen behind.
        mMgr->Update(dt);
        mMgr->PostUpdate();
        if (refresh)
            Refresh();
    }

    // A prepared and started cutscene.
    CutsceneHandle Started()
    {
        // The steps depend on each other: Prepare() requests the chunks, Refresh() reads them, the
        // frame reports the cutscene prepared, and only then can PlayPrepared() start it. The
        // clock is still at 0 on return, and the Prepared message remains in mMessages.
        CutscenePlayParams params = PlayParams();
        const CutsceneHandle handle = mMgr->Prepare(&params);
        Refresh();
        Frame(kStep);
        CutscenePlayPreparedParams prepared{{CutscenePlayPreparedParams::kTag, 16}, handle, 0};
        EXPECT_EQ(mMgr->PlayPrepared(&prepared), 1);
        return handle;
    }

    std::vector<unsigned int> Ids() const
    {
        std::vector<unsigned int> ids;
        for (const Message& m : mMessages)
            ids.push_back(m.id);
        return ids;
    }

    // A quarter is exact in binary, so sums of steps carry no rounding error: sixteen of them give
    // exactly 4.0, the default duration.
    static constexpr float kStep = 0.25f;

    std::unique_ptr<GOGameObjMgr> mObjects;
    std::unique_ptr<CapturingLogicMgr> mLogic;
    std::unique_ptr<ANCutsceneMgr> mMgr;
    GOGameObj* mpTarget = nullptr;
    RZCutScene* mpCutScene = nullptr;
    romwriter::Bytes mData;
    uint32_t muiLoads = 0;
    std::vector<Message> mMessages;
    // Optional reply to a message. When left empty, Prepared gets no answer and the cutscene waits
    // for PlayPrepared().
    std::function<void(unsigned int, Cutscene_MsgData&)> mAnswer;
};
