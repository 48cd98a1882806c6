// The sentinel's navigation: when walking turns into a flight, how the
// flight starts, the take-off, hover and landing cycle with gravity, the
// tree and the hovering flag, the hover sound under a slow-down, and the
// defaults kept when data is missing.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseEnemies/NPC/Sentinel/SentinelAlpha.h"

namespace SentinelNavigationModuleTest_cpp {

namespace {

constexpr float kfTakeOffDistance = 10.0f;
constexpr uint32_t kSoundVariable = 0x5A7;
// A curve name with no curve behind it, which sends the speed calculations to their defaults.
constexpr uint32_t kMissingCurve = 0xC0DE;
constexpr float kfBodyGravity = 30.0f;

// The tests call the module's Enter, Update and Exit methods directly instead of letting the state
// machine run, and read the state it asks for with GetNextState. Physics is cut down to one shared
// parameter set and one yes-or-no ray answer, so gravity can be read back from sParams after each
// step.
class SentinelNavigationModuleTest : public EnemyFightRig {
protected:
    // Static because the physics callbacks capture nothing. The callbacks also ignore the object
    // handle, so every object shares this one set. Values survive from test to test, which is why
    // SetUp resets both.
    static inline PSPhysicParams sParams;
    static inline bool sbRayHits = false;

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // The sentinel layout up to the hover-enabled word, then the hover
        // sound block the field at 56 points to.
        std::vector<uint32_t> words(18, 0);
        // Turns a byte offset in the record into a word index; the first 12 bytes are the header,
        // which Block adds. Offset 56 gives (56 - 12) / 4 = 11. The 18 words cover bytes 12 to 83,
        // so the next word pushed lands at 84.
        const auto at = [&](uint32_t offset) -> uint32_t& { return words[(offset - 12) / 4]; };
        at(SentinelNavigationModule::kParamTakeOffDistance) = F(kfTakeOffDistance);
        at(SentinelNavigationModule::kParamWalkSpeedCurve) = kMissingCurve;
        at(SentinelNavigationModule::kParamHoverSpeedCurve) = kMissingCurve;
        at(SentinelNavigationModule::kParamHoverAcceleration) = F(-1.0f);
        at(SentinelNavigationModule::kParamWalkAcceleration) = F(-1.0f);
        // The field holds a distance from itself, not from the start of the record: 84 - 56 = 28.
        at(SentinelNavigationModule::kParamHoverSound) = 84 - SentinelNavigationModule::kParamHoverSound;
        at(SentinelNavigationModule::kParamHoverEnabled) = 1;
        // The sound block opens with its own size, seven words or 28 bytes, and ends with the
        // sound variable.
        for (uint32_t word : {28u, 0u, 1u, kNone, kNone, kNone, kSoundVariable})
            words.push_back(word);
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(SentinelNavigationModule::kParamsType, words)};
        // A heavy body: its reset gives it the gravity of 30 it flies against.
        mSlotBlocks[EnemyParamsHelper::SLOT_PHYSICS] = {Block(kPlainType, {F(kfBodyGravity)})};
        AddEnemyPackage();

        ASSERT_NE(gpAPIPhysic, nullptr);
        mPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        // Reads and writes meet in sParams, so a gravity change made by the module is seen by its
        // next read and by the test.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& p) { p = sParams; };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& p) { sParams = p; };
        // Just the return value is scripted. The output record is left untouched, so code under
        // test must not depend on a hit point here.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn&, PSRayIntersectionOut&) -> unsigned int {
            return sbRayHits ? 1u : 0u;
        };
        gpAPIPhysic = &mPhysic;
        sParams = PSPhysicParams();
        // Starts with the same downward pull that the physics block gives the body, so a test that
        // never flies also sees -30.
        sParams.gravity = BUVector3(0.0f, -kfBodyGravity, 0.0f);
        sbRayHits = false;
    }

    void TearDown() override
    {
        // The table is a member of this fixture, so the global must let go of it before the
        // fixture dies.
        gpAPIPhysic = mPreviousPhysic;
        EnemyFightRig::TearDown();
    }

    // Brings a sentinel to the state a test starts from: Init, PostInit, delivery of what they
    // posted, then Reset. Both logs are emptied last, so a test reads just what it caused itself.
    GOGameObj* ReadySentinel()
    {
        GOGameObj* object =
            Place({{BaseSentinel::kArgBeamObject, kNone}, {BaseSentinel::kArgBeamBone, kNone}}, {}, "SentinelAlpha");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        Run(object, [](SentinelAlpha& s) { s.Reset(); });
        TakeLog();
        TakeLogicLog();
        return object;
    }

    static SentinelAlpha& Sentinel(GOGameObj* object)
    {
        // The cast is unchecked; it holds because ReadySentinel places its object under the name
        // SentinelAlpha.
        return *static_cast<SentinelAlpha*>(Instance(object)->GetLogic());
    }

    // Makes the object's instance the current one while fn runs, as it would be during a normal
    // update. Calls into the module go through here; plain reads of its fields do not need it.
    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Sentinel(object));
        GLLogicMgrBC::PopLogicInstance();
    }

    APIPhysic mPhysic{};
    APIPhysic* mPreviousPhysic = nullptr;
};

