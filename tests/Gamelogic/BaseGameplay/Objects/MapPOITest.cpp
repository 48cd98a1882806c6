/*
 * Checks how map points register, appear, highlight, show their description, activate and
 * unregister, and what the individual kinds add to that. Points are built from argument records
 * and act on a world of recorders, so most results are read back as trace lines, kept message
 * payloads or window properties. Tests clear the trace just before the step they examine, which
 * makes exact comparisons possible. FlyingCollectibleTest and LevelLoadTest extend the common
 * fixture with the record their kind needs. Behaviour spread over time is driven by Step, with
 * loops capped so that a stuck state fails instead of hanging.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_Antenna.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_FlyingCollectible.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_LevelLoad.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_MiniGame.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_Trigger.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "MapPOIWorld.h"
#include "support/TestLogicClasses.h"

namespace MapPOITest_cpp {

using namespace MapPOIMessages;

class MapPOITest : public MapPOIWorld {
protected:
    void SetUp() override
    {
        MapPOIWorld::SetUp();
        TestLogicClasses::Add("MapPOI_MiniGame", &GLInstanciate<MapPOI_MiniGame>);
        TestLogicClasses::Add("MapPOI_AnimatedDescription", &GLInstanciate<MapPOI_AnimatedDescription>);
        Icon(kIconBase, 0.3f, 0.4f, 10.0f, 10.0f);
    }
    void TearDown() override
    {
        // These are static members that outlive the fixture, so a completed bit or level set by
        // one test would otherwise be seen by the next.
        GameManager::smTaskComplete = 0;
        GameManager::smkFlowType = 0;
        GameManager::smuiCurrentLevel = GameManager::kStartLevel;
        MapPOIWorld::TearDown();
    }

    GOGameObj* Trigger(const PoiSetup& setup = PoiSetup())
    {
        return MakePoint("MapPOI_Trigger", PoiArgs(setup, 4), 0x9001u);
    }
};

// Registration is posted with the whole pointer; a revealed point shows its
// icon at once, the others wait for detection.
TEST_F(MapPOITest, RegistersWithTheMapAndShowsOnlyRevealedIcons)
{
    for (bool revealed : {false, true}) {
        mTrace.clear();
        PoiSetup setup;
        setup.startRevealed = revealed;
        GOGameObj* point = Trigger(setup);
        // The post prefix marks a queued message; a line that starts with map alone was sent
        // directly. The destruction test relies on the same difference.
        EXPECT_TRUE(Has("post map ff2dd7db")) << revealed;
        EXPECT_EQ(Visible(kIconBase), revealed);
        EXPECT_EQ(Poi<MapPOI>(point).IsRevealed(), revealed);
        EXPECT_EQ(Poi<MapPOI>(point).IsDetected(), revealed);
        EXPECT_EQ(TextureOf(kIconBase), kNormalTexture);
        // Both rounds use the same object name and icon, so the first point has to be gone before
        // the second is made.
        DestroyPoint(point);
    }
    PoiSetup late;
    late.registerAtInit = false;
    mTrace.clear();
    GOGameObj* point = Trigger(late);
    EXPECT_FALSE(Has("post map ff2dd7db"));
    // With registerAtInit off the point stays silent until it is asked, then posts the same
    // registration as the others.
    Send(point, kMsgRegisterRequest, nullptr);
    EXPECT_TRUE(Has("post map ff2dd7db"));
}

// A point that does not keep detecting is revealed for good by its first detection. One that does
// is detected only while the detector is on it, and is never marked revealed here.
TEST_F(MapPOITest, DetectionRevealsForGoodUnlessKeptDetecting)
{
    for (bool keep : {false, true}) {
        PoiSetup setup;
        setup.keepDetecting = keep;
        GOGameObj* point = Trigger(setup);
        MapPOI& poi = Poi<MapPOI>(point);
        poi.Detected(BXVector2(0.3f, 0.4f));
        EXPECT_TRUE(poi.IsDetected());
        EXPECT_EQ(poi.IsRevealed(), !keep);
        poi.Undetected(BXVector2(0.9f, 0.9f));
        EXPECT_FALSE(poi.IsDetected());
        EXPECT_EQ(poi.IsRevealed(), !keep);
        DestroyPoint(point);
    }
}

// The icon grows about its centre and comes back as loaded.
TEST_F(MapPOITest, HighlightGrowsTheIconAboutItsCentre)
{
    MapPOI& poi = Poi<MapPOI>(Trigger());
    poi.Highlight();
    EXPECT_FLOAT_EQ(SizeOf(kIconBase).x, 15.0f);
    EXPECT_FLOAT_EQ(SizeOf(kIconBase).y, 15.0f);
    // Scale 1.5 turns a side of 10 into 15. Half of the extra 5 goes to each side, so the position
    // moves back by 2.5.
    EXPECT_FLOAT_EQ(PosOf(kIconBase).x, 0.3f - 2.5f);
    EXPECT_FLOAT_EQ(PosOf(kIconBase).y, 0.4f - 2.5f);
    EXPECT_EQ(TextureOf(kIconBase), kHighlightTexture);
    poi.UnHighlight();
    EXPECT_FLOAT_EQ(SizeOf(kIconBase).x, 10.0f);
    EXPECT_FLOAT_EQ(PosOf(kIconBase).x, 0.3f);
    EXPECT_FLOAT_EQ(PosOf(kIconBase).y, 0.4f);
    EXPECT_EQ(TextureOf(kIconBase), kNormalTexture);
}

TEST_F(MapPOITest, SelectShowsTheDescriptionBesideTheIcon)
{
    PoiSetup setup;
    setup.description = true;
    HUD(kPanelName).SetSizeAndPos(BURect(0.0f, 0.0f, 0.2f, 0.1f));
    MapPOI& poi = Poi<MapPOI>(Trigger(setup));
    EXPECT_FALSE(Visible(kPanelName));
    EXPECT_EQ(poi.GetNameString(), kCaptionString);
    EXPECT_TRUE(poi.Select());
    EXPECT_TRUE(poi.IsSelected());
    EXPECT_TRUE(Visible(kPanelName));
    // The panel is placed at the icon's position minus the panel's own size, so its far corner
    // touches the icon: (0.3 - 0.2, 0.4 - 0.1) is (0.1, 0.3).
    EXPECT_FLOAT_EQ(PosOf(kPanelName).x, 0.3f - 0.2f);
    EXPECT_FLOAT_EQ(PosOf(kPanelName).y, 0.4f - 0.1f);
    EXPECT_EQ(TextureOf(kPanelName), kPanelTexture);
    EXPECT_EQ(StringOf(kCaptionName), kCaptionString);
    EXPECT_EQ(StringOf(kBodyName), kBodyString);
    EXPECT_EQ(TextureOf(kPictureName), kPictureTexture);
    EXPECT_FALSE(poi.Unselect());
    for (uint32_t name : {kPanelName, kCaptionName, kBodyName, kPictureName})
        EXPECT_FALSE(Visible(name)) << Hex(name);
    EXPECT_EQ(TextureOf(kIconBase), kNormalTexture);
}

// The picture is loaded once, unloaded with the point, and the map hears
// of the destruction at once, not at the next flush.
TEST_F(MapPOITest, DestructionUnregistersAtOnceAndUnloadsThePicture)
{
    PoiSetup setup;
    setup.description = true;
    GOGameObj* point = Trigger(setup);
    MapPOI* poi = &Poi<MapPOI>(point);
    poi->LoadResource();
    poi->LoadResource();
    EXPECT_EQ(Count("load data " + Hex(kPictureTexture)), 1u);
    // Emptied so that the one entry found afterwards can only come from the destruction.
    mMapPois.clear();
    mTrace.clear();
    DestroyPoint(point);
    // The payload carries a raw pointer to the point. A queued message would be delivered after
    // the point is gone, so this one has to be sent directly.
    EXPECT_TRUE(Has("map 57a59333"));
    EXPECT_FALSE(Has("post map 57a59333"));
    ASSERT_EQ(mMapPois.size(), 1u);
    // The saved pointer is only compared here; the object it pointed to no longer exists and must
    // not be dereferenced.
    EXPECT_EQ(mMapPois[0], poi);
    EXPECT_TRUE(Has("unload data " + Hex(kPictureTexture)));
}

TEST_F(MapPOITest, MiniGamePointStartsItsGameAndReportsTheEnd)
{
    MapArgRecord record = PoiArgs(PoiSetup(), 4);
    record.Set(MapPOI_MiniGame::kArgMiniGameObject, kMiniGameName);
    GOGameObj* point = MakePoint("MapPOI_MiniGame", record, 0x9002u);
    mTrace.clear();
    EXPECT_FALSE(Poi<MapPOI>(point).Activate());
    // The whole trace is compared, so the order counts: the mini game is messaged first, with the
    // point's own handle as payload, and the map is told second.
    EXPECT_EQ(mTrace, (std::vector<std::string>{"minigame c6a9ef87 poi 00009002", "map 369049f8"}));
    // Winning and losing look the same to the map: either result produces exactly one message.
    for (uint32_t result : {MapPOI_MiniGame::kMsgWon, MapPOI_MiniGame::kMsgLost}) {
        mTrace.clear();
        Send(point, result, nullptr);
        EXPECT_EQ(mTrace, std::vector<std::string>{"map f8d5d4cf"});
    }
}

TEST_F(MapPOITest, WonAntennaHasTheMapDetectAroundIt)
{
    MapArgRecord record = PoiArgs(PoiSetup(), 8);
    record.Set(MapPOI_Antenna::kArgMiniGameObject, kMiniGameName);
    record.SetF(MapPOI_Antenna::kArgRevealRadius, 0.25f);
    GOGameObj* point = MakePoint("MapPOI_Antenna", record, 0x9003u);
    ActionFrom(point, mMiniGame->GetHandle(), MapPOI_MiniGame::kActionWin);
    ASSERT_EQ(mDetects.size(), 1u);
    // The centre is the icon's position, not its middle, which for a 10 by 10 icon would be (5.3,
    // 5.4).
    EXPECT_FLOAT_EQ(mDetects[0].mvCentre.x, 0.3f);
    EXPECT_FLOAT_EQ(mDetects[0].mvCentre.y, 0.4f);
    EXPECT_FLOAT_EQ(mDetects[0].mfRadius, 0.25f);
    // An action the antenna does not know is answered with 0, meaning not handled.
    EXPECT_EQ(ActionFrom(point, mMiniGame->GetHandle(), 0x12345678u), 0u);
}

class FlyingCollectibleTest : public MapPOITest {
protected:
    static constexpr float kSpeed = 0.4f;
    static constexpr float kCatch = 3.0f;

    void SetUp() override
    {
        MapPOITest::SetUp();
        // The second flag is keepDetecting: this kind must go on reacting to the detector while it
        // flees, so a first detection may not settle it as revealed.
        MapArgRecord record = PoiArgs(PoiSetup{false, true, true, false, 1.5f, kIconBase}, 12);
        record.Set(MapPOI_FlyingCollectible::kArgMiniGameObject, kMiniGameName);
        record.SetF(MapPOI_FlyingCollectible::kArgFleeSpeed, kSpeed);
        record.SetF(MapPOI_FlyingCollectible::kArgCatchRadius, kCatch);
        mPoint = MakePoint("MapPOI_FlyingCollectible", record, 0x9004u);
        Step();
        mTrace.clear();
    }
    MapPOI_FlyingCollectible& Fly() { return Poi<MapPOI_FlyingCollectible>(mPoint); }
    // Seen, with the detector on the icon's centre when caught.
    void Catch()
    {
        Fly().Detected(BXVector2(0.3f, 0.0f));
        Step();
        // The first detection sets the icon moving, so its middle is worked out again from the
        // current position. Detecting exactly there puts the distance at 0, well inside the catch
        // radius of 3.
        const BXVector2 centre = PosOf(kIconBase) + SizeOf(kIconBase) * 0.5f;
        Fly().Detected(centre);
        Step();
        Step();
        // A fatal failure in a helper only leaves the helper, so the calling test would still
        // continue after it.
        ASSERT_EQ(StateOf(mPoint), MapPOI_FlyingCollectible::STATE_CONFIRM_ACTIVATION);
    }

    GOGameObj* mPoint = nullptr;
};

// Each hop lasts 0.1 to 1 s and turns the flight by -90 to +90 degrees,
// drawn from the game's generator.
TEST_F(FlyingCollectibleTest, HopsFollowTheSeededGenerator)
{
    // Seeded before the first detection, so that the flight's draws start at the beginning of the
    // sequence. The local generator with the same seed then predicts each one.
    MathUtil::smRandGen.SetSeed(12345);
    RandGen expected(12345);
    Fly().Detected(BXVector2(0.3f, 0.0f));
    EXPECT_TRUE(Fly().IsFleeing());
    // Flight starts straight away from the detector: from (0.3, 0.0) to the icon at (0.3, 0.4) the
    // direction is (0, 1).
    EXPECT_FLOAT_EQ(Fly().GetFleeDir().x, 0.0f);
    EXPECT_FLOAT_EQ(Fly().GetFleeDir().y, 1.0f);
    Step();
    Step();
    BXVector2 dir(0.0f, 1.0f);
    for (int hop = 0; hop < 3; ++hop) {
        ASSERT_EQ(StateOf(mPoint), MapPOI_FlyingCollectible::STATE_ACTIVE) << hop;
        // A hop takes two draws, first its duration and then its turn. They are separate
        // statements because the evaluation order inside one expression is not fixed. A draw of 0
        // gives 0.1 s and 32767 gives 1 s.
        const float r1 = static_cast<float>(expected.Rand());
        const float r2 = static_cast<float>(expected.Rand());
        const float time = 0.1f + 0.9f * r1 / 32767.0f;
        // Turns add up: each hop rotates the direction left by the previous one, so dir is
        // declared outside the loop. A draw of 0 is -90 degrees and 32767 is +90.
        dir.Rotate((-90.0f + 180.0f * r2 / 32767.0f) * std::numbers::pi_v<float> / 180.0f);
        EXPECT_FLOAT_EQ(Fly().GetFleeAnim().GetDuration(), time) << hop;
        EXPECT_GE(time, 0.1f);
        EXPECT_LE(time, 1.0f);
        EXPECT_NEAR(Fly().GetFleeDir().x, dir.x, 1e-5f) << hop;
        EXPECT_NEAR(Fly().GetFleeDir().y, dir.y, 1e-5f) << hop;
        // Run the hop out: the next one draws again.
        const uint32_t drawn = MathUtil::smRandGen.GetState();
        // A changed generator state is the sign that the next hop has begun. Eighty steps are
        // about 1.3 s, longer than the longest hop of 1 s.
        for (int i = 0; i < 80 && MathUtil::smRandGen.GetState() == drawn; ++i)
            Step();
    }
}

TEST_F(FlyingCollectibleTest, CaughtAndAcceptedStartsTheMiniGame)
{
    Catch();
    EXPECT_EQ(mhDialogQuestion, MapPOI_FlyingCollectible::kQuestionString);
    mTrace.clear();
    Answer(mPoint, true);
    // The answer alone is followed by the closing of the window, and only then is the mini game
    // expected to have started, once, however many close notices arrive.
    Send(mPoint, MapPOI_FlyingCollectible::kMsgWindowClosed, nullptr);
    // A second close notice changes nothing.
    Send(mPoint, BaseWindowComponentObj::kMsgComponentFreed, nullptr);
    Step();
    EXPECT_EQ(Count("minigame c6a9ef87 poi 00009004"), 1u);
    EXPECT_EQ(StateOf(mPoint), MapPOI_FlyingCollectible::STATE_CONFIRM_ACTIVATION);
    // The end is only reported after a win.
    mTrace.clear();
    // The win action has to come before the won message; in the refusal test a result without it
    // is not passed on to the map.
    ActionFrom(mPoint, mMiniGame->GetHandle(), MapPOI_MiniGame::kActionWin);
    Send(mPoint, MapPOI_MiniGame::kMsgWon, nullptr);
    EXPECT_EQ(Count("map f8d5d4cf"), 1u);
}

TEST_F(FlyingCollectibleTest, RefusedItEscapesAndEndsTheGame)
{
    Catch();
    Answer(mPoint, false);
    Send(mPoint, MapPOI_FlyingCollectible::kMsgWindowClosed, nullptr);
    Step();
    EXPECT_EQ(StateOf(mPoint), MapPOI_FlyingCollectible::STATE_ESCAPING);
    EXPECT_FLOAT_EQ(Fly().GetFleeAnim().GetDuration(), 0.5f);
    mTrace.clear();
    // A lost message during the escape is not reported. The map hears of the end only when the
    // escape, 0.5 s or about 30 frames, has finished.
    Send(mPoint, MapPOI_MiniGame::kMsgLost, nullptr);
    EXPECT_FALSE(Has("map f8d5d4cf"));
    for (int i = 0; i < 40 && StateOf(mPoint) == MapPOI_FlyingCollectible::STATE_ESCAPING; ++i)
        Step();
    EXPECT_TRUE(Has("map f8d5d4cf"));
    EXPECT_FALSE(Has("minigame c6a9ef87 poi 00009004"));
}

// The pulse runs to size B in half the duration, then between the sizes
// over the whole duration.
TEST_F(MapPOITest, PulseAlternatesBetweenTheTwoSizes)
{
    PoiSetup setup;
    setup.description = true;
    MapArgRecord record = PoiArgs(setup, 52);
    using Kind = MapPOI_AnimatedDescription;
    record.Set(Kind::kArgSlideOnSelect, 1);
    record.SetF(Kind::kArgSlideDuration, 0.25f);
    // kNoName leaves both slide curves unset.
    record.Set(Kind::kArgSlideCurveX, kNoName);
    record.Set(Kind::kArgSlideCurveY, kNoName);
    record.Set(Kind::kArgPulseIcon, 1);
    record.SetF(Kind::kArgPulseDuration, 1.0f);
    record.SetF(Kind::kArgPulseScaleA, 1.0f);
    record.SetF(Kind::kArgPulseScaleA + 4, 1.0f);
    record.SetF(Kind::kArgPulseScaleB, 2.0f);
    record.SetF(Kind::kArgPulseScaleB + 4, 1.5f);
    GOGameObj* point = MakePoint("MapPOI_AnimatedDescription", record, 0x9005u);
    Kind& poi = Poi<Kind>(point);
    // The scales apply per axis to the loaded size of 10 by 10: 10 * 2.0 is 20 and 10 * 1.5 is 15.
    EXPECT_FLOAT_EQ(poi.GetPulseSizeB().x, 20.0f);
    EXPECT_FLOAT_EQ(poi.GetPulseSizeB().y, 15.0f);
    Step();
    EXPECT_FLOAT_EQ(poi.GetIconAnim().GetDuration(), 0.5f);
    // The duration tells the legs apart: it stays 0.5 during the opening leg and becomes 1.0 when
    // the icon turns back at size B.
    for (int i = 0; i < 40 && poi.GetIconAnim().GetDuration() == 0.5f; ++i)
        Step();
    EXPECT_FLOAT_EQ(SizeOf(kIconBase).x, 20.0f);
    EXPECT_FLOAT_EQ(poi.GetIconAnim().GetDuration(), 1.0f);
    int frames = 0;
    // The exact comparison works because a leg ends precisely on its target size. Going from 20
    // back to 10 in 1 s takes about 60 frames.
    for (; frames < 80 && SizeOf(kIconBase).x != 10.0f; ++frames)
        Step();
    EXPECT_NEAR(frames, 60, 1);
    // Selected: the panel slides in from the right and then shows.
    poi.Select();
    EXPECT_FALSE(Visible(kPanelName));
    // Selecting only requests the change; the panel becomes visible once the state machine has
    // been stepped into STATE_SELECTED.
    Step();
    Step();
    EXPECT_EQ(StateOf(point), Kind::STATE_SELECTED);
    EXPECT_TRUE(Visible(kPanelName));
    EXPECT_EQ(poi.GetPanelAnim().GetFlags() & Kind::kSlideInFlags, Kind::kSlideInFlags);
    // The slide lasts 0.25 s, about 15 frames, so 20 steps are enough to finish it.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(StateOf(point), Kind::STATE_WAIT_UNSELECTION);
    poi.Unselect();
    Step();
    Step();
    EXPECT_EQ(StateOf(point), Kind::STATE_WAIT_SELECTION);
}

class LevelLoadTest : public MapPOITest {
protected:
    static constexpr uint32_t kBit = 5;
    // The streaming trace prints the section in decimal, so 0x5EC7 appears there as 24263.
    static constexpr uint32_t kSection = 0x5EC7;

    GOGameObj* LevelLoad()
    {
        MapArgRecord record = PoiArgs(PoiSetup(), 64);
        record.Set(MapPOI_LevelLoad::kArgCompletionBit, kBit);
        record.Set(MapPOI_LevelLoad::kArgMoreInfoId, 7);
        record.Block(MapPOI_LevelLoad::kArgCheckpoint, {MapArgRecord::Element({kSection, 3})});
        return MakePoint("MapPOI_LevelLoad", record, 0x9006u);
    }
};

// Starting a mission: flow type and persistence when done before, the
// checkpoint, the level of the section (103 without a level table), then
// the streaming request.
TEST_F(LevelLoadTest, ActivationHandsTheSectionToStreaming)
{
    struct Case {
        bool completed;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {false, {"streaming section 24263"}},
        {true, {"persistence clear-persistence", "streaming section 24263"}},
    };
    for (const Case& test : cases) {
        GameManager::smTaskComplete = test.completed ? 1u << kBit : 0u;
        GameManager::smkFlowType = 0;
        // Starts at a level other than 103, so the check below proves that the activation changed
        // it.
        GameManager::smuiCurrentLevel = 1;
        GOGameObj* point = LevelLoad();
        mTrace.clear();
        EXPECT_FALSE(Poi<MapPOI>(point).Activate());
        // The count rules out additional streaming or persistence lines anywhere in the trace,
        // while the next check fixes the order of the last ones: persistence is cleared before the
        // section is requested.
        EXPECT_EQ(Lines("streaming").size() + Lines("persistence").size(), test.trace.size());
        EXPECT_EQ(std::vector<std::string>(mTrace.end() - static_cast<long>(test.trace.size()), mTrace.end()),
                  test.trace)
            << test.completed;
        EXPECT_EQ(GameManager::smkFlowType, test.completed ? 1u : 0u);
        EXPECT_EQ(GameManager::smuiCheckpointLevelSection, kSection);
        EXPECT_EQ(GameManager::smuiCheckpointIndex, 3u);
        EXPECT_EQ(GameManager::smuiCurrentLevel, 103u);
        DestroyPoint(point);
    }
}

TEST_F(LevelLoadTest, CompletedMissionShowsItsOwnIconsAndMoreInfo)
{
    GOGameObj* moreInfo = Recorder("moreinfo", MapPOI_LevelLoad::kMoreInfoName);
    uint32_t shown = 0;
    // The value is copied out during the call, as the payload pointer is not kept. The expected 7
    // is the kArgMoreInfoId set in LevelLoad.
    Logic(moreInfo)->mOnMessage = [&shown](TestLogic&, uint32_t, void* data) -> uint32_t {
        shown = *static_cast<const uint32_t*>(data);
        return 1;
    };
    MapPOI& open = Poi<MapPOI>(LevelLoad());
    EXPECT_FALSE(open.HasMoreInfo());
    EXPECT_EQ(TextureOf(kIconBase), kNormalTexture);
    // Set between the two points: the first was built and checked with the bit clear, and the
    // second is built with it set.
    GameManager::smTaskComplete = 1u << kBit;
    MapPOI& done = Poi<MapPOI>(LevelLoad());
    EXPECT_TRUE(done.HasMoreInfo());
    EXPECT_EQ(TextureOf(kIconBase), kCompletedTexture);
    done.Select();
    EXPECT_EQ(TextureOf(kIconBase), kCompletedHighlightTexture);
    done.Unselect();
    EXPECT_EQ(TextureOf(kIconBase), kCompletedTexture);
    mTrace.clear();
    done.ShowMoreInfo();
    EXPECT_EQ(Lines("moreinfo").size(), 1u);
    EXPECT_EQ(shown, 7u);
}

TEST_F(MapPOITest, TriggerFiresItsSecondList)
{
    Recorder("target", 0x7A9E7000u);
    MapArgRecord record = PoiArgs(PoiSetup(), 4);
    // The cast gives the braced list a single element type. Both lists, the general activation one
    // and the trigger's own, name the same target, so one activation must reach it twice.
    for (uint32_t offset : {static_cast<uint32_t>(MapPOI::kArgOnActivateActions), MapPOI_Trigger::kArgTriggerActions})
        record.ActionList(offset, 0x7A9E7000u);
    GOGameObj* point = MakePoint("MapPOI_Trigger", record, 0x9007u);
    LogicLog().clear();
    EXPECT_FALSE(Poi<MapPOI>(point).Activate());
    EXPECT_EQ(Received("target", TriggerUtil::kMsgDoAction), 2u);
}

} // namespace MapPOITest_cpp
