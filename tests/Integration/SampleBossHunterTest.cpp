// The hunter's arena run as the game runs it: once the package is set up
// the hunter control starts its fight phase, sets the hunter up over the
// street (its height map and waypoints loaded by the street control) and
// activates it; the hunter makes for a wall, then flies in front of the
// hero as he walks up the street, is spotted by his camera and offers him
// its first web-rush point; he rushes to it, the point counts the hit and
// the boss bar drops to half. Back in front of him, the hunter offers its
// second point; the rush to it counts the last hit: the bar empties, the
// hunter crashes into the street, explodes and dies. A run's trace (one
// row every ten frames) is compared with a golden file; a run that differs
// leaves its trace in SampleBossHunter.actual.txt in the test's working
// folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleBossArenaHunterLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossHunterTest_cpp {

namespace {

using namespace samplehero::hunterarena;

constexpr const char* kScript = "input/BossHunter.txt";
constexpr const char* kGolden = "golden/SampleBossHunter.txt";
constexpr unsigned int kFrames = 600;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The frame, once the package is set up, at which the points' blocks are read.
constexpr int64_t kGhostCheckFrame = 10;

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

// The first of the object's own parameter blocks; null without one.
const BaseArgs* FirstBlockOf(const char* name)
{
    const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
    const GOGameObj* object = handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
    const GLParamBlock* block =
        object != nullptr ? GLParamBlockArray::GetPresentBlock(object->paramBlocks, 0) : nullptr;
    return block != nullptr ? block->GetData() : nullptr;
}

// What the checks read of a frame.
struct Snapshot {
    int64_t frame = 0;
    uint32_t move = kNone;
    uint32_t fight = kNone;
    uint32_t flags = 0;
    uint32_t hits = 0;
    float x = 0.0f;
    float y = 0.0f;
    // The boss bar's value (where its fill goes); -1 without the bar.
    float bar = -1.0f;
};

class SampleBossHunterTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_HUNTER_DIR; }
    std::string Script() const override { return kScript; }

    void OnFrame(int64_t frame) override
    {
        if (frame % kTraceEvery != 0)
            return;
        Snapshot snapshot;
        snapshot.frame = frame;
        char text[256];
        std::snprintf(text, sizeof text, "frame %lld", static_cast<long long>(frame));
        std::string row = text;
        if (const Hunter* hunter = LogicOf<Hunter>(kHunterName)) {
            snapshot.move = hunter->GetCurrentState(Hunter::SLOT_MOVE);
            snapshot.fight = hunter->GetCurrentState(Hunter::SLOT_FIGHT);
            snapshot.flags = hunter->GetHunterFlags();
            snapshot.hits = hunter->GetWebRushHits();
            const BXVector3 at = hunter->GetFrame().GetRow(3);
            snapshot.x = at.x;
            snapshot.y = at.y;
            // Where it flies differs a little from run to run: the checks
            // read it, the trace does not.
            std::snprintf(text, sizeof text, " hunter move %d fight %d flags %06X damage %u rushes %u",
                          static_cast<int>(snapshot.move), static_cast<int>(snapshot.fight), snapshot.flags,
                          hunter->GetDamage(), hunter->GetWebRushHits());
            row += text;
        }
        const GOGameObj* hero = GOGameObjMgrBC::ResolveHandle(PlayerData::smPlayerInfo.mhHero, false);
        if (hero != nullptr) {
            const Vantor* logic = hero->logicInstances != nullptr
                                      ? static_cast<const Vantor*>(hero->logicInstances->GetLogic())
                                      : nullptr;
            const uint32_t module = logic != nullptr ? logic->GetCurrentMainModuleType() : herotrace::kNoModule;
            // Where he ends after striking the flying hunter differs a little
            // from run to run too: the trace leaves his position out.
            std::snprintf(text, sizeof text, " hero module %d health %u", static_cast<int>(module),
                          HealthManager::smuiCurrentHealth);
            row += text;
        }
        if (const GOGameObj* bar = fighttrace::Object(samplehero::hud::kBossBarName);
            bar != nullptr && bar->logicInstances != nullptr)
            snapshot.bar =
                static_cast<const HUDHealthBarDestroyer*>(bar->logicInstances->GetLogic())->GetHealth().mfTarget;
        std::snprintf(text, sizeof text, " bar %.2f camera %d\n", snapshot.bar, static_cast<int>(ActiveCameraSlot()));
        row += text;
        mTrace += row;
        mSnapshots.push_back(snapshot);
        if (frame == kGhostCheckFrame)
            for (const char* point : kPointNames)
                mPointsWithGhost += WebRushGhostParams::From(FirstBlockOf(point)) != nullptr ? 1 : 0;
    }

    uint32_t mPointsWithGhost = 0;
    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
};

