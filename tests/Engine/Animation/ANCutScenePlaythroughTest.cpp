// A whole cutscene on real objects: two actors and a camera, each with its
// own animation handler, animated from one key chunk of the cutscene. Played
// through, every frame poses both actors and moves the camera's channel where
// the clock says, and the target hears the start and end of each part in
// order; stopped half-way, every object is let go at once: its animation
// ends, what its part changed is restored and it stands where its root was.
#include <algorithm>
#include <cfloat>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "ANCutSceneObjectFixture.h"

namespace ANCutScenePlaythroughTest_cpp {

namespace {

constexpr float kEps = 1e-3f;
// Frames of a quarter second: the clock lands on the parts' ends exactly.
constexpr float kFrame = 0.25f;
constexpr uint32_t kExtra = 0x3A1;
constexpr uint32_t kExtraAnim = 0xE6;
constexpr uint32_t kCamera = 0x3A2;
constexpr uint32_t kCameraAnim = 0xE7;
// The actor's part starts between frames.
constexpr float kActorStart = 0.4f;
constexpr float kActorEnd = 1.4f;
// Camera record: a channel-1 key in the stream's camera block.
constexpr uint8_t kCameraRecord = 0x02;
constexpr uint32_t kChannel1Key = 0x080;
constexpr float kChannelFrom = 2.0f;
constexpr float kChannelTo = 4.0f;

// One animated object besides the fixture's actor: its bone frames, source
// information and handler over the fixture's skeleton.
struct Animated {
    std::vector<BUFrame> frames;
    GO3dObjSourceInfo info;
    ANAnimationHandler handler;
    GO3dObj* object = nullptr;

    float RootX() const { return frames[0].mLocal.m[3][0]; }
    float WorldX() const { return object->worldMatrix.m[3][0]; }
};

struct Part {
    unsigned int id;
    GameObjHandle object;
    float time;
};

class ANCutScenePlaythroughTest : public ANCutSceneObjectTest {
protected:
    void SetUp() override
    {
        ANCutSceneObjectTest::SetUp();
        Add(mExtra, kExtra, false);
        Add(mCamera, kCamera, true);
        LoadAnim(kExtraAnim, Keys({{0, 0.0f, -8.0f}}, kDuration), kDuration);
        LoadAnim(kCameraAnim, CameraKeys(), kDuration);
    }

    void TearDown() override
    {
        mCutscenes.reset();
        gpCutsceneMgrPtr = nullptr;
        for (Animated* animated : {&mExtra, &mCamera}) {
            animated->handler.Terminate();
            animated->handler.SetObject(nullptr);
            animated->object->sourceInfo = animated->object->ownSourceInfo = nullptr;
        }
        ANCutSceneObjectTest::TearDown();
    }

    void Add(Animated& animated, uint32_t name, bool withLogic)
    {
        animated.frames = mFrames;
        animated.handler.Bind(animated.frames.data(), mpSkeleton);
        animated.object = new GO3dObj(name);
        animated.object->flags |= GOGameObj::kFlagsFullyActive;
        if (withLogic)
            animated.object->AddLogicInstance(new GLLogicInstance);
        animated.info.animHandler = &animated.handler;
        animated.info.hierarchy = mpSkeleton;
        animated.info.frames = animated.frames.data();
        animated.object->sourceInfo = animated.object->ownSourceInfo = &animated.info;
        animated.handler.SetObject(animated.object);
        mObjects->Register(animated.object);
        mObjects->SetObjectHandle(GAMEOBJ_3DOBJ, name, animated.object->GetHandle());
    }

    // Channel 1 of the camera from kChannelFrom to kChannelTo over the
    // whole cutscene.
    static std::vector<uint8_t> CameraKeys()
    {
        KFStreamWriter w;
        w.Frame(0.0f, 0, kCameraRecord).U32(kChannel1Key).F32x({kChannelFrom, kChannelTo, kDuration});
        w.EndRecord(kDuration);
        return w.Bytes();
    }

