// The combat module's web ropes: where a rope of each kind of move ends,
// which slot keeps it, what their release does, the hanging rope of a
// cocoon and the cocoon at a ledge. Ropes are real copies of the
// template, followed through what the rope class sends them.
#include <cmath>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "VantorCombatFixture.h"

namespace VantorCombatWebRopeTest_cpp {

namespace {

constexpr float kfEps = 1e-4f;
// Bones the enemies answer: web-rope bone, then attack points 0 to 2.
constexpr uint32_t kWebRopeBone = 7;
// One value for each attack point, all different from the web-rope bone, so the bone an end
// reports shows which message the module asked with.
constexpr uint32_t kAttackPointBones[3] = {10, 11, 12};
// Indexed by section, so section 2 plays 0xA02. The values differ so that the module can tell the
// running section from the playing handle alone.
constexpr ResourceHandle kSectionAnims[7] = {0xA00, 0xA01, 0xA02, 0xA03, 0xA04, 0xA05, 0xA06};
constexpr uint32_t kNoSection = 0xFFFFFFFFu;
constexpr GameObjHandle kCocoon = 0x71000001u;

// Drives the module's rope functions directly and reads the outcome from the recorded rope calls.
// The enemies answer the bone and cocoon questions, and the test picks the section that counts as
// playing, so no real animation has to run.
class VantorCombatWebRopeTest : public VantorCombatFixture {
public:
    // Public because the copy hook in a test body calls it through Test(), and a derived test
    // class may not reach a protected member through a base pointer.
    GameObjHandle NewPlain() { return Plain()->GetHandle(); }

protected:
    // The hooks without captures have no fixture pointer of their own and get it here. The cast
    // holds only while a test of this fixture is the current one.
    static VantorCombatWebRopeTest* Test() { return static_cast<VantorCombatWebRopeTest*>(Current()); }

    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        mRopes.Clear();
        for (auto& enemy : mEnemies) {
            TestLogic::MessageFn previous = Logic(enemy->mpObject)->mOnMessage;
            // The earlier handler is captured by value and still called, so the counting and
            // answers of the base fixture survive the wrapping.
            Logic(enemy->mpObject)->mOnMessage = [previous](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
                // Runs first, so that the answers written below replace whatever the earlier
                // handler left in the data.
                const uint32_t result = previous(logic, id, data);
                // A message without data has nowhere to put an answer, and every branch below
                // writes through the pointer.
                if (data == nullptr)
                    return result;
                if (id == VC::kMsgGetWebRopeBone)
                    *static_cast<uint32_t*>(data) = kWebRopeBone;
                for (uint32_t i = 0; i < 3; ++i)
                    if (id == VC::kMsgGetAttackPointBone[i])
                        *static_cast<uint32_t*>(data) = kAttackPointBones[i];
                // Read when the message arrives, not when the handler is installed, so a test can
                // change the cocoon between two spawns.
                if (id == VC::kMsgGetCocoonHandle)
                    *static_cast<GameObjHandle*>(data) = Test()->mhCocoon;
                return result;
            };
        }
        mAnimationFamily.Init();
        // A copy of the table, so replacing one entry leaves the family's own table as Init made
        // it.
        mAnimation = *mAnimationFamily.GetAPI();
        // Gives the same handle for whatever object and cue is asked about.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return Test()->mhPlaying;
        };
        mpSavedAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        for (uint32_t section = 0; section < 7; ++section)
            Combat().SetSectionAnim(section, kSectionAnims[section]);
        // Both targets are set for every test, so a rope that ignores them does so because of its
        // move.
        Combat().SetMainTarget(Main());
        Combat().SetSecondaryTarget(Secondary());
    }
    void TearDown() override
    {
        // The base tears down while the replaced animation table is still installed. The old
        // pointer must come back afterwards, because mAnimation dies with the fixture.
        VantorCombatFixture::TearDown();
        gpAPIAnimation = mpSavedAnimation;
    }

