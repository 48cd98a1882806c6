// The Saurian: what it reads from its blocks and its animation table, the
// phase-1 events, the hit on the hero with its cap, the carry's ratios, the
// zones of phase 3 and the resume at the phase-3 checkpoint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "../../BaseEnemies/NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace SaurianTest_cpp {

namespace {

using S = Saurian;

constexpr uint32_t kPhase1Damage = 500;
constexpr uint32_t kFocusName = 0x5A0F0C05;
constexpr uint32_t kCheckpointName = 0x5A0C4EC7;
constexpr uint32_t kGoalName = 0x5A0600A1;
constexpr uint32_t kStagedZoneName = 0x5A05FA11;
constexpr uint32_t kDeathZoneName = 0x5A0DEAD0;
constexpr float kFrame = 1.0f / 30.0f;

// The Saurian with the events it is asked to take noted.
class RecordingSaurian : public Saurian {
public:
    explicit RecordingSaurian(const BaseArgs* args) : Saurian(args) {}
    void CatchEvent(BaseEnemyEvent_e event) override
    {
        mCaught.push_back(static_cast<uint32_t>(event));
        Saurian::CatchEvent(event);
    }
    std::vector<uint32_t> mCaught;
};

class SaurianTest : public EnemyFightRig {
protected:
    static inline std::vector<std::pair<GameObjHandle, GameObjHandle>> sInZone;

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        TestLogicClasses::Add("RecordingSaurian", &GLInstanciate<RecordingSaurian>);
        mSavedCheckpoint = GameManager::smuiCheckpointIndex;
        GameManager::smuiCheckpointIndex = 0;
        mpPreviousZone = gpAPIZone;
        mZone = gpAPIZone != nullptr ? *gpAPIZone : APIZone{};
        mZone.IsObjInZone = [](GameObjHandle zone, GetObjParams*, GameObjHandle object, GetObjParams*) -> bool {
            for (const auto& [z, o] : sInZone)
                if (z == zone && o == object)
                    return true;
            return false;
        };
        gpAPIZone = &mZone;
        sInZone.clear();
    }

    void TearDown() override
    {
        if (mpWithBlocks != nullptr)
            mpWithBlocks->paramBlocks = nullptr;
        gpAPIZone = mpPreviousZone;
        GameManager::smuiCheckpointIndex = mSavedCheckpoint;
        EnemyFightRig::TearDown();
    }

