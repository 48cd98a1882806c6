// The composite object's life: set-up after the package, activation and
// deactivation with their lists and groups, conflict registration, reset,
// update throttling, checkpoint saving and restoring through the
// persistence manager and the save image, and destruction.
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"

#include <gtest/gtest.h>

#include "CompositeObjectFixture.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

namespace CompositeObjectTest_cpp {

namespace {

using CO = CompositeObject;
using PM = PersistanceManager;

// Objects made under kName keep their persistence record under the same value, so the tests can
// plant a record before an object exists and read it back afterwards.
constexpr uint32_t kName = 0xC0B1;
constexpr uint32_t kSection = 60;
constexpr uint32_t kCheckpointName = 0xCC01;

// The helpers reach the persistence manager through its messages, as the objects do, so a test can
// write a record, make an object that finds it, and compare what the object saves byte by byte.
class CompositeObjectTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        // Framework tests: the test modules of slot 1 stand in for every
        // block, whichever gameplay modules are built.
        mGameplay.reset();
    }

    static std::vector<uint8_t> Physics() { return PhysicsBlock(PhysicsFields{}); }

    // Writes a live record for the name as an earlier checkpoint would.
    void Store(uint32_t name, const std::vector<uint8_t>& bytes)
    {
        // The request carries name and size in, and the manager answers by filling the data
        // pointer. A pointer still null after the send means no memory was given, which the
        // assertion catches before the copy.
        PM::GetMemory_MsgData request{name, static_cast<uint32_t>(bytes.size()), nullptr};
        Send(mpPersistance, PM::kMsgGetMemory, &request);
        ASSERT_NE(request.mpData, nullptr);
        std::memcpy(request.mpData, bytes.data(), bytes.size());
    }

    // Returns a copy of the record, so later saves or a clear don't change what a test already
    // holds. The size goes in as 0 and comes back from the manager. An empty vector stands for a
    // name without a record.
    std::vector<uint8_t> Stored(uint32_t name)
    {
        PM::GetCommittedMemory_MsgData request{name, 0, nullptr};
        Send(mpPersistance, PM::kMsgGetCommittedMemory, &request);
        const auto* data = static_cast<const uint8_t*>(request.mpData);
        return data != nullptr ? std::vector<uint8_t>(data, data + request.muiSize) : std::vector<uint8_t>{};
    }