    GameObjHandle Main() const { return mEnemies[0]->Handle(); }
    GameObjHandle Secondary() const { return mEnemies[1]->Handle(); }
    // The section indexes the table directly and must be 0 to 6; kNoSection is caught first and
    // means that nothing plays.
    void Play(uint32_t section) { mhPlaying = section == kNoSection ? kNoResourceHandle : kSectionAnims[section]; }

    // Starts a rope as the animation event would; the data given to it.
    WebRopeData Start(uint32_t node, uint32_t hand, uint32_t selector)
    {
        // The module takes the node from the current move, not from the arguments. It stays set
        // after the call, so a later release in the same test still sees this node.
        Combat().GetCurrentMove().muiCombatNode = node;
        ParamDescBlocks::StartWebRopeArgs args{};
        args.muiHand = hand;
        args.muiRopeIndex = selector;
        WebRopeData data;
        AsHero([&](Vantor&) { Combat().CreateWebRope(&args, data); });
        return data;
    }
    std::vector<WebRopeCall> Calls(WebRopeCall::Kind_e kind) const { return mRopes.Calls(kind); }

    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    ResourceHandle mhPlaying = kNoResourceHandle;
    GameObjHandle mhCocoon = kNoGameObjHandle;
};

TEST_F(VantorCombatWebRopeTest, EndOfEachKindOfRope)
{
    // The main or secondary target's bone, a free point above the hero, the origin of the
    // environment frame, or the object the rope starts from.
    enum End { kMainBone, kSecondaryBone, kAbove, kFrame, kOwnBone };
    struct Case {
        uint32_t node;
        uint32_t hand;
        uint32_t selector;
        uint32_t playing;
        End end;
        uint32_t bone;
    };
    // Node, hand, selector and playing section together choose the end. For node 468 with hand 1
    // and section 2, selector 1 leads to the secondary target and selector 0 to the main one; in
    // section 1 the same hand and selector 1 shoot above the hero. A bone of 0 marks rows whose
    // bone is not compared.
    const Case cases[] = {
        {467, 0, 0, 1, kAbove, 0},
        {467, 0, 0, 2, kMainBone, kWebRopeBone},
        {468, 1, 1, 1, kAbove, 0},
        {468, 1, 1, 2, kSecondaryBone, kWebRopeBone},
        {468, 1, 0, 2, kMainBone, kWebRopeBone},
        {542, 1, 0, kNoSection, kMainBone, kAttackPointBones[0]},
        {542, 0, 0, kNoSection, kMainBone, kAttackPointBones[1]},
        {460, 0, 0, 3, kFrame, 0},
        {460, 0, 0, 1, kMainBone, kWebRopeBone},
        {437, 0, 0, kNoSection, kMainBone, kAttackPointBones[0]},
        {295, 0, 1, kNoSection, kMainBone, kAttackPointBones[0]},
        {295, 0, 0, kNoSection, kMainBone, kWebRopeBone},
        {441, 0, 0, kNoSection, kMainBone, kAttackPointBones[2]},
        {338, 0, 0, kNoSection, kOwnBone, 0},
        {462, 0, 0, kNoSection, kSecondaryBone, kWebRopeBone},
        {462, 1, 0, kNoSection, kMainBone, kWebRopeBone},
        {449, 0, 1, kNoSection, kSecondaryBone, kWebRopeBone},
        {461, 1, 1, kNoSection, kSecondaryBone, kWebRopeBone},
        {461, 0, 1, kNoSection, kFrame, 0},
        {100, 1, 1, kNoSection, kMainBone, kWebRopeBone},
    };
    BXMatrix4 frame;
    frame.SetIdentity();
    // Away from the point above the hero, so that the two kinds of free end cannot be mistaken for
    // each other.
    frame.SetTranslation(BXVector3(4.0f, 5.0f, 6.0f));
    Combat().SetEnvironmentFrame(frame);
    const BXVector3 above = PlayerData::smHeroPos.GetTranslation() + BXVector3(0.0f, 1.8f, 0.0f);
    for (const Case& c : cases) {
        Play(c.playing);
        const WebRopeData data = Start(c.node, c.hand, c.selector);
        const PositionHelper& end = data.mEndPt;
        // Every rope leaves a hand, settings as the combat ropes have them.
        EXPECT_EQ(data.muiFlags & 0x22, 0x22) << c.node;
        EXPECT_FLOAT_EQ(data.mfFadeTime, 2.0f) << c.node;
        EXPECT_EQ(data.mStartPt.GetOffsetType(), Enums::POSITIONOFFSET_BONE) << c.node;
        switch (c.end) {
        case kMainBone:
        case kSecondaryBone:
            EXPECT_EQ(end.GetObjHandle(), c.end == kMainBone ? Main() : Secondary()) << c.node;
            EXPECT_EQ(end.GetBone(), c.bone) << c.node;
            break;
        case kAbove:
        case kFrame: {
            // A free end belongs to no object, so its position is compared instead. The squared
            // distance may be 1e-4, which is 0.01 in length.
            const BXVector3 expected = c.end == kAbove ? above : frame.GetTranslation();
            EXPECT_EQ(end.GetObjHandle(), kNoGameObjHandle) << c.node;
            EXPECT_NEAR((end.GetPos() - expected).SquaredLength(), 0.0f, kfEps) << c.node;
            break;
        }
        case kOwnBone:
            // Only the object is compared here; which of its bones the rope ends on is left open.
            EXPECT_EQ(end.GetObjHandle(), data.mStartPt.GetObjHandle()) << c.node;
            break;
        }
        // Enemy ropes end within 0.15 of the bone on each axis; special
        // attack points exactly on it.
        if (c.end != kMainBone && c.end != kSecondaryBone)
            continue;
        // The bone tells the two kinds apart: the web-rope bone allows the spread, while bones 10
        // to 12 get a limit of 0, which demands an exact hit.
        const bool jittered = c.bone == kWebRopeBone;
        const BXVector3 offset = end.GetOffset();
        for (float component : {offset.x, offset.y, offset.z})
            EXPECT_LE(std::fabs(component), jittered ? 0.15f : 0.0f) << c.node;
    }
}

