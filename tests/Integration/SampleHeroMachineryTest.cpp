// The hero's machinery level (a ROM of its own, written with the sample
// ROM): the input script tests/Integration/input/HeroMachinery.txt walks
// him along the lane; the level's objects do the rest from their data.
// - The game runs in this process on the virtual clock. Every kTraceEvery
//   presented frames, before that frame's physics step, a row is taken: his
//   position and main module, his health and tech points, the scripted
//   event's part and status, what the level's relays sent and heard (the
//   messages that passed), whether the hot strip's damage surface is on and
//   burns him, the crate's hit points, the photo challenge's
//   state, the view trigger's, whether he carries the civilian and where
//   it is, what its interaction offers him, and the patroller's position
//   and state. It
//   is compared with tests/Integration/golden/SampleHeroMachinery.txt:
//   everything but the positions exactly, the positions within
//   kTolerance. A run that differs
//   leaves its trace in SampleHeroMachinery.actual.txt in the test's
//   working folder; to approve a deliberate change, check that trace and
//   copy it over the golden file.
// - Whatever the golden file says, each piece of machinery ran: the zone
//   started the scripted event and the view its second part, the hot
//   strip burned him while he waited on it, the area attack hurt him (he
//   flinched, and ran on) and broke the crate, his health came back, the token
//   (a pickable) and the page (a collectible) raised his tech points, the
//   photo challenge started and reported, the
//   patroller walked its loop, and he walked up to the civilian (the
//   backpack composite), pressed his interaction button, lifted it onto his
//   back, as his child, and set it down again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectDestructible.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHumanBackPack.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectPatrol.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseGameplay/Objects/DamageSurface.h"
#include "Gamelogic/BaseGameplay/Trigger/CameraViewTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/SimpleScriptedEvents.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "GoldenText.h"
#include "HeroTraceTest.h"
#include "host/host.h"