    // A table block of entries {animation i, channel 0x100 + i}.
    static Bytes TableBlock(uint32_t count)
    {
        constexpr uint32_t kListAt = 12;
        constexpr uint32_t kEntrySize = 20;
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0);
        if (count != 0) {
            w.PatchU16(kListAt, static_cast<uint16_t>(w.Pos() - kListAt));
            w.PatchU16(kListAt + 2, static_cast<uint16_t>(count));
        }
        for (uint32_t i = 0; i < count; ++i)
            w.U32(kEntrySize).U32(kPlainType).U32(1).U32(AnimName(i)).U32(0x100 + i);
        return w.Build();
    }
    static constexpr uint32_t AnimName(uint32_t i) { return 0xA0000 + i; }

    void AddTable(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            mAnimCues.insert(AnimName(i));
        AddResource(S::kAnimTableResource, {Block(kPlainType, {}), TableBlock(count)});
    }

    // The object's own blocks: phase 1 (76 bytes), 2 (28) and 3 (52).
    void GiveBlocks(GOGameObj* object)
    {
        std::vector<uint32_t> p1(16, 0), p2(4, 0), p3(10, 0);
        p1[(S::kP1FocusObject - 12) / 4] = kFocusName;
        p1[(S::kP1Damage - 12) / 4] = kPhase1Damage;
        p2[(S::kP2Goal - 12) / 4] = kGoalName;
        p3[(S::kP3Checkpoint - 12) / 4] = kCheckpointName;
        p3[(S::kP3StagedFallZone - 12) / 4] = kStagedZoneName;
        p3[(S::kP3FallDeathZone - 12) / 4] = kDeathZoneName;
        const std::vector<uint32_t>* words[] = {&p1, &p2, &p3};
        for (uint32_t kind = 0; kind < S::BLOCK_COUNT; ++kind) {
            mOwnBlocks.push_back(std::make_unique<Bytes>(Block(S::kBlockKinds[kind].muiType, *words[kind])));
            ASSERT_EQ(mOwnBlocks.back()->size(), S::kBlockKinds[kind].muiSize);
            mParamBlocks.push_back(std::make_unique<GLParamBlock>());
            mParamBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(mOwnBlocks.back()->data()));
            mBlockPointers.push_back(mParamBlocks.back().get());
        }
        mArray.muiCount = S::BLOCK_COUNT;
        mArray.mppBlocks = mBlockPointers.data();
        object->paramBlocks = &mArray;
        mpWithBlocks = object;
    }

    GOGameObj* Ready(uint32_t tableCount = S::kAnimTableCount)
    {
        AddTable(tableCount);
        // A mini boss needs the human navigation block.
        mSlotBlocks[EnemyParamsHelper::SLOT_NAVIGATION] = {Block(EnemyHumanNavigationModule::kParamsType, {})};
        AddEnemyPackage();
        mpFocus = Built("focus");
        mpCheckpoint = Built("checkpoint");
        mpGoal = Built("goal");
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kGoalName, mpGoal->GetHandle());
        mpStagedZone = Zone(kStagedZoneName);
        mpDeathZone = Zone(kDeathZoneName);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kFocusName, mpFocus->GetHandle());
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kCheckpointName, mpCheckpoint->GetHandle());
        // The checkpoint at (0, 0, 10), facing +z.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where(0.0f, 0.0f, 10.0f);
        GLAPIGameObj::SetPos(mpCheckpoint->GetHandle(), nullptr, &up, &at, &where);
        GOGameObj* object = Place({}, {}, "RecordingSaurian");
        GiveBlocks(object);
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    static GOGameObj* Zone(uint32_t name)
    {
        auto* zone = new GOGameObj(name, GAMEOBJ_ZONE);
        zone->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(zone);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_ZONE, name, zone->GetHandle());
        return zone;
    }

    static RecordingSaurian& Boss(GOGameObj* object)
    {
        return *static_cast<RecordingSaurian*>(Instance(object)->GetLogic());
    }
    template <class Fn>
    static void Run(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn(Boss(object));
        GLLogicMgrBC::PopLogicInstance();
    }
    static void Enter(GOGameObj* object, uint32_t state)
    {
        Run(object, [state](RecordingSaurian& boss) {
            const BaseObjectStateEntry* entry = boss.GetStateEntry(state);
            (boss.*(entry->mEnter))(BaseObject::kNoState);
        });
    }
    static void Update(GOGameObj* object, uint32_t state, float dt = kFrame)
    {
        Run(object, [state, dt](RecordingSaurian& boss) {
            const BaseObjectStateEntry* entry = boss.GetStateEntry(state);
            (boss.*(entry->mUpdate))(dt);
        });
    }

    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    uint32_t mSavedCheckpoint = 0;
    std::vector<std::unique_ptr<Bytes>> mOwnBlocks;
    std::vector<std::unique_ptr<GLParamBlock>> mParamBlocks;
    std::vector<GLParamBlock*> mBlockPointers;
    GLParamBlockArray mArray;
    GOGameObj* mpWithBlocks = nullptr;
    GOGameObj* mpFocus = nullptr;
    GOGameObj* mpCheckpoint = nullptr;
    GOGameObj* mpGoal = nullptr;
    GOGameObj* mpStagedZone = nullptr;
    GOGameObj* mpDeathZone = nullptr;
};