TEST_F(VantorCombatWebRopeTest, RopeWithoutTargetEndsFiftyAheadOfTheHand)
{
    // Repeated because the end may lie up to 0.5 off on each axis, and a single start could fall
    // within the limits by luck. The targets from SetUp are still set, so it is node 439 that
    // leaves them out.
    for (int i = 0; i < 20; ++i) {
        const WebRopeData data = Start(439, 0, 0);
        // The hand bone stands at the hero (origin, facing +z).
        const BXVector3 end = data.mEndPt.GetPos();
        EXPECT_LE(std::fabs(end.x), 0.5f);
        EXPECT_LE(std::fabs(end.y), 0.5f);
        EXPECT_NEAR(end.z, 50.0f, 0.5f);
    }
}

TEST_F(VantorCombatWebRopeTest, SecondHandSlotsKeepTwoRopesAndTheirReleaseKeepsTheSingleSlot)
{
    Start(100, 0, 0);
    // Read before the second-hand ropes start, to show later that neither they nor the release
    // touch this slot.
    const uint32_t single = Combat().GetSingleRope();
    Start(100, 1, 0);
    Start(100, 1, 0);
    // The third rope for two slots: it is created like the others, but the slots go on holding the
    // first two.
    Start(100, 1, 0);
    const std::vector<WebRopeCall> created = Calls(WebRopeCall::kCreate);
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[0].muiValue, 0u);
    EXPECT_EQ(created[1].muiValue, 1u);
    EXPECT_EQ(single, created[0].mhRope);
    EXPECT_EQ(Combat().GetDoubleRope(0), created[1].mhRope);
    EXPECT_EQ(Combat().GetDoubleRope(1), created[2].mhRope);

    mRopes.Clear();
    // Without a point, and with node 100 being no pull, the ropes are killed where they end and no
    // end is moved.
    AsHero([&](Vantor&) { Combat().KillCombatWebRope(nullptr, true); });
    std::vector<uint32_t> killed;
    for (const WebRopeCall& call : Calls(WebRopeCall::kKill)) {
        killed.push_back(call.mhRope);
        EXPECT_EQ(call.muiValue, 1u);
    }
    // Comparing whole vectors fixes the order too: double slot 0, double slot 1, then the single
    // rope. The third second-hand rope is in no slot and is therefore not killed.
    EXPECT_EQ(killed, (std::vector<uint32_t>{created[1].mhRope, created[2].mhRope, single}));
    EXPECT_EQ(Combat().GetDoubleRope(0), kNoGameObjHandle);
    EXPECT_EQ(Combat().GetDoubleRope(1), kNoGameObjHandle);
    // Unlike the double slots, which are emptied, the single slot still holds the handle of the
    // rope just killed.
    EXPECT_EQ(Combat().GetSingleRope(), single);
    EXPECT_TRUE(Calls(WebRopeCall::kChangePoint).empty());
}