    // The actor from kActorStart to kActorEnd, the extra and the camera
    // over the whole cutscene, in one key chunk.
    void LoadPlaythrough()
    {
        romwriter::CutSceneHeader header;
        header.duration = kDuration;
        header.objects = {{kActor, kAnim, 0xFFFFFFFFu, 0xFFFFFFFFu, kActorStart, kActorEnd},
                          {kExtra, kExtraAnim, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, kDuration},
                          {kCamera, kCameraAnim, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, kDuration}};
        romwriter::CutSceneData data;
        std::vector<romwriter::Bytes> blocks = {Keys({{0, 10.0f, 20.0f}}, 1.0f), Keys({{0, 0.0f, -8.0f}}, kDuration),
                                                CameraKeys()};
        data.chunks.push_back({0.0f, kDuration, true, blocks});
        data.skipBlocks = {Keys({{0, 20.0f, 20.0f}}, 0.1f), Keys({{0, -8.0f, -8.0f}}, 0.1f), CameraKeys()};
        ASSERT_TRUE(LoadLibrary(romwriter::kChunkCutSceneLibrary, {romwriter::CutSceneRecord(kCutScene, header)}));
        mpCutScene = Find<RZCutScene>(CM_RESOURCE_CUTSCENE, kCutScene);
        ASSERT_NE(mpCutScene, nullptr);
        mData = romwriter::CutSceneDataBytes(data);
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        LDChunk record;
        LDChunk first;
        ASSERT_TRUE(record.Read(stream) && record.ReadSub(first, stream));
        ASSERT_TRUE(mpCutScene->LoadDiscardableData(record, stream, 0));
        mpCutScene->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        mpCutScene->ResolveCRC(kPackage);
        ASSERT_EQ(mpCutScene->GetObjectCount(), 3u);
    }

    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool posted) override
    {
        if (id == ANCamera::kMsgCameraAnimUpdate) {
            mChannel.push_back(static_cast<const CameraAnimUpdate_MsgData*>(payload)->mafChannels[0]);
            return 0;
        }
        if (id == ANCutSceneObject::kMsgStart || id == ANCutSceneObject::kMsgStop) {
            const auto* head = static_cast<const CutSceneObjectStart_MsgData*>(payload);
            mParts.push_back({id, head->mhObject, head->mfTime});
        }
        return ANCutSceneObjectTest::SendMessage(instance, id, payload, posted);
    }

    // One frame as the game runs it: the cutscene update, every handler by
    // the step its cutscene object gives it, the post-update, the loader.
    void Frame()
    {
        mpMgr->AnimUpdateStart(kFrame);
        for (ANAnimationHandler* handler : {&mHandler, &mExtra.handler, &mCamera.handler}) {
            const ANCutSceneObject* object = handler->mpCutSceneObject;
            const float step = object != nullptr ? object->GetDeltaT() : kFrame;
            if (step == 0.0f)
                continue;
            ANUpdateInfo info;
            info.mFinalize.mfFrameTime = step;
            info.mFinalize.mfSubStepTime = step;
            handler->UpdateBegin(info);
            handler->Update(info);
            handler->UpdateEnd(info);
        }
        mpMgr->AnimUpdateEnd();
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        mpCutScene->RefreshChunks(stream, 0);
    }

    // Every object lets go of the cutscene: no cutscene object, no cutscene
    // tree, no driven marks.
    void ExpectLetGo(const char* when)
    {
        const GO3dObj* objects[] = {mpActor, mExtra.object, mCamera.object};
        ANAnimationHandler* handlers[] = {&mHandler, &mExtra.handler, &mCamera.handler};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(handlers[i]->mpCutSceneObject, nullptr) << when << ", object " << i;
            EXPECT_EQ(&handlers[i]->GetTopTree(), static_cast<ANTree*>(handlers[i])) << when << ", object " << i;
            EXPECT_EQ(objects[i]->flags3d & ANCutSceneObject::kDrivenMarks, 0u) << when << ", object " << i;
        }
    }

    // The object-part messages for one object, in order.
    std::vector<Part> PartsOf(GOGameObj* object) const
    {
        std::vector<Part> parts;
        std::copy_if(mParts.begin(), mParts.end(), std::back_inserter(parts),
                     [object](const Part& p) { return p.object == object->GetHandle(); });
        return parts;
    }

    std::vector<unsigned int> CutsceneIds() const
    {
        std::vector<unsigned int> ids;
        for (const unsigned int id : Ids()) {
            if (id != ANCutSceneObject::kMsgStart && id != ANCutSceneObject::kMsgStop)
                ids.push_back(id);
        }
        return ids;
    }

    // Steps until the manager has freed the cutscene.
    void WindDown(CutsceneHandle handle)
    {
        for (int i = 0; i < 8 && mCutscenes->GetCutscene(handle) != nullptr; ++i)
            Frame();
        EXPECT_EQ(mCutscenes->GetCutscene(handle), nullptr) << "wound down and freed";
        const std::vector<uint32_t> posted = mLogic->PostedIds();
        EXPECT_EQ(std::count(posted.begin(), posted.end(), ANCutScene::kMsgReleased), 1) << "148 posted once";
    }

    Animated mExtra;
    Animated mCamera;
    std::vector<float> mChannel;
    std::vector<Part> mParts;
};

