// Starting and playing combat moves with a recording animation API: the
// section traces of single-target moves (hero plays, the enemy's sections
// posted), the stand-alone chain, the move-start frame of the transition
// event, the enemy's reported-state query, a move to a combat location and
// the ends the module leaves alone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "../Helper/CombatMoveListBuilder.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "VantorCombatAnimFixture.h"

namespace VantorCombatMoveTest_cpp {

namespace {

constexpr uint32_t kHeroBaseLayer = 0xB37092DC;
constexpr uint32_t kPlainNode = 100;
constexpr uint32_t kCivilianAnim = 0xFAF1E823;
constexpr uint32_t kEventAllowTransition = 0x06C6B6C3;
constexpr uint32_t kEventCombatLocation = 0xBC0B49D5;

class VantorCombatMoveTest : public VantorCombatAnimFixture {
protected:
    void SetUp() override
    {
        mExtraAnims.insert(kCivilianAnim);
        VantorCombatAnimFixture::SetUp();
    }
};

struct ChainCase {
    const char* mpName;
    uint32_t muiType;
    uint32_t muiNode;
    uint8_t mucEnvironment;
    std::vector<uint32_t> mHeroSections;
    std::vector<uint32_t> mEnemySections;
    // The sync requests sent to the target over the move.
    size_t mSyncs;
};

// The single-target chain: lead-in (attack type 26) or in, middle, out;
// the enemy plays every section but the lead-in type's first two; against
// a wall the wall nodes play the alternative out section.
TEST_F(VantorCombatMoveTest, SingleTargetChainTraces)
{
    const ChainCase cases[] = {
        {"ordinary", 3, kPlainNode, 0, {1, 2, 4}, {1, 2, 4}, 1},
        {"lead-in", 26, kPlainNode, 0, {0, 1, 2, 4}, {2, 4}, 2},
        {"wall out", 30, 522, 1, {1, 2, 5}, {1, 2, 4}, 2},
        {"no wall", 30, 522, 4, {1, 2, 4}, {1, 2, 4}, 2},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        SwitchTo(&mpHero->GetGroundMove());
        mPlays.clear();
        mPlaying.clear();
        mPosted.clear();
        Target().mSyncs.clear();
        StartMove(c.muiType, c.muiNode, c.mucEnvironment);
        ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_SINGLETARGETATTACK);
        for (uint32_t i = 0; i + 1 < c.mHeroSections.size(); ++i)
            EXPECT_EQ(End(SectionAnim(c.mHeroSections[i])), 1u);
        std::vector<ResourceHandle> expected;
        for (uint32_t section : c.mHeroSections)
            expected.push_back(SectionAnim(section));
        EXPECT_EQ(CombatPlays(), expected);
        EXPECT_EQ(EnemySections(Target().Handle()), c.mEnemySections);
        EXPECT_EQ(Target().mSyncs.size(), c.mSyncs);
        // The base animation of the fight started once, on the full body.
        size_t basePlays = 0;
        for (const Played& played : mPlays)
            basePlays += played.muiCue == kHeroBaseLayer ? 1 : 0;
        EXPECT_EQ(basePlays, 1u);
        // The in section blends in; the middle one cuts.
        const Played* in = LastPlayOf(SectionAnim(VC::kSectionStart));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->mucTransition, 2);
        EXPECT_FLOAT_EQ(in->mfBlend, VC::sfDefaultAnimInTransitionTime);
        const Played* mid = LastPlayOf(SectionAnim(VC::kSectionWindUp));
        ASSERT_NE(mid, nullptr);
        EXPECT_EQ(mid->muiFlags, 24u);
        EXPECT_EQ(mid->mucTransition, 0);
        // The end of the middle section releases the touched enemies.
        EXPECT_EQ(PostedCount(VC::kMsgCollidedWithEnemy, kSelf), 1u);
        // The out end is handled and leaves the move's target data reset.
        EXPECT_EQ(End(SectionAnim(c.mHeroSections.back())), 1u);
        if (c.mHeroSections.back() == VC::kSectionRecover) {
            EXPECT_EQ(Combat().GetMainTargetData().mhTarget, kNoGameObjHandle);
        }
    }
}

// A plain single-target move (attack type 1) whose enemy is no longer
// placed for its out section rolls away and aborts the enemy's attack; a
// placed enemy sees the out section on both sides.
TEST_F(VantorCombatMoveTest, APlainMoveOnAMisplacedEnemyRollsAway)
{
    struct Case {
        const char* name;
        BXVector3 enemy;
        bool rolls;
    };
    const Case cases[] = {
        {"in front", BXVector3(0.0f, 0.0f, 3.0f), false},
        {"behind", BXVector3(0.0f, 0.0f, -3.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchTo(&mpHero->GetGroundMove());
        mPosted.clear();
        Target().mReceived.clear();
        StartMove(1, kPlainNode, 4);
        ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_SINGLETARGETATTACK);
        EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 1u);
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, -1.0f), p = c.enemy;
        GLAPIGameObj::SetPos(Target().Handle(), nullptr, &up, &at, &p);
        EXPECT_EQ(End(SectionAnim(VC::kSectionWindUp)), 1u);
        EXPECT_EQ(Target().Count(VC::kMsgCurrentAttackAborted), c.rolls ? 1u : 0u);
        if (c.rolls) {
            EXPECT_EQ(Combat().GetWantedState(), VC::VNCOMBAT_DODGEROLL);
        } else {
            EXPECT_EQ(CombatPlays().back(), SectionAnim(VC::kSectionRecover));
            EXPECT_EQ(EnemySections(Target().Handle()).back(), VC::kSectionRecover);
        }
        const BUVector3 home(0.0f, 0.0f, 3.0f);
        GLAPIGameObj::SetPos(Target().Handle(), nullptr, &up, &at, &home);
    }
}