TEST_F(VantorCombatWebRopeTest, ReleasedRopeEndsAboveThePulledEnemyOrAtThePointGiven)
{
    Start(433, 1, 0);
    const uint32_t rope = Combat().GetDoubleRope(0);
    // Drops the calls made by the start, so the counts below belong to the release alone.
    mRopes.Clear();
    // No point is passed, yet the end moves: with node 433 the release works out the end itself.
    AsHero([&](Vantor&) { Combat().KillCombatWebRope(nullptr, true); });
    std::vector<WebRopeCall> moved = Calls(WebRopeCall::kChangePoint);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].mhRope, rope);
    EXPECT_EQ(moved[0].muiValue, 1u);
    const BXVector3 end = moved[0].mPoint.GetPos();
    EXPECT_NEAR(end.y, 1.0f, kfEps);
    EXPECT_NEAR(end.z, 3.0f, kfEps);

    // Outside the pull, the point given; for the second hand nothing moves.
    const BXVector3 point(1.0f, 2.0f, 3.0f);
    for (bool firstHand : {true, false}) {
        // A new rope for each pass, since a release empties the double slots. It also switches the
        // node from 433 to 100, which ends the pull.
        Start(100, 1, 0);
        mRopes.Clear();
        AsHero([&](Vantor&) { Combat().KillCombatWebRope(&point, firstHand); });
        moved = Calls(WebRopeCall::kChangePoint);
        ASSERT_EQ(moved.size(), firstHand ? 1u : 0u);
        if (firstHand) {
            EXPECT_NEAR((moved[0].mPoint.GetPos() - point).SquaredLength(), 0.0f, kfEps);
        }
    }
}

