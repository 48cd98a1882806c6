/*
 * Plays marker-touching map games from activation to win or loss against a map screen that only
 * records what it is sent, and checks the resulting messages, states and action lists. MakeGame
 * builds a game from an argument record and Start brings it to its first stage. From there a test
 * supplies touches and map arrivals by hand, because the recorded map never answers a move
 * request. State changes made in the game's update only show after Step, so most checks follow
 * one.
 */
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_CarChase.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_ClickSequence.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_XtremeReporter.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "MapPOIWorld.h"
#include "support/TestLogicClasses.h"

namespace MapClickSequenceTest_cpp {

using namespace MapPOIMessages;
using SeqGame = MapPOI_ClickSequence;
using Stage = ParamDescBlocks::MapPOISequenceArgs;

class MapClickSequenceTest : public MapPOIWorld {
protected:
    static constexpr uint32_t kWonName = 0x3077000u;
    static constexpr uint32_t kLostName = 0x1057000u;
    // One stage element is 3 header words plus the 7 fields listed in MakeGame, so stages lie 40
    // bytes apart. The number must follow that field list, or the marker arrays are written into
    // the wrong element.
    static constexpr uint32_t kStageWords = 10;

    struct StageSpec {
        std::vector<uint32_t> markers;
        float mapX = 0.25f;
        float mapY = 0.5f;
        float fade = 0.0f;
        uint32_t mode = 0;
    };

    void SetUp() override
    {
        MapPOIWorld::SetUp();
        TestLogicClasses::Add("MapPOI_ClickSequence", &GLInstanciate<MapPOI_ClickSequence>);
        Icon(kIconBase, 0.1f, 0.1f, 0.05f, 0.05f);
        // Marker i sits at x = 0.1 * i and y = 0.6, so a rush target shows which marker it belongs
        // to. Twelve icons give the capping test two more than the limit of ten.
        for (uint32_t i = 0; i < 12; ++i)
            Icon(kMarkerBase + i, 0.1f * static_cast<float>(i), 0.6f, 0.05f, 0.05f);
        Recorder("won", kWonName);
        Recorder("lost", kLostName);
        mInputFamily.GetInput = [](uint32_t index, uint32_t layers) -> float {
            EXPECT_EQ(layers, ClickSequence::kAllInputLayers);
            return index == ClickSequence::kInputTouch ? static_cast<MapClickSequenceTest&>(W()).mfTouch : 0.0f;
        };
    }

    // A game of the class with the stages; its own fields follow.
    GOGameObj* MakeGame(const char* className, const std::vector<StageSpec>& stages,
                        const std::vector<uint32_t>& kindWords = {}, const std::vector<uint32_t>& waypoints = {})
    {
        MapArgRecord record = PoiArgs(PoiSetup(), 12 + 4 * static_cast<uint32_t>(kindWords.size()));
        for (size_t i = 0; i < kindWords.size(); ++i)
            record.Set(SeqGame::kArgSequenceKindFirst + 4 * static_cast<uint32_t>(i), kindWords[i]);
        std::vector<std::vector<uint32_t>> elements;
        for (const StageSpec& stage : stages)
            elements.push_back(
                MapArgRecord::Element({stage.mode, 0, MapArgRecord::Bits(stage.mapX), MapArgRecord::Bits(stage.mapY),
                                       MapArgRecord::Bits(stage.fade), 0, kButtonTemplateName}));
        const uint32_t first = record.Block(SeqGame::kArgStages, elements);
        // Marker lists are appended only after all stage elements are in place. That keeps the
        // elements contiguous, so stage i can be addressed as first + i * 40.
        for (size_t i = 0; i < stages.size(); ++i)
            record.Array(first + static_cast<uint32_t>(i) * kStageWords * 4 + Stage::kMarkerWindows, stages[i].markers);
        record.ActionList(SeqGame::kArgOnWinActions, kWonName);
        record.ActionList(SeqGame::kArgOnLoseActions, kLostName);
        // The waypoint word must lie inside the fields reserved above, so a caller that passes
        // waypoints also passes a kind word for it to overwrite; the car test passes 0 there.
        if (!waypoints.empty())
            record.Array(MapPOI_CarChase::kArgWaypoints, waypoints);
        mGame = MakePoint(className, record, 0x9100u);
        Step();
        return mGame;
    }
    SeqGame& Seq() { return Poi<SeqGame>(mGame); }