    // Takes the route of a scripted action rather than a direct message. Both the arguments and
    // the context live on this stack frame, which is enough because Send has finished with them by
    // the time it returns. The context names no sender.
    static void Action(GOGameObj* object, uint32_t id)
    {
        BaseArgs action{BaseArgs::kHeaderSize, id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    // The mask is compared as a whole, so a group too many fails a test just as a missing one
    // does.
    static uint32_t Groups(GOGameObj* object) { return GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr); }

    // Lays a word out with its lowest byte first, the way the record holds it: 0x01020304 becomes
    // 04 03 02 01.
    static std::vector<uint8_t> Word(uint32_t value)
    {
        return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    }

    // NPC model (saves 0), backpack (4) and patrol (12), in this block order.
    static std::vector<std::vector<uint8_t>> ThreeSavers()
    {
        // With the object's own 4-byte word in front, these give a record of 4 + 0 + 4 + 12 = 20
        // bytes, the total several tests rely on.
        return {ModuleBlock(Gameplay::kNPCModelBlock), ModuleBlock(Gameplay::kHumanBackpackBlock),
                ModuleBlock(Gameplay::kHumanPatrolBlock)};
    }
    // Must keep the order of ThreeSavers, since event lists are compared against it element by
    // element. The NPC model is listed too: a module with nothing to save still gets its save and
    // restore calls.
    static std::vector<std::string> SaverIds()
    {
        return {Id(Gameplay::kNPCModelBlock), Id(Gameplay::kHumanBackpackBlock), Id(Gameplay::kHumanPatrolBlock)};
    }
};

// Goes through one full cycle by both routes, action and message, and reads the saved word after
// each change. The lists are recorded in mFired in the order they fire.
TEST_F(CompositeObjectTest, APhysicsOnlyObjectActivatesDeactivatesFiresItsListsAndSavesItsWord)
{
    GOGameObj* object = Make({Physics()}, kName);
    // A named object joins the checkpoint group as well as the respawn group; the next test shows
    // an unnamed one in the respawn group alone.
    EXPECT_EQ(Groups(object), CO::kGroupRespawn | CO::kGroupCheckpointReached);
    EXPECT_TRUE(mFired.empty());
    FlushAll();
    // The first activation waits for the flush: right after Make nothing has fired, and one flush
    // later the activate list has. Later activations and deactivations take effect within the
    // send.
    EXPECT_TRUE(AsComposite(object)->WasActiveAtInitialize());
    EXPECT_TRUE(Active(object));
    EXPECT_EQ(mFired, std::vector<uint32_t>{CO::kArgActivateList});

    Action(object, CO::kActionDeactivateObject);
    EXPECT_FALSE(Active(object));
    EXPECT_EQ(mFired, (std::vector<uint32_t>{CO::kArgActivateList, CO::kArgDeactivateList}));
    // The state is written when the checkpoint message arrives. Deactivation by itself is not what
    // this line relies on, so the send has to come before the record is read.
    Send(object, CO::kMsgCheckpointReached, nullptr);
    EXPECT_EQ(Stored(kName), Word(CO::kSavedInactive));

    // The message activates the object and the action then finds it already active. Together they
    // add two firings to the two before, which gives the 4 expected below.
    Send(object, CO::kMsgActivate, nullptr);
    EXPECT_TRUE(Active(object));
    Action(object, CO::kActionActivateObject);
    EXPECT_EQ(mFired.size(), 4u);
    Send(object, CO::kMsgCheckpointReached, nullptr);
    EXPECT_EQ(Stored(kName), Word(CO::kSavedActive));
}

// Each case plants a record or none, makes the object and checks state, fired lists and groups.
// Without a usable record the object starts active, so a saved inactive word is what keeps it off.
TEST_F(CompositeObjectTest, ARestoredWordDecidesWhetherTheObjectComesBackActive)
{
    // stored tells whether a record is planted before the object is made; word is then its content
    // and is ignored otherwise. groups shows that the restored state doesn't alter membership,
    // while a missing name does.
    struct Case {
        const char* what;
        uint32_t name;
        bool stored;
        uint32_t word;
        bool active;
        uint32_t groups;
    } const cases[] = {
        {"saved inactive", kName, true, CO::kSavedInactive, false, CO::kGroupRespawn | CO::kGroupCheckpointReached},
        {"saved active", kName, true, CO::kSavedActive, true, CO::kGroupRespawn | CO::kGroupCheckpointReached},
        {"nothing saved", kName, false, 0, true, CO::kGroupRespawn | CO::kGroupCheckpointReached},
        {"unnamed", 0, false, 0, true, CO::kGroupRespawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record has to exist before Make, because the object looks for it while it is being
        // set up: the restore events are checked below before any flush.
        if (c.stored)
            Store(c.name, Word(c.word));
        GOGameObj* object = Make({Physics(), ModuleBlock(Gameplay::kNPCModelBlock)}, c.name);
        // A named object passes one event to its single module, either a restore or the news that
        // there is none. An unnamed object passes neither, hence the count of 0.
        EXPECT_EQ(Events(c.stored ? "restore" : "restore none").size(), c.name != 0 ? 1u : 0u);
        FlushAll();
        EXPECT_EQ(Active(object), c.active);
        EXPECT_EQ(AsComposite(object)->WasActiveAtInitialize(), c.active);
        // An object that comes back inactive fires no list at all, not even the deactivate list.
        EXPECT_EQ(mFired.size(), c.active ? 1u : 0u);
        EXPECT_EQ(Groups(object), c.groups);
        // The modules run their layers either way.
        EXPECT_EQ(Layers(object)[0], Gameplay::kNPCModelBlock);
        // Every case needs a fresh world. Otherwise the record planted under kName would still be
        // there for the case with nothing saved, and mFired would keep the earlier firings. The
        // last SetUp also serves the unnamed object after the loop and is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
    // An unnamed object asks for a record under -1, which is refused.
    GOGameObj* unnamed = Make({ModuleBlock(Gameplay::kNPCModelBlock)}, 0);
    // The refusal still reaches the module as one event, so a module can count on hearing the
    // outcome, and the manager is left without any record.
    Send(unnamed, CO::kMsgCheckpointReached, nullptr);
    EXPECT_EQ(Events("save none").size(), 1u);
    EXPECT_EQ(As<PM>(mpPersistance)->GetRecordCount(), 0u);
}

// The objects have no modules and no name, so the groups come from the arguments alone and the
// checkpoint group is absent throughout.
TEST_F(CompositeObjectTest, ArgumentsSetGroupsAndTheQueryAnswer)
{
    // mode and groupFlag act independently: modes 0 and 3 both keep the respawn group, and a set
    // flag adds its own group with or without it. The answer is reduced to 0 or 1, so 7 is
    // reported as 1.
    struct Case {
        uint32_t mode;
        uint32_t groupFlag;
        uint32_t answer;
        uint32_t groups;
        uint8_t reply;
    } const cases[] = {
        {0, 0, 0, CO::kGroupRespawn, 0},
        {CO::kModeWithoutRespawn, 0, 7, 0, 1},
        {CO::kModeWithoutRespawn, 1, 0, CO::kGroupFlagged, 0},
        {3, 1, 1, CO::kGroupRespawn | CO::kGroupFlagged, 1},
    };
    for (const Case& c : cases) {
        Args args;
        args.mode = c.mode;
        args.groupFlag = c.groupFlag;
        args.answer = c.answer;
        GOGameObj* object = Make({}, 0, args, true, false);
        EXPECT_EQ(Groups(object), c.groups);
        // Starts at a value that is neither 0 nor 1, so a handler that left the reply untouched
        // would fail the comparison.
        uint8_t reply = 0xEE;
        EXPECT_EQ(Send(object, CO::kMsgQueryFlag, &reply), 1u);
        EXPECT_EQ(reply, c.reply);
    }
}

// Registration is posted as a delayed message, and the conflict argument is looked at again when
// that message arrives. Value 2 therefore posts but doesn't register, yet it still unregisters on
// deactivation.
TEST_F(CompositeObjectTest, ConflictRegistrationWaitsTwoFramesAndOnlyValueOneRegisters)
{
    // posts counts the delayed messages expected after set-up; the two flags tell which records
    // must reach the manager, first from the registration message and then from the deactivation.
    struct Case {
        uint32_t conflict;
        size_t posts;
        bool registers;
        bool unregisters;
    } const cases[] = {{0, 0, false, false}, {1, 1, true, true}, {2, 1, false, true}};
    // The conflict manager's place is taken by a recorder of its messages.
    using PCM = PathfindingConflictManager;
    // Each entry pairs the message with a copy of its record, taken while the message is handled,
    // so the checks below don't depend on the sender's data lasting.
    std::vector<std::pair<uint32_t, PathfindingConflictRegisteredObject>> records;
    GOGameObj* manager = Built("conflicts");
    // The handler holds records by reference, so it must not be reached once this test's locals
    // are gone. Other messages are answered but left out of the list.
    Logic(manager)->mOnMessage = [&records](TestLogic&, uint32_t id, void* data) {
        if (id == PCM::kMsgRegisterObject || id == PCM::kMsgUnregisterObject)
            records.emplace_back(id, *static_cast<const PathfindingConflictRegisteredObject*>(data));
        return 1u;
    };
    // Objects find the manager through this static handle, so setting it sends their registrations
    // to the recorder. It is put back at the end of the test because it outlives the fixture's
    // objects.
    PCM::smhMyHandle = manager->GetHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conflict);
        records.clear();
        mDelayed.clear();
        Args args;
        args.conflict = c.conflict;
        GOGameObj* object = Make({}, 0, args, true, false);
        FlushAll();
        // FlushAll leaves the delayed message waiting in mDelayed, where its delay can be
        // inspected. The test delivers it by hand afterwards.
        ASSERT_EQ(mDelayed.size(), c.posts);
        if (c.posts != 0) {
            EXPECT_EQ(mDelayed[0].id, CO::kMsgRegisterConflict);
            EXPECT_EQ(mDelayed[0].frames, 2u);
            EXPECT_EQ(mDelayed[0].type, static_cast<uint32_t>(MSG_TIME_DELAY_FRAMES_ONLY));
            EXPECT_EQ(mDelayed[0].time, 0.0f);
            EXPECT_EQ(mDelayed[0].length, 0u);
        }
        // Sent even for conflict 0, where nothing was posted, to show that the argument decides
        // and not the arrival of the message.
        Send(object, CO::kMsgRegisterConflict, nullptr);
        Action(object, CO::kActionDeactivateObject);
        // Gives 0 records for value 0, two for value 1 and one for value 2.
        ASSERT_EQ(records.size(), size_t{c.registers} + size_t{c.unregisters});
        for (size_t i = 0; i < records.size(); ++i) {
            // For value 1 the first record is the registration and the second the removal. For
            // value 2 the single record, at index 0 too, is already the removal, so the index
            // alone can't tell them apart.
            const bool registering = c.registers && i == 0;
            const PathfindingConflictRegisteredObject& record = records[i].second;
            EXPECT_EQ(records[i].first, registering ? PCM::kMsgRegisterObject : PCM::kMsgUnregisterObject);
            EXPECT_EQ(record.mhObject, object->GetHandle());
            // The radius factor is the one field that differs between registering and
            // unregistering; the fields checked below are the same in both.
            EXPECT_EQ(record.mfRadiusFactor, registering ? 1.0f : 2.0f);
            EXPECT_EQ(record.mfSpare, 2.0f);
            EXPECT_EQ(record.mfRadius, 0.0f);
            EXPECT_EQ(record.muiTriangle, 0xFFFFFFFFu);
            EXPECT_EQ(record.muiFlags, 0u);
            EXPECT_EQ(record.muiPackage, 0xFFFFu);
        }
    }
    PCM::smhMyHandle = kNoGameObjHandle;
}

// Runs the same steps with and without a parent. The position goes back in one case and stays in
// the other, while velocities and layers are reset in both.
TEST_F(CompositeObjectTest, ResetPutsBackOnlyAnUnparentedObjectButAlwaysStopsIt)
{
    for (bool parented : {false, true}) {
        SCOPED_TRACE(parented);
        const BUVector3 start(1.0f, 2.0f, 3.0f);
        // Assembled by hand instead of through Make, because the start position and the parent
        // must be in place before the object is initialised.
        GOGameObj* object = Object("CompositeObject");
        object->nameCrc = 0xFFFFFFFF;
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &start);
        Attach(object, {Physics(), ModuleBlock(Gameplay::kNPCModelBlock)});
        if (parented)
            GLAPIGameObj::AddChild(Built("Parent")->GetHandle(), nullptr, object->GetHandle(), nullptr);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        const BUVector3 moved(7.0f, 8.0f, 9.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &moved);
        // Forgets the velocity calls of the set-up, so the list compared below holds what happens
        // from here on.
        mVelocities.clear();
        Action(object, CO::kActionDeactivateObject);
        // Deactivation empties the layer. The module found there after Reset has therefore been
        // put back by Reset.
        EXPECT_EQ(Layers(object)[0], 0u);
        // As a module calls it, inside the object's logic.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        AsComposite(object)->Reset();
        GLLogicMgrBC::PopLogicInstance();
        BUVector3 at;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &at);
        // Without a parent x returns from 7 to 1; with one it stays at 7.
        EXPECT_EQ(at.x, parented ? moved.x : start.x);
        EXPECT_EQ(at.z, parented ? moved.z : start.z);
        // Both velocities are zeroed once, linear first, whether or not the object was moved.
        EXPECT_EQ(mVelocities, (std::vector<std::string>{"linear 0.000000", "angular 0.000000"}));
        EXPECT_EQ(Layers(object)[0], Gameplay::kNPCModelBlock);
    }
}

