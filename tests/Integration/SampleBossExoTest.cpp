// The exo-suit boss's arena run as the game runs it: the boss starts its
// fight with the Saurian as the package is set up and plants itself at its
// fight centre; the hero walks round behind it and web-rushes onto its
// ghost, wins the struggle (mashing the attack button through its rounds,
// then the finisher's button in its window), rushes it again in phase 3,
// wins again, and in phase 4 presses the attack button through the seven
// linked attacks until the boss tells the object that heard its start that
// the fight is over. A run's trace (one row every ten frames) is compared
// with a golden file; a run that differs leaves its trace in
// SampleBossExo.actual.txt in the test's working folder.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/Vantor_ExoDorrikWebRush.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleBossArenaExoLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "HeroTraceTest.h"

namespace SampleBossExoTest_cpp {

namespace {

using namespace samplehero::exo;

constexpr const char* kScript = "input/BossExo.txt";
constexpr const char* kGolden = "golden/SampleBossExo.txt";
constexpr unsigned int kFrames = 840;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// A layer running no state.
constexpr uint32_t kState16None = 0xFFFF;
// The arena's struggles run two rounds before the finisher.
constexpr uint32_t kRounds = 2;

template <class T>
T* LogicOf(const char* name)
{
    const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
    const GOGameObj* object = handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<T*>(object->logicInstances->GetLogic());
}

// The slot (priority times layers plus layer) the active camera holds in
// the camera manager's table; kNone without one.
uint32_t ActiveCameraSlot()
{
    const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(CameraManager::smhMyHandle, false);
    if (object == nullptr || object->logicInstances == nullptr)
        return kNone;
    const auto* manager = static_cast<const CameraManager*>(object->logicInstances->GetLogic());
    const GameObjHandle active = manager->GetActiveCamera();
    if (active == kNoGameObjHandle)
        return kNone;
    for (uint32_t priority = 0; priority < Enums::CAMERA_PRIORITY_COUNT; ++priority)
        for (uint32_t layer = 0; layer < Enums::CAMERA_LAYER_COUNT; ++layer)
            if (manager->GetSlot(priority, layer) == active)
                return priority * Enums::CAMERA_LAYER_COUNT + layer;
    return kNone;
}

// What the checks read of a frame.
struct Snapshot {
    int64_t frame = 0;
    uint32_t phase = kNone;
    uint32_t move = kNone;
    uint32_t round = 0;
    uint32_t attacks = 0;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t fightOver = 0;
};

class SampleBossExoTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_EXO_DIR; }
    std::string Script() const override { return kScript; }

