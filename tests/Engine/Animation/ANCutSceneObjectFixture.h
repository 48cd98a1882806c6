// Cutscene objects on a real animated 3D object: the animation manager with
// its built-in trees, a three-bone actor whose handler plays the cutscene
// animation, a cutscene resource naming the actor with one key chunk that
// moves bone 0, and a message target whose logic records (and may answer)
// what the cutscene sends. Frames run as the game-object update does: the
// handler steps by the time the cutscene object gives it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Engine/Animation/ANCutScene.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANCutsceneMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Resources/RZCutScene.h"
#include "../Graphics/ImageTestSupport.h"
#include "ANSlotTreeFixture.h"
#include "support/writer/CutSceneWriter.h"

// Puts an actor, a message target and a cutscene around a live animation handler and steps them by
// hand, so a test can compare pose, clock and messages. SetUp publishes the object, logic and
// cutscene managers through their global pointers. A test then calls LoadCutScene, Play, and Step
// or RunTo in that order, since the later calls use the loaded cutscene. Messages arrive through
// the logic hooks in SendMessage and are recorded there. TearDown removes the cutscenes first,
// while the objects they act on still exist.
class ANCutSceneObjectTest : public ANSlotTreeFixture, public GOLogicStandIn::Hooks {
protected:
    static constexpr uint32_t kActor = 0x3A0;
    static constexpr uint32_t kAnim = 0xE5;
    static constexpr uint32_t kCutScene = 0xC0A5;
    static constexpr float kDuration = 2.0f;
    // The part covers 0.5 to 1.5 of a 2.0 long cutscene, which leaves time before and after it.
    // Steps of 0.2 pass both ends between two frames: 0.4 to 0.6 and 1.4 to 1.6.
    static constexpr float kStart = 0.5f;
    static constexpr float kEnd = 1.5f;
    static constexpr float kDt = 0.2f;

