/*
 * Checks how VantorGroundMove picks animations and holds, turns or releases the hero, by calling
 * its state handlers directly on a hero in a fake world. The fixture swaps the animation, resource
 * and curve API tables for copies whose replaced entries read and write fixture members. A test
 * sets the stick, body velocity, player data and what seems to be playing, runs a handler, then
 * reads the recorded plays, the facing and the wanted velocity. A recorded play feeds back into
 * later queries, and the cases of a table share one hero, so each loop resets what its cases
 * depend on first.
 */
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace VantorGroundMoveIdleTest_cpp {

namespace {

// Radians in one degree: multiply by it to get radians, divide by it to get degrees.
constexpr float kfDegree = skfPi / 180.0f;

// The hero standing on the fixture's floor, its animation plays recorded
// per channel and every animation cue found under its name. A walk/run
// curve makes pushes below half the stick too light to walk.
class VantorGroundMoveIdleTest : public VantorFixture {
protected:
    // One recorded play, copied out of the call's parameters so that it outlives them. Record
    // fills it by position, so the order of the fields matters.
    struct Play {
        uint32_t muiChannel;
        ResourceHandle muiResource;
        uint32_t muiFlags;
        uint8_t mucTransition;
        float mfBlend;
        // Holds the muiTransitionFlags of the play.
        uint32_t muiWord;
    };

    // The API tables hold plain function pointers, so the lambdas put there cannot capture the
    // fixture and reach it through here instead. The cast holds only while the current fixture is
    // of this class.
    static VantorGroundMoveIdleTest* World() { return static_cast<VantorGroundMoveIdleTest*>(Current()); }

    // The base fixture comes first because InstallAnimation saves and replaces the global API
    // pointers. The hero is created after that, so that the lookups made by InitAnimHandle already
    // reach the fakes.
    void SetUp() override
    {
        VantorFixture::SetUp();
        InstallAnimation();
        mpHero = CreateHero();
        AsHero([](Vantor& hero) {
            hero.GetGroundMove().InitAnimHandle();
            hero.GetFall().InitAnimHandle();
        });
        ActivateHero();
        // These are statics that outlive a test, so they are set here to a known start: no
        // emotion, out of combat, power state 4 and no backpack.
        EmotionMatrixData::sAnimTypeWanted = 0;
        PlayerData::smPlayerInfo.mbInCombat = 0;
        PlayerData::smPlayerInfo.muiPowerState = Vantor::VNPOWER_4;
        PlayerData::smPlayerInfo.mbBackPackOn = 0;
        // Drops the plays recorded while the hero was set up. mPlaying is left as it is, so a test
        // that needs an empty channel clears it itself.
        mPlays.clear();
    }

    void TearDown() override
    {
        EmotionMatrixData::sAnimTypeWanted = 0;
        PlayerData::smPlayerInfo.mbInCombat = 0;
        PlayerData::smPlayerInfo.mbBackPackOn = 0;
        PlayerData::muiAnimState = PlayerData::kAnimStateNone;
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIAnimation = mpPreviousAnimation;
        gpAPIResource = mpPreviousResource;
        gpAPICurve = mpPreviousCurve;
        VantorFixture::TearDown();
    }

    VantorGroundMove& Move() { return mpHero->GetGroundMove(); }

    // Calls the state's update handler straight from its table entry, once and with exactly this
    // time step. It does not make the state current, so a test that checks a state change has to
    // call SetNextState first.
    void RunState(uint32_t state, float dt)
    {
        AsHero([&](Vantor& hero) {
            BaseObject& move = hero.GetGroundMove();
            (move.*(move.GetStateEntry(state)->mUpdate))(dt);
        });
    }
    void UpdateMove(float dt) { RunState(VantorGroundMove::STATE_MOVE, dt); }
    // Runs just the enter handler of the state, with kNoState as its argument. Like RunState, it
    // does not select the state itself.
    void EnterState(uint32_t state)
    {
        AsHero([&](Vantor& hero) {
            BaseObject& move = hero.GetGroundMove();
            (move.*(move.GetStateEntry(state)->mEnter))(BaseObject::kNoState);
        });
    }

    // An action record {size, id, 1, parameters...} handed to the hero.
    void Act(uint32_t id)
    {
        // Three words of 4 bytes make the size of 12, so this action carries no parameters. The
        // array is local, and the record is therefore valid only until this function returns.
        const uint32_t words[] = {12, id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        AsHero([&](Vantor& hero) { hero.HandleAction(&context); });
    }

    // The plays on a channel, in order.
    std::vector<Play> PlaysOn(uint32_t channel) const
    {
        // The result is a copy: plays recorded later do not change it, which lets a test compare
        // its size with that of a fresh call.
        std::vector<Play> plays;
        for (const Play& play : mPlays)
            if (play.muiChannel == channel)
                plays.push_back(play);
        return plays;
    }

    BXVector3 HeroFacing() const
    {
        BUVector3 at;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
        return at;
    }
    // Degrees between the hero's facing and the direction.
    float AngleTo(const BXVector3& dir) const
    {
        // The length of the cross product against the dot product gives an unsigned angle from 0
        // to 180 degrees. It stays precise at small angles, where an arc cosine of the dot product
        // would not, and neither vector needs unit length.
        const BXVector3 facing = HeroFacing();
        return std::atan2(std::sqrt((facing ^ dir).SquaredLength()), facing * dir) / kfDegree;
    }
    void FaceHero(const BXVector3& at)
    {
        // Up is fixed to the y axis, so the direction handed in should be horizontal to give a
        // proper orientation.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 forward = at;
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &forward, nullptr);
    }
    // The world direction of the stick pushed along its y.
    BXVector3 StickForward()
    {
        // Asks the move itself for the direction, so that the expected values go through the same
        // camera conversion as the code under test. The stick is centred again afterwards, so a
        // caller sets its push after this call.
        mafStick[0] = 0.0f;
        mafStick[1] = 1.0f;
        float magnitude = 0.0f;
        BXVector3 dir;
        AsHero([&](Vantor&) { dir = Move().GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f); });
        mafStick[1] = 0.0f;
        return dir;
    }

    Vantor* mpHero = nullptr;
    // Log of plays in call order, cleared by the tests before the step they look at.
    std::vector<Play> mPlays;
    // The cue last played on each channel, which the fake queries report as still playing. Tests
    // also write it directly to pretend that something plays. A cue does not end by itself: it
    // stays until it is replaced or the map is cleared.
    std::map<uint32_t, ResourceHandle> mPlaying;
    // Durations by animation handle; a handle without an entry lasts 0 seconds.
    std::map<ResourceHandle, float> mDurations;
    // The play time reported for whatever cue is asked about, on whatever channel.
    float mfTime = 0.0f;

private:
    // The one handle for all curve lookups, so each curve the hero finds has the shape set in
    // GetYFromXPercent below.
    static constexpr ResourceHandle kCurve = 0xC0C0;

    void InstallAnimation()
    {
        // The three API families are handled alike: fill the family's table, copy it, replace some
        // entries in the copy, save the global pointer and point it at the copy. Entries that are
        // not replaced keep what the family put there.
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            World()->Record(cue.muiNameCRC, *play);
            return 1;
        };
        // Recorded just like a plain play, so the tests do not depend on which of the two calls
        // the hero makes.
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            World()->Record(cue.muiNameCRC, *play);
            return 1;
        };
        // Uses find so that asking about a silent channel adds no entry to the map.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = World()->mPlaying.find(cue.muiNameCRC);
            return found != World()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        // The playing animation is reported under the handle of its cue, so mDurations can be
        // keyed by cue handle.
        mAnimation.AnimCueGetPlayingAnim = mAnimation.AnimCueGetPlaying;
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 1;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> float {
            return World()->mfTime;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) -> float {
            const auto found = World()->mDurations.find(anim);
            return found != World()->mDurations.end() ? found->second : 0.0f;
        };
        mpPreviousAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        mResourceFamily.Init();
        mResource = *mResourceFamily.GetAPI();
        // A cue's handle is the hash of its name itself, so recorded plays can be compared
        // directly with the kCue constants. Types other than cue and curve find nothing.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return crc;
            return type == CM_RESOURCE_CURVE ? kCurve : kNoResourceHandle;
        };
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        mpPreviousResource = gpAPIResource;
        gpAPIResource = &mResource;
        mCurveFamily.Init();
        mCurve = *mCurveFamily.GetAPI();
        // Flat at 0 up to half the stick, then a straight line to 1: 0.4 gives 0, 0.75 gives 0.5
        // and 1 gives 1. The tests use 0.4 as a push that counts as input but does not walk.
        mCurve.GetYFromXPercent = [](ResourceHandle, float x) -> float { return x < 0.5f ? 0.0f : 2.0f * x - 1.0f; };
        mpPreviousCurve = gpAPICurve;
        gpAPICurve = &mCurve;
    }

    // Besides logging the play it marks the cue as playing, so the next update sees it there. The
    // checks that something is not started twice rely on this.
    void Record(uint32_t channel, const AnimCuePlayParams& play)
    {
        mPlays.push_back(
            {channel, play.muiCue, play.muiFlags, play.mucTransition, play.mfTransitionTime, play.muiTransitionFlags});
        mPlaying[channel] = play.muiCue;
    }

    // For each API the family, the changed copy of its table and the pointer to restore. The
    // global pointers refer to the copies until TearDown, so these must stay members of the
    // fixture.
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    GLAPIResource mResourceFamily;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    GLAPICurve mCurveFamily;
    APICurve mCurve{};
    APICurve* mpPreviousCurve = nullptr;
};