// The hit event on an enemy whose sync excludes the move's attack type:
// the enemy plays an additive hurt instead, the move's wanted end is
// dropped and the standard move-by-animation values are no longer due;
// thread moves and moves it synchronises with send nothing.
TEST_F(VantorCombatMoveTest, AHitOnASyncExcludedTypePlaysTheAdditiveHurt)
{
    constexpr uint32_t kHitEvent = 0xF73F4ECC;
    constexpr uint32_t kThreadNode = 460;
    struct Case {
        const char* name;
        CombatSyncExclusions::Kind_e exclusions;
        uint32_t node;
        bool additive;
    };
    const Case cases[] = {
        {"excluded", CombatSyncExclusions::kAll, kPlainNode, true},
        {"excluded thread move", CombatSyncExclusions::kAll, kThreadNode, false},
        {"synchronised", CombatSyncExclusions::kNone, kPlainNode, false},
    };
    std::vector<VC::AdditiveHurt_MsgData> hurts;
    Logic(Target().mpObject)->mOnMessage = [&hurts](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == VC::kMsgPlayAdditiveHurt && data != nullptr)
            hurts.push_back(*static_cast<const VC::AdditiveHurt_MsgData*>(data));
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hurts.clear();
        MakeMove(3, c.node);
        Combat().SetMainTarget(Target().Handle());
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        Combat().GetMainTargetData().mSyncExclusions.meKind = c.exclusions;
        const std::vector<uint32_t> args = {32, 0, 1, 1, 7, 0, 0, 0};
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(args.data()));
        AnimEvent_MsgData event{0, kHitEvent, 0, &block, 0.0f};
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandlePostAnimEvent(&event); });
        EXPECT_EQ(result, 1u);
        ASSERT_EQ(hurts.size(), c.additive ? 1u : 0u);
        if (c.additive) {
            EXPECT_EQ(hurts[0].mucZero, 0u);
            EXPECT_EQ(hurts[0].muiAttackType, 3u);
            EXPECT_EQ(hurts[0].muiNode, c.node);
            EXPECT_EQ(hurts[0].mucKind, 4u);
            EXPECT_FLOAT_EQ(hurts[0].mfWeight, 1.0f);
        }
    }
    Logic(Target().mpObject)->mOnMessage = nullptr;
}

// The fight's base animation is a tree played on the hero's full body; the
// sections play inside it, so the hero's next play there ends them with it.
// A base that starts no tree leaves the sections on the hero's own tree.
TEST_F(VantorCombatMoveTest, SectionsPlayInsideTheTreeTheBaseAnimationStarted)
{
    constexpr uint32_t kCombatTree = 0x41;
    struct Case {
        unsigned int answer;
        uint32_t sectionTree;
    };
    for (const Case& c : {Case{kCombatTree, kCombatTree}, Case{0xFFFFFFFFu, AnimTreeHelper::kOwnTree}}) {
        SCOPED_TRACE(c.answer);
        SwitchTo(&mpHero->GetGroundMove());
        mPlays.clear();
        mPlaying.clear();
        muiPlayAnswer = c.answer;
        StartMove(3, kPlainNode, 0);
        EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 1u);
        size_t sections = 0;
        for (const Played& played : mPlays) {
            if (played.muiCue == kHeroBaseLayer) {
                // Blended in: a carry to the start pose over no time would
                // be refused, and the base with it.
                EXPECT_EQ(played.muiTree, AnimTreeHelper::kOwnTree);
                EXPECT_EQ(played.mucTransition, 2);
                EXPECT_FLOAT_EQ(played.mfBlend, 0.2f);
            }
            if (played.muiCue != VC::kCombatSectionCue)
                continue;
            EXPECT_EQ(played.muiTree, c.sectionTree);
            ++sections;
        }
        EXPECT_EQ(sections, 2u);
    }
}