// Compares everything handed to the three update throttles for one radius, after showing that an
// object without the argument sets none of them.
TEST_F(CompositeObjectTest, DistanceUpdateScalesBothCurvesAndThePhysicsRatesByTheRadius)
{
    // Must be set before the object is made, since the curves are handed over during its creation.
    mfRadius = 2.0f;
    // Default arguments leave the throttling alone, which also means that the single entries
    // counted below belong to the second object.
    Make({}, 0);
    EXPECT_TRUE(mLogicFrequency.empty());
    Args args;
    args.distanceUpdate = 1;
    Make({}, 0, args, true, false);
    ASSERT_EQ(mLogicFrequency.size(), 1u);
    ASSERT_EQ(mAnimationFrequency.size(), 1u);
    struct Point {
        float distance;
        float delay;
    };
    // The first index is the curve, the second its near, middle and far point. Distances already
    // include the radius of 2, so the 120 stands for 60 at radius 1.
    const Point expected[2][3] = {{{120.0f, 0.0f}, {160.0f, 0.05f}, {200.0f, 0.1f}},
                                  {{30.0f, 0.03f}, {50.0f, 0.1f}, {100.0f, 0.25f}}};
    // Logic and animation get the same two curves, so one table serves both.
    for (const UpdateFrequencyParams* params : {&mLogicFrequency[0], &mAnimationFrequency[0]}) {
        for (int i = 0; i < 2; ++i) {
            const UpdateFrequencyCurve& curve = params->curves[i];
            EXPECT_EQ(curve.tag, UpdateFrequencyCurve::kTag);
            EXPECT_EQ(curve.size, 36u);
            EXPECT_FLOAT_EQ(curve.nearDistance, expected[i][0].distance);
            EXPECT_FLOAT_EQ(curve.nearDelay, expected[i][0].delay);
            EXPECT_FLOAT_EQ(curve.middleDistance, expected[i][1].distance);
            EXPECT_FLOAT_EQ(curve.middleDelay, expected[i][1].delay);
            EXPECT_FLOAT_EQ(curve.farDistance, expected[i][2].distance);
            EXPECT_FLOAT_EQ(curve.farDelay, expected[i][2].delay);
            EXPECT_EQ(curve.cutOffDistance, 0.0f);
        }
    }
    // The two physics values equal the far distances of the two curves, 200 and 100.
    EXPECT_FLOAT_EQ(mPhysicFrequency.first, 200.0f);
    EXPECT_FLOAT_EQ(mPhysicFrequency.second, 100.0f);
}