TEST(SaurianRules, TheHitOnTheHeroNeverTakesHisLastPoint)
{
    struct Case {
        int32_t damage;
        uint32_t health;
        int32_t dealt;
    } const cases[] = {{5, 3, 2}, {5, 1, 0}, {5, 0, 0}, {2, 10, 2}, {9, 10, 9}, {10, 10, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(S::CapHeroDamage(c.damage, c.health), c.dealt) << c.damage << " on " << c.health;
}

TEST(SaurianRules, ChannelRatiosStayFiniteAndWithinOne)
{
    struct Case {
        float value, first, last, progress, ratio;
    } const cases[] = {
        {1.0f, 0.0f, 2.0f, 0.9f, 0.5f},   // moving axis: the channel's own ratio
        {3.0f, 3.0f, 3.0f, 0.25f, 0.25f}, // flat axis: the time progress
        {3.0f, 3.0f, 3.0000005f, 0.6f, 0.6f},
        {5.0f, 0.0f, 2.0f, 0.3f, 1.0f},   // overshoot clamped
        {-1.0f, 0.0f, 2.0f, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        const float ratio = S::ChannelRatio(c.value, c.first, c.last, c.progress);
        EXPECT_TRUE(std::isfinite(ratio));
        EXPECT_NEAR(ratio, c.ratio, 1e-6f);
    }
    EXPECT_EQ(S::Progress(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(S::Progress(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(S::Progress(1.0f, 4.0f), 0.25f);
    EXPECT_EQ(S::Progress(5.0f, 4.0f), 1.0f);
}

TEST(SaurianRules, AButtonIndexPastTheTableUsesTheFirstButton)
{
    EXPECT_EQ(S::MashInput(0), 79);
    EXPECT_EQ(S::MashInput(3), 81);
    EXPECT_EQ(S::MashInput(4), 79);
    EXPECT_EQ(S::MashInput(0xFFFFFFFFu), 79);
}

TEST_F(SaurianTest, TheAnimationTableStopsAtItsListOrAtItsSize)
{
    GOGameObj* object = Ready(150);
    const S& boss = Boss(object);
    EXPECT_EQ(boss.GetAnimCount(), S::kAnimTableCount);
    EXPECT_EQ(boss.GetAnim(0), AnimName(0));
    EXPECT_EQ(boss.GetAnim(142), AnimName(142));
    EXPECT_EQ(boss.GetAnimChannel(41), 0x100u + 41);
    EXPECT_EQ(boss.GetAnim(143), kNoResourceHandle);
    ASSERT_NE(boss.GetBlock(S::BLOCK_PHASE1), nullptr);
    ASSERT_NE(boss.GetBlock(S::BLOCK_PHASE3), nullptr);
    EXPECT_EQ(boss.GetPhase3Checkpoint(), mpCheckpoint->GetHandle());
}

TEST_F(SaurianTest, AShortTableLeavesTheRestWithoutAnimation)
{
    GOGameObj* object = Ready(10);
    const S& boss = Boss(object);
    EXPECT_EQ(boss.GetAnimCount(), 10u);
    EXPECT_EQ(boss.GetAnim(9), AnimName(9));
    EXPECT_EQ(boss.GetAnim(10), kNoResourceHandle);
    EXPECT_EQ(boss.GetAnim(41), kNoResourceHandle);
}

TEST_F(SaurianTest, PhaseOneThrowsTwentyOnlyOnceTheDamageIsExceeded)
{
    GOGameObj* object = Ready();
    EXPECT_EQ(Boss(object).GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE1));
    Boss(object).mHealth.muiCurrent = 1;
    Enter(object, S::STATE_PHASE1);
    RecordingSaurian& boss = Boss(object);
    EXPECT_EQ(boss.mHealth.muiMaximum, kPhase1Damage + S::kPhase1HealthMargin);
    EXPECT_EQ(boss.mHealth.muiCurrent, boss.mHealth.muiMaximum);

    // Exactly the phase-1 damage taken: nothing; the hero crawling: 18.
    boss.mCaught.clear();
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin;
    Update(object, S::STATE_PHASE1);
    EXPECT_TRUE(boss.mCaught.empty());
    PlayerData::smuiHeroStateFlags = S::kHeroOnCrawlSurface;
    Update(object, S::STATE_PHASE1);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({18}));

    // One point more: 20, and no 18 in the same update.
    boss.mCaught.clear();
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin - 1;
    Update(object, S::STATE_PHASE1);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({20}));
    PlayerData::smuiHeroStateFlags = 0;
}

TEST_F(SaurianTest, ResumingAtThePhaseThreeCheckpointStartsInPhaseThreeFacingIt)
{
    GameManager::smuiCheckpointIndex = S::kPhase3Checkpoint;
    GOGameObj* object = Ready();
    EXPECT_EQ(Boss(object).GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE3));
    BUVector3 front, pos;
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &front, &pos);
    EXPECT_NEAR(pos.z, 10.0f + S::kfResumeDistance, 1e-4f);
    EXPECT_NEAR(front.z, -1.0f, 1e-4f);
}

TEST_F(SaurianTest, PhaseThreeZonesActOncePerVisitAndTheTimerThrowsTwenty)
{
    GOGameObj* object = Ready();
    Enter(object, S::STATE_PHASE3);
    RecordingSaurian& boss = Boss(object);
    boss.mCaught.clear();
    const GameObjHandle hero = Hero();

    // The first update throws 20 at once.
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({20}));
    EXPECT_GE(boss.GetAttackTimer(), S::kfAttackDelay - kFrame);
    EXPECT_LE(boss.GetAttackTimer(), S::kfAttackDelay + S::kfAttackDelaySpread);

    sInZone = {{mpDeathZone->GetHandle(), hero}, {mpStagedZone->GetHandle(), hero}};
    Update(object, S::STATE_PHASE3);
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneFallDeathKilled, S::kZoneFallDeathKilled);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneStagedFallHanded, S::kZoneStagedFallHanded);
    sInZone.clear();
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.GetZoneFlags(), 0);

    // A hero in a state that forbids the staged fall does not get it.
    PlayerData::smuiHeroStateFlags = 0x20;
    sInZone = {{mpStagedZone->GetHandle(), hero}};
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneStagedFallHanded, 0);
    PlayerData::smuiHeroStateFlags = 0;
}