// Stand-alone chain: each end names the next section as the follow-up of
// the ended cue, at 0.7 while only stand-alone attacks are allowed.
TEST_F(VantorCombatMoveTest, StandAloneChainFollowsUpAtTheStandAloneOnlySpeed)
{
    Combat().SetCombatFlags(1, 1);
    StartMove(19, kPlainNode, 0);
    ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_STANDALONEATTACK);
    ASSERT_EQ(CombatPlays(), std::vector<ResourceHandle>{SectionAnim(VC::kSectionStart)});
    EXPECT_FLOAT_EQ(mPlays.back().mfSpeed, VC::kfStandAloneOnlySpeed);
    EXPECT_TRUE(EnemySections(Target().Handle()).empty());

    EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 1u);
    EXPECT_EQ(mLastEnd.muiNextCue, SectionAnim(VC::kSectionWindUp));
    EXPECT_EQ(mLastEnd.muiFlags, 24u);
    EXPECT_EQ(mLastEnd.mucTransition, 3);
    EXPECT_FLOAT_EQ(mLastEnd.mfSpeed, VC::kfStandAloneOnlySpeed);
    EXPECT_EQ(End(SectionAnim(VC::kSectionWindUp)), 1u);
    EXPECT_EQ(mLastEnd.muiNextCue, SectionAnim(VC::kSectionRecover));

    Combat().SetCombatFlags(0, 1);
    EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 1u);
    EXPECT_FLOAT_EQ(mLastEnd.mfSpeed, 1.0f);
    // An animation that is no section of the move is not handled.
    EXPECT_EQ(End(0x1234), 0u);
}

TEST_F(VantorCombatMoveTest, TransitionEventIsIgnoredInTheMoveStartFrame)
{
    StartMove(3, kPlainNode, 0);
    EXPECT_EQ(Combat().GetMoveStartFrame(), muiFrame);
    EXPECT_EQ(Event(kEventAllowTransition), 0u);
    EXPECT_FALSE(Combat().IsTransitionCheckSet());
    ++muiFrame;
    EXPECT_EQ(Event(kEventAllowTransition), 1u);
    EXPECT_TRUE(Combat().IsTransitionCheckSet());
}

struct ReportCase {
    const char* mpName;
    uint32_t muiKnown;
    uint32_t muiReply;
    uint32_t muiSection;
    bool mbPosted;
    bool mbResync;
};

// The enemy's reported state decides whether it plays the section, and
// whether the sync is set up again first.
TEST_F(VantorCombatMoveTest, ReportedStateQueryTable)
{
    const ReportCase cases[] = {
        {"asked section 1 ends", 3, 3, VC::kSectionStart, false, false},
        {"state 2 mid ends", 2, 2, VC::kSectionWindUp, false, false},
        {"state 2 out resyncs", 2, 2, VC::kSectionRecover, true, true},
        {"state 1 mid resyncs", 1, 1, VC::kSectionWindUp, true, true},
        {"changed state resyncs", 3, 5, VC::kSectionWindUp, true, true},
        {"same state plays", 3, 3, VC::kSectionWindUp, true, false},
        {"unknown state plays", 0, 3, VC::kSectionWindUp, true, false},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        MakeMove(3, kPlainNode);
        Combat().GetCandidates().Clear();
        Combat().GetCandidates().PushBack(CombatTargettingData{Target().Handle(), 100.0f});
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        Target().muiReportedState = c.muiKnown;
        AsHero([&](Vantor&) { Combat().FillCombatData(); });
        ASSERT_EQ(Combat().GetEnemyReportedState(), c.muiKnown);
        Target().muiReportedState = c.muiReply;
        Target().mSyncs.clear();
        mPosted.clear();
        AsHero([&](Vantor&) { Combat().TryPlayAnimOnEnemy(c.muiSection); });
        EXPECT_EQ(EnemySections(Target().Handle()).size(), c.mbPosted ? 1u : 0u);
        EXPECT_EQ(Target().mSyncs.size(), c.mbResync ? 1u : 0u);
        EXPECT_EQ(Combat().GetEnemyReportedState(), c.mbResync ? 0u : c.muiKnown);
    }
}

// The combat-location event: the hero travels the line at the clock's
// fraction of the travel time, turning by the same fraction, and ends on
// the location facing along it.
TEST_F(VantorCombatMoveTest, MoveToCombatLocationFollowsTheLineAndTurns)
{
    constexpr uint32_t kLocationName = 0x10CA7104;
    GOGameObj* location = Plain(kLocationName);
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kLocationName, location->GetHandle());
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(1.0f, 0.0f, 0.0f), where(4.0f, 0.0f, 2.0f);
    GLAPIGameObj::SetPos(location->GetHandle(), nullptr, &up, &at, &where);
    StartMove(3, kPlainNode, 0);
    const BXVector3 start = HeroPos();
    PlayerData::smHeroPos.SetIdentity();
    PlayerData::smHeroPos.SetRow(3, start);

    const uint32_t record[] = {20, 0, 1, kLocationName, 0};
    float travel = 1.0f;
    std::vector<uint32_t> args(std::begin(record), std::end(record));
    std::memcpy(&args[4], &travel, sizeof(travel));
    EXPECT_EQ(Event(kEventCombatLocation, reinterpret_cast<const BaseArgs*>(args.data())), 1u);
    EXPECT_FLOAT_EQ(Combat().GetTravelTime(), 1.0f);
    Switch();
    ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_MOVECOMBATLOCATION);

    const auto step = [&](float dt) {
        GLLogicMgrBC::PushLogicInstance(Instance(mHero));
        Instance(mHero)->UpdateState(dt);
        GLLogicMgrBC::PopLogicInstance();
    };
    step(0.5f);
    const BXVector3 half = HeroPos();
    EXPECT_NEAR(half.x, start.x + (4.0f - start.x) * 0.5f, 1e-4f);
    EXPECT_NEAR(half.z, start.z + (2.0f - start.z) * 0.5f, 1e-4f);
    BUVector3 heading;
    GLAPIGameObj::GetPos(HeroHandle(), nullptr, nullptr, nullptr, &heading, nullptr);
    // Half of the quarter turn from +z to +x.
    EXPECT_NEAR(heading.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(heading.z, std::sqrt(0.5f), 1e-4f);
    step(0.6f);
    step(0.1f);
    EXPECT_NEAR(HeroPos().x, 4.0f, 1e-4f);
    EXPECT_NEAR(HeroPos().z, 2.0f, 1e-4f);
    GLAPIGameObj::GetPos(HeroHandle(), nullptr, nullptr, nullptr, &heading, nullptr);
    EXPECT_NEAR(heading.x, 1.0f, 1e-4f);
    EXPECT_NEAR(Combat().GetWantedEndPos().x, 4.0f, 1e-4f);
    // The module does not handle animation ends in this state.
    EXPECT_EQ(End(SectionAnim(VC::kSectionWindUp)), 0u);
}