TEST_F(CompositeObjectTest, ModulesSaveAndRestoreTheirBytesInLayerOrder)
{
    GOGameObj* object = Make(ThreeSavers(), kName);
    // The object's word of 4 bytes plus 0, 4 and 12 from the modules.
    EXPECT_EQ(Modules(object).muiSavedBytes, 20u);
    FlushAll();
    Send(object, CO::kMsgCheckpointReached, nullptr);
    EXPECT_EQ(Events("save"), SaverIds());
    std::vector<uint8_t> expected = Word(CO::kSavedActive);
    // Starts at 1 because module 0 saves nothing; the record is the word followed directly by the
    // bytes of modules 1 and 2, without padding.
    for (uint32_t i = 1; i < 3; ++i) {
        const TestCompositeModule* module = ModuleAt(object, i);
        expected.insert(expected.end(), module->maToSave, module->maToSave + module->muiSaved);
    }
    ASSERT_EQ(Stored(kName), expected);

    // The package loads again: the new object takes the bytes back.
    LogicLog().clear();
    // Made under the same name while the first object still exists, so it finds the record just
    // written. The bytes are back before any flush.
    GOGameObj* again = Make(ThreeSavers(), kName);
    EXPECT_EQ(Events("restore"), SaverIds());
    for (uint32_t i = 0; i < 3; ++i) {
        const TestCompositeModule* module = ModuleAt(again, i);
        // Checked before the bytes so that the comparison covers a complete restore. For module 0
        // both sizes are 0.
        ASSERT_EQ(module->muiRestored, module->muiSaved);
        EXPECT_EQ(std::memcmp(module->maRestored, module->maToSave, module->muiSaved), 0) << i;
    }
}

