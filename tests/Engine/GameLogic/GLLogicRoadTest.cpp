// The logic road end to end: a package written to a temporary game card
// holds two game objects whose logic class is a test class; the package is
// loaded on its loading thread (logic constructed there, parameter blocks
// read from their chunks, messages posted and delayed from the
// constructors waiting in the package), post-initialised, activated, and
// run for ten frames in the main loop's order. One object fires an action
// list at the other when it changes state.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageTestFixture.h"
#include "GLFakeEngine.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace GLLogicRoadTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kRoadArgsType = 0x20AD0001;
constexpr uint32_t kCodeName = 0xC0DE2001;
constexpr uint32_t kNameA = 0xAAAA0001;
constexpr uint32_t kNameB = 0xBBBB0001;
constexpr uint32_t kMsgHello = 0x4E110001;
constexpr uint32_t kMsgLater = 0x1A7E0001;
constexpr uint32_t kActionWave = 0x3A7E0001;
constexpr GameObjHandle kSelf = 0x80000001;

// What the objects do, in order; written on the loading thread while it
// runs and read by the test after joining it.
std::vector<std::string>& RoadLog()
{
    static std::vector<std::string> log;
    return log;
}

// The layout of the objects' parameter block: a name letter, the frames to
// idle before running, and the actions fired when running starts.
struct RoadArgs {
    BaseArgs mHeader;
    uint32_t muiName;
    uint32_t muiIdleFrames;
    GLArgBlockArray<GLActionArgs> mOnRun;
};

class RoadLogic : public BaseLogic {
public:
    enum : uint32_t { kIdle, kRun, kStateCount };

    explicit RoadLogic(const BaseArgs* args) : BaseLogic(kStateCount, args)
    {
        const auto* road = reinterpret_cast<const RoadArgs*>(args);
        mName = road != nullptr ? std::string(1, static_cast<char>(road->muiName)) : "?";
        muiIdleFrames = road != nullptr ? road->muiIdleFrames : 0;
        SetStateFn(kIdle, static_cast<StepFn>(&RoadLogic::UpdateIdle), static_cast<TransitionFn>(&RoadLogic::EnterIdle),
                   nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
        SetStateFn(kRun, static_cast<StepFn>(&RoadLogic::UpdateRun), static_cast<TransitionFn>(&RoadLogic::EnterRun),
                   nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
        SetNextState(kIdle, BaseObject::kExecutingSlot);
        Log(gpAPILogic->IsInConstructor() ? "constructed" : "constructed outside a constructor");
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHello, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostDelayedMessage(kSelf, nullptr, kMsgLater, nullptr, 0, 2, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
    }

    void Init() override { Log("init"); }
    void PostInit() override { Log("post-init"); }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == kMsgHello || id == kMsgLater) {
            Log(id == kMsgHello ? "hello" : "later");
            return 1;
        }
        return BaseLogic::HandleMessage(id, data);
    }

    uint32_t HandleAction(const ActionContext* context) override
    {
        if (context->mpAction->muiTypeId != kActionWave)
            return BaseLogic::HandleAction(context);
        Log("waved at by " + std::to_string(context->mhSender == gpAPILogic->GetSender()));
        return 1;
    }

private:
    void Log(const std::string& event) { RoadLog().push_back(mName + " " + event); }

    void EnterIdle(uint32_t) { Log("enter idle"); }
    void EnterRun(uint32_t)
    {
        Log("enter run");
        const auto* road = reinterpret_cast<const RoadArgs*>(GetArgs());
        TriggerUtil::SendActions(road->mHeader, road->mOnRun, nullptr, TriggerDebugInfo{});
    }
    void UpdateIdle(float)
    {
        if (++muiFrames >= muiIdleFrames)
            SetNextState(kRun, BaseObject::kExecutingSlot);
    }
    void UpdateRun(float) { ++muiFrames; }

    std::string mName;
    uint32_t muiIdleFrames = 0;
    uint32_t muiFrames = 0;
};

// The parameter block of an object: its letter, its idle frames and, when
// given, one action at target.
Bytes RoadRecord(char name, uint32_t idleFrames, uint32_t target)
{
    ArgsRecordWriter writer(kRoadArgsType);
    writer.U32(static_cast<uint32_t>(name)).U32(idleFrames);
    const uint32_t list = writer.Pos();
    writer.U16(0).U16(target != 0 ? 1 : 0);
    if (target != 0) {
        writer.PatchU16(list, static_cast<uint16_t>(writer.Pos() - list));
        writer.U32(20).U32(0xAC7).U32(1).U32(target);
        const uint32_t link = writer.Pos();
        writer.U16(8).U16(0);
        writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
        writer.U32(12).U32(kActionWave).U32(1);
    }
    return writer.Build();
}

GameObjRecord RoadObject(uint32_t nameCrc, const char* name, const Bytes& record)
{
    GameObjRecord object;
    object.nameCrc = nameCrc;
    object.name = name;
    GameObjLogic logic;
    logic.codeNameCrc = kCodeName;
    logic.paramBlock = ParamBlockChunk(nameCrc ^ 0x5A5A, record);
    object.logic = logic;
    return object;
}

// The package's logic code: the objects find it by name through the resource manager.
ChunkWriter RoadLogicLibrary()
{
    ResourceLibrary library;
    library.chunkType = kChunkLogicCodeLibrary;
    library.records = {LogicCodeRecord(kCodeName, "RoadLogic")};
    return ResourceLibraryChunk(library);
}

class GLLogicRoadTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        mParamBlockMgr = std::make_unique<GLParamBlockMgr>();
        gpParamBlockMgrPtr = mParamBlockMgr.get();
        TestLogicClasses::Clear();
        TestLogicClasses::Add("RoadLogic", &GLInstanciate<RoadLogic>);
        RoadLog().clear();
    }

    void TearDown() override
    {
        // The objects go with the package manager, before the logic runtime.
        if (mpMgr) {
            mpMgr->Free();
            mpMgr.reset();
        }
        // The package's logic code is deleted with the resources.
        gpResourceMgrPtr->Terminate();
        gpResourceMgrPtr->UnloadAllRes();
        TestLogicClasses::Clear();
        PKPackageTest::TearDown();
        gpParamBlockMgrPtr = nullptr;
        mParamBlockMgr.reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
    }

    // One frame's logic, in the main loop's order.
    void Frame(uint32_t frame)
    {
        constexpr float kStep = 1.0f / 60.0f;
        gpGameObjMgrPtr->ProcessActivationRequests();
        gpGameObjMgrPtr->ProcessKillRequests(true);
        Mgr().Update(kStep, false);
        mLogicMgr->ProcessPostedDelayedMessages(kStep, kStep, 1.0f, frame);
        mLogicMgr->Update(kStep);
        mLogicMgr->ProcessPostLogicUpdates();
        gpGameObjMgrPtr->ProcessActivationRequests();
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        // The object update itself needs the engine manager; its requests run.
        gpGameObjMgrPtr->ProcessActivationRequests();
        gpGameObjMgrPtr->ProcessKillRequests(false);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
        RoadLog().push_back("-- frame " + std::to_string(frame));
    }

    // The posted messages of a live object still waiting for delivery.
    static uint32_t Pending(GameObjHandle handle)
    {
        const GOGameObj* object = gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        return object != nullptr ? object->pendingPostedMessages.load() : 0;
    }

    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<GLParamBlockMgr> mParamBlockMgr;
};