TEST_F(SentinelNavigationModuleTest, AHoverSoundBlockPastTheRecordIsIgnored)
{
    GOGameObj* object = ReadySentinel();
    SentinelNavigationModule& navigation = Sentinel(object).mSentinelNavigation;
    // The sound field points 4 bytes short of a whole sound block's end.
    std::vector<uint32_t> words(18 + 6, 0);
    // The record has 24 words behind its 12-byte header and so ends at byte 108. A sound block at
    // 84 needs 28 bytes and would end at 112.
    words[(SentinelNavigationModule::kParamHoverSound - 12) / 4] = 84 - SentinelNavigationModule::kParamHoverSound;
    // A different variable in the last word, so that a value taken from the cut block could not
    // pass for the old one.
    words.back() = kSoundVariable + 1;
    const Bytes cut = Block(SentinelNavigationModule::kParamsType, words);
    Run(object, [&](SentinelAlpha&) { navigation.SetParams(*reinterpret_cast<const BaseArgs*>(cut.data())); });
    // The parameter set by ReadySentinel stays; the bad block neither replaces nor clears it.
    EXPECT_EQ(navigation.mHoverSound.GetParameter(), kSoundVariable);
}

// The limit is inclusive: at 9.99 the sentinel goes on walking, at 10 it asks for the flight.
TEST_F(SentinelNavigationModuleTest, WalkingTakesOffFromExactlyTheTakeOffDistance)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    CombatSlot slot;
    sentinel.mEnemyBank.mpCombatSlot = &slot;
    sentinel.mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
    // Facing +X, towards both the slot and the target. The target stays at 20, so the slot's
    // distance is all that differs between the two passes.
    sentinel.mAIBank.mvAxisZ = BXVector3(1.0f, 0.0f, 0.0f);
    sentinel.mAIBank.mvTargetPosition = BXVector3(20.0f, 0.0f, 0.0f);
    for (const float distance : {kfTakeOffDistance - 0.01f, kfTakeOffDistance}) {
        slot.mvPosition = BXVector3(distance, 0.0f, 0.0f);
        // Seeded before each pass, so an unchanged value means that the update asked for nothing.
        navigation.GetStateInfo(0)->muiNextState = SentinelNavigationModule::STATE_WALKING;
        Run(object, [&](SentinelAlpha&) { navigation.UpdateWalking(0.1f); });
        EXPECT_EQ(navigation.GetNextState(0), distance < kfTakeOffDistance
                                                  ? SentinelNavigationModule::STATE_WALKING
                                                  : SentinelNavigationModule::STATE_MOVE_TO_HOVER)
            << distance;
    }
    // The slot lives on this function's stack, while the sentinel lives on until the fixture is
    // torn down.
    sentinel.mEnemyBank.mpCombatSlot = nullptr;
}