static std::string Where(const char* who, GameObjHandle object)
{
    BUVector3 pos;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    char line[96];
    std::snprintf(line, sizeof line, "%s at %.2f %.2f %.2f", who, pos.x, pos.y, pos.z);
    return line;
}

// The fight from the end of phase 1 to phase 3, as the runtime would run it,
// written down as one trace: states, the messages the hero and the
// checkpoint get, and where both characters stand. The hero's transition
// animation has no length here, so the carry ends on its first step, with
// both characters at the checkpoint.
TEST_F(SaurianTest, PhaseFlowFromPhaseOneToPhaseThree)
{
    GOGameObj* object = Ready();
    RecordingSaurian& boss = Boss(object);
    std::vector<std::string> trace;
    const auto note = [&](const std::string& line) { trace.push_back(line); };
    const auto messages = [&] {
        for (const std::string& line : TakeLogicLog())
            if (line.find(" hero ") != std::string::npos || line.find(" checkpoint ") != std::string::npos)
                note(line);
    };
    const auto state = [&] { note("next " + std::to_string(boss.GetNextState(S::kLayerFight))); };
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    const auto put = [&](GameObjHandle who, float x, float z) {
        const BUVector3 where(x, 0.0f, z);
        GLAPIGameObj::SetPos(who, nullptr, &up, &at, &where);
    };

    TakeLogicLog();
    Enter(object, S::STATE_PHASE1);
    messages();
    boss.mCaught.clear();
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin - 1;
    Update(object, S::STATE_PHASE1);
    note("caught " + std::to_string(boss.mCaught.size() == 1 ? boss.mCaught[0] : 0));
    Run(object, [](RecordingSaurian& saurian) { saurian.GotoPhase2(); });
    state();

    put(Hero(), 5.0f, 0.0f);
    Enter(object, S::STATE_PHASE2);
    Update(object, S::STATE_PHASE2);
    state();
    put(Hero(), 1.5f, 0.0f);
    Update(object, S::STATE_PHASE2);
    state();

    TakeLogicLog();
    Enter(object, S::STATE_PHASE2TO3);
    messages();
    for (int step = 0; step < 3; ++step) {
        Update(object, S::STATE_PHASE2TO3);
        note(Where("saurian", object->GetHandle()));
        note(Where("hero", Hero()));
    }
    TakeLogicLog();
    boss.mCaught.clear();
    FlushAll();
    messages();
    note("caught " + std::to_string(boss.mCaught.size() == 1 ? boss.mCaught[0] : 0));
    state();

    const std::vector<std::string> golden = {
        "Message hero " + std::to_string(0x2FCDE961u),
        "caught 20",
        "next 5",
        "next 5",
        "next 6",
        "Message hero " + std::to_string(0x2F65B15Cu),
        "saurian at 0.00 0.00 0.00",
        "hero at 1.50 0.00 0.00",
        "saurian at 0.00 0.00 0.00",
        "hero at 1.50 0.00 0.00",
        "saurian at 0.00 0.00 10.00",
        "hero at 0.00 0.00 10.00",
        "Message checkpoint " + std::to_string(0xD223C55Eu),
        "caught 20",
        "next 7",
    };
    EXPECT_EQ(trace, golden);
}

} // namespace
} // namespace SaurianTest_cpp