    // Activated, and the map has arrived at the first stage.
    void Start()
    {
        // Two steps take the game to STATE_MOVE_MAP with its move request sent; the arrival and
        // one more step then make it STATE_ACTIVE.
        Seq().Activate();
        Step();
        Step();
        Arrive(kMsgMapArrived);
        Step();
    }
    // The map's reply; whether the game cleared it.
    bool Arrive(uint32_t id)
    {
        // The byte starts as kReplyStayActive, so a true result means the game itself wrote 0
        // while handling the message.
        uint8_t reply = kReplyStayActive;
        Send(mGame, id, &reply);
        return reply == 0;
    }
    // Copies are numbered across the whole test, not per stage: after a first stage with two
    // markers, the second stage begins at copy 2. The copy must already exist, since the lookup
    // result is dereferenced at once.
    GameObjHandle Button(uint32_t copy) { return mRecorders["copy " + std::to_string(copy)]->GetHandle(); }
    void Touch(uint32_t copy, float rushValue = 1.0f)
    {
        // The sender handle tells the game which marker was touched. The float travels as raw bits
        // in the action's first field and, on a stage's last marker, becomes the speed factor of
        // the rush.
        ActionFrom(mGame, Button(copy), SeqGame::kActionButtonTouched, MapArgRecord::Bits(rushValue));
    }

    GOGameObj* mGame = nullptr;
    float mfTouch = 1.0f;
};

// Two stages: the map moves, the markers are touched in order, the hero
// marker rushes along them, the next stage, then the win.
TEST_F(MapClickSequenceTest, TwoStagesAreWon)
{
    StageSpec first{{kMarkerBase, kMarkerBase + 1}};
    StageSpec second{{kMarkerBase + 2}, 0.75f, 0.125f};
    MakeGame("MapPOI_ClickSequence", {first, second});
    mTrace.clear();
    Seq().Activate();
    ASSERT_EQ(mMapPois.size(), 1u);
    EXPECT_EQ(mMapPois[0], &Seq());
    Step();
    Step();
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_MOVE_MAP);
    ASSERT_EQ(mMoves.size(), 1u);
    EXPECT_FLOAT_EQ(mMoves[0].mvTarget.x, 0.25f);
    EXPECT_FLOAT_EQ(mMoves[0].mvTarget.y, 0.5f);
    // The speed factor is a float the map can use as it is.
    EXPECT_FLOAT_EQ(mMoves[0].mfSpeedFactor, 2.0f);
    EXPECT_EQ(mMoves[0].mhReplyTo, mGame->GetHandle());

    EXPECT_TRUE(Arrive(kMsgMapArrived));
    Step();
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_ACTIVE);
    EXPECT_TRUE(Has("copy 0 ACTIVATE " + Hex(kMarkerBase)));
    EXPECT_TRUE(Has("copy 1 ACTIVATE " + Hex(kMarkerBase + 1)));
    // Out of order: ignored.
    Touch(1);
    EXPECT_EQ(Seq().GetSequence().GetNextIndex(), 0u);
    Touch(0);
    EXPECT_TRUE(Has("copy 0 DEACTIVATE"));
    EXPECT_EQ(mMoves.size(), 1u);
    Touch(1, 3.5f);
    ASSERT_EQ(mMoves.size(), 2u);
    EXPECT_TRUE(Seq().IsRushing());
    // The rush starts at marker 0, not at the marker just touched, and each arrival requests the
    // next one: x is 0.0, then 0.1.
    EXPECT_FLOAT_EQ(mMoves[1].mvTarget.x, 0.0f);
    EXPECT_FLOAT_EQ(mMoves[1].mvTarget.y, 0.6f);
    EXPECT_FLOAT_EQ(mMoves[1].mfSpeedFactor, 3.5f);
    EXPECT_TRUE(Arrive(kMsgRushArrived));
    ASSERT_EQ(mMoves.size(), 3u);
    EXPECT_FLOAT_EQ(mMoves[2].mvTarget.x, 0.1f);
    EXPECT_TRUE(Arrive(kMsgRushArrived));
    Step();
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_MOVE_MAP);
    EXPECT_EQ(Seq().GetStage(), 1u);
    ASSERT_EQ(mMoves.size(), 4u);
    EXPECT_FLOAT_EQ(mMoves[3].mvTarget.x, 0.75f);

    Arrive(kMsgMapArrived);
    Step();
    EXPECT_TRUE(Has("copy 2 ACTIVATE " + Hex(kMarkerBase + 2)));
    // With a single marker this touch is both first and last, so one rush arrival completes the
    // stage and the game.
    Touch(2);
    mTrace.clear();
    LogicLog().clear();
    Arrive(kMsgRushArrived);
    Step();
    EXPECT_EQ(Received("won", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_EQ(Received("lost", TriggerUtil::kMsgDoAction), 0u);
    EXPECT_TRUE(Has("map f8d5d4cf"));
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_IDLE);
    EXPECT_FALSE(Seq().GetSequence().IsGenerated());
}

// With mode 1, lifting the stylus makes the first marker the expected one.
TEST_F(MapClickSequenceTest, ReleasingTheTouchRestartsTheSequenceInMode1)
{
    StageSpec stage{{kMarkerBase, kMarkerBase + 1, kMarkerBase + 2, kMarkerBase + 3}};
    stage.mode = ClickSequence::kModeLoseOnRelease;
    MakeGame("MapPOI_ClickSequence", {stage});
    Start();
    Touch(0);
    Touch(1);
    Step();
    EXPECT_EQ(Seq().GetSequence().GetNextIndex(), 2u);
    mfTouch = 0.0f;
    Step();
    EXPECT_EQ(Seq().GetSequence().GetNextIndex(), 0u);
    mfTouch = 1.0f;
    // Marker 2 was the expected one before the release; now touching it leaves the index at 0.
    Touch(2);
    EXPECT_EQ(Seq().GetSequence().GetNextIndex(), 0u);
    Touch(0);
    EXPECT_EQ(Seq().GetSequence().GetNextIndex(), 1u);
}