TEST_F(VantorCombatMoveTest, DodgeMiniBossStateLeavesAnimationEndsAlone)
{
    MakeMove(3, kPlainNode);
    Combat().SetWantedState(VC::VNCOMBAT_DODGEMINIBOSS);
    SwitchTo(&Combat());
    ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_DODGEMINIBOSS);
    EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 0u);
}

// The civilian most in front of the hero is chosen (ties to the later,
// null entries skipped, one straight behind still taken); the hero enters
// state 28 facing it, tilted toward a higher civilian, and leaves for
// navigation at the end of the interaction animation.
TEST_F(VantorCombatMoveTest, CivilianChoiceAndInteractionEnd)
{
    GOGameObj* manager = Built("civilians");
    Managers::smManagers[Managers::MANAGER_CIVILIANQUERY] = manager->GetHandle();
    static std::vector<GameObjHandle> answer;
    Logic(manager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id != VC::kMsgCivilianQuery)
            return 0;
        auto* query = static_cast<VC::CivilianQuery_MsgData*>(data);
        EXPECT_EQ(query->muiCapacity, VC::kCivilianQueryCapacity);
        for (size_t i = 0; i < answer.size(); ++i)
            query->mppEntries[i] = answer[i] == kNoGameObjHandle ? nullptr : &answer[i];
        return 1;
    };
    const auto place = [](GOGameObj* object, const BXVector3& p) {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &p);
    };
    const BXVector3 hero = HeroPos();
    GOGameObj* behind = Plain();
    place(behind, hero + BXVector3(0.0f, 0.0f, -2.0f));
    GOGameObj* left = Plain();
    place(left, hero + BXVector3(-2.0f, 1.0f, 2.0f));
    GOGameObj* right = Plain();
    place(right, hero + BXVector3(2.0f, 1.0f, 2.0f));
    struct Case {
        const char* mpName;
        std::vector<GameObjHandle> mAnswer;
        GameObjHandle mhChosen;
    } cases[] = {
        {"only one behind", {behind->GetHandle()}, behind->GetHandle()},
        {"tie goes to the later",
         {left->GetHandle(), kNoGameObjHandle, right->GetHandle(), behind->GetHandle()},
         right->GetHandle()},
        {"none", {kNoGameObjHandle}, kNoGameObjHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        answer = c.mAnswer;
        AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgPostHandleCivilianInteraction, nullptr); });
        EXPECT_EQ(Combat().GetChosenCivilian(), c.mhChosen);
    }

    answer = {right->GetHandle()};
    mPosted.clear();
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgPostHandleCivilianInteraction, nullptr); });
    Switch();
    ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_INTERACTWITHCIVILIAN);
    // Facing the civilian, the at row keeps its rise.
    EXPECT_GT(Combat().GetCivilianDirection().y, 0.0f);
    for (const auto& enemy : mEnemies)
        EXPECT_TRUE(enemy->mReceived.empty() || enemy->Count(VC::kMsgPlayCombatAnimation) == 0);
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().mhAnim, kCivilianAnim);
    EXPECT_EQ(mPlays.back().muiCue, VC::kCombatSectionCue);
    // In the frame of the press the way out stays shut; later the end of the
    // interaction hands the hero back to navigation.
    ++muiFrame;
    EXPECT_EQ(End(kCivilianAnim), 1u);
    Switch();
    EXPECT_NE(mpHero->GetMainModule(), &Combat());
    Managers::smManagers[Managers::MANAGER_CIVILIANQUERY] = kNoGameObjHandle;
}

