#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseVantor/PC/FakeHeroWorld.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace VantorGroundMoveRunTest_cpp {

namespace {

using Move = VantorGroundMove;

TEST(VantorGroundMoveRunTest, FacingTurnRates)
{
    struct Case {
        float dt;
        float angle;
        int side;
        float step;
    };
    const float maxStep = 0.01f * 6.0f * skfPi;
    const Case cases[] = {
        {0.1f, 0.5f, 0, 0.5f},             // the minimum speed reaches it this frame
        {0.01f, 0.5f, 0, 0.01f * 16.057f}, // 0.5 x 6 pi is below the minimum speed
        {0.01f, 0.9f, 0, 0.01f * 0.9f * 6.0f * skfPi},
        {0.01f, 2.0f, 0, maxStep}, // capped at 6 pi per second
        {0.01f, -2.0f, 0, -maxStep},
        {0.01f, -3.0f, 1, maxStep}, // the leading foot takes it round the right
        {0.01f, -3.0f, -1, -maxStep},
        {0.01f, 3.0f, -1, -maxStep},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Move::GetRunTurnStep(c.dt, c.angle, c.side), c.step, 1e-5f) << c.angle << " " << c.side;
}

TEST(VantorGroundMoveRunTest, ScriptedRunTurnsSlowly)
{
    struct Case {
        float dt;
        float angle;
        float step;
    };
    const Case cases[] = {
        {0.1f, 1.0f, 0.25f}, {0.1f, -3.0f, -0.75f}, {1.0f, 0.2f, 0.2f}, // never past the motion
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Move::GetScriptedRunTurnStep(c.dt, c.angle), c.step, 1e-5f) << c.angle;
}

TEST(VantorGroundMoveRunTest, FootSideFollowsTheLeadingFoot)
{
    const BXVector3 right(1.0f, 0.0f, 0.0f);
    const BXVector3 back(0.0f, 0.0f, -1.0f);
    struct Case {
        BXVector3 footA;
        BXVector3 footB;
        BXVector3 turnDir;
        int sign;
    };
    const Case cases[] = {
        // Turning back: the foot further back leads, and its side is taken.
        {{0.1f, 0.0f, 0.2f}, {-0.1f, 0.0f, -0.2f}, back, -1},
        {{0.1f, 0.0f, -0.2f}, {-0.1f, 0.0f, 0.2f}, back, 1},
        // Feet side by side along the turn: no side.
        {{0.1f, 0.0f, 0.1f}, {-0.1f, 0.0f, -0.1f}, back, 0},
        {{0.1f, 0.0f, 0.0f}, {-0.1f, 0.0f, 0.26f}, back, 0},
        {{0.1f, 0.0f, 0.0f}, {-0.1f, 0.0f, 0.27f}, back, 1},
        // Height does not count.
        {{0.1f, 1.0f, -0.2f}, {-0.1f, 0.0f, 0.2f}, back, 1},
        // Turning right: the foot further right leads.
        {{0.2f, 0.0f, 0.0f}, {-0.2f, 0.0f, 0.0f}, right, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Move::GetWantedRotationSign(c.footA, c.footB, c.turnDir, right), c.sign)
            << c.footA.x << "," << c.footA.z << " " << c.footB.x << "," << c.footB.z;
}

// The hero on the fixture's floor with a recorded animation tree, resources
// found by name (parameter blocks only when a test adds them) and curves
// that are straight lines: the walk/run curve y = x, the lean curve
// x / kfLeanRange.
class VantorGroundMoveRunHeroTest : public VantorFixture {
protected:
    static constexpr uint32_t kLeanCurveName = 0x1EA11EA1;
    static constexpr float kfLeanRange = 114.6f;
    static constexpr uint32_t kLandChannel = 0x4843BB99;

    void SetUp() override
    {
        VantorFixture::SetUp();
        Current() = this;
        mpHero = CreateHero();
        ActivateHero();
        InstallAnimation();
        InstallResource();
        InstallCurve();
        AddBlock(Move::kParamBlockName, {0, 0, 0, 0, 0, 0, kLeanCurveName});
        InitAnimHandle();
    }

    void TearDown() override
    {
        gpAPIAnimation = mpSavedAnimation;
        gpAPIResource = mpSavedResource;
        gpAPICurve = mpSavedCurve;
        Current() = nullptr;
        VantorFixture::TearDown();
    }

    static VantorGroundMoveRunHeroTest*& Current()
    {
        static VantorGroundMoveRunHeroTest* current = nullptr;
        return current;
    }

    // A parameter block of that name: a header, then the words from offset 12.
    void AddBlock(uint32_t name, const std::vector<uint32_t>& words)
    {
        std::vector<uint32_t>& block = mBlocks[name];
        block = {static_cast<uint32_t>((3 + words.size()) * 4), name, 1};
        block.insert(block.end(), words.begin(), words.end());
    }

    void InitAnimHandle()
    {
        AsHero([](Vantor& hero) { hero.GetGroundMove().InitAnimHandle(); });
    }

    void UpdateMove(float dt)
    {
        AsHero([&](Vantor& hero) {
            BaseObject& move = hero.GetGroundMove();
            (move.*(move.GetStateEntry(Move::STATE_MOVE)->mUpdate))(dt);
        });
    }

    // The stick pushed at that angle right of the world's +z (the fixture's
    // camera looks down -z).
    void Push(float angle, float magnitude = 1.0f)
    {
        mafStick[0] = magnitude * std::sin(angle);
        mafStick[1] = -magnitude * std::cos(angle);
    }

    float FacingAngle() const
    {
        BUVector3 at;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
        return std::atan2(at.x, at.z);
    }

    Move& GroundMove() { return mpHero->GetGroundMove(); }

    Vantor* mpHero = nullptr;
    std::map<uint32_t, std::vector<uint32_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    std::map<uint32_t, ResourceHandle> mPlaying;
    std::vector<std::pair<uint32_t, AnimCuePlayParams>> mPlays;
    std::vector<std::pair<uint32_t, float>> mFades;
    static inline std::map<uint32_t, BUVector3> smFeet;

private:
    void InstallAnimation()
    {
        mpSavedAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Current()->mPlays.push_back({cue.muiNameCRC, *play});
            Current()->mPlaying[cue.muiNameCRC] = play->muiCue;
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            auto found = Current()->mPlaying.find(cue.muiNameCRC);
            return found != Current()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                       const BlenderFadeParams& fade) {
            Current()->mFades.push_back({blender.muiNameCRC, fade.mfTarget});
            return true;
        };
        gpAPIAnimation = &mAnimation;
    }

    void InstallResource()
    {
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return FakeFindResource(Current()->mBlocks, type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            return FakeGetParamBlock(Current()->mBlocks, Current()->mParamBlocks, resource);
        };
        gpAPIResource = &mResource;
    }

    void InstallCurve()
    {
        mpSavedCurve = gpAPICurve;
        mCurve = {};
        mCurve.FillNotInit();
        mCurve.GetYFromXPercent = [](ResourceHandle, float t) { return t; };
        mCurve.GetYFromXAbs = [](ResourceHandle curve, float x) {
            return curve == kLeanCurveName ? x / kfLeanRange : 0.0f;
        };
        gpAPICurve = &mCurve;
    }

    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    APICurve mCurve;
    APICurve* mpSavedCurve = nullptr;
};

// The lean follows the smoothed turn through the lean curve, read at the
// turn in degrees plus 57.3: a steady half-radian turn leans 0.75 once the
// samples are in; the newest and the oldest weigh nothing, so the first
// frame leans as for no turn and the seventh is already steady.
TEST_F(VantorGroundMoveRunHeroTest, LeanFollowsTheSmoothedTurnThroughTheLeanCurve)
{
    const float dt = Move::kfLeanSamplePeriod;
    const float steady = (0.5f * 180.0f / skfPi + 57.3f) / kfLeanRange;
    std::vector<float> leans;
    AsHero([&](Vantor&) {
        for (uint32_t i = 0; i < Move::kLeanTaps; ++i)
            leans.push_back(GroundMove().UpdateRunLean(dt, 0.5f));
    });
    EXPECT_NEAR(leans.front(), 0.5f, 1e-5f);
    for (size_t i = 1; i + 1 < leans.size(); ++i)
        EXPECT_GT(leans[i], leans[i - 1]) << i;
    EXPECT_NEAR(leans[leans.size() - 2], steady, 1e-4f);
    EXPECT_NEAR(leans.back(), steady, 1e-4f);
    ASSERT_FALSE(mFades.empty());
    EXPECT_EQ(mFades.back().first, Move::kRunLeanBlender);
    EXPECT_NEAR(mFades.back().second, steady, 1e-4f);
    // Half a period adds no sample: the lean stays.
    AsHero([&](Vantor&) { EXPECT_NEAR(GroundMove().UpdateRunLean(dt * 0.5f, -0.5f), steady, 1e-4f); });
}

TEST_F(VantorGroundMoveRunHeroTest, WithoutTheLeanCurveTheLeanStays)
{
    mBlocks.clear();
    Move fresh;
    AsHero([&](Vantor&) {
        fresh.InitAnimHandle();
        EXPECT_EQ(fresh.UpdateRunLean(Move::kfLeanSamplePeriod, 0.5f), -1.0f);
    });
    EXPECT_TRUE(mFades.empty());
}

// Running sets up the run tree once: the default run animation on the land
// channel, the lean at half rate beside it; a script's overwrite replaces
// the run animation while its selector holds its value.
TEST_F(VantorGroundMoveRunHeroTest, RunTreeStartsOnceWithTheSelectedRunAnimation)
{
    Push(0.0f);
    UpdateMove(0.1f);
    UpdateMove(0.1f);
    // The first update still stands (the idle plays); the run starts once.
    std::vector<std::pair<uint32_t, AnimCuePlayParams>> runs;
    for (const auto& play : mPlays) {
        if (play.second.muiCue != Move::kCueIdle)
            runs.push_back(play);
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, kLandChannel);
    EXPECT_EQ(runs[0].second.muiCue, Move::kCueRun);
    EXPECT_EQ(runs[1].first, Move::kRunLeanChannel);
    EXPECT_EQ(runs[1].second.muiCue, Move::kCueRunLean);
    EXPECT_FLOAT_EQ(runs[1].second.mfSpeed, 0.5f);

    // Out of a fight the first selector says relaxed; in one it says combat.
    constexpr ResourceHandle kCombatRun = 0xC0BA7;
    GroundMove().SetRunAnimOverwrite(0, kCombatRun, Move::kRunSelectorCombat);
    PlayerData::smPlayerInfo.muiPowerState = Vantor::VNPOWER_4;
    PlayerData::smPlayerInfo.mbInCombat = 0;
    UpdateMove(0.1f);
    EXPECT_EQ(GroundMove().GetRunOverwriteSelector(0), Move::kRunSelectorDefault);
    EXPECT_EQ(mPlaying[kLandChannel], Move::kCueRun);
    PlayerData::smPlayerInfo.mbInCombat = 1;
    UpdateMove(0.1f);
    EXPECT_EQ(GroundMove().GetRunOverwriteSelector(0), Move::kRunSelectorCombat);
    EXPECT_EQ(GroundMove().GetRunOverwriteSelector(1), Move::kRunSelectorDefault);
    EXPECT_EQ(mPlaying[kLandChannel], kCombatRun);
    PlayerData::smPlayerInfo.mbInCombat = 0;
}

TEST_F(VantorGroundMoveRunHeroTest, RunOverwriteSelectors)
{
    struct Case {
        uint32_t power;
        uint8_t backpack;
        uint32_t combat;
        uint8_t first;
        uint8_t second;
    };
    const Case cases[] = {
        {4, 0, 1, Move::kRunSelectorCombat, Move::kRunSelectorDefault},
        {4, 0, 0, Move::kRunSelectorDefault, Move::kRunSelectorDefault},
        {4, 1, 1, Move::kRunSelectorDefault, Move::kRunSelectorDefault},
        {1, 0, 1, Move::kRunSelectorDefault, Move::kRunSelectorHuman},
        {2, 0, 1, Move::kRunSelectorCombat, Move::kRunSelectorDefault},
    };
    for (const Case& c : cases) {
        PlayerData::smPlayerInfo.muiPowerState = static_cast<uint8_t>(c.power);
        PlayerData::smPlayerInfo.mbBackPackOn = c.backpack;
        PlayerData::smPlayerInfo.mbInCombat = static_cast<uint8_t>(c.combat);
        AsHero([&](Vantor&) { GroundMove().UpdateRunOverwrite(); });
        EXPECT_EQ(GroundMove().GetRunOverwriteSelector(0), c.first) << c.power << " " << int(c.backpack);
        EXPECT_EQ(GroundMove().GetRunOverwriteSelector(1), c.second) << c.power;
    }
    PlayerData::smPlayerInfo.mbInCombat = 0;
}

// A scripted run without timeout turns the hero slowly toward the stick
// and runs where he faces; a turn faster than 12.5 pi per second hands over
// to the follow-up its hero animation arguments name (rate 1.25, with a
// timeout), and the normal run turns the facing instead. Without a
// follow-up the scripted run keeps the hero.
TEST_F(VantorGroundMoveRunHeroTest, ScriptedRunHandsOverThroughItsHeroAnimArgs)
{
    constexpr ResourceHandle kScripted = 0x5C41D;
    constexpr ResourceHandle kFollowUp = 0xF0110;
    struct Case {
        float angle;
        float dt;
        bool args;
        bool handsOver;
        float facing;
    };
    const Case cases[] = {
        {0.5f, 0.1f, true, false, 0.5f * 2.5f * 0.1f},
        {2.0f, 0.01f, false, false, 2.0f * 2.5f * 0.01f},
        {2.0f, 0.01f, true, true, 0.01f * 6.0f * skfPi},
    };
    for (const Case& c : cases) {
        mBlocks.erase(kScripted);
        if (c.args)
            AddBlock(kScripted, {kFollowUp, 0xFFFFFFFFu});
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 forward(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &forward, nullptr);
        GroundMove().SetLandAnim(kScripted, FLT_MAX);
        mPlaying[kLandChannel] = kScripted;
        mPlays.clear();
        Push(c.angle);
        UpdateMove(c.dt);
        EXPECT_NEAR(FacingAngle(), c.facing, 1e-4f) << c.angle << " " << c.args;
        if (!c.handsOver) {
            EXPECT_EQ(GroundMove().GetLandAnim(), kScripted);
            EXPECT_TRUE(mPlays.empty());
            // The hero runs where he faces, at the scripted speed.
            EXPECT_NEAR(GroundMove().GetWantedVel().x, 7.0f * std::sin(c.facing), 1e-3f);
            EXPECT_NEAR(GroundMove().GetWantedVel().z, 7.0f * std::cos(c.facing), 1e-3f);
            continue;
        }
        EXPECT_EQ(GroundMove().GetLandAnim(), kFollowUp);
        EXPECT_EQ(GroundMove().GetLandAnimTimeout(), Move::kfQueuedAnimTimeout);
        EXPECT_FLOAT_EQ(mpHero->GetFall().GetLandAnims().mfRate, 1.25f);
        ASSERT_FALSE(mPlays.empty());
        EXPECT_EQ(mPlays[0].second.muiCue, Move::kCueRun);
    }
}

TEST_F(VantorGroundMoveRunHeroTest, HeroAnimArgsWithoutAFollowUpChangeNothing)
{
    constexpr ResourceHandle kAnim = 0xA1;
    GroundMove().SetLandAnim(0xB2, 1.0f);
    struct Case {
        bool block;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {false, {}},                        // no arguments
        {true, {0xFFFFFFFFu, 0xFFFFFFFFu}}, // no follow-up named
        {true, {}},                         // too short to name one
    };
    for (const Case& c : cases) {
        mBlocks.erase(kAnim);
        if (c.block)
            AddBlock(kAnim, c.words);
        AsHero([&](Vantor&) { EXPECT_FALSE(GroundMove().HandleHeroAnimArgs(kAnim)); });
        EXPECT_EQ(GroundMove().GetLandAnim(), 0xB2u);
        EXPECT_EQ(GroundMove().GetLandAnimTimeout(), 1.0f);
    }
}

// A sharp turn of the motion at walking pace pivots on the foot that leads
// the new way: turning back and to the left goes round the
// right when the foot on the right leads; with the feet level along the
// turn it goes the short way.
TEST_F(VantorGroundMoveRunHeroTest, SharpTurnPivotsOnTheLeadingFoot)
{
    struct Case {
        BXVector3 footA;
        BXVector3 footB;
        int side;
    };
    const Case cases[] = {
        {{0.1f, 0.0f, -0.3f}, {-0.1f, 0.0f, 0.3f}, 1},
        {{-0.1f, 0.0f, -0.3f}, {0.1f, 0.0f, 0.3f}, -1},
        {{0.15f, 0.0f, 0.0f}, {-0.15f, 0.0f, 0.0f}, 0},
    };
    // Back and to the left, clear of the stick's dead zones.
    const float back = -2.5f;
    for (const Case& c : cases) {
        smFeet = {{mpHero->GetBone(Move::kFootBoneA), c.footA}, {mpHero->GetBone(Move::kFootBoneB), c.footB}};
        gpAPI3dObj->BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*,
                                         BUVector3*, BUVector3* pos) { *pos = smFeet[bone]; };
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 forward(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &forward, nullptr);
        Push(0.0f);
        UpdateMove(0.2f);
        ASSERT_NEAR(FacingAngle(), 0.0f, 1e-5f);
        // Half a push: 4.4355, within the pivoting speeds.
        Push(back, 0.5f);
        UpdateMove(0.01f);
        EXPECT_EQ(GroundMove().GetRunTurnSide(), c.side) << c.footA.x;
        const float step = 0.01f * 6.0f * skfPi;
        EXPECT_NEAR(FacingAngle(), c.side > 0 ? step : -step, 1e-4f) << c.footA.x;
        // Until the facing has come round, the side holds.
        UpdateMove(0.01f);
        EXPECT_EQ(GroundMove().GetRunTurnSide(), c.side) << c.footA.x;
    }
}