namespace SampleHeroMachineryTest_cpp {

namespace {

using namespace samplehero::machinery;

constexpr const char* kScript = "input/HeroMachinery.txt";
constexpr const char* kGolden = "golden/SampleHeroMachinery.txt";
constexpr unsigned int kFrames = 480;
constexpr int64_t kTraceEvery = 5;
constexpr uint32_t kTraceRows = kFrames / kTraceEvery - 1;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// A walker turns for the next node within this of the one it walks to.
constexpr float kNodeReached = 2.0f;

// The relays whose doings the trace shows, in its order.
constexpr const char* kRelays[] = {kScriptCueName, kScriptListenerName, kBlastCueName,
                                   kTokenName,     kChallengeDoneName,  kChallengeReportName};
constexpr size_t kRelayCount = std::size(kRelays);

struct Relayed {
    uint32_t fired = 0;
    uint32_t heard = 0;
};

struct MachineryRow {
    int64_t frame = 0;
    BUVector3 at;
    uint32_t module = herotrace::kNoModule;
    uint32_t health = 0;
    uint32_t techPoints = 0;
    int32_t scriptedPart = -1;
    uint32_t scriptedStatus = 0;
    Relayed relays[kRelayCount];
    // The hot strip's surfaces are registered; the damage-surface manager
    // holds him as touching one.
    uint32_t hotRegistered = 0;
    uint32_t burning = 0;
    uint32_t crateHitPoints = kNone;
    uint32_t crateActive = 0;
    uint32_t challengeActive = 0;
    uint32_t challengeCompleted = 0;
    uint32_t viewState = kNone;
    uint32_t carried = 0;
    uint32_t civilianOnHero = 0;
    uint32_t civilianState = kNone;
    // What its interaction offers him (the interactive module's state).
    uint32_t offer = kNone;
    BUVector3 civilian;
    BUVector3 patrol;
    uint32_t patrolState = kNone;
};

std::string Text(const MachineryRow& row)
{
    std::ostringstream text;
    char head[160];
    std::snprintf(head, sizeof head, "frame %lld at %.3f %.3f %.3f module %u health %u tp %u scripted %d %u",
                  static_cast<long long>(row.frame), row.at.x, row.at.y, row.at.z, row.module, row.health,
                  row.techPoints, row.scriptedPart, row.scriptedStatus);
    text << head << " relays";
    for (const Relayed& relay : row.relays)
        text << ' ' << relay.fired << '/' << relay.heard;
    text << " hot " << row.hotRegistered << ' ' << row.burning;
    text << " crate " << static_cast<int64_t>(static_cast<int32_t>(row.crateHitPoints)) << ' ' << row.crateActive
         << " challenge " << row.challengeActive << ' ' << row.challengeCompleted << " view "
         << static_cast<int64_t>(static_cast<int32_t>(row.viewState)) << " carry " << row.carried << ' '
         << row.civilianOnHero << ' ' << static_cast<int64_t>(static_cast<int32_t>(row.civilianState)) << ' '
         << static_cast<int64_t>(static_cast<int16_t>(row.offer));
    char civilian[96];
    std::snprintf(civilian, sizeof civilian, " civilian %.3f %.3f %.3f", row.civilian.x, row.civilian.y,
                  row.civilian.z);
    text << civilian;
    char patrol[96];
    std::snprintf(patrol, sizeof patrol, " patrol %.3f %.3f %.3f %d\n", row.patrol.x, row.patrol.y, row.patrol.z,
                  static_cast<int32_t>(row.patrolState));
    text << patrol;
    return text.str();
}

// The two positions apart (the hero's, the patroller's), every other word
// of a row.
bool Parse(const std::string& line, MachineryRow& row, std::string& rest)
{
    long long frame = 0;
    int consumed = 0;
    if (std::sscanf(line.c_str(), "frame %lld at %f %f %f %n", &frame, &row.at.x, &row.at.y, &row.at.z, &consumed) != 4)
        return false;
    row.frame = frame;
    rest = line.substr(static_cast<size_t>(consumed));
    const size_t patrol = rest.find(" patrol ");
    if (patrol == std::string::npos)
        return false;
    int state = 0;
    if (std::sscanf(rest.c_str() + patrol, " patrol %f %f %f %d", &row.patrol.x, &row.patrol.y, &row.patrol.z,
                    &state) != 4)
        return false;
    row.patrolState = static_cast<uint32_t>(state);
    rest.resize(patrol);
    const size_t civilian = rest.find(" civilian ");
    if (civilian == std::string::npos || std::sscanf(rest.c_str() + civilian, " civilian %f %f %f", &row.civilian.x,
                                                     &row.civilian.y, &row.civilian.z) != 3)
        return false;
    rest.resize(civilian);
    return true;
}

bool Near(const BUVector3& a, const BUVector3& b)
{
    return herotrace::Near(a, b, kTolerance);
}

// A parsed row with the words compared exactly.
struct ParsedRow {
    MachineryRow row;
    std::string rest;
};

bool Matches(const std::string& actual, const std::string& golden)
{
    return herotrace::MatchRows<ParsedRow>(
        actual, golden, [](const std::string& line, ParsedRow& parsed) { return Parse(line, parsed.row, parsed.rest); },
        [](const ParsedRow& a, const ParsedRow& g) {
            return a.row.frame == g.row.frame && a.rest == g.rest && a.row.patrolState == g.row.patrolState &&
                   Near(a.row.at, g.row.at) && Near(a.row.civilian, g.row.civilian) &&
                   Near(a.row.patrol, g.row.patrol);
        });
}

template <class Logic>
Logic* LogicOf(GameObjHandle handle)
{
    const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(handle, false);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<Logic*>(object->logicInstances->GetLogic());
}

GameObjHandle Find(const char* name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
}

class SampleHeroMachineryTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_HERO_MACHINERY_DIR; }
    std::string Script() const override { return kScript; }