// A record is taken whole or not at all: 8 bytes against a total of 20 must not restore even the
// word they do contain.
TEST_F(CompositeObjectTest, ARecordShorterThanTheSavedTotalCountsAsNone)
{
    // Another object of the same name kept only 8 bytes, the first word 0.
    std::vector<uint8_t> shortRecord = Word(CO::kSavedInactive);
    // Keeps the word and adds four filler bytes, so the record is long enough for the object's own
    // state but not for the modules.
    shortRecord.resize(8, 0xAB);
    Store(kName, shortRecord);
    GOGameObj* object = Make(ThreeSavers(), kName);
    EXPECT_EQ(Events("restore none"), SaverIds());
    EXPECT_TRUE(Events("restore").empty());
    FlushAll();
    // Had the first word been read, the object would have come back inactive.
    EXPECT_TRUE(Active(object));
    // Saving asks for the whole total, which the short record cannot give.
    Send(object, CO::kMsgCheckpointReached, nullptr);
    // All three modules hear that there is no memory, and the next check shows the short record
    // unchanged byte for byte.
    EXPECT_EQ(Events("save none").size(), 3u);
    EXPECT_EQ(Stored(kName), shortRecord);
}

// Follows the bytes the whole way: object to live record, live record to save slot, and back into
// a new object after the live side was wiped.
TEST_F(CompositeObjectTest, ACheckpointCommitsTheBytesAndALoadBringsThemBack)
{
    GOGameObj* checkpoint = MakeCheckpoint(5, kSection, kCheckpointName);
    GOGameObj* object = Make(ThreeSavers(), kName);
    FlushAll();
    // The object is not messaged directly here. Reaching the checkpoint is what makes it save,
    // through its membership of the checkpoint group.
    ReachAction(checkpoint);
    EXPECT_EQ(Events("save"), SaverIds());
    const AllGameSaveData& slot = *SaveGameManager::GetCurSlotData();
    EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 2u);

    // The live arena is cleared and the committed one loaded back.
    Send(mpPersistance, PM::kMsgClearMemory, nullptr);
    // Proves that the record is gone, so the 20 bytes found after the load can have come from the
    // committed data alone.
    EXPECT_TRUE(Stored(kName).empty());
    SaveDataManager::LoadCommittedSaveData();
    ASSERT_EQ(Stored(kName).size(), 20u);

    LogicLog().clear();
    // No checkpoint follows this deactivation, so the record still holds the active word, and the
    // new object is expected to be active in spite of it.
    Action(object, CO::kActionDeactivateObject);
    GOGameObj* again = Make(ThreeSavers(), kName);
    EXPECT_EQ(Events("restore"), SaverIds());
    for (uint32_t i = 1; i < 3; ++i) {
        const TestCompositeModule* module = ModuleAt(again, i);
        // Compares with what the first object's modules saved, not with the new modules' own data.
        EXPECT_EQ(std::memcmp(module->maRestored, ModuleAt(object, i)->maToSave, module->muiSaved), 0) << i;
    }
    FlushAll();
    EXPECT_TRUE(Active(again));
}