// Sections that start from the play pose: every out section, the in
// section from an engagement state; short blend, the move's speed, and the
// dodge attack types' longer blend into their in section.
// An attack press during a hurt reaction sets up a combat move (its input
// closed until the move opens it); when the reaction ends in that frame,
// the hurt leaves the hero to the combat move instead of sending him back
// on foot, where the closed input would refuse every later press.
TEST_F(VantorCombatMoveTest, CombatSetUpDuringAHurtTakesOverWhenTheReactionEnds)
{
    VantorHurt& hurt = mpHero->GetHurt();
    const uint32_t flinch = VantorHurt::skuiAnimNames[VantorHurt::VNHURTANIM_FLINCH_FRONT];
    mExtraAnims.insert(flinch);
    AsHero([&](Vantor&) { hurt.InitAnimHandle(); });
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "no press");
        SwitchTo(&hurt);
        ASSERT_EQ(mpHero->GetMainModule(), &hurt);
        if (pressed) {
            MakeMove(3, kPlainNode);
            Combat().GetCandidates().PushBack(CombatTargettingData{Target().Handle(), 100.0f});
            Combat().GetMainTargetData().mhTarget = Target().Handle();
            const VC::CheckCombatFn check = VC::GetCheckCombatFunction(3);
            ASSERT_NE(check, nullptr);
            AsHero([&](Vantor&) { EXPECT_TRUE((Combat().*check)()); });
            EXPECT_EQ(Combat().GetCombatHelper().mbMoveInputAllowed, 0);
        }
        AnimCueEnd_MsgData end;
        end.muiCue = flinch;
        AsHero([&](Vantor&) { EXPECT_EQ(hurt.HandleAnimEnd(&end), 1u); });
        Switch();
        if (!pressed) {
            EXPECT_EQ(mpHero->GetMainModule(), &mpHero->GetGroundMove());
            continue;
        }
        ASSERT_EQ(mpHero->GetMainModule(), &Combat());
        EXPECT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_SINGLETARGETATTACK);
    }
}

TEST_F(VantorCombatMoveTest, PlayAndMoveSectionsStartFromThePlayPose)
{
    StartMove(3, kPlainNode, 4);
    Combat().GetCurrentMove().mfPlaybackSpeed = 1.25f;
    mPlays.clear();
    AsHero([&](Vantor&) { Combat().PlayCombatAnimation(VC::kSectionRecover); });
    const Played* out = LastPlayOf(SectionAnim(VC::kSectionRecover));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->muiFlags, 24u);
    EXPECT_FLOAT_EQ(out->mfBlend, 0.025f);
    EXPECT_FLOAT_EQ(out->mfSpeed, 1.25f);
    // The out section's pose is the hero where it stands.
    EXPECT_FLOAT_EQ(Combat().GetPlayPosition().z, PlayerData::smHeroPos.GetTranslation().z);

    // A dodge attack type's in section blends in over 0.15 s.
    Combat().GetCurrentMove().muiAttackType = 5;
    Combat().SetPreviousState(VC::VNCOMBAT_STANDALONEATTACK);
    mPlays.clear();
    AsHero([&](Vantor&) { Combat().ApplyPlayAndMoveOnAnim(VC::kSectionStart); });
    const Played* in = LastPlayOf(SectionAnim(VC::kSectionStart));
    ASSERT_NE(in, nullptr);
    EXPECT_FLOAT_EQ(in->mfBlend, 0.15f);
}

// A move starts where the hero stands, turned by the move record's
// orientation mode against the main target: towards it, to either side,
// away; an unknown mode keeps the forward axis the pose had.
TEST_F(VantorCombatMoveTest, WantedOrientationByTheMoveMode)
{
    StartMove(3, kPlainNode, 4);
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    BUVector3 at;
    GLAPIGameObj::GetPos(Target().Handle(), nullptr, nullptr, nullptr, nullptr, &at);
    BXVector3 d = BXVector3(at) - hero;
    d.y = 0.0f;
    d.Normalize();
    const BXVector3 side(d.z, 0.0f, -d.x);
    struct Case {
        uint32_t mode;
        BXVector3 forward;
    } const cases[] = {{VC::MOVEORI_TARGET, d},    {VC::MOVEORI_TARGETTOO, d}, {VC::MOVEORI_NEGATEDSIDE, -side},
                       {VC::MOVEORI_SIDE, side},   {VC::MOVEORI_AWAY, -d},     {VC::MOVEORI_COUNT, -d},
                       {VC::MOVEORI_COUNT + 7, -d}};
    for (const Case& c : cases) {
        mMove[VC::kMoveOrientationMode / 4] = c.mode;
        AsHero([&](Vantor&) { Combat().ApplyPlayAndMoveOnAnim(VC::kSectionStart); });
        const BXMatrix3& ori = Combat().GetPlayOrientation();
        EXPECT_NEAR((ori.GetAt() - c.forward).SquaredLength(), 0.0f, 1e-8f) << c.mode;
        EXPECT_NEAR((ori.GetUp() - BXVector3(0.0f, 1.0f, 0.0f)).SquaredLength(), 0.0f, 1e-8f) << c.mode;
        EXPECT_NEAR((ori.GetRight() - (BXVector3(0.0f, 1.0f, 0.0f) ^ c.forward)).SquaredLength(), 0.0f, 1e-8f)
            << c.mode;
        EXPECT_NEAR((Combat().GetPlayPosition() - hero).SquaredLength(), 0.0f, 1e-8f) << c.mode;
    }
}