TEST_F(ANCutScenePlaythroughTest, EveryObjectFollowsTheClockFrameByFrameToTheEnd)
{
    LoadPlaythrough();
    const CutsceneHandle handle = Play();
    ASSERT_NE(handle, kNoCutsceneHandle);

    for (int frame = 1; frame * kFrame <= kDuration; ++frame) {
        const float t = frame * kFrame;
        mChannel.clear();
        Frame();
        ASSERT_NEAR(mCutscenes->GetTime(handle), t, kEps);
        if (t < kDuration) {
            EXPECT_NEAR(mExtra.RootX(), -4.0f * t, kEps) << t;
            ASSERT_FALSE(mChannel.empty()) << t;
            EXPECT_NEAR(mChannel.back(), kChannelFrom + t, kEps) << "the camera's channel at " << t;
        }
        if (t > kActorStart && t < kActorEnd) {
            EXPECT_NEAR(X(0), 10.0f + 10.0f * (t - kActorStart), kEps) << "the actor's root at " << t;
        }
    }

    EXPECT_NEAR(ActorX(), 20.0f, kEps) << "the actor stands where its root ended";
    EXPECT_NEAR(mExtra.WorldX(), -8.0f, kEps) << "and so does the extra";
    ExpectLetGo("at the end");
    struct Expected {
        GOGameObj* object;
        float start;
        float stop;
    };
    // The actor starts on the first frame past its start and stops on the
    // first past its end; the others start on the first frame.
    for (const Expected e : {Expected{mpActor, 0.5f, 1.5f}, Expected{mExtra.object, kFrame, kDuration},
                             Expected{mCamera.object, kFrame, kDuration}}) {
        const std::vector<Part> parts = PartsOf(e.object);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].id, ANCutSceneObject::kMsgStart);
        EXPECT_NEAR(parts[0].time, e.start, kEps);
        EXPECT_EQ(parts[1].id, ANCutSceneObject::kMsgStop);
        EXPECT_NEAR(parts[1].time, e.stop, kEps);
    }
    EXPECT_EQ(CutsceneIds(),
              (std::vector<unsigned int>{ANCutScene::kMsgPrepared, ANCutScene::kMsgAllLoaded, ANCutScene::kMsgEnd}));
    EXPECT_EQ(Ids().back(), ANCutScene::kMsgEnd) << "the cutscene ends after its last part";
    WindDown(handle);
}

TEST_F(ANCutScenePlaythroughTest, AStopHalfWayLetsEveryObjectGoAndRestoresWhatItsPartChanged)
{
    // The actor hangs on a parent; the extra has its own distances and clip
    // distance, which the target replaces for the cutscene.
    mpParent = new GO3dObj(0x3C0);
    mpParent->flags |= GOGameObj::kFlagsFullyActive;
    mObjects->Register(mpParent);
    mpParent->worldMatrix.SetIdentity();
    mpParent->worldMatrix.m[3][1] = 5.0f;
    mpParent->AddChild(mpActor);
    mExtra.object->SetDeactivableDistances({7.0f, 8.0f});
    mExtra.object->clipDistance = 50.0f;
    mAnswer = [](unsigned int id, void* payload) {
        if (id != ANCutSceneObject::kMsgStart)
            return;
        auto* start = static_cast<CutSceneObjectStart_MsgData*>(payload);
        start->mafDistances[0] = 1.0f;
        start->mafDistances[1] = 2.0f;
        start->mfClipDistance = 0.0f;
    };
    LoadPlaythrough();
    const CutsceneHandle handle = Play();
    ASSERT_NE(handle, kNoCutsceneHandle);
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    ASSERT_NEAR(mCutscenes->GetTime(handle), 1.0f, kEps);
    ASSERT_EQ(mpActor->parent, nullptr) << "detached for its part";
    ASSERT_EQ(mExtra.object->clipDistance, FLT_MAX);
    ASSERT_NEAR(mExtra.RootX(), -4.0f, kEps);

    CutsceneStopParams stop;
    stop.mhCutscene = handle;
    mCutscenes->Stop(stop);

    ExpectLetGo("after the stop");
    GOGameObj* objects[] = {mpActor, mExtra.object, mCamera.object};
    for (GOGameObj* object : objects) {
        const std::vector<Part> parts = PartsOf(object);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[1].id, ANCutSceneObject::kMsgStop);
        EXPECT_NEAR(parts[1].time, 1.0f, kEps) << "told at the stop";
    }
    EXPECT_EQ(Ids().back(), ANCutScene::kMsgEnd) << "the cutscene ends after its objects";
    EXPECT_EQ(mpActor->parent, mpParent) << "back on its parent";
    EXPECT_NEAR(mpActor->worldMatrix.m[3][1], 5.0f, kEps) << "at its saved place on it";
    EXPECT_NEAR(mExtra.WorldX(), -4.0f, kEps) << "the extra stands where its root was";
    GODeactivableDistances distances{};
    mExtra.object->GetDeactivableDistances(distances);
    EXPECT_EQ(distances.logic, 7.0f);
    EXPECT_EQ(distances.physics, 8.0f);
    EXPECT_EQ(mExtra.object->clipDistance, 50.0f);

    mChannel.clear();
    const float rootX = mExtra.RootX();
    WindDown(handle);
    EXPECT_TRUE(mChannel.empty()) << "the camera's channel is no longer played";
    EXPECT_EQ(mExtra.RootX(), rootX) << "nor the extra's animation";
}

} // namespace

} // namespace ANCutScenePlaythroughTest_cpp