    // Flags and time are filled only for start and stop messages and stay 0 for others.
    struct Message {
        unsigned int id;
        uint32_t flags;
        float time;
    };

    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // A function-local static, so the pools are set up once per process although SetUp runs
        // for each test.
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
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
        mpActor = new GO3dObj(kActor);
        mpActor->flags |= GOGameObj::kFlagsFullyActive;
        // The source info only points at the fixture's handler, skeleton and frames. The frame
        // vector must not be resized afterwards, or the actor would keep a stale pointer.
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpSkeleton;
        mInfo.frames = mFrames.data();
        mpActor->sourceInfo = mpActor->ownSourceInfo = &mInfo;
        mHandler.SetObject(mpActor);
        mObjects->Register(mpActor);
        // The cutscene names its actor by type and id, so the handle is filed under the same id
        // that LoadCutScene writes.
        mObjects->SetObjectHandle(GAMEOBJ_3DOBJ, kActor, mpActor->GetHandle());
        mCutscenes = std::make_unique<ANCutsceneMgr>();
        gpCutsceneMgrPtr = mCutscenes.get();
        LoadAnim(kAnim, Keys({{0, 10.0f, 20.0f}}, 1.0f), kDuration);
    }

    void TearDown() override
    {
        // The cutscenes go first, while the handler, objects and logic manager they work with are
        // still there.
        mCutscenes.reset();
        gpCutsceneMgrPtr = nullptr;
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        // Undoes the ResolveCRC of LoadCutScene; tests that loaded no cutscene skip it.
        if (mpCutScene != nullptr)
            mpCutScene->UnresolveCRC();
        // Detaches the objects from the fixture's own source info before the object manager is
        // destroyed. The parent is null unless a test has set one.
        for (GO3dObj* object : {mpActor, mpParent}) {
            if (object != nullptr)
                object->sourceInfo = object->ownSourceInfo = nullptr;
        }
        mLogic->ClearPosted();
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GOLogicStandIn::SetHooks(nullptr);
        ANSlotTreeFixture::TearDown();
    }

    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        // The answer runs before the payload is read, so the recorded flags and time include
        // whatever it wrote there.
        if (mAnswer)
            mAnswer(id, payload);
        Message message{id, 0, 0.0f};
        // Only these two are known here to begin with the start data, so other payloads are not
        // cast.
        if (id == ANCutSceneObject::kMsgStart || id == ANCutSceneObject::kMsgStop) {
            const auto* head = static_cast<const CutSceneObjectStart_MsgData*>(payload);
            message.flags = head->muiFlags;
            message.time = head->mfTime;
        }
        mMessages.push_back(message);
        return 0;
    }

    // The actor's part from start to end, its keys in one chunk over the
    // whole cutscene; the skip block holds bone 0 at skipX.
    RZCutScene* LoadCutScene(float start = kStart, float end = kEnd, float skipX = 30.0f)
    {
        romwriter::CutSceneHeader header;
        header.duration = kDuration;
        header.objects = {{kActor, kAnim, 0xFFFFFFFFu, 0xFFFFFFFFu, start, end}};
        romwriter::CutSceneData data;
        data.chunks.push_back({0.0f, kDuration, true, {Keys({{0, 10.0f, 20.0f}}, 1.0f)}});
        // The skip block holds one constant x, 30 by default. The chunk's keys run from 10 to 20,
        // so the pose shows which of the two it came from.
        data.skipBlocks = {Keys({{0, skipX, skipX}}, 0.1f)};
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkCutSceneLibrary, {romwriter::CutSceneRecord(kCutScene, header)}));
        mpCutScene = Find<RZCutScene>(CM_RESOURCE_CUTSCENE, kCutScene);
        // The ASSERT macros cannot be used in a function that returns a value, so a failed load is
        // reported as null.
        if (mpCutScene == nullptr)
            return nullptr;
        // Kept in a member because Step reads chunks from these bytes again on later frames.
        mData = romwriter::CutSceneDataBytes(data);
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        LDChunk record;
        LDChunk first;
        // Reads the outer record and then its first sub-chunk, which moves the stream to where
        // LoadDiscardableData is to go on. The order of the two calls matters.
        EXPECT_TRUE(record.Read(stream) && record.ReadSub(first, stream));
        EXPECT_TRUE(mpCutScene->LoadDiscardableData(record, stream, 0));
        // Set by hand, since the data was read here directly, and before the references are
        // resolved.
        mpCutScene->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        mpCutScene->ResolveCRC(kPackage);
        return mpCutScene;
    }

    // Needs a cutscene from LoadCutScene, whose pointer is used unchecked.
    CutsceneHandle Play()
    {
        CutscenePlayParams params{};
        params.mhResource = mpCutScene->GetHandle();
        params.mhTarget = mpTarget->GetHandle();
        for (CutsceneSoundtrackParams& soundtrack : params.maSoundtracks)
            soundtrack = CutsceneSoundtrackParams{};
        return mCutscenes->Play(&params);
    }

    // One frame: the cutscene update, the actor's animation by the step its
    // cutscene object gives, the cutscene post-update, the loader's turn.
    void Step(float dt = kDt)
    {
        mpMgr->AnimUpdateStart(dt);
        // Looked up after the update start, so an object attached or dropped during that call
        // already counts for this frame.
        const ANCutSceneObject* object = mHandler.mpCutSceneObject;
        const float step = object != nullptr ? object->GetDeltaT() : dt;
        // A step of 0 means the actor is held: its animation is not evaluated and the last pose
        // stays.
        if (step != 0.0f)
            Frame(step);
        mpMgr->AnimUpdateEnd();
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        mpCutScene->RefreshChunks(stream, 0);
    }

    // Steps until the cutscene clock reaches t.
    void RunTo(CutsceneHandle handle, float t)
    {
        // The small margin absorbs float rounding, so five steps of 0.2 count as having reached
        // 1.0 and no sixth is taken. The guard ends the loop after 100 steps, 20 seconds at the
        // default step, if the clock stands still.
        for (int guard = 0; guard < 100 && mCutscenes->GetTime(handle) + 1e-4f < t; ++guard)
            Step();
    }

    // The ids are in order of arrival, so a test can compare the whole sequence at once.
    std::vector<unsigned int> Ids() const
    {
        std::vector<unsigned int> ids;
        for (const Message& m : mMessages)
            ids.push_back(m.id);
        return ids;
    }

    // Finds the first message with this id; later ones are not seen. The pointer leads into the
    // message list, so it must not be kept across a step that may record more.
    const Message* MessageOf(unsigned int id) const
    {
        for (const Message& m : mMessages) {
            if (m.id == id)
                return &m;
        }
        return nullptr;
    }

    // LoadCutScene writes a single object, so the first one is the actor's. The const is cast away
    // to let tests call methods that change it.
    ANCutSceneObject* ObjectOf(CutsceneHandle handle)
    {
        ANCutScene* cutscene = mCutscenes->GetCutscene(handle);
        return cutscene != nullptr ? const_cast<ANCutSceneObject*>(cutscene->GetObjects()) : nullptr;
    }

    float ActorX() const { return mpActor->worldMatrix.m[3][0]; }

    std::unique_ptr<GOGameObjMgr> mObjects;
    std::unique_ptr<CapturingLogicMgr> mLogic;
    std::unique_ptr<ANCutsceneMgr> mCutscenes;
    GO3dObjSourceInfo mInfo;
    GOGameObj* mpTarget = nullptr;
    GO3dObj* mpActor = nullptr;
    // Stays null here; a test that needs a parent object sets it, and TearDown then detaches it
    // like the actor.
    GO3dObj* mpParent = nullptr;
    RZCutScene* mpCutScene = nullptr;
    romwriter::Bytes mData;
    std::vector<Message> mMessages;
    // Empty by default, in which case messages are only recorded.
    std::function<void(unsigned int, void*)> mAnswer;
};