// Web attacks: the web shot at the previous target, a web grab, the
// single-target nodes and the rest as stand-alone attacks.
TEST_F(VantorCombatMoveTest, WebAttackNodesChooseTheirState)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t state;
        size_t syncs;
    };
    const Case cases[] = {
        {"web shot", 430, VC::kNoCombatState, 0},
        {"web-grab swirl", 437, VC::VNCOMBAT_WEBGRAB, 1},
        {"web-grab throw", 433, VC::VNCOMBAT_WEBGRAB, 1},
        {"single-target web attack", 441, VC::VNCOMBAT_SINGLETARGETATTACK, 1},
        {"other", kPlainNode, VC::VNCOMBAT_STANDALONEATTACK, 0},
    };
    for (const Case& c : cases) {
        SwitchTo(&mpHero->GetGroundMove());
        Combat().SetWantedState(VC::kNoCombatState);
        Target().mSyncs.clear();
        MakeMove(27, c.node);
        Combat().SetPreviousTarget(mEnemies[1]->Handle());
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        bool result = false;
        AsHero([&](Vantor&) { result = Combat().CheckWebAttackGeneric(); });
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(Combat().GetWantedState(), c.state) << c.name;
        EXPECT_EQ(Target().mSyncs.size(), c.syncs) << c.name;
        if (c.node == 430) {
            EXPECT_EQ(mpHero->GetWebShot().GetTarget(0), mEnemies[1]->Handle());
            EXPECT_EQ(Combat().GetMainTargetData().mhTarget, kNoGameObjHandle);
            // Asked whom it attacks, the module names the shot's target.
            GameObjHandle attacked = kNoGameObjHandle;
            AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgGetAttackedEnemy, &attacked); });
            EXPECT_EQ(attacked, mEnemies[1]->Handle());
        }
    }
}

// A jump attack onto an enemy is refused before the chooser is asked.
TEST_F(VantorCombatMoveTest, CombatJumpRefusals)
{
    struct Case {
        const char* name;
        uint8_t standAloneOnly;
        bool candidate;
        uint32_t type;
        bool comboOpen;
        uint32_t askGround;
        BXVector3 stick;
        float weight;
    };
    const BXVector3 ahead(0.0f, 0.0f, 1.0f), idle(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"stand-alone only", 1, true, 1, true, VC::kAskGround, ahead, 80.0f},
        {"no candidate", 0, false, 1, true, VC::kAskGround, ahead, 80.0f},
        {"type 13 with the window closed", 0, true, 13, false, VC::kAskGround, ahead, 80.0f},
        {"finisher", 0, true, 14, true, VC::kAskGround, ahead, 80.0f},
        {"in the air", 0, true, 1, true, 0x4000, ahead, 80.0f},
        {"falling", 0, true, 1, true, 0x0008, ahead, 80.0f},
        {"idle stick", 0, true, 1, true, VC::kAskGround, idle, 80.0f},
        {"light candidate", 0, true, 1, true, VC::kAskGround, ahead, 59.9f},
        // Every test passed: the chooser has no jump move.
        {"no jump move", 0, true, 1, true, VC::kAskGround, ahead, 60.0f},
    };
    for (const Case& c : cases) {
        Combat().SetCombatFlags(c.standAloneOnly, 1);
        Combat().GetCandidates().Clear();
        if (c.candidate)
            Combat().GetCandidates().PushBack(CombatTargettingData{Target().Handle(), c.weight});
        MakeMove(c.type, kPlainNode);
        Event(c.comboOpen ? 0x4E2790C3 : 0x0854ED4F);
        Combat().SetAskGround(c.askGround);
        Combat().SetOrientationInputVector(c.stick);
        Combat().SetWantedState(VC::kNoCombatState);
        Target().mSyncs.clear();
        bool result = true;
        AsHero([&](Vantor&) { result = Combat().CheckCombatJump(0.016f); });
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(Combat().GetWantedState(), VC::kNoCombatState) << c.name;
        EXPECT_TRUE(Target().mSyncs.empty()) << c.name;
    }
}

