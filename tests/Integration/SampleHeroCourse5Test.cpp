// The hero's fifth course (a ROM of its own, written with the sample ROM):
// the input script tests/Integration/input/HeroCourse5.txt presses the pad
// buttons the course's cue objects watch, then runs him into the pool.
// - The game runs in this process on the virtual clock. Every 10 presented
//   frames, before that frame's physics step, the hero's position and main
//   module, the carried person's position, the suit worn and whether the
//   subjective view plays are taken and compared with
//   tests/Integration/golden/SampleHeroCourse5.txt: everything but the
//   positions exactly, positions within kTolerance. He stands still until
//   the script's run, so the loading time does not move what follows.
//   A run that differs leaves its trace in SampleHeroCourse5.actual.txt in
//   the test's working folder; to approve a deliberate change, check that
//   trace and copy it over the golden file.
// - Whatever the golden file says, each scene happens: the suit manager
//   dresses him in the costume and back, the base control holds its
//   factory slot and is switched off, the subjective view plays and stops,
//   the person is set down and stays behind, he jumps on the spot and
//   lands, and the water takes him over
//   (intro, out of the water, outro) and hands him back to ground movement
//   at the landing marker.
// - His sounds: the audio events his effects trigger are watched (and
//   played on). His feet (the stand-in model's legs) step as he walks and
//   runs, a step every half stride and never twice for one set-down, and
//   the jump on the spot lands once.
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"
#include "Gamelogic/BaseVantor/Manager/SuitManager.h"
#include "Gamelogic/BaseVantor/Misc/BaseVantorControl.h"
#include "Gamelogic/BaseVantor/Misc/SubjectiveViewControl.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"
#include "Gamelogic/BaseVantor/PC/VantorPettyCrimeIntro.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroBackpack.h"
#include "Gamelogic/Sample/SampleHeroCourse5Layout.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "GoldenText.h"
#include "HeroTraceTest.h"
#include "host/host.h"

namespace SampleHeroCourse5Test_cpp {

namespace {

using namespace samplehero;
using namespace samplehero::course5;

constexpr const char* kScript = "input/HeroCourse5.txt";
constexpr const char* kGolden = "golden/SampleHeroCourse5.txt";
// The script's last move ends at frame 230; he has landed well before the
// end.
constexpr unsigned int kFrames = 400;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kTraceRows = kFrames / kTraceEvery - 1;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
// A hero standing on a surface is within this of its height.
constexpr float kStanding = 0.1f;
// The person stays within this of where he was set down.
constexpr float kStaysPut = 0.01f;
// Ground movement takes over the landing with a step's slide.
constexpr float kLanded = 0.5f;

// The suit worn, as the trace shows it.
enum Suit_e : uint32_t { SUIT_NONE, SUIT_DEFAULT, SUIT_COSTUME, SUIT_OTHER };

struct SceneRow {
    int64_t frame = 0;
    BUVector3 at;
    uint32_t module = herotrace::kNoModule;
    BUVector3 backpack;
    uint32_t suit = SUIT_NONE;
    uint32_t view = 0;
    // The petty-crime intro runs in its slot.
    uint32_t intro = 0;
};

std::string Text(const SceneRow& row)
{
    char text[220];
    std::snprintf(text, sizeof text,
                  "frame %lld at %.3f %.3f %.3f module %u backpack %.3f %.3f %.3f suit %u view %u intro %u\n",
                  static_cast<long long>(row.frame), row.at.x, row.at.y, row.at.z, row.module, row.backpack.x,
                  row.backpack.y, row.backpack.z, row.suit, row.view, row.intro);
    return text;
}

bool Parse(const std::string& line, SceneRow& row)
{
    long long frame = 0;
    const int read =
        std::sscanf(line.c_str(), "frame %lld at %f %f %f module %u backpack %f %f %f suit %u view %u intro %u", &frame,
                    &row.at.x, &row.at.y, &row.at.z, &row.module, &row.backpack.x, &row.backpack.y, &row.backpack.z,
                    &row.suit, &row.view, &row.intro);
    row.frame = frame;
    return read == 11;
}

bool Near(const BUVector3& a, const BUVector3& b)
{
    return herotrace::Near(a, b, kTolerance);
}

// Same frames, modules, suits and views; positions within the tolerance.
bool Matches(const std::string& actual, const std::string& golden)
{
    return herotrace::MatchRows<SceneRow>(actual, golden, Parse, [](const SceneRow& a, const SceneRow& g) {
        return a.frame == g.frame && a.module == g.module && a.suit == g.suit && a.view == g.view &&
               a.intro == g.intro && Near(a.at, g.at) && Near(a.backpack, g.backpack);
    });
}

// The named audio events triggered, each with the frame it was triggered
// in; every call goes on, unwatched, to the game's audio.
class SoundWatch : public AudioUtilStandIn::Hooks {
public:
    struct Event {
        int64_t frame;
        uint32_t name;
    };