TEST_F(GLLogicRoadTest, PackageObjectsLoadPostInitialiseAndRunTheirStates)
{
    const GameObjRecord a = RoadObject(kNameA, "RoadA", RoadRecord('A', 2, kNameB));
    const GameObjRecord b = RoadObject(kNameB, "RoadB", RoadRecord('B', 4, 0));
    PackageWriter writer;
    writer.Add(PackageHeaderChunk(1, "Road", "Two logic objects"))
        .Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
        .Add(RoadLogicLibrary())
        .Add(GameObjsChunk({GameObjChunk(a), GameObjChunk(b)}));
    Write("Main.pak", writer.Build());
    Mount();

    PKPackage* package = Mgr().LoadPackage(1, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_URGENT);
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(Mgr().ActivatePackage(1));
    Mgr().ProcessLoadQueue(false);
    JoinCurrentLoad();

    // Built and initialised on the loading thread (the package lists its
    // objects newest first); what they posted waits.
    const std::vector<std::string> constructed{"B constructed", "A constructed", "B init", "A init"};
    EXPECT_EQ(RoadLog(), constructed);
    EXPECT_EQ(mLogicMgr->GetDelayedList().GetCount(), 0u);
    const GameObjHandle handleA = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, kNameA, false);
    const GameObjHandle handleB = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, kNameB, false);
    ASSERT_NE(handleA, GOGameObj::kNoHandle);
    ASSERT_NE(handleB, GOGameObj::kNoHandle);
    EXPECT_EQ(Pending(handleA), 2u);

    RoadLog().clear();
    for (uint32_t frame = 0; frame < 10; ++frame)
        Frame(frame);

    // Frame 0: post-initialised, activated and registered in list order,
    // the first states entered, the posted messages delivered at flush 0.
    // Frame 2: the delayed messages (two frames) come before the logic
    // update, in which A starts running and fires its action at B at once.
    const std::vector<std::string> expected{
        "B post-init", "A post-init", "B enter idle", "A enter idle", "B hello",         "A hello",    "-- frame 0",
        "-- frame 1",  "B later",     "A later",      "A enter run",  "B waved at by 1", "-- frame 2", "-- frame 3",
        "B enter run", "-- frame 4",  "-- frame 5",   "-- frame 6",   "-- frame 7",      "-- frame 8", "-- frame 9",
    };
    EXPECT_EQ(RoadLog(), expected);
    EXPECT_EQ(Pending(handleA), 0u);
    EXPECT_EQ(Pending(handleB), 0u);
    EXPECT_EQ(mLogicMgr->GetDelayedList().GetCount(), 0u);
    for (uint32_t phase = 0; phase < GLLogicMgrBC::kPhaseCount; ++phase)
        EXPECT_EQ(mLogicMgr->GetPhaseList(phase).GetCount(), 0u) << phase;
}

} // namespace

} // namespace GLLogicRoadTest_cpp