// A jump move from the chooser's jump list to its end: the in section on
// both sides with the hero in the air and the camera framing the jump, the
// middle on both, the out section carried from the hero turned round, and
// the framing withdrawn as the hero goes back on foot. Whether the target
// may be jumped on decides whether the hero stays attackable.
TEST_F(VantorCombatMoveTest, JumpMoveTrace)
{
    constexpr uint32_t kJumpList = 0xD5FB319E;
    constexpr uint32_t kAttackTypeJump = 13;
    constexpr uint32_t kOpenComboWindow = 0x4E2790C3;
    for (const uint8_t jumpable : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(jumpable));
        if (jumpable != 0) {
            TearDown();
            SetUp();
        }
        std::vector<uint32_t> cameraIds;
        GOGameObj* manager = Built("CameraManager");
        const GameObjHandle active = mpCamera->GetHandle();
        Logic(manager)->mOnMessage = [active](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = active;
            return 1;
        };
        CameraManager::smhMyHandle = manager->GetHandle();
        Logic(mpCamera)->mOnMessage = [&cameraIds](TestLogic&, uint32_t id, void* data) -> uint32_t {
            cameraIds.push_back(id);
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        Target().mBytes[VC::kMsgCanBeJumpedOn] = jumpable;

        // The jump list holds one move whose record carries the test
        // animations; it asks nothing of the inputs.
        MakeMove(kAttackTypeJump, kPlainNode);
        const uint32_t stride = static_cast<uint32_t>(mMove.size() * sizeof(uint32_t));
        CombatMoveDesc desc;
        desc.muiType = kAttackTypeJump;
        desc.muiNode = kPlainNode;
        desc.muiInputState = 0;
        std::vector<uint8_t> list = CombatMoveListBuilder::Build({desc}, stride);
        std::memcpy(list.data() + CombatMoveListBuilder::kRecordsAt + VC::kMoveAnimList, &mMove[VC::kMoveAnimList / 4],
                    stride - VC::kMoveAnimList);
        std::vector<uint32_t>& words = mBlocks[kJumpList];
        words.assign((list.size() + 3) / 4, 0);
        std::memcpy(words.data(), list.data(), list.size());
        AsHero([&](Vantor&) { Combat().InitAnimSectionType(); });

        Combat().GetCurrentMove().muiAttackType = 1;
        Event(kOpenComboWindow);
        Combat().SetOrientationInputVector(BXVector3(0.0f, 0.0f, 1.0f));
        Combat().GetCandidates().PushBack(CombatTargettingData{Target().Handle(), 80.0f});
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        SwitchTo(&mpHero->GetGroundMove());
        mPlays.clear();
        bool started = false;
        AsHero([&](Vantor&) { started = Combat().CheckCombatJump(0.016f); });
        ASSERT_TRUE(started);
        Switch();
        ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_JUMP);
        EXPECT_EQ(Combat().GetCurrentMove().muiAttackType, kAttackTypeJump);
        EXPECT_EQ(Combat().GetAskGround(), VC::kAskGroundInAir);
        EXPECT_EQ(Target().Count(VC::kMsgCanBeJumpedOn), 1u);
        EXPECT_EQ(Target().Count(CombatHelper::kMsgJumpChosen), 1u);
        EXPECT_EQ((PlayerData::smHeroCombatStateFlags >> VNCOMBATSTATEFLAG_ACTIVE) & 1u, jumpable);
        EXPECT_EQ(CombatPlays(), std::vector<ResourceHandle>{SectionAnim(VC::kSectionStart)});
        EXPECT_EQ(EnemySections(Target().Handle()), std::vector<uint32_t>{VC::kSectionStart});
        EXPECT_EQ(std::count(cameraIds.begin(), cameraIds.end(), Camera3rdCombat::kMsgFramingOverride), 1);

        EXPECT_EQ(End(SectionAnim(VC::kSectionStart)), 1u);
        EXPECT_EQ(Combat().GetPreviousTarget(), Target().Handle());
        EXPECT_EQ(EnemySections(Target().Handle()), (std::vector<uint32_t>{VC::kSectionStart, VC::kSectionWindUp}));

        EXPECT_EQ(End(SectionAnim(VC::kSectionWindUp)), 1u);
        const std::vector<ResourceHandle> sections{SectionAnim(VC::kSectionStart), SectionAnim(VC::kSectionWindUp),
                                                   SectionAnim(VC::kSectionRecover)};
        EXPECT_EQ(CombatPlays(), sections);
        EXPECT_EQ(EnemySections(Target().Handle()),
                  (std::vector<uint32_t>{VC::kSectionStart, VC::kSectionWindUp, VC::kSectionRecover}));
        const Played* out = LastPlayOf(SectionAnim(VC::kSectionRecover));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->muiFlags, 24u);
        EXPECT_EQ(out->mucTransition, 2);
        BXMatrix3 rotation;
        PlayerData::smHeroPos.GetRotation(rotation);
        BXVector3 back = -rotation.GetAt();
        back.y = 0.0f;
        back.Normalize();
        EXPECT_NEAR((mCarryAt - back).SquaredLength(), 0.0f, 1e-8f);
        EXPECT_NEAR((mCarryTo - PlayerData::smHeroPos.GetTranslation()).SquaredLength(), 0.0f, 1e-8f);

        // A frame later the out section's end hands the hero back to
        // navigation; leaving the jump for no state withdraws the framing.
        ++muiFrame;
        EXPECT_EQ(End(SectionAnim(VC::kSectionRecover)), 1u);
        Switch();
        EXPECT_NE(mpHero->GetMainModule(), &Combat());
        EXPECT_EQ(std::count(cameraIds.begin(), cameraIds.end(), Camera3rdCombat::kMsgWithdrawFramingOverride), 1);
        Logic(mpCamera)->mOnMessage = nullptr;
    }
}

// Combat parameters naming the attack types a signature prompt may chain
// (1, 30 and 40, which is no attack type) and the gauge a signature hit
// needs.
class VantorCombatSignaturePromptTest : public VantorCombatMoveTest {
protected:
    static constexpr float kfGauge = 3.75f;
    void AddBlocks() override
    {
        constexpr uint32_t kTypesWord = 12;
        std::vector<uint32_t> block(kTypesWord + 1, 0);
        block[1] = CombatHelper::kCombatParamsName;
        block[2] = 1;
        const uint32_t offset = kTypesWord * 4 - VC::kParamsSignaturePromptTypes;
        block[VC::kParamsSignaturePromptTypes / 4] = offset | 3u << 16;
        std::memcpy(&block[VC::kParamsSignatureGauge / 4], &kfGauge, sizeof(kfGauge));
        block[kTypesWord] = 1u | 30u << 8 | 40u << 16;
        block[0] = static_cast<uint32_t>(block.size() * 4);
        mBlocks[CombatHelper::kCombatParamsName] = block;
    }
};