// Ground movement on moving ground: the floor under the hero belongs to an
// object that answers its velocity.
class VantorGroundMoveCarryTest : public VantorGroundMoveRunHeroTest {
protected:
    void SetUp() override
    {
        VantorGroundMoveRunHeroTest::SetUp();
        smhPlatform = Plain()->GetHandle();
        smPlatformVel = BXVector3::sZero;
        smuiVelocityAsks = 0;
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            const float endY = in.start.y + in.rayVector.y;
            out.result = PSRayIntersectionOut::kResultNone;
            if (!(in.start.y >= 0.0f && endY <= 0.0f && in.rayVector.y < 0.0f))
                return out.result;
            const float t = in.start.y / -in.rayVector.y;
            out.point = BUVector3(in.start.x + in.rayVector.x * t, 0.0f, in.start.z + in.rayVector.z * t);
            out.normal = BUVector3(0.0f, 1.0f, 0.0f);
            out.object = smhPlatform;
            out.fraction = t;
            out.collisionFlags = 0;
            out.result = PSRayIntersectionOut::kResultObject;
            return out.result;
        };
        smSend = gpAPILogic->SendMessage;
        gpAPILogic->SendMessage = [](GameObjHandle to, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id != VantorModule::kMsgGetVelocity || to != smhPlatform)
                return smSend(to, params, id, data);
            ++smuiVelocityAsks;
            *static_cast<BXVector3*>(data) = smPlatformVel;
            return 1;
        };
        PlayerData::smPlayerInfo.mhCarrier = kNoGameObjHandle;
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo.mhCarrier = kNoGameObjHandle;
        VantorGroundMoveRunHeroTest::TearDown();
    }

    void PreUpdate()
    {
        VantorModule::smuiCachedGroundDetectFrame = 0xFFFFFFFFu;
        PSRedirector_Base_MsgData data;
        data.step = 1.0f / 30.0f;
        AsHero([&](Vantor& hero) { hero.GetGroundMove().HandlePhysicPreUpdate(&data); });
    }

    static inline GameObjHandle smhPlatform = kNoGameObjHandle;
    static inline BXVector3 smPlatformVel;
    static inline uint32_t smuiVelocityAsks = 0;
    static inline decltype(APILogic::SendMessage) smSend = nullptr;
};