    void TriggerAudioEvent(const BaseArgs* record, GameObjHandle object) override
    {
        Unwatched([&] { AudioUtilStandIn::TriggerAudioEvent(record, object); });
    }
    void PlayVO(const BaseArgs* record, GameObjHandle object) override
    {
        Unwatched([&] { AudioUtilStandIn::PlayVO(record, object); });
    }
    uint32_t TriggerNamedAudioEvent(uint32_t name, GameObjHandle object, uint32_t key) override
    {
        {
            host::SystemAllocationScope system;
            mEvents.push_back({host::PresentedFrames(), name});
        }
        uint32_t sound = AudioUtilStandIn::kNoAudioHandle;
        Unwatched([&] { sound = AudioUtilStandIn::TriggerAudioEvent(name, object, key); });
        return sound;
    }
    void SetAudioVariable(uint32_t id, float value, float time, uint32_t curve, GameObjHandle object,
                          uint32_t key) override
    {
        Unwatched([&] { AudioUtilStandIn::SetAudioVariable(id, value, time, curve, object, key); });
    }
    void StopSound(uint32_t sound, float fade, uint32_t curve) override
    {
        Unwatched([&] { AudioUtilStandIn::StopSound(sound, fade, curve); });
    }

    // The frames the event of that name was triggered in.
    std::vector<int64_t> Frames(const char* name) const
    {
        std::vector<int64_t> frames;
        for (const Event& event : mEvents)
            if (event.name == BUCRCGenerate(name))
                frames.push_back(event.frame);
        return frames;
    }

private:
    template <class Call>
    void Unwatched(const Call& call)
    {
        AudioUtilStandIn::SetHooks(nullptr);
        call();
        AudioUtilStandIn::SetHooks(this);
    }

    std::vector<Event> mEvents;
};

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

BUVector3 PositionOf(GameObjHandle handle)
{
    const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(handle, false);
    return object != nullptr ? BUVector3(object->worldMatrix.GetRow(3)) : BUVector3();
}

class SampleHeroCourse5Test : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_HERO_COURSE5_DIR; }
    std::string Script() const override { return kScript; }

    void SetUp() override
    {
        HeroTraceTest::SetUp();
        AudioUtilStandIn::SetHooks(&mSounds);
    }

    void TearDown() override
    {
        AudioUtilStandIn::SetHooks(nullptr);
        HeroTraceTest::TearDown();
    }

    // Every physics step is watched; a row is taken on the first step of
    // every tenth frame.
    void OnPhysicsStep() override { Watch(); }

    void OnFrame(int64_t frame) override
    {
        herotrace::SampleRow(frame, kTraceEvery, kTraceRows, mRows, mTrace, [](SceneRow& row) { Take(row); });
    }

    // What every physics step shows: the hero's modules, the water
    // module's states, the helpers' doings.
    void Watch()
    {
        Vantor* hero = LogicOf<Vantor>(PlayerData::smPlayerInfo.mhHero);
        if (hero != nullptr) {
            mModules.insert(hero->GetCurrentMainModuleType());
            mPerchForced = mPerchForced || hero->GetPerch().IsForced();
            if (hero->GetCurrentMainModuleType() == Vantor::VNMODULE_FALLINWATER)
                mWaterStates.insert(hero->GetFallInWater().GetCurrentState(0));
        }
        if (const SampleHeroBackpack* backpack = LogicOf<SampleHeroBackpack>(Find(kBackpackName)))
            mBackpackReleases = backpack->GetReleaseCount();
        if (CompositeObjectFactory::GetFactory(BaseVantorControl::kFactorySlot) != nullptr)
            ++mFactoryFrames;
        // The placed suit manager is the one the registry names; a costume
        // leaves the player's stored suit alone.
        const GameObjHandle suits = Find(kSuitManagerName);
        if (suits != kNoGameObjHandle && Managers::smManagers[Managers::MANAGER_SUIT] != suits)
            ++mSuitUnregisteredFrames;
        if (SuitWorn() == SUIT_COSTUME)
            mStoredDuringCostume.insert(PlayerData::smPlayerInfo.muiSuitHash);
        const GameObjHandle control = Find(kBaseControlName);
        if (control != kNoGameObjHandle && GLAPIGameObj::IsActive(control, nullptr))
            ++mControlActiveFrames;
    }