TEST_F(VantorCombatWebRopeTest, TargettedAndSameHandReleases)
{
    Start(468, 1, 0);
    // Same hand and node, other selector: the first rope goes to the main target and this one to
    // the secondary, so each double slot holds a rope with a different target.
    Start(468, 1, 1);
    const uint32_t toMain = Combat().GetDoubleRope(0);
    const uint32_t toSecondary = Combat().GetDoubleRope(1);
    mRopes.Clear();
    // The rope whose kept end follows the secondary target goes.
    const BXVector3 ceiling(0.0f, 6.0f, 0.0f);
    AsHero([&](Vantor&) { Combat().KillMultipleWebRopeOnSameHand(&ceiling, Secondary()); });
    ASSERT_EQ(Calls(WebRopeCall::kKill).size(), 1u);
    EXPECT_EQ(Calls(WebRopeCall::kKill)[0].mhRope, toSecondary);
    // This release kills with the value 0, where KillCombatWebRope sends 1.
    EXPECT_EQ(Calls(WebRopeCall::kKill)[0].muiValue, 0u);
    EXPECT_EQ(Combat().GetDoubleRope(1), kNoGameObjHandle);
    // The remaining rope stays in its own slot.
    EXPECT_EQ(Combat().GetDoubleRope(0), toMain);

    mRopes.Clear();
    // With the flag set, the rope's end is also moved, to a height of 1, before the test finds its
    // slot empty.
    AsHero([&](Vantor&) { Combat().KillTargettedWebRope(Main(), true); });
    ASSERT_EQ(Calls(WebRopeCall::kKill).size(), 1u);
    EXPECT_EQ(Calls(WebRopeCall::kKill)[0].mhRope, toMain);
    ASSERT_EQ(Calls(WebRopeCall::kChangePoint).size(), 1u);
    EXPECT_NEAR(Calls(WebRopeCall::kChangePoint)[0].mPoint.GetPos().y, 1.0f, kfEps);
    EXPECT_EQ(Combat().GetDoubleRope(0), kNoGameObjHandle);
    // Nothing left to release.
    mRopes.Clear();
    // Both double slots are empty by now, so the same request finds no rope and sends nothing at
    // all, not even a move of the end.
    AsHero([&](Vantor&) { Combat().KillTargettedWebRope(Main(), true); });
    EXPECT_TRUE(mRopes.Calls().empty());
}

TEST_F(VantorCombatWebRopeTest, CocoonAtTheLedgeOnlyWithAFiniteLedgePoint)
{
    // No ledge point has been set yet, so neither the rope nor the cocoon may be asked for.
    AsHero([&](Vantor&) { Combat().CocoonEnemyToLedge(); });
    EXPECT_EQ(FindPosted(VC::kMsgSpawnHangingWebRope), nullptr);
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgSpawnCocoon), 0u);
    Combat().SetLedgePoint(BXVector3(1.0f, 2.0f, 3.0f));
    AsHero([&](Vantor&) { Combat().CocoonEnemyToLedge(); });
    // A total over both calls, so it also confirms that the first one sent nothing.
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgSpawnCocoon), 1u);
    const Posted* posted = FindPosted(VC::kMsgSpawnHangingWebRope);
    ASSERT_NE(posted, nullptr);
    // Asserted, not just expected, because the copy below reads the payload straight from these
    // bytes.
    ASSERT_EQ(posted->mBytes.size(), 24u);
    VC::SpawnHangingWebRopeData data;
    std::memcpy(&data, posted->mBytes.data(), sizeof data);
    EXPECT_EQ(data.mhTarget, Main());
    EXPECT_FLOAT_EQ(data.mPoint.y, 2.0f);
    EXPECT_EQ(data.muiBone, 0u);
    EXPECT_EQ(data.muiFlag, VC::kHangingFlagLedge);
}

TEST_F(VantorCombatWebRopeTest, HangingRopeNeedsTemplateAndCocoon)
{
    VC::SpawnHangingWebRopeData data;
    data.mhTarget = Main();
    data.mPoint = BXVector3(0.0f, 6.0f, 3.0f);
    data.muiBone = VC::kHangingCeilingBone;
    const auto spawn = [&] { AsHero([&](Vantor&) { Combat().SpawnHangingWebRope(data); }); };
    // Neither template nor cocoon; then the template alone.
    mhCocoon = kCocoon;
    // The enemy would answer with a cocoon, but the missing template stops the spawn before it is
    // asked, hence the count of 0.
    spawn();
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgGetCocoonHandle), 0u);
    GOGameObj* source = Plain(VC::kHangingRopeTemplate);
    // The module looks the template up by name, so the object has to be registered under that name
    // as well as built.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, VC::kHangingRopeTemplate, source->GetHandle());
    mhCocoon = kNoGameObjHandle;
    spawn();
    // Counted over both spawns: only the second, with the template in place, got as far as asking.
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgGetCocoonHandle), 1u);
    EXPECT_EQ(FindPosted(VC::kMsgHangingRopeStart), nullptr);
    // Without a cocoon the spawn ends before the rope is started and before the enemy is told how
    // it hangs.
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgHangsFromCeiling), 0u);
}