// A direct flight needs a clear ray and a height difference of at most 0.5. The limit works in
// both directions, as 0.6 up and 0.6 down each ask for a path, and a blocked ray asks for one even
// on level ground.
TEST_F(SentinelNavigationModuleTest, AGoalHalfAMetreUpFliesAtOnceAndAHigherOneAsksForAPath)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    CombatSlot slot;
    sentinel.mEnemyBank.mpCombatSlot = &slot;
    sentinel.mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
    // The hero stands behind the sentinel: the goal is not moved past it.
    sentinel.mAIBank.mhTarget = Hero();
    PlayerData::smHeroPos.SetIdentity();
    PlayerData::smHeroPos.SetTranslation(BXVector3(-10.0f, 0.0f, 0.0f));
    const struct {
        float height;
        bool rayHits;
        bool path;
    } cases[] = {{0.5f, false, false}, {0.6f, false, true}, {-0.6f, false, true}, {0.0f, true, true}};
    for (const auto& c : cases) {
        slot.mvPosition = BXVector3(12.0f, c.height, 0.0f);
        sbRayHits = c.rayHits;
        navigation.mbPathRequestPending = false;
        // Staying in this state means waiting for the path; a direct flight overwrites it with
        // STATE_TAKING_OFF. The pending flag is cleared above for the same reason, as an earlier
        // case may have left it set.
        navigation.GetStateInfo(0)->muiNextState = SentinelNavigationModule::STATE_MOVE_TO_HOVER;
        Run(object, [&](SentinelAlpha&) { navigation.EnterMoveToHover(SentinelNavigationModule::STATE_WALKING); });
        EXPECT_EQ(navigation.mbPathRequestPending, c.path) << c.height;
        EXPECT_EQ(navigation.GetNextState(0),
                  c.path ? SentinelNavigationModule::STATE_MOVE_TO_HOVER : SentinelNavigationModule::STATE_TAKING_OFF)
            << c.height;
    }
    // The last case ends with a path request still open, so it is withdrawn before the slot goes
    // away.
    sentinel.mPathfinding.Cancel();
    sentinel.mEnemyBank.mpCombatSlot = nullptr;
}

// A path spline of the test: node positions along x and their share of the length.
struct SentinelTestSpline {
    // Static because the callbacks below capture nothing. The first node is expected at 0 and the
    // others in rising order, since the last node's x serves as the length.
    static inline std::vector<float> sNodes;

    // Starts from the given table so that calls not replaced here keep working; without one, the
    // other entries are empty.
    static APIBSpline Make(const APIBSpline* base)
    {
        APIBSpline api = base != nullptr ? *base : APIBSpline{};
        api.GetNodeCount = [](GameObjHandle, GetObjParams*) { return static_cast<unsigned int>(sNodes.size()); };
        api.GetLength = [](GameObjHandle, GetObjParams*) { return sNodes.empty() ? 0.0f : sNodes.back(); };
        // With nodes at 0, 1 and 8 the middle one lies at 1 / 8 = 0.125 of the length. A spline of
        // length 0 gives 0 and avoids the division. The list must not be empty here.
        api.GetNodePosInSpline = [](GameObjHandle, GetObjParams*, unsigned int i) {
            return sNodes.back() > 0.0f ? sNodes[i] / sNodes.back() : 0.0f;
        };
        // Just the position is filled in; the last two outputs are left unwritten.
        api.GetNodePosition = [](GameObjHandle, GetObjParams*, unsigned int i, BUVector3& p, BUVector3*, BUVector3*) {
            p = BUVector3(sNodes[i], 0.0f, 0.0f);
            return true;
        };
        return api;
    }
};