    static uint32_t SuitWorn()
    {
        const SuitManager* suits = LogicOf<SuitManager>(Find(kSuitManagerName));
        if (suits == nullptr || suits->GetCurrentSuit() == kNoResourceHandle)
            return SUIT_NONE;
        const ResourceHandle worn = suits->GetCurrentSuit();
        if (worn == gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, SuitManager::kDefaultSuit))
            return SUIT_DEFAULT;
        if (worn == gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, BUCRCGenerate(kCostumeSuit)))
            return SUIT_COSTUME;
        return SUIT_OTHER;
    }

    static uint32_t ViewPlays()
    {
        AnimCueGetParams cue;
        cue.muiNameCRC = SubjectiveViewControl::kLayer;
        const ResourceHandle anim = gpAPIAnimation->AnimCueGetPlayingAnim(Find(kSubjectiveViewName), nullptr, cue);
        return anim != kNoResourceHandle ? 1 : 0;
    }

    static void Take(SceneRow& row)
    {
        const GameObjHandle handle = PlayerData::smPlayerInfo.mhHero;
        row.at = PositionOf(handle);
        if (Vantor* hero = LogicOf<Vantor>(handle)) {
            row.module = hero->GetCurrentMainModuleType();
            row.intro = hero->GetCurrentModule(VantorPettyCrimeIntro::kSlot) == &hero->GetPettyCrimeIntro() ? 1 : 0;
        }
        row.backpack = PositionOf(Find(kBackpackName));
        row.suit = SuitWorn();
        row.view = ViewPlays();
    }

    const SceneRow& At(int64_t frame) const { return mRows[static_cast<size_t>(frame / kTraceEvery - 1)]; }

    std::vector<SceneRow> mRows;
    std::string mTrace;
    std::set<uint32_t> mModules;
    std::set<uint32_t> mWaterStates;
    uint32_t mBackpackReleases = 0;
    bool mPerchForced = false;
    uint32_t mFactoryFrames = 0;
    uint32_t mControlActiveFrames = 0;
    uint32_t mSuitUnregisteredFrames = 0;
    std::set<uint32_t> mStoredDuringCostume;
    SoundWatch mSounds;
};

