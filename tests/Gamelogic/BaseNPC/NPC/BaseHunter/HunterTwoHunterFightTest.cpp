// A whole fight against one wave of two hunters under their control, in a
// street between two building walls over a flat street map: the hunters
// are spotted, go onto the walls, one slams a real shock wave, the first is
// driven through the web-rush phase and both are beaten by web-rush hits,
// crash, explode and die, which ends the phase. The golden trace holds the
// hunters' state changes, the wall graph every two seconds and the
// messages and lists the level sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "HunterStreetWalls.h"
#include "Integration/GoldenText.h"

namespace HunterTwoHunterFightTest_cpp {

using namespace huntertest;

// Set as the game's current section and given to the control's only phase; the two have to agree
// for the wave to belong to the running section.
constexpr uint32_t kSection = 3;
constexpr uint32_t kShockName = 0x5C0C0002;
constexpr uint32_t kMapSize = 200;
constexpr float kMapOrigin = -100.0f;
// A fighting module that allows walls and the camera focus.
constexpr uint32_t kHeroFightModule = 17;
// Indexed by the state value, so the order has to follow Hunter's state constants. A new state
// needs a name in its place here: a missing one leaves a null pointer that Take would append to a
// string. The names are part of the golden text.
const char* const kStateNames[Hunter::STATE_COUNT] = {"Enabled",        "FlyInFrontVN", "FlyToHidePos", "FlyToWall",
                                                      "FlyToShockWave", "FlyToFleePos", "FollowRoads",  "WalkOnWall",
                                                      "StreetCrash",    "ShockWave",    "Explosion",    "Dead",
                                                      "CatAndMouse",    "VNOnMe",       "SFXFly",       "SFXGround"};

// The test sends messages and hits between calls of Run. Run steps the hunters, the control and
// the live copies, and after each frame Take moves the rig's trace and the hunters' state changes
// through Line into mGolden, which is compared once at the end.
class HunterTwoHunterFightTest : public HunterRig {
protected:
    void SetUp() override
    {
        HunterRig::SetUp();
        ResetWallGraph();
        // A fixed seed makes the random choices repeat, without which the golden text could not
        // match from run to run.
        MathUtil::smRandGen.SetSeed(1234);
        mpWalls.emplace();

        mMaps.emplace();
        const std::vector<uint8_t> flat(kMapSize * kMapSize, 0);
        const ResourceHandle map = mMaps->Single(kMapSize, kMapSize, flat, 0.0f, 255.0f, kMapOrigin, kMapOrigin);
        ASSERT_EQ(mHeightMap.Initialize(map), 1);

        InstallRenderCamera();
        // Every position maps to the same screen point, so on-screen checks do not depend on where
        // the hunters or the camera are.
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3&, uint32_t, BUVector3& out) {
            out = BUVector3(0.6f, 0.5f, 0.0f);
        };
        const BUVector3 up(0, 1, 0);
        const BUVector3 at(0, 0, 1);
        const BUVector3 position(0, 5, -15);
        // The camera looks along +z from z -15, which puts the hero, at z -5, 10 units in front of
        // it.
        GLAPIGameObj::SetPos(mhRenderCamera, nullptr, &up, &at, &position);

        mbRealCopies = true;
        InstallShockCopies();
        mpShockTemplate = Recorder("template", GAMEOBJ_BASE, kShockName);