// With a shortest flight of 5, a two-node path is flown although it is 1 long. In 0, 6, 7 the
// first segment is 6 and is flown. In 0, 1, 8 the first is too short and the second is 7, so the
// sentinel walks to x = 1 and stays in STATE_MOVE_TO_HOVER.
TEST_F(SentinelNavigationModuleTest, AFoundPathFliesItsFirstLongSegmentOrWalksToItFirst)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    navigation.mfMinFlightSegment = 5.0f;
    APIBSpline* previous = gpAPIBSpline;
    APIBSpline spline = SentinelTestSpline::Make(previous);
    gpAPIBSpline = &spline;
    // A made-up handle is enough, since the replaced spline calls ignore which object they are
    // asked about.
    sentinel.mPathfinding.mhSpline = 0x5B1;
    const struct {
        const char* name;
        std::vector<float> nodes;
        uint32_t next;
        float walkTo;
    } cases[] = {
        {"two nodes fly whatever their length", {0.0f, 1.0f}, SentinelNavigationModule::STATE_TAKING_OFF, 0.0f},
        {"first segment long: fly it", {0.0f, 6.0f, 7.0f}, SentinelNavigationModule::STATE_TAKING_OFF, 0.0f},
        {"a later long segment: walk to its start",
         {0.0f, 1.0f, 8.0f},
         SentinelNavigationModule::STATE_MOVE_TO_HOVER,
         1.0f},
    };
    for (const auto& c : cases) {
        SentinelTestSpline::sNodes = c.nodes;
        // A pending request together with a path state of following is how the module learns that
        // its path has been found.
        navigation.mbPathRequestPending = true;
        sentinel.mPathfinding.mucPathState = PathfindingModule::PATHSTATE_FOLLOWING;
        navigation.GetStateInfo(0)->muiNextState = SentinelNavigationModule::STATE_MOVE_TO_HOVER;
        // Cleared so that the speed checked below must come from this update and not from the case
        // before.
        navigation.mWalker.mfWantedSpeed = 0.0f;
        Run(object, [&](SentinelAlpha&) { navigation.UpdateMoveToHover(0.1f); });
        EXPECT_FALSE(navigation.mbPathRequestPending) << c.name;
        EXPECT_EQ(navigation.GetNextState(0), c.next) << c.name;
        if (c.next == SentinelNavigationModule::STATE_TAKING_OFF) {
            // The flight aims for the end of the first segment, which is node 1 in both flying
            // cases.
            EXPECT_FLOAT_EQ(navigation.mvHoverPoint.x, c.nodes[1]) << c.name;
        } else {
            EXPECT_FLOAT_EQ(navigation.mWalker.mDestination.x, c.walkTo) << c.name;
            // Twice the walking speed on to a segment's start.
            EXPECT_FLOAT_EQ(navigation.mWalker.mfWantedSpeed,
                            c.nodes.size() > 1 ? 2.0f * SentinelNavigationModule::kfDefaultWalkSpeed : 0.0f)
                << c.name;
        }
    }
    // The handle names no real object, so it is taken out before the fixture tears the sentinel
    // down. The spline table is a local as well, so the global goes back to the previous one.
    sentinel.mPathfinding.mhSpline = kNoGameObjHandle;
    sentinel.mPathfinding.mucPathState = PathfindingModule::PATHSTATE_NONE;
    gpAPIBSpline = previous;
}

// Walks through one flight in the order the state machine would use. Enter methods receive the
// state being left, Exit methods the state being entered.
TEST_F(SentinelNavigationModuleTest, FlightTrace)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    // One line of text for each step, so a failure shows the whole course at once. Gravity is cut
    // to a whole number.
    const auto trace = [&](const char* step) {
        return std::string(step) + ": tree " + (sentinel.mMainTree.IsActive() ? "on" : "off") + ", hovering " +
               std::to_string(sentinel.mCombatBank.mbIsHovering) + ", gravity " +
               std::to_string(static_cast<int>(sParams.gravity.y));
    };
    std::vector<std::string> lines;
    Run(object, [&](SentinelAlpha&) {
        navigation.EnterTakingOff(SentinelNavigationModule::STATE_MOVE_TO_HOVER);
        lines.push_back(trace("taking off"));
        navigation.ExitTakingOff(SentinelNavigationModule::STATE_HOVERING);
        navigation.EnterHovering(SentinelNavigationModule::STATE_TAKING_OFF);
        lines.push_back(trace("hovering"));
        // The flyer has nowhere to go: it lands.
        navigation.GetStateInfo(0)->muiNextState = SentinelNavigationModule::STATE_HOVERING;
        // No destination was set after the take-off, so a single update is enough to ask for the
        // landing.
        navigation.UpdateHovering(0.1f);
        EXPECT_EQ(navigation.GetNextState(0), SentinelNavigationModule::STATE_LANDING);
        navigation.ExitHovering(SentinelNavigationModule::STATE_LANDING);
        navigation.EnterLanding(SentinelNavigationModule::STATE_HOVERING);
        lines.push_back(trace("landing"));
        navigation.ExitLanding(SentinelNavigationModule::STATE_WALKING);
        lines.push_back(trace("walking"));
    });
    // Gravity is off just while hovering and is back as soon as the landing begins. The tree and
    // the hovering flag change at the outer ends: they switch on entering the take-off and return
    // on leaving the landing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "taking off: tree off, hovering 1, gravity -30",
                         "hovering: tree off, hovering 1, gravity 0",
                         "landing: tree off, hovering 1, gravity -30",
                         "walking: tree on, hovering 0, gravity -30",
                     }));
}