TEST_F(SampleHeroCourse5Test, TheScenesFollowTheGoldenTrace)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    goldentext::Expect(mTrace, kGolden, "SampleHeroCourse5.actual.txt", Matches);

    // The suit manager dressed him in the default suit on its own, in the
    // costume on X, and in his stored suit again on L.
    EXPECT_EQ(At(50).suit, SUIT_DEFAULT);
    EXPECT_EQ(At(90).suit, SUIT_COSTUME);
    EXPECT_EQ(At(190).suit, SUIT_DEFAULT);
    EXPECT_EQ(mSuitUnregisteredFrames, 0u);
    EXPECT_EQ(mStoredDuringCostume, std::set<uint32_t>{SuitManager::kDefaultSuit});
    // The base control holds its factory slot; its own object is off.
    EXPECT_GT(mFactoryFrames, 0u);
    EXPECT_EQ(mControlActiveFrames, 0u);
    // The subjective view played on B and stopped on R.
    EXPECT_EQ(At(70).view, 0u);
    EXPECT_EQ(At(100).view, 1u);
    EXPECT_EQ(At(120).view, 0u);
    // Carried on his back while he walked, until Y; then set down where he
    // stood: the person stays behind while he runs on.
    const SceneRow& carried = At(90);
    EXPECT_GT(carried.at.z, kSpawn[2] + 0.5f);
    EXPECT_GT(carried.backpack.y, carried.at.y + 1.0f);
    EXPECT_NEAR(carried.backpack.z, carried.at.z - SampleHeroBackpack::kRideBehind, kTolerance);
    EXPECT_TRUE(mModules.count(Vantor::VNMODULE_BACKPACKDROP));
    const SceneRow& dropped = At(170);
    EXPECT_EQ(dropped.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_NEAR(At(390).backpack.z, dropped.backpack.z, kStaysPut);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0);
    // Into the pool: the water module took over, sank him, leapt him out
    // and landed him; ground movement has him back at the marker.
    EXPECT_TRUE(mModules.count(Vantor::VNMODULE_FALLINWATER));
    EXPECT_EQ(mWaterStates, (std::set<uint32_t>{VantorFallInWater::STATE_INTRO, VantorFallInWater::STATE_OUTOFWATER,
                                                VantorFallInWater::STATE_OUTRO}));
    const SceneRow& end = At(270);
    EXPECT_EQ(end.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_NEAR(end.at.x, kWaterLanding[0], kLanded);
    EXPECT_NEAR(end.at.y, kWaterLanding[1], kStanding);
    EXPECT_NEAR(end.at.z, kWaterLanding[2], kLanded);
    // START reports the crime: the intro takes its slot and empties the
    // main one while the camera flies in; then the perch (a stand-in) is
    // his main module, forced to a place within reach of the perch point.
    EXPECT_EQ(At(270).intro, 0u);
    EXPECT_EQ(At(300).intro, 1u);
    EXPECT_EQ(At(300).module, Vantor::VNMODULE_NONE);
    const SceneRow& perched = At(390);
    EXPECT_EQ(perched.intro, 1u);
    EXPECT_EQ(perched.module, VantorPerch::kModuleType);
    EXPECT_TRUE(mPerchForced);
}

TEST_F(SampleHeroCourse5Test, HisFeetStepAsHeWalksAndRunsAndHisJumpLands)
{
    // The script's frames: he walks from 30 (and comes to a stop by 70),
    // stands until he jumps on the spot at 130, stands again from his
    // landing, and runs from 180 until the pool takes him at about 195.
    constexpr int64_t kWalk[2] = {30, 70};
    constexpr int64_t kStanding[2] = {kWalk[1], 180};
    constexpr int64_t kJump = 130;
    constexpr int64_t kRun[2] = {180, 200};
    constexpr int64_t kHalfStride = kStrideFrames / 2;
    ASSERT_TRUE(RunEngine());
    const std::vector<int64_t> steps = mSounds.Frames(samplesound::kFootstepEvent);
    const std::vector<int64_t> landings = mSounds.Frames(samplesound::kLandingEvent);
    std::string heard = "steps at";
    for (const int64_t frame : steps)
        heard += " " + std::to_string(frame);
    heard += "; landings at";
    for (const int64_t frame : landings)
        heard += " " + std::to_string(frame);
    SCOPED_TRACE(heard);
    const auto within = [&steps](const int64_t(&span)[2]) {
        std::vector<int64_t> in;
        for (const int64_t frame : steps)
            if (frame >= span[0] && frame < span[1])
                in.push_back(frame);
        return in;
    };

    // A foot comes down every half stride while he walks, and each once.
    const std::vector<int64_t> walk = within(kWalk);
    ASSERT_GE(walk.size(), 3u);
    EXPECT_LE(walk.front() - kWalk[0], kStrideFrames) << "his first step comes within a stride";
    for (size_t i = 1; i < walk.size(); ++i)
        EXPECT_NEAR(walk[i] - walk[i - 1], kHalfStride, 1) << "between steps " << i - 1 << " and " << i;
    // Standing, jumping and landing are no steps; running again is.
    EXPECT_TRUE(within(kStanding).empty());
    EXPECT_FALSE(within(kRun).empty());
    // The jump hands him to his fall, whose landing (a hard one) sounds
    // once, after the jump.
    EXPECT_TRUE(mModules.count(Vantor::VNMODULE_JUMP));
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_GT(landings.front(), kJump);
    EXPECT_LT(landings.front(), kStanding[1]);
}

} // namespace

} // namespace SampleHeroCourse5Test_cpp