    void TearDown() override
    {
        ExoDorrik::sbFlipSide = false;
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        if (frame % kTraceEvery != 0)
            return;
        Snapshot snapshot;
        snapshot.frame = frame;
        char text[256];
        std::snprintf(text, sizeof text, "frame %lld", static_cast<long long>(frame));
        std::string row = text;
        if (const ExoDorrik* boss = LogicOf<ExoDorrik>(kBossName)) {
            snapshot.phase = boss->GetCurrentState(ExoDorrik::LAYER_PHASE);
            snapshot.move = boss->GetCurrentState(ExoDorrik::LAYER_MOVE);
            snapshot.round = boss->GetWebRushRound();
            snapshot.attacks = boss->GetAttackCount();
            std::snprintf(text, sizeof text, " boss phase %d move %d shoot %d round %u attacks %u",
                          static_cast<int>(snapshot.phase), static_cast<int>(snapshot.move),
                          static_cast<int>(boss->GetCurrentState(ExoDorrik::LAYER_SHOOTING)), snapshot.round,
                          snapshot.attacks);
            row += text;
        }
        const GOGameObj* hero = GOGameObjMgrBC::ResolveHandle(PlayerData::smPlayerInfo.mhHero, false);
        if (hero != nullptr) {
            const BUVector3 at = hero->worldMatrix.GetRow(3);
            const Vantor* logic = hero->logicInstances != nullptr
                                      ? static_cast<const Vantor*>(hero->logicInstances->GetLogic())
                                      : nullptr;
            snapshot.heroModule = logic != nullptr ? logic->GetCurrentMainModuleType() : herotrace::kNoModule;
            std::snprintf(text, sizeof text, " hero %.2f %.2f %.2f module %d health %u", at.x, at.y, at.z,
                          static_cast<int>(snapshot.heroModule), HealthManager::smuiCurrentHealth);
            row += text;
        }
        if (const SampleRelay* notify = LogicOf<SampleRelay>(kNotifyName)) {
            snapshot.fightOver = notify->GetLastReceived() == ExoDorrik::kMsgFightOver ? 1u : 0u;
            std::snprintf(text, sizeof text, " over %u", snapshot.fightOver);
            row += text;
        }
        std::snprintf(text, sizeof text, " camera %d\n", static_cast<int>(ActiveCameraSlot()));
        row += text;
        mTrace += row;
        mSnapshots.push_back(snapshot);
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
};

// The stages of the fight in the order they come, each a boss phase (or
// none) and the state of its movement layer; each must be seen, in turn.
struct Stage {
    const char* name;
    uint32_t phase;
    uint32_t move;
};
constexpr Stage kStages[] = {
    {"phase 1", ExoDorrik::STATE_PHASE1, ExoDorrik::STATE_MOVE},
    {"struggle after phase 1", kState16None, ExoDorrik::STATE_WEBRUSH_AFTER_PHASE1},
    {"its ending", kState16None, ExoDorrik::STATE_WEBRUSH_END_AFTER_PHASE1},
    {"phase 3", ExoDorrik::STATE_PHASE3, ExoDorrik::STATE_MOVE},
    {"struggle after phase 3", kState16None, ExoDorrik::STATE_WEBRUSH_AFTER_PHASE3},
    {"its ending", kState16None, ExoDorrik::STATE_WEBRUSH_END_AFTER_PHASE3},
    {"phase 4", ExoDorrik::STATE_PHASE4, kState16None},
    {"over", kState16None, kState16None},
};

TEST_F(SampleBossExoTest, TheHeroRushesTheBossTwiceAndBeatsItThroughPhaseFour)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossExo.actual.txt",
                       [](const std::string& a, const std::string& g) { return fighttrace::Matches(a, g); });

    size_t next = 0;
    for (const Snapshot& snapshot : mSnapshots)
        if (next < std::size(kStages) && snapshot.phase == kStages[next].phase && snapshot.move == kStages[next].move)
            ++next;
    EXPECT_EQ(next, std::size(kStages)) << "the fight stopped before "
                                        << kStages[std::min(next, std::size(kStages) - 1)].name << "\n"
                                        << mTrace;
    // The boss held the hero in its own module through each struggle, and
    // both struggles ran their rounds before the finisher.
    for (const Snapshot& snapshot : mSnapshots) {
        if (snapshot.move == ExoDorrik::STATE_WEBRUSH_AFTER_PHASE1 ||
            snapshot.move == ExoDorrik::STATE_WEBRUSH_AFTER_PHASE3) {
            EXPECT_EQ(snapshot.heroModule, Vantor_ExoDorrikWebRush::kModuleType) << "frame " << snapshot.frame;
        }
        if (snapshot.move == ExoDorrik::STATE_WEBRUSH_END_AFTER_PHASE1 ||
            snapshot.move == ExoDorrik::STATE_WEBRUSH_END_AFTER_PHASE3) {
            EXPECT_EQ(snapshot.round, kRounds) << "frame " << snapshot.frame;
        }
    }
    // Seven presses, seven attacks, and the object that heard the start was
    // told the fight is over.
    const Snapshot& last = mSnapshots.back();
    EXPECT_EQ(last.attacks, ExoDorrik::kPhase4AttackCount);
    EXPECT_EQ(last.fightOver, 1u);
}

} // namespace

} // namespace SampleBossExoTest_cpp
