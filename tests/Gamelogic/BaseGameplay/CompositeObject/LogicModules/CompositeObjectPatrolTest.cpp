// The patrol module: the patrol parameters it builds from its arguments, the
// pathfinding block and tree it hands the patrol at registration, starting
// and stopping by action, the physics it asks for and the position it keeps
// across checkpoints.
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectPatrol.h"

#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"

namespace CompositeObjectPatrolTest_cpp {

namespace {

using Patrol = CompositeObjectPatrol;
using PM = PersistanceManager;

constexpr uint32_t kName = 0x9A7;
constexpr uint32_t kBone = 0xB0E;
constexpr uint32_t kBoneIndex = 7;
constexpr uint32_t kIdle = 0x1D1E;
constexpr uint32_t kWalk = 0x3A1C;
constexpr uint32_t kIdleSecond = 0x1D2E;
constexpr uint32_t kWalkSecond = 0x3A2C;
constexpr uint32_t kNone = 0xFFFFFFFF;
// Resources of the test answer their CRC with this bit set.
constexpr uint32_t kHandleBit = 0x40000000;

// Holds the argument words in the order Block writes them. kNone marks an argument as absent, so
// the defaults describe a patroller with a known bone, one layer of animations and no start flag.
struct PatrolFields {
    uint32_t bone = kBone;
    uint32_t idle = kIdle;
    uint32_t walk = kWalk;
    uint32_t graph = kNone;
    uint32_t tree = kNone;
    uint32_t idleSecond = kNone;
    uint32_t walkSecond = kNone;
    uint32_t start = 0;
};

// Replaces the engine calls the patrol makes with hooks that answer from constants or from fields
// of the running test. The hooks are plain function pointers and cannot capture the fixture, so
// they reach it through Self().
class CompositeObjectPatrolTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the hooks below are then laid over what it has
        // installed.
        CompositeObjectFixture::SetUp();
        // Animation cues and trees resolve to their CRC with the handle bit added, so kIdle,
        // 0x1D1E, becomes 0x40001D1E. Other resource types get no handle.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            if (type != CM_RESOURCE_ANIMATION_CUE && type != CM_RESOURCE_ANIM_TREE)
                return kNoResourceHandle;
            return static_cast<ResourceHandle>(crc | kHandleBit);
        };
        // Only kBone resolves, to index 7; a test passes another CRC to get the missing-bone case.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            return crc == kBone ? kBoneIndex : HumanPatrol::kNoBone;
        };
        // Plays the tree the object already owns. With kNone the module is expected to initialise
        // a default tree; with a CRC it must leave the object's own tree alone.
        mAnimation.BlendTreeGetCRC = [](GameObjHandle, GetObjParams*) { return Self()->muiTreeCRC; };
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle tree) {
            Self()->mTrees.push_back(tree);
        };
    }

    // The downcast holds only while the running fixture is of this class, which is the case for
    // the tests below.
    static CompositeObjectPatrolTest* Self() { return static_cast<CompositeObjectPatrolTest*>(Composite()); }

    static std::vector<uint8_t> Block(const PatrolFields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kHumanPatrolBlock);
        // The words carry no names, so their order decides their meaning; the start flag is the
        // eighth.
        w.U32(f.bone).U32(f.idle).U32(f.walk).U32(f.graph).U32(f.tree).U32(f.idleSecond).U32(f.walkSecond).U32(f.start);
        return w.Build();
    }

    GOGameObj* MakePatroller(const PatrolFields& fields, bool physics = true, uint32_t name = kName)
    {
        // The patrol block comes first in the list, which is why ModuleOf finds the patrol at
        // index 0.
        std::vector<std::vector<uint8_t>> blocks{Block(fields)};
        if (physics)
            blocks.push_back(PhysicsBlock(PhysicsFields{}));
        mBlockLists.push_back(blocks);
        // Posted messages are not flushed here. Tests that need them delivered call FlushAll
        // themselves, and others look at the state before that.
        return Make(mBlockLists.back(), name, Args(), true, true);
    }

    static Patrol& ModuleOf(GOGameObj* object) { return *static_cast<Patrol*>(Modules(object).mapModules[0]); }

    static void Action(GOGameObj* object, uint32_t id)
    {
        // An action without arguments is just its header. It lives on the stack next to the
        // context that points to it, so both last for the whole Send call.
        BaseArgs action{BaseArgs::kHeaderSize, id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    static void Place(GOGameObj* object, float x, float y, float z)
    {
        const BUVector3 position(x, y, z);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    static std::vector<uint8_t> Floats(std::initializer_list<float> values)
    {
        std::vector<uint8_t> bytes;
        for (float value : values) {
            const uint32_t bits = Bits(value);
            // Emits the least significant byte first: 1.5f has the bits 0x3FC00000 and gives 00 00
            // C0 3F, the form in which the saved memory is compared.
            for (uint32_t i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
        return bytes;
    }

    uint32_t muiTreeCRC = kNone;
    std::vector<ResourceHandle> mTrees;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectPatrolTest, ArgumentsBecomeThePatrolParameters)
{
    struct Case {
        const char* what;
        PatrolFields fields;
        uint32_t ownerWord;
        uint32_t tree;
        ResourceHandle idleSecond;
        ResourceHandle walkSecond;
    };
    // Fills the optional arguments except the graph, so the tree and both second-layer animations
    // have to come through.
    PatrolFields full;
    full.tree = 0x7EE;
    full.idleSecond = kIdleSecond;
    full.walkSecond = kWalkSecond;
    PatrolFields bare;
    // A CRC the bone hook does not know, so the lookup fails and the parameters must hold kNoBone.
    bare.bone = 0x5150;
    const Case cases[] = {
        {"every argument", full, kBoneIndex, 0x7EE, kIdleSecond | kHandleBit, kWalkSecond | kHandleBit},
        {"no bone, tree or second layer", bare, HumanPatrol::kNoBone, Patrol::kDefaultAnimTree, kNoResourceHandle,
         kNoResourceHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GOGameObj* object = MakePatroller(c.fields);
        const HumanPatrol::HumanPatrolParams& params = ModuleOf(object).GetPatrol().mParams;
        EXPECT_EQ(params.muiOwnerWord, c.ownerWord);
        // The tree is kept as a plain CRC, 0x7EE without the handle bit, whereas the animations
        // below are stored as resolved handles.
        EXPECT_EQ(params.muiAnimTree, c.tree);
        EXPECT_EQ(params.mauiAnims[HumanPatrol::ANIM_IDLE], kIdle | kHandleBit);
        EXPECT_EQ(params.mauiAnims[HumanPatrol::ANIM_WALK], kWalk | kHandleBit);
        EXPECT_EQ(params.mauiAnims[HumanPatrol::ANIM_IDLE_SECOND], c.idleSecond);
        EXPECT_EQ(params.mauiAnims[HumanPatrol::ANIM_WALK_SECOND], c.walkSecond);
        // The arguments fill four animation slots; the remaining ones must hold no handle in both
        // cases.
        for (uint32_t i = HumanPatrol::ANIM_WALK_SECOND + 1; i < HumanPatrol::ANIM_COUNT; ++i)
            EXPECT_EQ(params.mauiAnims[i], kNoResourceHandle) << i;
    }
}

TEST_F(CompositeObjectPatrolTest, RegistrationHandsThePatrolThePathfindingBlockAndATree)
{
    GOGameObj* object = MakePatroller(PatrolFields{});
    HumanPatrol& patrol = ModuleOf(object).GetPatrol();
    // Asserted first, since the next comparison would also pass if both pointers were null.
    ASSERT_NE(Modules(object).mpPathfinding, nullptr);
    EXPECT_EQ(patrol.mNavigation.mpPathfinding, Modules(object).mpPathfinding);
    EXPECT_EQ(patrol.mNavigation.mpAvoidance, Modules(object).mpAvoidance);
    EXPECT_EQ(patrol.GetOwner(), &ModuleOf(object));
    // One entry means that the tree was initialised exactly once, with the handle of the default
    // tree.
    EXPECT_EQ(mTrees, std::vector<ResourceHandle>{CompositeObjectAnimated::kDefaultTree | kHandleBit});

    // An object with its own tree keeps it.
    mTrees.clear();
    // Changing the hook's answer before the next object is made gives that object a tree of its
    // own.
    muiTreeCRC = 0x7EE;
    MakePatroller(PatrolFields{});
    EXPECT_TRUE(mTrees.empty());
}

TEST_F(CompositeObjectPatrolTest, TheStartFlagOrTheStartActionPutsThePatrolInTheLayer)
{
    // Without the flag the character stands until the start action.
    GOGameObj* waiting = MakePatroller(PatrolFields{});
    // Flushing first makes the check meaningful: the layer is still empty after the posted
    // messages have been delivered.
    FlushAll();
    Patrol& module = ModuleOf(waiting);
    EXPECT_FALSE(module.GetStartFlag());
    EXPECT_EQ(module.GetNextModule(Patrol::kPatrolLayer), nullptr);
    Action(waiting, Patrol::kActionStart);
    // The patrol shows up as the next module of its layer straight after the action, without a
    // frame being run; the stop action clears it just as directly.
    EXPECT_EQ(module.GetNextModule(Patrol::kPatrolLayer), &module.GetPatrol());
    Action(waiting, Patrol::kActionStop);
    EXPECT_EQ(module.GetNextModule(Patrol::kPatrolLayer), nullptr);

    PatrolFields starting;
    starting.start = 1;
    // A different name keeps this object apart from the waiting one, which is still there.
    GOGameObj* walking = MakePatroller(starting, true, kName + 1);
    // With the flag set, neither an action nor a flush in the test is needed before the patrol is
    // queued.
    EXPECT_EQ(ModuleOf(walking).GetNextModule(Patrol::kPatrolLayer), &ModuleOf(walking).GetPatrol());
}

TEST_F(CompositeObjectPatrolTest, AsksForMoveByAnimationAndHoldsTheWalkContextWhileActive)
{
    GOGameObj* object = MakePatroller(PatrolFields{});
    // Starts at zero, so the comparison for equality proves that the move-by-animation bit is
    // asked for and no other.
    uint32_t mask = 0;
    EXPECT_EQ(Send(object, CompositeObject::kMsgPhysicsMask, &mask), 2u);
    EXPECT_EQ(mask, CompositeObjectPhysicHelper::kNeedMoveByAnimation);

    Patrol& module = ModuleOf(object);
    CompositeObjectPhysicHelper& helper = AsComposite(object)->GetPhysicHelper();
    // The count is compared with its value before activation, so contexts already held by others
    // do not matter. Activate must add exactly one and Deactivate must give it back.
    const uint32_t before = helper.GetContextCount(CompositeObjectPhysicHelper::kAvoidanceContext);
    LogicModuleEnabled_MsgData enabled{};
    module.Activate(enabled);
    EXPECT_EQ(helper.GetContextCount(CompositeObjectPhysicHelper::kAvoidanceContext), before + 1);
    EXPECT_EQ(muiContext & 2u, 2u);
    LogicModuleDisabled_MsgData disabled{};
    module.Deactivate(disabled);
    EXPECT_EQ(helper.GetContextCount(CompositeObjectPhysicHelper::kAvoidanceContext), before);
}

TEST_F(CompositeObjectPatrolTest, SavesThePositionOfTheMomentAndRestoresItBeforeTheOwnerRereadsIt)
{
    GOGameObj* saver = MakePatroller(PatrolFields{});
    FlushAll();
    // The object is moved after it was set up, so the values saved at the checkpoint can only
    // match if the current position is read at that moment.
    Place(saver, 1.5f, -2.0f, 40.25f);
    Send(saver, CompositeObject::kMsgCheckpointReached, nullptr);
    // The request goes out with the name filled in and a null pointer; the persistence manager
    // answers by writing the size and data into it.
    PM::GetCommittedMemory_MsgData stored{kName, 0, nullptr};
    Send(mpPersistance, PM::kMsgGetCommittedMemory, &stored);
    ASSERT_NE(stored.mpData, nullptr);
    ASSERT_EQ(stored.muiSize, 4u + Patrol::kSavedBytes);
    const auto* bytes = static_cast<const uint8_t*>(stored.mpData);
    // The position follows a 4-byte prefix: three floats of 4 bytes each fill offsets 4 to 15.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 16), Floats({1.5f, -2.0f, 40.25f}));

    // A second object of the same name restores it while post-initialising:
    // the owner takes the position, and its set-up reads the placement again.
    GOGameObj* restored = MakePatroller(PatrolFields{});
    // Read before the flush, so this is the restored position and not yet the result of the posted
    // set-up.
    const BXVector3& initial = AsComposite(restored)->GetInitialPosition();
    EXPECT_EQ(initial.x, 1.5f);
    EXPECT_EQ(initial.y, -2.0f);
    EXPECT_EQ(initial.z, 40.25f);
    // Moving the object before the flush tells the two sources apart: x goes from the restored 1.5
    // to the placed 3.0 once the set-up has read the placement.
    Place(restored, 3.0f, 0.0f, 0.0f);
    FlushAll();
    EXPECT_EQ(AsComposite(restored)->GetInitialPosition().x, 3.0f);
}

TEST_F(CompositeObjectPatrolTest, WithoutPhysicsParamsThePathRadiusStaysTheDefault)
{
    // Leaves the physics block out of the list, so the patrol block is the only one and no physics
    // parameters exist.
    GOGameObj* object = MakePatroller(PatrolFields{}, false);
    FlushAll();
    const PathfindingModule* pathfinding = Modules(object).mpPathfinding;
    ASSERT_NE(pathfinding, nullptr);
    EXPECT_EQ(ModuleOf(object).GetPatrol().mNavigation.mpPathfinding, pathfinding);
    EXPECT_EQ(ModuleOf(object).GetPatrol().mNavigation.mpAvoidance, Modules(object).mpAvoidance);
    // A default-constructed module supplies the expected radius, so the test keeps holding if that
    // default changes.
    const PathfindingModule defaults;
    EXPECT_EQ(pathfinding->mfPathRadius, defaults.mfPathRadius);
}

} // namespace

} // namespace CompositeObjectPatrolTest_cpp