// The ground's horizontal motion adds to the hero's own, standing or
// running; ground moving down also pulls him down with raised gravity.
// Ground faster than 5 m/s, and the carrier the hero is attached to (which
// takes him along itself), add nothing.
TEST_F(VantorGroundMoveCarryTest, MovingGroundCarriesTheHero)
{
    struct Case {
        Move::VNAlternateGroundMove_e mode;
        bool running;
        BXVector3 platform;
        bool carrier;
        BXVector3 carry;
        float gravity;
    };
    const BXVector3 none(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {Move::ALTERNATE_NORMAL, false, {2.0f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 0.0f}, -30.0f},
        {Move::ALTERNATE_NORMAL, true, {2.0f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 0.0f}, -30.0f},
        {Move::ALTERNATE_NORMAL, true, {1.0f, 2.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f}, -30.0f},
        {Move::ALTERNATE_NORMAL, true, {1.0f, -2.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f}, -300.0f},
        {Move::ALTERNATE_NORMAL, true, {4.0f, 0.0f, 3.0f}, false, {4.0f, 0.0f, 3.0f}, -30.0f},
        {Move::ALTERNATE_NORMAL, true, {4.0f, 0.0f, 3.1f}, false, none, -30.0f},
        {Move::ALTERNATE_NORMAL, true, {2.0f, -2.0f, 0.0f}, true, none, -30.0f},
        {Move::ALTERNATE_NORMAL, true, none, false, none, -30.0f},
        {Move::ALTERNATE_STAND, false, {2.0f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 0.0f}, -30.0f},
    };
    for (const Case& c : cases) {
        GroundMove().ApplyAlternateGroundMove(c.mode);
        mafStick[0] = 0.0f;
        mafStick[1] = c.running ? 1.0f : 0.0f;
        UpdateMove(0.2f);
        UpdateMove(0.2f);
        const BXVector3 wanted = GroundMove().GetWantedVel();
        ASSERT_EQ(wanted.SquaredLength() > 0.0f, c.running);
        const BXVector3 body(0.5f, -1.0f, 0.0f);
        mBody.mVelocity = body;
        smPlatformVel = c.platform;
        smuiVelocityAsks = 0;
        PlayerData::smPlayerInfo.mhCarrier = c.carrier ? smhPlatform : kNoGameObjHandle;
        PreUpdate();
        // Standing still, a hero on resting ground keeps his velocity.
        const bool stand = c.mode == Move::ALTERNATE_STAND;
        const BXVector3 own = stand ? (c.carry.SquaredLength() > 0.0f ? none : BXVector3(body.x, 0.0f, body.z))
                                    : BXVector3(wanted.x, 0.0f, wanted.z);
        const BXVector3 v = mBody.mVelocity;
        EXPECT_NEAR(v.x, own.x + c.carry.x, 1e-5f) << c.platform.x << " " << c.platform.y << " " << int(c.mode);
        EXPECT_NEAR(v.y, body.y, 1e-5f) << c.platform.x;
        EXPECT_NEAR(v.z, own.z + c.carry.z, 1e-5f) << c.platform.x << " " << c.platform.z;
        EXPECT_FLOAT_EQ(mBody.mParams.gravity.y, c.gravity) << c.platform.x << " " << c.platform.y;
        EXPECT_EQ(smuiVelocityAsks, c.carrier ? 0u : 1u);
    }
    GroundMove().ApplyAlternateGroundMove(Move::ALTERNATE_NORMAL);
}

} // namespace

} // namespace VantorGroundMoveRunTest_cpp