// The stages of the fight in the order they come, each a state of the
// movement slot and of the fight slot, the flags set by then and the
// counted web-rush hits; each must be seen, in turn.
struct Stage {
    const char* name;
    uint32_t move;
    uint32_t fight;
    uint32_t flags;
    uint32_t hits;
};
constexpr Stage kStages[] = {
    {"activated, making for a wall", Hunter::STATE_FLY_TO_WALL, Hunter::STATE_FIGHT_CAT_AND_MOUSE, 0, 0},
    {"spotted by the camera", Hunter::STATE_FLY_IN_FRONT_VN, Hunter::STATE_FIGHT_CAT_AND_MOUSE, Hunter::kFlagSpotted,
     0},
    {"offering its point", Hunter::STATE_FLY_IN_FRONT_VN, Hunter::STATE_FIGHT_CAT_AND_MOUSE,
     Hunter::kFlagSpotted | Hunter::kFlagPointOffered, 0},
    {"struck by the rush, in front of him again", Hunter::STATE_FLY_IN_FRONT_VN, Hunter::STATE_FIGHT_CAT_AND_MOUSE,
     Hunter::kFlagSpotted, 1},
    {"back, offering its next point", Hunter::STATE_FLY_IN_FRONT_VN, Hunter::STATE_FIGHT_CAT_AND_MOUSE,
     Hunter::kFlagSpotted | Hunter::kFlagPointOffered, 1},
    {"struck by the last rush, crashing", Hunter::STATE_STREET_CRASH, Hunter::kNoState, Hunter::kFlagUnavailable, 2},
    {"exploding", Hunter::STATE_EXPLOSION, Hunter::kNoState, Hunter::kFlagUnavailable, 2},
    {"dead", Hunter::STATE_DEAD, Hunter::kNoState, Hunter::kFlagUnavailable, 2},
    {"defeated, its states all ended", Hunter::kNoState, Hunter::kNoState, 0, 2},
};

bool Reached(const Snapshot& snapshot, const Stage& stage)
{
    return snapshot.move == stage.move && snapshot.fight == stage.fight &&
           (snapshot.flags & stage.flags) == stage.flags && snapshot.hits == stage.hits;
}

TEST_F(SampleBossHunterTest, TwoRushesToItsPointsBringTheHunterDownToItsDefeat)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossHunter.actual.txt",
                       [](const std::string& a, const std::string& g) { return fighttrace::Matches(a, g); });

    size_t next = 0;
    for (const Snapshot& snapshot : mSnapshots)
        if (next < std::size(kStages) && Reached(snapshot, kStages[next]))
            ++next;
    EXPECT_EQ(next, std::size(kStages)) << "the fight stopped before "
                                        << kStages[std::min(next, std::size(kStages) - 1)].name << "\n"
                                        << mTrace;
    // Flying in front of the hero, the hunter stays over the street, between
    // the buildings.
    for (const Snapshot& snapshot : mSnapshots) {
        if (snapshot.move == Hunter::STATE_FLY_IN_FRONT_VN) {
            EXPECT_LT(std::abs(snapshot.x), kStreetHalfWidth) << "frame " << snapshot.frame;
        }
    }
    // The crash brings it down from its flight onto the street: its centre
    // comes no higher above the floor than it lies above its own origin.
    float lowestInCrash = std::numeric_limits<float>::max();
    for (const Snapshot& snapshot : mSnapshots)
        if (snapshot.move == Hunter::STATE_STREET_CRASH)
            lowestInCrash = std::min(lowestInCrash, snapshot.y);
    EXPECT_LT(lowestInCrash, samplehero::kFloorY + Hunter::kfCentreHeight);
    // Each point runs the relay that counts the landing and keeps its own
    // ghost block beside the relay's record.
    EXPECT_EQ(mPointsWithGhost, std::size(kPointNames));
    // The boss bar, full as the hunter comes, halves at the first counted
    // hit and empties as it crashes.
    std::vector<float> bars;
    for (const Snapshot& snapshot : mSnapshots)
        if (bars.empty() || bars.back() != snapshot.bar)
            bars.push_back(snapshot.bar);
    EXPECT_EQ(bars, std::vector<float>({1.0f, kBarAfterFirstHit, 0.0f})) << mTrace;
}

} // namespace

} // namespace SampleBossHunterTest_cpp