TEST_F(VantorGroundMoveIdleTest, CueNamesAreTheHashesOfTheirNames)
{
    // Ties the numeric constants to readable names. The last row is a channel rather than a cue,
    // but its name is hashed in the same way.
    struct Case {
        uint32_t hash;
        const char* name;
    };
    const Case cases[] = {
        {VantorGroundMove::kCueTree, "VN_GROUNDMOVE_TREE"},
        {VantorGroundMove::kCueIdle, "VN_IDLE"},
        {VantorGroundMove::kCueIdleAlt, "VN_IDLE_ALT"},
        {VantorGroundMove::kCueIdleEmotion, "VN_IDLE_EMOTION"},
        {VantorGroundMove::kCueIdleEmotionAlt, "VN_IDLE_EMOTION_ALT"},
        {VantorGroundMove::kCueIdleScripted, "VN_IDLE_SCRIPTED"},
        {VantorGroundMove::kCueIdleScriptedAlt, "VN_IDLE_SCRIPTED_ALT"},
        {VantorGroundMove::kCueIdleAlert, "VN_IDLE_ALERT"},
        {VantorGroundMove::kCueIdleAlertAlt, "VN_IDLE_ALERT_ALT"},
        {VantorGroundMove::kCuePreCrawl, "VN_PRECRAWL"},
        {VantorGroundMove::kCueBackpackWalk, "VN_BACKPACK_WALK"},
        {VantorGroundMove::kCueBackpackRun, "VN_BACKPACK_RUN"},
        {VantorGroundMove::kBackpackChannel, "VN_BACKPACK_LAYER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, BUCRCGenerate(c.name)) << c.name;
}

TEST_F(VantorGroundMoveIdleTest, IdleKindFollowsModeScriptEmotionAndCombat)
{
    using GM = VantorGroundMove;
    struct Case {
        GM::VNAlternateGroundMove_e mode;
        bool script;
        uint8_t emotion;
        uint8_t power;
        uint8_t backpack;
        uint32_t combat;
        GM::IdleKind_e kind;
        uint32_t cue;
    };
    // The rows fix which rule wins. The special stand mode gives alert even over a script and an
    // emotion, a script beats an emotion, and emotion 2 beats combat while emotion 1 counts as
    // none. Combat gives alert in power states 4 and 2, but not in state 1 nor with the backpack
    // on.
    const Case cases[] = {
        {GM::ALTERNATE_NORMAL, false, 0, 4, 0, 0, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_NORMAL, false, 0, 2, 0, 1, GM::IDLE_KIND_ALERT, GM::kCueIdleAlert},
        {GM::ALTERNATE_NORMAL, false, 0, 1, 0, 1, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_NORMAL, false, 0, 4, 1, 1, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_NORMAL, false, 2, 4, 0, 0, GM::IDLE_KIND_EMOTION, GM::kCueIdleEmotion},
        {GM::ALTERNATE_NORMAL, false, 1, 4, 0, 0, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_NORMAL, false, 2, 4, 0, 1, GM::IDLE_KIND_EMOTION, GM::kCueIdleEmotion},
        {GM::ALTERNATE_NORMAL, true, 2, 4, 0, 1, GM::IDLE_KIND_SCRIPTED, GM::kCueIdleScripted},
        {GM::ALTERNATE_STAND, false, 0, 4, 0, 0, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_STAND_SPECIAL, true, 2, 4, 0, 0, GM::IDLE_KIND_ALERT, GM::kCueIdleAlert},
        {GM::ALTERNATE_SLOW, false, 0, 4, 0, 0, GM::IDLE_KIND_DEFAULT, GM::kCueIdle},
        {GM::ALTERNATE_SLOW_INTERACTION, false, 0, 4, 0, 0, GM::IDLE_KIND_ALERT, GM::kCueIdleAlert},
        {GM::ALTERNATE_WAIST_WATER, true, 0, 4, 0, 0, GM::IDLE_KIND_SCRIPTED, GM::kCueIdleScripted},
    };
    for (const Case& c : cases) {
        AsHero([&](Vantor&) { Move().ApplyAlternateGroundMove(c.mode); });
        // One of the two actions is sent in every case, so a script turned on by one row is turned
        // off again for the next row without one.
        Act(c.script ? 0x460BF546 : 0xF23ECD40);
        EmotionMatrixData::sAnimTypeWanted = c.emotion;
        PlayerData::smPlayerInfo.muiPowerState = c.power;
        PlayerData::smPlayerInfo.mbBackPackOn = c.backpack;
        PlayerData::smPlayerInfo.mbInCombat = static_cast<uint8_t>(c.combat);
        mPlays.clear();
        // Without this the idle of the previous case would still count as playing. The third and
        // fourth rows both expect kCueIdle, so the fourth would record no play and fail.
        mPlaying.clear();
        UpdateMove(0.02f);
        EXPECT_EQ(Move().GetIdleKind(), c.kind) << int(c.mode) << " " << c.script << " " << int(c.emotion);
        const std::vector<Play> plays = PlaysOn(GM::kLandChannel);
        // Stops the test here if the count is wrong, since the next lines index the first play.
        ASSERT_EQ(plays.size(), 1u) << int(c.mode);
        EXPECT_EQ(plays[0].muiResource, c.cue) << int(c.mode) << " " << int(c.power);
        EXPECT_EQ(plays[0].muiFlags, AnimCueParams::kLoop);
        EXPECT_FLOAT_EQ(plays[0].mfBlend, 1.0f / 128.0f);
    }
}

// The idle stays while it or its alternate plays; anything else there is
// replaced, cross-faded while walking modes stand, cut in the stand modes.
TEST_F(VantorGroundMoveIdleTest, IdleKeepsItselfOrItsAlternate)
{
    using GM = VantorGroundMove;
    struct Case {
        GM::VNAlternateGroundMove_e mode;
        ResourceHandle playing;
        bool plays;
        uint8_t transition;
    };
    // The transition of a row that expects no play is not looked at. The last two rows show the
    // stand mode keeping the alternate idle too, and cutting (transition 0) where the normal mode
    // blends.
    const Case cases[] = {
        {GM::ALTERNATE_NORMAL, GM::kCueIdle, false, 0},
        {GM::ALTERNATE_NORMAL, GM::kCueIdleAlt, false, 0},
        {GM::ALTERNATE_NORMAL, GM::kCuePreCrawl, true, AnimCueParams::kTransitionBlend},
        {GM::ALTERNATE_NORMAL, kNoResourceHandle, true, AnimCueParams::kTransitionBlend},
        {GM::ALTERNATE_STAND, GM::kCueIdleAlt, false, 0},
        {GM::ALTERNATE_STAND, GM::kCuePreCrawl, true, 0},
    };
    for (const Case& c : cases) {
        AsHero([&](Vantor&) { Move().ApplyAlternateGroundMove(c.mode); });
        mPlaying.clear();
        if (c.playing != kNoResourceHandle)
            mPlaying[GM::kLandChannel] = c.playing;
        mPlays.clear();
        UpdateMove(0.02f);
        const std::vector<Play> plays = PlaysOn(GM::kLandChannel);
        ASSERT_EQ(plays.size(), c.plays ? 1u : 0u) << int(c.mode) << " " << c.playing;
        if (c.plays) {
            EXPECT_EQ(plays[0].muiResource, GM::kCueIdle);
            EXPECT_EQ(plays[0].mucTransition, c.transition) << int(c.mode);
        }
    }
}

// A push too light to walk, held past 0.15 s, turns the standing hero
// toward it: 60 degrees a second within 5 degrees, 540 from 35 degrees on,
// linearly between.
TEST_F(VantorGroundMoveIdleTest, LightPushTurnsTheHeroOnTheSpotByZones)
{
    const BXVector3 push = StickForward();
    struct Case {
        float angle;
        float turned;
    };
    // Degrees turned in the 0.01 s step. 3 degrees off turns at 60 per second, so 0.6. 20 degrees
    // lies halfway between 5 and 35, so the rate is (60 + 540) / 2 = 300 and the step 3.0. From 35
    // on it is 540, so 5.4.
    const Case cases[] = {{3.0f, 0.6f}, {20.0f, 3.0f}, {35.0f, 5.4f}, {80.0f, 5.4f}};
    for (const Case& c : cases) {
        // The hero faces c.angle degrees to the side of the push.
        BXVector3 facing;
        facing.RotateY(push, c.angle * kfDegree);
        FaceHero(facing);
        mafStick[1] = 0.4f;
        // Brings the push to 0.15 s but not past it, so the checks below still find the hero
        // unturned and without a wanted velocity.
        UpdateMove(0.15f);
        EXPECT_EQ(Move().GetWantedVel().SquaredLength(), 0.0f) << c.angle;
        EXPECT_NEAR(AngleTo(push), c.angle, 1e-3f) << c.angle;
        UpdateMove(0.01f);
        // AngleTo has no sign, but a turn away from the push would make it grow, so the smaller
        // angle also proves the direction of the turn.
        EXPECT_NEAR(AngleTo(push), c.angle - c.turned, 1e-3f) << c.angle;
        EXPECT_NEAR(HeroFacing().y, 0.0f, 1e-5f);
        // Let go: the push timer starts again.
        mafStick[1] = 0.0f;
        UpdateMove(0.2f);
    }
}

TEST_F(VantorGroundMoveIdleTest, NoIdleTurnInTheStandModesOrWithoutAPush)
{
    const BXVector3 push = StickForward();
    BXVector3 facing;
    facing.RotateY(push, 30.0f * kfDegree);
    FaceHero(facing);
    AsHero([&](Vantor&) { Move().ApplyAlternateGroundMove(VantorGroundMove::ALTERNATE_STAND); });
    mafStick[1] = 0.4f;
    // Half a second of pushing, well past the 0.15 s delay. In the normal mode 30 degrees off
    // would turn at 460 degrees a second, enough to close the gap in the first turning frame.
    for (int frame = 0; frame < 5; ++frame)
        UpdateMove(0.1f);
    // The dot product of two unit vectors is 1 when they agree; this tolerance allows about a
    // quarter of a degree.
    EXPECT_NEAR(HeroFacing() * facing, 1.0f, 1e-5f);
    AsHero([&](Vantor&) { Move().ApplyAlternateGroundMove(VantorGroundMove::ALTERNATE_NORMAL); });
    mafStick[1] = 0.0f;
    for (int frame = 0; frame < 5; ++frame)
        UpdateMove(0.1f);
    EXPECT_NEAR(HeroFacing() * facing, 1.0f, 1e-5f);
}

// Walking slowly into a wall the crawl is about to stick to plays the
// crawl's lead-in once, turning the hero to the wall, and ground movement
// stops there. The crawl's walk-onto-wall check, walked before the lead-in,
// times the push against the grabbable wall 0.5 ahead, facing the hero;
// without a wall ahead it resets the time and nothing is played.
TEST_F(VantorGroundMoveIdleTest, PreCrawlTakesOverSlowlyAgainstAWall)
{
    using GM = VantorGroundMove;
    // Static because the ray replacement below is a plain function pointer and cannot capture
    // locals.
    static decltype(APIPhysic::RayIntersect) floorRay = gpAPIPhysic->RayIntersect;
    static bool wallAhead = false;
    static BXVector3 push;
    // A push to the side: the camera (none, looking along z) sees a wall
    // ahead of it.
    mafStick[0] = 1.0f;
    float magnitude = 0.0f;
    AsHero([&](Vantor&) { push = Move().GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f); });
    // The static's initializer runs only once per process, so the pointer is fetched again here in
    // case the test is run more than once.
    floorRay = gpAPIPhysic->RayIntersect;
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray = in.rayVector;
        // Only the crawl's walk-onto-wall ray sees the wall.
        const bool crawlRay = in.objectMask == 0x80042 && in.environmentMask == 0x1C25;
        if (!wallAhead || !crawlRay || !(ray * push > 0.0f) || ray.y != 0.0f)
            return floorRay(in, out);
        // Solves for where the ray meets the plane 0.5 along the push from the world's origin.
        // Starting above the origin, a ray of length 1 along the push gives t = 0.5. The test
        // above has ruled out ray * push being 0 or negative.
        const float t = (0.5f - BXVector3(in.start) * push) / (ray * push);
        out.point = BXVector3(in.start) + ray * t;
        out.normal = -push;
        out.object = PSRayIntersectionOut::kNoObject;
        out.fraction = t;
        out.collisionFlags = 0xC04;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    constexpr float kfStep = 0.05f;
    struct Case {
        // Seconds already pushed, before this step.
        float pushed;
        float bodySpeed;
        bool wall;
        bool takesOver;
    };
    // Time ratio after the step: 0.25, 0.3, 0.3, and 0 without a wall.
    const Case cases[] = {{0.0125f, 1.0f, true, false},
                          {0.025f, 1.0f, true, true},
                          {0.025f, 1.9f, true, false},
                          {0.025f, 0.0f, false, false}};
    // The ratio is the pushed time over 0.25 s: 0.0125 + 0.05 = 0.0625 gives 0.25, and 0.025 +
    // 0.05 = 0.075 gives 0.3. A ratio of 0.25 is thus not enough and 0.3 is. The third row has the
    // time but moves too fast, at 1.9.
    for (const Case& c : cases) {
        wallAhead = c.wall;
        // Back to the origin, because the wall plane is measured from there.
        PlaceHero(BXVector3(0.0f, 0.0f, 0.0f));
        mpHero->GetCrawl().SetStateTimer(c.pushed);
        mBody.mVelocity = BUVector3(c.bodySpeed, 0.0f, 0.0f);
        FaceHero(push);
        mPlaying.clear();
        mPlays.clear();
        // Kept to show later that the takeover leaves the wanted velocity untouched, which means
        // ground movement did not run in that step.
        const BXVector3 wanted = Move().GetWantedVel();
        UpdateMove(kfStep);
        const std::vector<Play> plays = PlaysOn(GM::kLandChannel);
        // Another cue on the land channel, such as an idle, counts as not taken over.
        const bool played = plays.size() == 1 && plays[0].muiResource == GM::kCuePreCrawl;
        EXPECT_EQ(played, c.takesOver) << c.pushed << " " << c.bodySpeed;
        if (!c.takesOver) {
            // Without a wall ahead ground movement goes on: a full push runs.
            if (!c.wall) {
                EXPECT_NEAR(Move().GetWantedVel() * push, 7.0f, 1e-3f) << c.pushed << " " << c.bodySpeed;
            }
            continue;
        }
        EXPECT_EQ((Move().GetWantedVel() - wanted).SquaredLength(), 0.0f);
        EXPECT_NEAR(HeroFacing() * push, 1.0f, 1e-5f);
        // Once playing it is not started again, and movement still waits.
        UpdateMove(kfStep);
        EXPECT_EQ(PlaysOn(GM::kLandChannel).size(), 1u);
        EXPECT_EQ((Move().GetWantedVel() - wanted).SquaredLength(), 0.0f);
    }
    // These outlive the loop: the flag is static, and the stick and the crawl's time ratio are put
    // back to rest with it.
    wallAhead = false;
    mafStick[0] = 0.0f;
    mpHero->GetCrawl().SetStickTimeRatio(0.0f);
}

// A web shot started while standing holds the hero until the stick has
// stayed within about 18 degrees for 0.2 s; moving on is refused meanwhile.
TEST_F(VantorGroundMoveIdleTest, StandStillWebShotHoldsUntilTheStickIsSteady)
{
    const BXVector3 push = StickForward();
    FaceHero(push);
    // Puts the web shot into state 0, which counts as a shot in progress.
    mpHero->GetWebShot().SetNextState(0, 0);
    mafStick[1] = 1.0f;
    // The first update sees the stick leave its centre, so its 0.125 s do not count as steady.
    // After the second update 0.125 s count, still short of 0.2; after the third 0.25 s do, and
    // the hero is released.
    UpdateMove(0.125f);
    EXPECT_TRUE(Move().IsStandStillShotHolding());
    EXPECT_EQ(Move().GetWantedVel().SquaredLength(), 0.0f);
    // Starts as the opposite of the expected answer, so the check fails if CheckMove does not set
    // it.
    bool moves = true;
    AsHero([&](Vantor&) { moves = Move().CheckMove(0.125f); });
    EXPECT_FALSE(moves);
    UpdateMove(0.125f);
    EXPECT_TRUE(Move().IsStandStillShotHolding());
    EXPECT_EQ(Move().GetWantedVel().SquaredLength(), 0.0f);
    UpdateMove(0.125f);
    EXPECT_FALSE(Move().IsStandStillShotHolding());
    EXPECT_NEAR(Move().GetWantedVel() * push, 7.0f, 1e-3f);
    AsHero([&](Vantor&) { moves = Move().CheckMove(0.125f); });
    EXPECT_TRUE(moves);
    // A sharp change of direction holds the hero again.
    mafStick[0] = 1.0f;
    // From the stick's y axis to its x axis is 90 degrees, far beyond the 18 allowed.
    mafStick[1] = 0.0f;
    UpdateMove(0.125f);
    EXPECT_TRUE(Move().IsStandStillShotHolding());
    EXPECT_EQ(Move().GetWantedVel().SquaredLength(), 0.0f);
    // The shot over, nothing holds.
    mpHero->GetWebShot().SetNextState(BaseObject::kNoState, 0);
    // The new direction has been steady for just 0.125 s here, so it is the end of the shot that
    // releases the hero and not the stick.
    UpdateMove(0.125f);
    EXPECT_FALSE(Move().IsStandStillShotHolding());
}

TEST_F(VantorGroundMoveIdleTest, OnlyAStandingHeroIsHeldByAWebShot)
{
    struct Case {
        uint32_t shotState;
        uint32_t animState;
        bool held;
    };
    // Web shot states 0 and 1 both hold an idle hero. The third row changes just the animation
    // state and the fourth just the shot, so each condition is shown to be needed.
    const Case cases[] = {
        {0, PlayerData::kAnimStateIdle, true},
        {1, PlayerData::kAnimStateIdle, true},
        {0, PlayerData::kAnimStateRun, false},
        {BaseObject::kNoState, PlayerData::kAnimStateIdle, false},
    };
    for (const Case& c : cases) {
        LogicModuleEnabled_MsgData enabled{nullptr};
        // Activates the move anew for each case, before the shot and the animation state are set,
        // so that a case does not start from the hold of the one before.
        AsHero([&](Vantor&) { Move().Activate(enabled); });
        mpHero->GetWebShot().SetNextState(c.shotState, 0);
        PlayerData::muiAnimState = c.animState;
        mafStick[1] = 1.0f;
        UpdateMove(0.1f);
        EXPECT_EQ(Move().IsStandStillShotHolding(), c.held) << c.shotState << " " << c.animState;
    }
}

// Carrying a person, the person walks up to the walk speed (standing
// included) and runs beyond; without one nothing plays there.
TEST_F(VantorGroundMoveIdleTest, BackpackAnimationFollowsTheSpeed)
{
    using GM = VantorGroundMove;
    struct Case {
        uint8_t backpack;
        GM::VNAlternateGroundMove_e mode;
        float stick;
        ResourceHandle anim;
    };
    // A full push runs in the normal mode only; the slow and stand modes keep the speed within
    // walking, so the same stick gives the walk there.
    const Case cases[] = {
        {1, GM::ALTERNATE_NORMAL, 0.0f, GM::kCueBackpackWalk}, {1, GM::ALTERNATE_NORMAL, 1.0f, GM::kCueBackpackRun},
        {1, GM::ALTERNATE_SLOW, 1.0f, GM::kCueBackpackWalk},   {1, GM::ALTERNATE_STAND, 1.0f, GM::kCueBackpackWalk},
        {0, GM::ALTERNATE_NORMAL, 1.0f, kNoResourceHandle},
    };
    const BXVector3 push = StickForward();
    for (const Case& c : cases) {
        FaceHero(push);
        AsHero([&](Vantor&) { Move().ApplyAlternateGroundMove(c.mode); });
        PlayerData::smPlayerInfo.mbBackPackOn = c.backpack;
        mafStick[1] = c.stick;
        // The third and fourth rows both expect the walk. If it still counted as playing, the
        // fourth would record nothing.
        mPlaying.clear();
        mPlays.clear();
        UpdateMove(0.2f);
        const std::vector<Play> plays = PlaysOn(GM::kBackpackChannel);
        ASSERT_EQ(plays.size(), c.anim != kNoResourceHandle ? 1u : 0u) << int(c.mode) << " " << c.stick;
        if (!plays.empty()) {
            EXPECT_EQ(plays[0].muiResource, c.anim) << int(c.mode) << " " << c.stick;
            EXPECT_EQ(plays[0].muiFlags, AnimCueParams::kLoop);
        }
        // Playing already, it is left alone.
        UpdateMove(0.02f);
        // plays was copied before this second update, so equal sizes mean that nothing was added.
        // For the row without a backpack both are 0.
        EXPECT_EQ(PlaysOn(GM::kBackpackChannel).size(), plays.size());
    }
}

// Entering the move starts the module's tree on the main channel unless it
// plays there; after a cutscene it cuts straight in.
TEST_F(VantorGroundMoveIdleTest, EnteringStartsTheTreeOnce)
{
    using GM = VantorGroundMove;
    struct Case {
        bool playing;
        bool snap;
        bool plays;
        uint8_t transition;
        float blend;
    };
    // Normally the tree blends in over 0.2 s. With the snap set, the transition and the blend time
    // are both 0, which is the cut. A tree that already plays is not started again.
    const Case cases[] = {
        {false, false, true, AnimCueParams::kTransitionBlendEnded, 0.2f},
        {false, true, true, 0, 0.0f},
        {true, false, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        mPlaying.clear();
        if (c.playing)
            mPlaying[GM::kMainChannel] = GM::kCueTree;
        mpHero->SetCutsceneSnap(c.snap);
        mPlays.clear();
        EnterState(GM::STATE_MOVE);
        const std::vector<Play> plays = PlaysOn(GM::kMainChannel);
        ASSERT_EQ(plays.size(), c.plays ? 1u : 0u) << c.playing << c.snap;
        if (c.plays) {
            EXPECT_EQ(plays[0].muiResource, GM::kCueTree);
            EXPECT_EQ(plays[0].mucTransition, c.transition) << c.snap;
            EXPECT_FLOAT_EQ(plays[0].mfBlend, c.blend) << c.snap;
            // Entering uses the snap up, so it affects one entry. The second row is the one that
            // proves this, as the first never sets it.
            EXPECT_FALSE(mpHero->GetCutsceneSnap());
        }
    }
}

// Landing into land idle: without a scripted land animation the fall's
// default landings are set first; the landing cue the fall prepared plays on
// the land channel, and moving on waits for 30 % of it.
TEST_F(VantorGroundMoveIdleTest, LandIdlePlaysTheLandingCueTheFallPrepared)
{
    using GM = VantorGroundMove;
    // Made-up handles, different from each other and from the default landing cues, so the checks
    // can tell which one was played.
    constexpr ResourceHandle kScripted = 0x5C1;
    constexpr ResourceHandle kPrepared = 0x9E9;
    struct Case {
        bool scripted;
        uint32_t combat;
        ResourceHandle cue;
    };
    const Case cases[] = {
        {false, 0, 0xD103391B},
        {false, 1, 0xC31A3A90},
        {true, 1, kPrepared},
    };
    for (const Case& c : cases) {
        PlayerData::smPlayerInfo.mbInCombat = static_cast<uint8_t>(c.combat);
        PlayerData::smPlayerInfo.mbBackPackOn = 1;
        Move().SetLandAnim(c.scripted ? kScripted : kNoResourceHandle, c.scripted ? 1.0f : FLT_MAX);
        // Set in every case, so the two rows without a script also show that the default landing
        // replaces a cue prepared earlier.
        mpHero->GetFall().SetLandCue(kPrepared);
        mPlaying.clear();
        mPlays.clear();
        EnterState(GM::STATE_LANDIDLE);
        EXPECT_EQ(mpHero->GetFall().GetLandAnims().muiLandCue, c.cue) << c.scripted << c.combat;
        const std::vector<Play> plays = PlaysOn(GM::kLandChannel);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].muiResource, c.cue);
        EXPECT_EQ(plays[0].muiWord, 24u);
        // With mPlaying cleared, entering land idle also has to start the tree and, as the
        // backpack is on, the carried person's animation. The stick is at rest, so that is the
        // walk.
        ASSERT_EQ(PlaysOn(GM::kMainChannel).size(), 1u);
        EXPECT_EQ(PlaysOn(GM::kMainChannel)[0].muiResource, GM::kCueTree);
        ASSERT_EQ(PlaysOn(GM::kBackpackChannel).size(), 1u);
        EXPECT_EQ(PlaysOn(GM::kBackpackChannel)[0].muiResource, GM::kCueBackpackWalk);
    }
    // Pushing on: the scripted land animation is cleared only past 30 % of
    // the landing.
    mDurations[kPrepared] = 1.0f;
    mafStick[1] = 1.0f;
    // EnterState ran only the handler, so the state is made current here for the change to show in
    // GetNextState. The last case left kPrepared as the landing cue, which is why its duration is
    // the one set.
    AsHero([&](Vantor&) { Move().SetNextState(GM::STATE_LANDIDLE, 0); });
    // The landing lasts 1 s, so 0.25 is 25 % of it and too early, while 0.35 below is 35 % and
    // lets the hero move on.
    mfTime = 0.25f;
    RunState(GM::STATE_LANDIDLE, 0.02f);
    EXPECT_EQ(Move().GetNextState(0), static_cast<uint32_t>(GM::STATE_LANDIDLE));
    mfTime = 0.35f;
    RunState(GM::STATE_LANDIDLE, 0.02f);
    EXPECT_EQ(Move().GetNextState(0), static_cast<uint32_t>(GM::STATE_MOVE));
}

} // namespace