    void TearDown() override
    {
        // The managers' statics outlive the run's objects.
        HealthManager::smuiCurrentHealth = 0;
        HealthManager::smuiMaxHealth = 0;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        // The save slot records what the run did (the page taken, the photo
        // challenge completed); the level has no save manager to renew it,
        // so the next run would start with both done. Renewed as a new game
        // would, its guard word kept.
        if (AllGameSaveData* slot = SaveGameManager::GetCurSlotData()) {
            const uint32_t guard = slot->muiGuard;
            *slot = AllGameSaveData{};
            slot->muiGuard = guard;
        }
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        herotrace::SampleRow(frame, kTraceEvery, kTraceRows, mRows, mTrace, [](MachineryRow& row) { Take(row); });
    }

    static void Take(MachineryRow& row)
    {
        const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
        if (const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(hero, false))
            row.at = object->worldMatrix.GetRow(3);
        if (const Vantor* vantor = LogicOf<Vantor>(hero))
            row.module = vantor->GetCurrentMainModuleType();
        row.health = HealthManager::smuiCurrentHealth;
        row.techPoints = PlayerData::smPlayerInfo.muiTechPoints;
        if (const SimpleScriptedEvents* scripted = LogicOf<SimpleScriptedEvents>(Find(kScriptedName))) {
            row.scriptedPart = scripted->GetCurrentEvent();
            row.scriptedStatus = scripted->GetStatus();
        }
        for (size_t i = 0; i < kRelayCount; ++i)
            if (const SampleRelay* relay = LogicOf<SampleRelay>(Find(kRelays[i])))
                row.relays[i] = {relay->GetFiredCount(), relay->GetReceivedCount()};
        if (const DamageSurface* hot = LogicOf<DamageSurface>(Find(kHotFloorName)))
            row.hotRegistered = hot->IsRegistered() ? 1 : 0;
        for (const DamagedObjectData& damaged : DamageSurfaceManager::smpDamagedObjects)
            row.burning = row.burning || (hero != kNoGameObjHandle && damaged.mhObject == hero);
        const GameObjHandle crate = Find(kCrateName);
        if (const CompositeObject* composite = LogicOf<CompositeObject>(crate)) {
            const CompositeObjectModuleData& modules = composite->GetModuleData();
            if (modules.muiCount != 0)
                row.crateHitPoints =
                    static_cast<const CompositeObjectDestructible*>(modules.mapModules[0])->GetHitPoints();
        }
        row.crateActive = crate != kNoGameObjHandle && GLAPIGameObj::IsActive(crate, nullptr) ? 1 : 0;
        if (const PhotoChallengeManager* photo = LogicOf<PhotoChallengeManager>(Find(kPhotoManagerName))) {
            if (photo->GetChallengeCount() != 0) {
                row.challengeActive = photo->GetTable()[0].mbActive;
                row.challengeCompleted = photo->GetTable()[0].mbCompleted;
            }
        }
        const GameObjHandle patroller = Find(kPatrolName);
        if (const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(patroller, false))
            row.patrol = object->worldMatrix.GetRow(3);
        if (CompositeObject* composite = LogicOf<CompositeObject>(patroller)) {
            const CompositeObjectModuleData& modules = composite->GetModuleData();
            if (modules.muiCount != 0)
                row.patrolState =
                    static_cast<CompositeObjectPatrol*>(modules.mapModules[0])->GetPatrol().GetCurrentState(0);
        }
        if (const CameraViewTrigger* view = LogicOf<CameraViewTrigger>(Find(kViewTriggerName)))
            row.viewState = view->GetCurrentState(0);
        const GameObjHandle civilian = Find(kCivilianName);
        row.carried = PlayerData::smPlayerInfo.mbBackPackOn != 0 && PlayerData::smPlayerInfo.mhBackPack == civilian;
        row.civilianOnHero = civilian != kNoGameObjHandle && GLAPIGameObj::GetParent(civilian, nullptr) == hero ? 1 : 0;
        if (const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(civilian, false))
            row.civilian = object->worldMatrix.GetRow(3);
        if (CompositeObject* composite = LogicOf<CompositeObject>(civilian)) {
            const CompositeObjectModuleData& modules = composite->GetModuleData();
            if (modules.muiCount != 0) {
                HumanBackPackModule& backpack =
                    static_cast<CompositeObjectHumanBackPack*>(modules.mapModules[0])->GetModule();
                row.civilianState = backpack.GetCurrentState(HumanBackPackModule::kStateSlot);
                row.offer = backpack.GetInteraction().GetCurrentState(InteractiveObjectModule::kStateSlot);
            }
        }
    }