        BXMatrix4 hero;
        hero.SetRow(0, BXVector3(1, 0, 0));
        hero.SetRow(1, BXVector3(0, 1, 0));
        hero.SetRow(2, BXVector3(0, 0, 1));
        hero.SetRow(3, BXVector3(0, 0, -5));
        PlayerData::smHeroPos = hero;
        // Two questions are answered without a note, the module type through data and the target
        // with data left untouched. Any other message to the hero becomes a "hero" line in the
        // trace.
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Hunter::kMsgHeroMainModuleType) {
                *static_cast<uint32_t*>(data) = kHeroFightModule;
                return 1;
            }
            if (id != Hunter::kMsgGetHeroTarget)
                Rig()->Note("hero " + Hex(id));
            return 1;
        };
        mhCache = Recorder("cache", GAMEOBJ_BASE, 0)->GetHandle();
    }

    // The hero position and the wall graph are static and would leak into the next test. The
    // height map drops its resource first, because mMaps, which supplied it, is destroyed last.
    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        ResetWallGraph();
        mHeightMap.Initialize(kNoResourceHandle);
        mpWalls.reset();
        HunterRig::TearDown();
        mMaps.reset();
    }

    void Action(uint32_t id, GameObjHandle sender)
    {
        // The context points into this record, so both must live until Send returns.
        std::vector<uint32_t> record = {12, id, 1};
        ActionContext context(sender, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        Send(mpControl, BaseLogic::kMsgDoAction, &context);
    }

    // The action itself names neither hunter nor point: the control can tell them only by the
    // sender, which is looked up by name. MakePoints must therefore have run for that hunter.
    void Hit(uint32_t hunter, uint32_t point)
    {
        Action(HunterControl::kActionWebRushHit,
               GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, PointName(hunter, point)));
    }

    // Runs the fight for the time, noting what changed.
    void Run(float seconds)
    {
        // Adding 0.5 rounds to the nearest frame, so 3/30 s gives three frames even if the float
        // product falls just below 3.
        const int frames = static_cast<int>(seconds * 30.0f + 0.5f);
        for (int f = 0; f < frames; ++f) {
            // Rebuilt each frame, since a step can add a shock wave copy or kill one. The order of
            // stepping also orders the trace lines.
            std::vector<GOGameObj*> objects = mHunters;
            objects.push_back(mpControl);
            for (GOGameObj* copy : mCopies) {
                if (!GLAPIGameObj::IsKilled(copy->GetHandle(), nullptr))
                    objects.push_back(copy);
            }
            Step(objects);
            // Counted before Take, so the first frame's lines are stamped 0.03 and the graph line
            // comes at frames 60, 120 and so on.
            ++muiFightFrame;
            Take();
            if (muiFightFrame % 60 == 0)
                Line("graph nodes " + std::to_string(Hunter::GetWallNodeCount()) + " users " +
                     std::to_string(Hunter::GetWallNodesUserCount()));
        }
    }

    void Take()
    {
        for (const std::string& line : mTrace) {
            // rfind with position 0 tests for a prefix: camera, point and cache lines are left out
            // of the golden text.
            if (line.rfind("cam", 0) != 0 && line.rfind("point", 0) != 0 && line.rfind("cache", 0) != 0)
                Line(line);
        }
        mTrace.clear();
        for (size_t i = 0; i < mHunters.size(); ++i) {
            for (uint32_t slot : {Hunter::SLOT_MOVE, Hunter::SLOT_FIGHT}) {
                const uint32_t state = Slot(mHunters[i], slot);
                // The slot is used directly as an index, so both slots must be below 2, as must
                // the hunter's index. Only the state at the end of a frame is seen; one entered
                // and left within a single frame leaves no line.
                uint32_t& seen = mSeen[i][slot];
                if (state == seen)
                    continue;
                seen = state;
                Line("h" + std::to_string(i) + (slot == Hunter::SLOT_MOVE ? " move " : " fight ") +
                     (state < Hunter::STATE_COUNT ? kStateNames[state] : "-"));
            }
        }
    }

    void Line(const std::string& text)
    {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%6.2f ", static_cast<float>(muiFightFrame) / 30.0f);
        mGolden += stamp + text + "\n";
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    std::optional<StreetWalls> mpWalls;
    std::optional<FakeHeightMaps> mMaps;
    GameObjHandle mhCache = kNoGameObjHandle;
    std::vector<GOGameObj*> mHunters;
    GOGameObj* mpControl = nullptr;
    uint32_t mSeen[2][2] = {{BaseObject::kNoState, BaseObject::kNoState}, {BaseObject::kNoState, BaseObject::kNoState}};
    uint32_t muiFightFrame = 0;
    std::string mGolden;
};