// The animation state by the hero's speed while the module's tree plays on
// the main channel: idle below 0.316, walking up to 4.4355, running above;
// 0 whenever another animation plays there.
TEST_F(VantorGroundMoveIdleTest, AnimStateFollowsTheSpeedWhileTheTreePlays)
{
    using GM = VantorGroundMove;
    struct Case {
        bool tree;
        BUVector3 velocity;
        uint32_t state;
    };
    // The first row has a speed that would walk, so its result comes from the missing tree alone.
    // The last row has length 5 from 3 and 4: neither part passes 4.4355 by itself, which shows
    // that the whole horizontal speed counts.
    const Case cases[] = {
        {false, {0.0f, 0.0f, 2.0f}, PlayerData::kAnimStateNone},
        {true, {0.0f, 0.0f, 0.0f}, PlayerData::kAnimStateIdle},
        {true, {0.0f, 0.0f, 0.31f}, PlayerData::kAnimStateIdle},
        {true, {0.32f, 0.0f, 0.0f}, PlayerData::kAnimStateWalk},
        // Between the walk speed (1.871) and 4.4355 the state still walks.
        {true, {0.0f, 0.0f, 3.0f}, PlayerData::kAnimStateWalk},
        {true, {0.0f, 0.0f, 4.43f}, PlayerData::kAnimStateWalk},
        {true, {0.0f, 0.0f, 4.44f}, PlayerData::kAnimStateRun},
        {true, {3.0f, 0.0f, 4.0f}, PlayerData::kAnimStateRun},
    };
    for (const Case& c : cases) {
        mPlaying.clear();
        mPlaying[GM::kMainChannel] = c.tree ? GM::kCueTree : GM::kCueIdle;
        mBody.mVelocity = c.velocity;
        // A filler value, so that a 0 is seen to come from GetAnimState and not from the initial
        // value.
        uint32_t state = 0xFFFFFFFFu;
        AsHero([&](Vantor& hero) { state = hero.GetGroundMove().GetAnimState(); });
        EXPECT_EQ(state, c.state) << c.tree << " " << c.velocity.x << " " << c.velocity.z;
    }
}

} // namespace VantorGroundMoveIdleTest_cpp