    std::vector<MachineryRow> mRows;
    std::string mTrace;
};

TEST_F(SampleHeroMachineryTest, TheMachineryFollowsTheGoldenTrace)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    goldentext::Expect(mTrace, kGolden, "SampleHeroMachinery.actual.txt", Matches);

    // The relays in the trace's order.
    enum : size_t { SCRIPT_CUE, SCRIPT_LISTENER, BLAST, TOKEN, CHALLENGE_DONE, REPORT };
    const MachineryRow& first = mRows.front();
    const MachineryRow& last = mRows.back();
    EXPECT_EQ(first.health, kMaxHealth);
    EXPECT_EQ(first.crateHitPoints, kCrateHitPoints);
    EXPECT_EQ(first.scriptedPart, SimpleScriptedEvents::kNoEvent);
    bool partOneAlone = false, hurt = false, challengeOpen = false, burnedWaiting = false, flinched = false;
    float patrolFarthestZ = first.patrol.z, patrolFarthestX = first.patrol.x, patrolBackZ = first.patrol.z;
    uint32_t lowest = kMaxHealth;
    for (const MachineryRow& row : mRows) {
        partOneAlone = partOneAlone || (row.scriptedPart == 0 && row.relays[SCRIPT_LISTENER].heard == 2);
        hurt = hurt || row.health < kMaxHealth;
        burnedWaiting = burnedWaiting || (row.burning == 1 && row.relays[BLAST].fired == 0 && row.health < kMaxHealth &&
                                          (kMaxHealth - row.health) % uint32_t(kHotDamage) == 0);
        flinched = flinched || row.module == Vantor::VNMODULE_HURT;
        lowest = std::min(lowest, row.health);
        challengeOpen = challengeOpen || (row.challengeActive == 1 && row.challengeCompleted == 0);
        patrolFarthestZ = std::max(patrolFarthestZ, row.patrol.z);
        // The nearest it came back to the first node since it was farthest out.
        if (row.patrol.x > patrolFarthestX) {
            patrolFarthestX = row.patrol.x;
            patrolBackZ = row.patrol.z;
        }
        patrolBackZ = std::min(patrolBackZ, row.patrol.z);
    }
    // The zone played the scripted event's first part to its end, the view
    // its second: each start and end heard by the listener.
    EXPECT_TRUE(partOneAlone);
    EXPECT_EQ(last.scriptedPart, 1);
    EXPECT_EQ(last.scriptedStatus, SimpleScriptedEvents::STATUS_IDLE);
    EXPECT_EQ(last.relays[SCRIPT_CUE].fired, 2u);
    EXPECT_EQ(last.relays[SCRIPT_LISTENER].heard, 4u);
    // The hot strip burned him, by its damage a tick, while he waited on it
    // before the blast; the blast cost him more and threw him into a flinch,
    // out of which he ran on; all of it came back; the crate broke.
    EXPECT_EQ(first.hotRegistered, 1u);
    EXPECT_TRUE(burnedWaiting);
    EXPECT_EQ(last.burning, 0u);
    EXPECT_TRUE(hurt);
    EXPECT_TRUE(flinched);
    EXPECT_NE(last.module, static_cast<uint32_t>(Vantor::VNMODULE_HURT));
    EXPECT_LT(lowest, kMaxHealth - uint32_t(kBlastDamage));
    EXPECT_EQ(last.health, kMaxHealth);
    EXPECT_EQ(last.relays[BLAST].fired, 1u);
    EXPECT_EQ(last.crateHitPoints, 0u);
    EXPECT_EQ(last.crateActive, 0u);
    // The token and the page paid their tech pieces once, the page taken
    // for good.
    EXPECT_EQ(last.relays[TOKEN].fired, 1u);
    EXPECT_EQ(last.techPoints, 2 * kTechPiecePoints);
    EXPECT_TRUE(SaveDataManager::WasCollectiblePickedUp(BUCRCGenerate(kPageName)));
    // The challenge started, was reported done, and told its object so.
    EXPECT_TRUE(challengeOpen);
    EXPECT_EQ(last.challengeCompleted, 1u);
    EXPECT_EQ(last.challengeActive, 0u);
    EXPECT_EQ(last.relays[REPORT].fired, 1u);
    EXPECT_EQ(last.relays[CHALLENGE_DONE].fired, 1u);
    EXPECT_EQ(last.viewState, CameraViewTrigger::STATE_DONE);
    // The patroller walked its loop: from the first node to the second,
    // over to the third and back towards the first, patrolling throughout.
    EXPECT_NEAR(first.patrol.x, kPatrolNodes[0][0], kNodeReached);
    EXPECT_NEAR(first.patrol.z, kPatrolNodes[0][2], kNodeReached);
    EXPECT_GT(patrolFarthestZ, kPatrolNodes[1][2] - kNodeReached);
    EXPECT_GT(patrolFarthestX, kPatrolNodes[2][0] - kNodeReached);
    EXPECT_LT(patrolBackZ, patrolFarthestZ - kNodeReached);
    EXPECT_NEAR(patrolBackZ, kPatrolNodes[0][2], kNodeReached);
    EXPECT_EQ(last.patrolState, HumanPatrol::STATE_PATROLLING);
    // The civilian offered him its interaction once he stood beside it;
    // his press had him turn to it (his interaction module) and it was
    // lifted (its pick-up) onto his back, as his child, where it rode with
    // him; set down (his drop module, its own drop) off his hierarchy, it
    // stood on the ground again, offering itself once more.
    bool offered = false, interacted = false, liftedAfter = false, rode = false, setDown = false;
    for (const MachineryRow& row : mRows) {
        offered = offered || (row.offer == InteractiveObjectModule::STATE_CAN_INTERACT && row.carried == 0);
        interacted = interacted || (offered && row.module == Vantor::VNMODULE_INTERACTION);
        liftedAfter = liftedAfter || (interacted && row.civilianState == HumanBackPackModule::STATE_PICK_UP);
        rode = rode || (liftedAfter && row.carried == 1 && row.civilianOnHero == 1 &&
                        row.civilianState == HumanBackPackModule::STATE_BACK_PACKING && Near(row.civilian, row.at));
        setDown = setDown || (rode && row.module == Vantor::VNMODULE_BACKPACKDROP && row.civilianOnHero == 0 &&
                              row.civilianState == HumanBackPackModule::STATE_DROP);
    }
    EXPECT_EQ(first.carried, 0u);
    EXPECT_EQ(first.civilianState, HumanBackPackModule::STATE_GROUND);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(interacted);
    EXPECT_TRUE(liftedAfter);
    EXPECT_TRUE(rode);
    EXPECT_TRUE(setDown);
    EXPECT_EQ(last.carried, 0u);
    EXPECT_EQ(last.civilianOnHero, 0u);
    EXPECT_EQ(last.civilianState, HumanBackPackModule::STATE_GROUND);
    EXPECT_NE(last.offer, static_cast<uint32_t>(InteractiveObjectModule::STATE_DONE));
}

// Run again in the same process, as the next test would be (set up anew,
// what a new process would start with renewed by the fixture: the shared
// generator, the save slot), the level follows the same trace, row for row:
// nothing of the first run's game state leads the second astray.
TEST_F(SampleHeroMachineryTest, ASecondRunInTheSameProcessFollowsTheSameTrace)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows);
    const std::string first = mTrace;
    TearDown();
    SetUp();
    mRows.clear();
    mTrace.clear();
    ASSERT_TRUE(RunEngine());
    EXPECT_EQ(mTrace, first);
}

} // namespace

} // namespace SampleHeroMachineryTest_cpp