// The path module goes with the object: its request waiting at the
// pathfinding manager is withdrawn, so the manager never serves a module
// that is gone.
TEST_F(CompositeObjectTest, DestructionReleasesModulesAndThePathfindingBlockInOrder)
{
    // The manager has to exist before the module sends its request, and its list is what shows the
    // withdrawal later.
    PathfindingManager* paths = As<PathfindingManager>(Game("PathfindingManager"));
    GOGameObj* object = Make({ModuleBlock(Gameplay::kHumanPatrolBlock), ModuleBlock(Gameplay::kNPCModelBlock)}, kName);
    FlushAll();
    LogicLog().clear();
    // Copied now because the handle is still needed after Terminate to search the avoidance list.
    const GameObjHandle handle = object->GetHandle();
    // Puts the handle into the static agent list, which outlives the object, so that its removal
    // can be observed.
    VelocityObstacleAvoidance::RegisterAgent(handle, -1.0f, true);
    PathfindingModule& module = *Modules(object).mpPathfinding;
    EXPECT_EQ(module.mhOwnHandle, handle);
    EXPECT_EQ(module.GetAvoidance(), Modules(object).mpAvoidance);
    GLLogicMgrBC::PushLogicInstance(Instance(object));
    // Made between the push and the pop so that it runs as the object's own logic; the flush then
    // lets it reach the manager before the count.
    module.RequestPath(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(5.0f, 0.0f, 0.0f));
    GLLogicMgrBC::PopLogicInstance();
    FlushAll();
    ASSERT_EQ(paths->GetRequestCount(), 1u);
    ASSERT_EQ(paths->GetRequest(0).mpModule, &module);

    // Destroys the modules in their block order, patrol before NPC model, takes the waiting
    // request out of the manager and removes the agent.
    Instance(object)->Terminate();
    EXPECT_EQ(Events("destroyed"),
              (std::vector<std::string>{Id(Gameplay::kHumanPatrolBlock), Id(Gameplay::kNPCModelBlock)}));
    EXPECT_EQ(paths->GetRequestCount(), 0u);
    EXPECT_EQ(VelocityObstacleAvoidance::smRegisteredAgentList.Find(handle),
              VelocityObstacleAvoidance::smRegisteredAgentList.end());
}

} // namespace

} // namespace CompositeObjectTest_cpp