// The calls of Run add up to 1383 frames, so the last stamp is 46.10 and the text has 23 graph
// lines. Changing any duration, option or the seed can shift the golden text.
TEST_F(HunterTwoHunterFightTest, FromTheWaveToBothHuntersBeaten)
{
    GameManager::smuiCurrentLevelSection = kSection;
    HunterOptions options;
    options.fightLists = true;
    options.shockWaveTemplate = kShockName;
    options.shockTotalTime = 3.0f;
    options.shockHiddenTime = 1.0f;
    options.shockDelay = 8.0f;
    options.wallTime = 4.0f;
    options.webRushTime = 1.5f;
    // The first numbers ascend; the gaps of 0.01 make the second number step almost at once from 0
    // to 2 and back.
    options.attackKeys = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.01f, 2.0f}, {2.0f, 2.0f}, {2.01f, 0.0f}, {4.0f, 0.0f}};
    for (uint32_t i = 0; i < 2; ++i) {
        MakePoints(i, 2);
        mHunters.push_back(MakeHunter(i, options));
    }
    ControlOptions control;
    control.hunters = 2;
    control.phases = {Phase(kSection, {Wave({0, 1}, 0)})};
    mpControl = MakeControl(control);
    // Drops what was noted while the objects were made, so the golden text starts with the fight.
    mTrace.clear();

    Send(mpControl, HunterControl::kMsgSectionReady, nullptr);
    Run(3.0f / 30.0f);
    // Without both hunters in this state the rest of the script means nothing, hence an assert
    // that ends the test.
    ASSERT_EQ(Slot(mHunters[0], Hunter::SLOT_FIGHT), Hunter::STATE_FIGHT_CAT_AND_MOUSE);
    ASSERT_EQ(Slot(mHunters[1], Hunter::SLOT_FIGHT), Hunter::STATE_FIGHT_CAT_AND_MOUSE);
    // The level's cache object, and a first shock wave soon.
    Hunter::smhPhysicCache = mhCache;
    Hunter::smfDelayBeforeNextFGFAttack = 4.0f;
    Line("# the fight");
    Run(14.0f);

    Line("# the web-rush phase of the first hunter");
    Relay(mHunters[0], Hunter::kMsgControlOnHunter, {1});
    Relay(mHunters[0], Hunter::kMsgWebRushPhase, {1});
    // Longer than the 1.5 s webRushTime set above, and the phase is still switched on when the
    // first hit lands.
    Run(2.0f);
    Hit(0, 0);
    Run(1.0f);
    // Switched off in the reverse order of switching on; the second hit comes 4 s later, outside
    // the phase.
    Relay(mHunters[0], Hunter::kMsgWebRushPhase, {0});
    Relay(mHunters[0], Hunter::kMsgControlOnHunter, {0});
    Run(4.0f);
    Hit(0, 1);
    Line("# the first hunter beaten");
    Run(9.0f);

    Line("# the second hunter beaten");
    Hit(1, 0);
    // Unavailable after the hit, the second hunter slams a shock wave,
    // which runs to its end.
    Run(7.0f);
    Hit(1, 1);
    Run(9.0f);

    EXPECT_EQ(Slot(mHunters[0], Hunter::SLOT_MOVE), BaseObject::kNoState);
    EXPECT_EQ(Slot(mHunters[1], Hunter::SLOT_MOVE), BaseObject::kNoState);
    // Shows that at least one shock wave was really copied from the template; the next check shows
    // that no hunter still owns the attack.
    EXPECT_FALSE(mCopies.empty());
    EXPECT_EQ(Hunter::smhFGFOwner, kNoGameObjHandle);
    goldentext::ExpectSame(mGolden, "../Gamelogic/BaseNPC/NPC/BaseHunter/golden/two_hunter_fight.txt",
                           "hunter_two_hunter_fight.txt");
}

} // namespace HunterTwoHunterFightTest_cpp