// A marker's fade ending loses the game; the markers do not fade while the
// hero marker rushes, nor at all without a fade duration.
TEST_F(MapClickSequenceTest, FadingMarkersLoseButNotWhileRushing)
{
    StageSpec stage{{kMarkerBase, kMarkerBase + 1}};
    stage.fade = 0.25f;
    MakeGame("MapPOI_ClickSequence", {stage, stage});
    Start();
    Touch(0);
    Touch(1);
    // Read once both touches have started the rush. Thirty steps are about 0.5 s, twice the 0.25 s
    // fade, so a running fade would have lost the game by then.
    const float time = Seq().GetSequence().GetMarker(0).GetTime();
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_FLOAT_EQ(Seq().GetSequence().GetMarker(0).GetTime(), time);
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_ACTIVE);
    Arrive(kMsgRushArrived);
    Arrive(kMsgRushArrived);
    Step();
    Arrive(kMsgMapArrived);
    LogicLog().clear();
    mTrace.clear();
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(Received("lost", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_TRUE(Has("map f8d5d4cf"));
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_IDLE);

    MakeGame("MapPOI_ClickSequence", {StageSpec{{kMarkerBase}}});
    Start();
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_ACTIVE);
}

// The marker arrays hold ten: further names are left out.
TEST_F(MapClickSequenceTest, AtMostTenMarkersAreGenerated)
{
    StageSpec stage;
    for (uint32_t i = 0; i < 12; ++i)
        stage.markers.push_back(kMarkerBase + i);
    MakeGame("MapPOI_ClickSequence", {stage});
    Start();
    EXPECT_EQ(Seq().GetSequence().GetMarkerCount(), ClickSequence::kMaxMarkers);
    EXPECT_EQ(muiCopies, ClickSequence::kMaxMarkers);
    // Copies count from 0, so ten markers are copy 0 to copy 9 and copy 10 would be the eleventh.
    EXPECT_FALSE(Has("copy 10 ACTIVATE " + Hex(kMarkerBase + 10)));
}

TEST_F(MapClickSequenceTest, CarDrivesOnceToItsLastWaypointAndGetsAway)
{
    Icon(0x3A4C0100u, 0.1f, 0.1f, 0.05f, 0.05f);
    Icon(0x3A4C0101u, 0.6f, 0.1f, 0.05f, 0.05f);
    MakeGame("MapPOI_CarChase", {StageSpec{{kMarkerBase}}}, {MapArgRecord::Bits(1.0f), 0}, {0x3A4C0100u, 0x3A4C0101u});
    Start();
    auto& car = Poi<MapPOI_CarChase>(mGame);
    EXPECT_EQ(car.GetWaypoint(), 1u);
    // The waypoints are 0.5 apart, from x 0.1 to 0.6, and with 1.0 as the first kind word that leg
    // is expected to last 0.5 s.
    EXPECT_FLOAT_EQ(car.GetCar().GetDuration(), 0.5f);
    LogicLog().clear();
    // The leg needs about 30 frames; the cap of 40 ends the loop even if the game stays in
    // STATE_ACTIVE.
    for (int i = 0; i < 40 && StateOf(mGame) == SeqGame::STATE_ACTIVE; ++i)
        Step();
    EXPECT_EQ(Received("lost", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_EQ(StateOf(mGame), SeqGame::STATE_IDLE);
    // Back at the start; caught on the next run, it is won.
    EXPECT_FLOAT_EQ(PosOf(kIconBase).x, 0.1f);
    Start();
    Step();
    car.Detected(BXVector2(0.2f, 0.1f));
    LogicLog().clear();
    Step();
    Step();
    EXPECT_EQ(Received("won", TriggerUtil::kMsgDoAction), 1u);
}

TEST_F(MapClickSequenceTest, ReporterLosesPastItsTimeLimit)
{
    MakeGame("MapPOI_XtremeReporter", {StageSpec{{kMarkerBase}}}, {MapArgRecord::Bits(0.25f)});
    Start();
    LogicLog().clear();
    int frames = 0;
    for (; frames < 40 && StateOf(mGame) == SeqGame::STATE_ACTIVE; ++frames)
        Step();
    EXPECT_EQ(Received("lost", TriggerUtil::kMsgDoAction), 1u);
    // 0.25 s at 60 frames a second is 15 frames; 15 to 17 are accepted.
    EXPECT_NEAR(frames, 16, 1);
}

} // namespace MapClickSequenceTest_cpp