TEST_F(VantorCombatWebRopeTest, HangingRopeSpawnTrace)
{
    GOGameObj* source = Plain(VC::kHangingRopeTemplate);
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, VC::kHangingRopeTemplate, source->GetHandle());
    GOGameObj* cocoon = Built("cocoon");
    std::vector<GameObjHandle> ropesTold;
    // Records each rope handle the cocoon is given, which is how the test learns which copies were
    // made.
    Logic(cocoon)->mOnMessage = [&ropesTold](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == VC::kMsgSetCocoonRope && data != nullptr)
            ropesTold.push_back(*static_cast<GameObjHandle*>(data));
        return 1;
    };
    mhCocoon = cocoon->GetHandle();
    // Copies of the template are plain objects.
    const APIGameObj saved = *gpAPIGameObj;
    // Writes into the shared table itself, so the saved contents must be put back after the
    // spawns. Each call yields a new object, which lets the copies be told from the template.
    gpAPIGameObj->Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
        return Test()->NewPlain();
    };
    VC::SpawnHangingWebRopeData data;
    data.mhTarget = Main();
    data.mPoint = BXVector3(0.0f, 6.0f, 3.0f);
    data.muiBone = VC::kHangingCeilingBone;
    // The same data is spawned twice, and only the environment kept with the main target differs:
    // nothing for the first rope, a ledge for the second.
    for (uint8_t environment : {VC::ENVIRONMENT_NOTHING, VC::ENVIRONMENT_LEDGE}) {
        Combat().GetMainTargetData().mucEnvironment = environment;
        AsHero([&](Vantor&) { Combat().SpawnHangingWebRope(data); });
    }
    *gpAPIGameObj = saved;
    // A copy of the template for each, placed at the point and told its
    // start on the cocoon's bone.
    ASSERT_EQ(ropesTold.size(), 2u);
    EXPECT_NE(ropesTold[0], kNoGameObjHandle);
    // The cocoon must be given the copy; the template itself has to stay free for further spawns.
    EXPECT_NE(ropesTold[0], source->GetHandle());
    BUVector3 placed;
    GLAPIGameObj::GetPos(ropesTold[0], nullptr, nullptr, nullptr, nullptr, &placed);
    EXPECT_FLOAT_EQ(placed.y, 6.0f);
    const Posted* start = FindPosted(VC::kMsgHangingRopeStart);
    ASSERT_NE(start, nullptr);
    // The start goes to the rope and carries the cocoon as its attachment, not the other way
    // round.
    EXPECT_EQ(start->mhTarget, ropesTold[0]);
    ASSERT_EQ(start->mBytes.size(), sizeof(PositionHelper));
    PositionHelper helper;
    // The posted data is raw bytes, so the helper is rebuilt by copying over it; the cast states
    // that overwriting a class object this way is intended.
    std::memcpy(static_cast<void*>(&helper), start->mBytes.data(), sizeof helper);
    EXPECT_EQ(helper.GetObjHandle(), cocoon->GetHandle());
    EXPECT_EQ(helper.GetBone(), VC::kHangingCeilingBone);
    // The cocoon hangs light and damped.
    EXPECT_FLOAT_EQ(mBody.mfMass, VC::sfCocoonMass);
    // Compared with the module's own constants, so this checks that the damping reaches the body,
    // not how large it is.
    EXPECT_FLOAT_EQ(mBody.mParams.angularDamping, VC::sfAngularDamping);
    EXPECT_FLOAT_EQ(mBody.mParams.linearDamping, VC::sfLinearDamping);
    // Ceiling first, then ledge.
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgHangsFromCeiling), 1u);
    // One of each over two spawns: the environment of nothing reports the ceiling, the ledge
    // environment reports the ledge, and neither spawn reports both.
    EXPECT_EQ(mEnemies[0]->Count(VC::kMsgHangsFromLedge), 1u);
}

} // namespace

} // namespace VantorCombatWebRopeTest_cpp