struct PromptCase {
    const char* name;
    uint32_t type;
    float gauge;
    bool comboOpen;
    uint8_t withParams;
    uint8_t withoutParams;
};
// The answer with the parameters above and without any.
constexpr PromptCase kPromptCases[] = {
    {"no move", 32, 9.0f, false, 0, 0},
    {"signature hit with the gauge", 22, 3.75f, true, 1, 1},
    {"signature hit short of the gauge", 22, 3.6f, false, 0, 1},
    {"signature hit short of the default gauge", 23, 3.4f, false, 0, 0},
    {"listed type, window closed", 1, 0.0f, false, 1, 0},
    {"listed type, window open", 1, 0.0f, true, 0, 0},
    {"last listed type", 30, 0.0f, false, 1, 0},
    {"type not listed", 3, 0.0f, false, 0, 0},
};

void ExpectPromptAnswers(VC& combat, std::vector<uint32_t>& move, bool withParams)
{
    for (const PromptCase& c : kPromptCases) {
        combat.GetCurrentMove().muiAttackType = c.type;
        std::memcpy(&move[VC::kMoveSignatureGauge / 4], &c.gauge, sizeof(c.gauge));
        combat.GetCombatHelper().mbMoveInputAllowed = c.comboOpen ? 1 : 0;
        uint8_t answer = 7;
        EXPECT_EQ(combat.HandleMessageWhenActive(VC::kMsgMayChainSignature, &answer), 1u) << c.name;
        EXPECT_EQ(answer, withParams ? c.withParams : c.withoutParams) << c.name;
    }
}

TEST_F(VantorCombatSignaturePromptTest, PromptTableWithTheCombatParameters)
{
    StartMove(3, kPlainNode, 4);
    ExpectPromptAnswers(Combat(), mMove, true);
}

TEST_F(VantorCombatMoveTest, PromptTableWithoutCombatParameters)
{
    StartMove(3, kPlainNode, 4);
    ExpectPromptAnswers(Combat(), mMove, false);
}

// The combo window is the chooser's move-input byte: open on a fresh
// module (a first press may start a fight), closed as a move starts, and
// opened by the move's event.
TEST_F(VantorCombatMoveTest, ComboWindowIsTheChoosersMoveInputByte)
{
    EXPECT_TRUE(Combat().IsComboWindowOpen());
    EXPECT_EQ(Combat().GetCombatHelper().mbMoveInputAllowed, 1);
    StartMove(3, kPlainNode, 0);
    EXPECT_FALSE(Combat().IsComboWindowOpen());
    EXPECT_EQ(Combat().GetCombatHelper().mbMoveInputAllowed, 0);
    Event(0x4E2790C3);
    EXPECT_TRUE(Combat().IsComboWindowOpen());
    EXPECT_EQ(Combat().GetCombatHelper().mbMoveInputAllowed, 1);
}

// Each entry check sends the streak to the combat HUD first, whatever
// follows; without combat input nothing starts.
TEST_F(VantorCombatMoveTest, CombatCheckUpdatesTheStreakHUDFirst)
{
    Combat().GetCombatHelper().mfCombatStreak = 7.6f;
    mPosted.clear();
    bool result = true;
    AsHero([&](Vantor&) { result = Combat().CheckCombat(0.016f); });
    EXPECT_FALSE(result);
    size_t huds = 0;
    for (const Posted& posted : mPosted) {
        if (posted.muiId != VC::kMsgStreakHUD)
            continue;
        VC::StreakHUD_MsgData hud;
        ASSERT_EQ(posted.mBytes.size(), sizeof(hud));
        std::memcpy(&hud, posted.mBytes.data(), sizeof(hud));
        EXPECT_EQ(hud.muiStreak, 7u);
        ++huds;
    }
    EXPECT_EQ(huds, 1u);
    EXPECT_EQ(PostedCount(VC::kMsgPostHandleCivilianInteraction, kSelf), 0u);
}

// Web attacks are refused while only stand-alone attacks are allowed
// without the web shot, and while the selector is busy.
TEST_F(VantorCombatMoveTest, WebAttackCheckRefusals)
{
    Event(0x4E2790C3);
    Combat().SetCombatFlags(1, 0);
    bool result = true;
    AsHero([&](Vantor&) { result = Combat().CheckWebAttack(0.016f); });
    EXPECT_FALSE(result);
    Combat().SetCombatFlags(0, 1);
    AsHero([&](Vantor&) { result = Combat().CheckWebAttack(0.016f); });
    EXPECT_FALSE(result);
    EXPECT_EQ(Combat().GetWantedState(), VC::kNoCombatState);
}

} // namespace

} // namespace VantorCombatMoveTest_cpp