// Uses one sentinel for both halves. The first leaves the tree off and the flag set, and that is
// what makes the restoring in the second half visible.
TEST_F(SentinelNavigationModuleTest, DeactivationWhileHoveringRestoresTheTreeButNotWhileTakingOff)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    LogicModuleDisabled_MsgData off{nullptr};
    Run(object, [&](SentinelAlpha&) {
        navigation.EnterTakingOff(SentinelNavigationModule::STATE_MOVE_TO_HOVER);
        // No next state stands for a module that is being switched off instead of moving on to
        // another state.
        navigation.GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        navigation.Deactivate(off);
    });
    EXPECT_FALSE(sentinel.mMainTree.IsActive());
    EXPECT_EQ(sentinel.mCombatBank.mbIsHovering, 1);
    Run(object, [&](SentinelAlpha&) {
        navigation.EnterHovering(SentinelNavigationModule::STATE_TAKING_OFF);
        // The hovering state is left towards no state before Deactivate runs, so the two calls
        // together must bring the tree back and clear the flag.
        navigation.ExitHovering(BaseObject::kNoState);
        navigation.GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        navigation.Deactivate(off);
    });
    EXPECT_TRUE(sentinel.mMainTree.IsActive());
    EXPECT_EQ(sentinel.mCombatBank.mbIsHovering, 0);
}

TEST_F(SentinelNavigationModuleTest, ASlowedSentinelHoversQuietlyAndMissingDataKeepsTheDefaults)
{
    GOGameObj* object = ReadySentinel();
    SentinelAlpha& sentinel = Sentinel(object);
    SentinelNavigationModule& navigation = sentinel.mSentinelNavigation;
    EXPECT_EQ(navigation.mHoverSound.GetParameter(), kSoundVariable);
    Run(object, [&](SentinelAlpha&) {
        // At half speed the hover sound's value must fall to 0; at the full speed below it is back
        // at the whole parameter scale.
        navigation.mfSpeedFactor = 0.5f;
        navigation.UpdateHovering(0.1f);
    });
    EXPECT_FLOAT_EQ(navigation.mHoverSound.GetLastValue(), 0.0f);
    Run(object, [&](SentinelAlpha&) {
        navigation.mfSpeedFactor = 1.0f;
        navigation.UpdateHovering(0.1f);
    });
    EXPECT_FLOAT_EQ(navigation.mHoverSound.GetLastValue(), VariableSFX::kParameterScale);

    // No combat slot manager knows ring 1; the curves named are not there.
    const Bytes anims = Block(kPlainType, {0});
    // Each call looks for something that is absent and must leave its built-in default: Init the
    // overshoot radius, ComputeWalkSpeed the walker's wanted speed and ComputeHoverSpeed the
    // flyer's.
    Run(object, [&](SentinelAlpha&) {
        navigation.Init(*reinterpret_cast<const BaseArgs*>(anims.data()), 0);
        navigation.ComputeWalkSpeed(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(30.0f, 0.0f, 0.0f), 1.0f);
        navigation.ComputeHoverSpeed();
    });
    EXPECT_FLOAT_EQ(navigation.mfOvershootRadius, SentinelNavigationModule::kfDefaultOvershootRadius);
    EXPECT_FLOAT_EQ(navigation.mWalker.mfWantedSpeed, SentinelNavigationModule::kfDefaultWalkSpeed);
    EXPECT_FLOAT_EQ(navigation.mFlyer.mfWantedSpeed, SentinelNavigationModule::kfDefaultHoverSpeed);
}

} // namespace

} // namespace SentinelNavigationModuleTest_cpp
