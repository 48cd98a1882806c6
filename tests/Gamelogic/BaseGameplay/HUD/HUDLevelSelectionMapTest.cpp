#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../Objects/MapPOIWorld.h"
#include "Gamelogic/BaseGameplay/HUD/HUDLevelSelectionMap.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDMoreInfo.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_ClickSequence.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_LevelLoad.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI_Trigger.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace HUDLevelSelectionMapTest_cpp {

using LSMap = HUDLevelSelectionMap;
using namespace MapPOIMessages;

class HUDLevelSelectionMapTest : public MapPOIWorld {
protected:
    static constexpr uint32_t kMapWindow = 0x3A900001u;
    static constexpr uint32_t kFrameWindow = 0x3A900002u;
    static constexpr uint32_t kHeroWindow = 0x3A900003u;
    static constexpr uint32_t kMarkerSizeWindow = 0x3A900004u;
    static constexpr uint32_t kGoToWindow = 0x3A900005u;
    static constexpr uint32_t kSelectionWindow = 0x3A900006u;
    static constexpr uint32_t kTargetName = 0x7A9E7000u;

    struct Pad {
        bool touch = false;
        float touchX = 0.0f;
        float touchY = 0.0f;
        std::set<uint32_t> down;
        std::map<uint32_t, float> axes;
    };

    static HUDLevelSelectionMapTest& T() { return static_cast<HUDLevelSelectionMapTest&>(W()); }

    void SetUp() override
    {
        MapPOIWorld::SetUp();
        // The flush comes at once: posted registrations reach the map.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data, uint32_t,
                                EngineStates_e) {
            T().Trace("post ", target, id, data);
            smSend(target, params, id, const_cast<void*>(data));
        };
        // As the engine's: the stylus is down in the frame it touches the
        // screen, and held (its value) as long as it stays.
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t) {
            const Pad& pad = T().mPad;
            return index == LSMap::kInputTouch ? pad.touch && !T().mbWasTouching : pad.down.count(index) != 0;
        };
        mInputFamily.GetInput = [](uint32_t index, uint32_t) -> float {
            const Pad& pad = T().mPad;
            if (index == LSMap::kInputTouch)
                return pad.touch ? 1.0f : 0.0f;
            if (index == LSMap::kInputTouchX)
                return pad.touchX;
            if (index == LSMap::kInputTouchY)
                return pad.touchY;
            const auto found = pad.axes.find(index);
            return found != pad.axes.end() ? found->second : 0.0f;
        };
        Icon(kMapWindow, -0.5f, -0.5f, 2.0f, 2.0f);
        Icon(kFrameWindow, 0.0f, 0.0f, 1.0f, 1.0f);
        Icon(kHeroWindow, 0.45f, 0.45f, 0.05f, 0.05f);
        Icon(kMarkerSizeWindow, 0.0f, 0.0f, 1.0f, 1.0f);
        Icon(kGoToWindow, 0.0f, 0.0f, 0.02f, 0.02f);
        Icon(kSelectionWindow, 0.0f, 0.0f, 0.1f, 0.1f);
        Window(LSMap::kOpenWindowName);
        Logic(Recorder("goto", LSMap::kGoToMarkerObjectName))->mOnMessage = [](TestLogic&, uint32_t id,
                                                                               void* data) -> uint32_t {
            if (id == LSMap::kMsgGetGoToWindow && data != nullptr)
                *static_cast<uint32_t*>(data) = T().WindowOf(kGoToWindow);
            return 1;
        };
        Recorder("icon template", LSMap::kIconTemplateName);
        Recorder("hub", LSMap::kHubObjectName);
        Recorder("target", kTargetName);
        mOpener = Recorder("opener", 0x09E7E000u);
        mReplyTo = Recorder("game", 0x6A3E0000u);
        Logic(mReplyTo)->mOnMessage = [](TestLogic&, uint32_t, void* data) -> uint32_t {
            if (data != nullptr && T().mbClearReply)
                *static_cast<uint8_t*>(data) = 0;
            return 1;
        };
    }

    void TearDown() override
    {
        // The map outlives none of its points here: points first.
        for (GOGameObj* point : mPoints)
            Instance(point)->Terminate();
        mPoints.clear();
        if (mScreen != nullptr)
            Instance(mScreen)->Terminate();
        MapPOIWorld::TearDown();
    }

    void MakeMap(bool levelMenu = false)
    {
        MapArgRecord record(100);
        record.Set(LSMap::kArgMapWindow, kMapWindow);
        record.Set(LSMap::kArgFrameWindow, kFrameWindow);
        record.Set(LSMap::kArgHeroMarkerWindow, kHeroWindow);
        record.Set(LSMap::kArgMarkerSizeWindow, kMarkerSizeWindow);
        record.Set(LSMap::kArgLevelMenuFlag, levelMenu);
        record.SetF(LSMap::kArgHeroMarkerSpeed, 0.6f);
        record.SetF(LSMap::kArgCenteringSpeed, 1.0f);
        record.Set(LSMap::kArgSelectionFrame, kSelectionWindow);
        record.Set(LSMap::kArgSetUpObject, kNoName);
        record.Set(LSMap::kArgInfoText, kNoName);
        record.SetF(LSMap::kArgStickSpeed, 0.1f);
        record.ActionList(LSMap::kArgOnActivateActions, kTargetName);
        mMapArgs = std::make_unique<std::vector<uint32_t>>(record.Words());
        // The recorder gives the map screen's name to the real map.
        mNames.erase(mMap->GetHandle());
        mScreen = Make("HUDLevelSelectionMap", MapPOI::kMapScreenName, mMapArgs.get());
        mFrontEnd.erase(mScreen->GetHandle());
        mNames[mScreen->GetHandle()] = "map";
        Step();
    }
    LSMap& Screen() { return Get<LSMap>(mScreen); }

    // A trigger point whose icon sits at that map position.
    GOGameObj* Point(uint32_t index, float x, float y)
    {
        Icon(kIconBase + index, x, y, 0.1f, 0.1f);
        PoiSetup setup;
        setup.icon = kIconBase + index;
        return MakePoint("MapPOI_Trigger", PoiArgs(setup, 4), 0x9200u + index);
    }

    void Open()
    {
        const uint32_t words[7] = {28, LSMap::kActionOpen, 1, 0, 0, kNoName, kNoName};
        std::memcpy(mOpenWords, words, sizeof(words));
        ActionContext context(mOpener->GetHandle(), 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mOpenWords);
        Send(mScreen, TriggerUtil::kMsgDoAction, &context);
        Step();
        Step();
        ASSERT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
    }
    void Step()
    {
        MapPOIWorld::Step();
        mbWasTouching = mPad.touch;
    }
    void Frames(int count, const Pad& pad)
    {
        mPad = pad;
        for (int i = 0; i < count; ++i)
            Step();
        mPad = Pad();
    }
    void Tap(uint32_t point) { ActionFrom(mScreen, Screen().GetPoint(point).mhIcon, LSMap::kActionPointTapped); }
    // A tap on the go-to marker, the stylus at the pad's spot.
    void TapGoTo(const Pad& at)
    {
        mPad = at;
        ActionFrom(mScreen, mRecorders["goto"]->GetHandle(), LSMap::kActionGoTo);
        Step();
        mPad = Pad();
    }
    // The states the map goes through until it is Active again.
    std::vector<uint32_t> WalkStates()
    {
        std::vector<uint32_t> states;
        for (int i = 0; i < 600; ++i) {
            const uint32_t state = StateOf(mScreen);
            if (states.empty() || states.back() != state)
                states.push_back(state);
            if (state == LSMap::STATE_ACTIVE || state == LSMap::STATE_CONFIRM_ACTIVATE_POI)
                break;
            Step();
        }
        return states;
    }
    uint32_t Request(uint32_t id, const BXVector2& target, float factor)
    {
        MoveRequest_MsgData request{target, factor, mReplyTo->GetHandle()};
        return Send(mScreen, id, &request);
    }

    GOGameObj* mScreen = nullptr;
    GOGameObj* mOpener = nullptr;
    GOGameObj* mReplyTo = nullptr;
    std::unique_ptr<std::vector<uint32_t>> mMapArgs;
    uint32_t mOpenWords[7] = {};
    Pad mPad;
    bool mbWasTouching = false;
    bool mbClearReply = false;
};

// Fifty points have a place; a point destroyed before the map leaves it at
// once, with its icon, and the map never calls it again.
TEST_F(HUDLevelSelectionMapTest, KeepsFiftyPointsAndForgetsDestroyedOnes)
{
    MakeMap();
    std::vector<GOGameObj*> points;
    for (uint32_t i = 0; i < LSMap::kMaxPoints + 1; ++i)
        points.push_back(Point(i, 0.01f * static_cast<float>(i), 0.5f));
    EXPECT_EQ(Screen().GetPointCount(), LSMap::kMaxPoints);
    EXPECT_EQ(muiCopies, LSMap::kMaxPoints);
    const GameObjHandle icon = Screen().GetPoint(3).mhIcon;
    MapPOI* next = Screen().GetPoint(4).mpPoi;
    DestroyPoint(points[3]);
    EXPECT_EQ(Screen().GetPointCount(), LSMap::kMaxPoints - 1);
    EXPECT_EQ(Screen().GetPoint(3).mpPoi, next);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(icon, nullptr) || Killed(mRecorders["copy 3"]));
    // Everything still registered is called; the freed point is not.
    Detect_MsgData everywhere{BXVector2(0.5f, 0.5f), 10.0f};
    Send(mScreen, kMsgDetectAround, &everywhere);
    Open();
    EXPECT_EQ(Count("load data " + Hex(kPictureTexture)), 0u);
}

// A short touch never scrolls; a held drag does, and on release the map
// flings on, slowing by 0.2 per frame on each axis.
TEST_F(HUDLevelSelectionMapTest, HeldDragScrollsAndFlings)
{
    MakeMap();
    Open();
    const BXVector2 home = PosOf(kMapWindow);
    Pad touch;
    touch.touch = true;
    touch.touchX = 160.0f;
    touch.touchY = 120.0f;
    Frames(9, touch);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
    EXPECT_FLOAT_EQ(PosOf(kMapWindow).x, home.x);
    Frames(12, touch);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_SCROLLING);
    for (int i = 0; i < 12; ++i) {
        touch.touchX += 3.2f;
        Frames(1, touch);
    }
    EXPECT_NEAR(PosOf(kMapWindow).x, home.x + 0.12f, 1e-4f);
    // Released: 0.12 over twelve frames flings at 0.6 per second, less
    // 0.2 on the first fling frame.
    Step();
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_STOP_SCROLLING);
    EXPECT_NEAR(Screen().GetFlingVelocity().x, 0.4f, 1e-3f);
    const float flung = PosOf(kMapWindow).x;
    Step();
    EXPECT_NEAR(Screen().GetFlingVelocity().x, 0.2f, 1e-3f);
    EXPECT_NEAR(PosOf(kMapWindow).x, flung + 0.2f / 60.0f, 1e-4f);
    Step();
    EXPECT_FLOAT_EQ(Screen().GetFlingVelocity().x, 0.0f);
    Step();
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
}

// The stylus held on the map puts the go-to marker under it; a tap on the
// marker walks the hero's marker there, the map keeping him in the screen's
// centre, and the map is Active again. With a point selected the marker
// stands on its icon whatever the tap: the walk there ends with the
// question, whose yes activates the point; a trigger point does not hand
// the map back, so the map does not return to Active on its own (the
// point's actions may have closed it).
TEST_F(HUDLevelSelectionMapTest, HeldStylusPlacesTheGoToMarkerAndTheWalkEndsThere)
{
    MakeMap();
    Point(0, 0.6f, 0.2f);
    Open();
    Pad hold;
    hold.touch = true;
    hold.touchX = 240.0f;
    hold.touchY = 60.0f;
    Frames(13, hold);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_SCROLLING);
    // (0.75, 0.25) on the screen is (0.625, 0.375) on the map; the marker
    // is centred there.
    EXPECT_NEAR(PosOf(kGoToWindow).x, 0.615f, 1e-4f);
    EXPECT_NEAR(PosOf(kGoToWindow).y, 0.365f, 1e-4f);
    // Released without a move: no fling.
    for (int i = 0; i < 5 && StateOf(mScreen) != LSMap::STATE_ACTIVE; ++i)
        Step();
    ASSERT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);

    LogicLog().clear();
    TapGoTo(hold);
    std::vector<uint32_t> states = WalkStates();
    EXPECT_NE(std::find(states.begin(), states.end(), LSMap::STATE_GO_TO), states.end());
    EXPECT_EQ(states.back(), LSMap::STATE_ACTIVE);
    EXPECT_NEAR(PosOf(kHeroWindow).x, 0.615f, 1e-4f);
    EXPECT_NEAR(PosOf(kHeroWindow).y, 0.365f, 1e-4f);
    // Centred: the map position plus twice the marker's centre is 0.5.
    EXPECT_NEAR(PosOf(kMapWindow).x + 2.0f * (PosOf(kHeroWindow).x + 0.025f), 0.5f, 1e-3f);
    EXPECT_NEAR(PosOf(kMapWindow).y + 2.0f * (PosOf(kHeroWindow).y + 0.025f), 0.5f, 1e-3f);
    EXPECT_EQ(Received("goto", LSMap::kMsgDeactivate), 1u);
    EXPECT_EQ(Received("goto", LSMap::kMsgActivate), 1u);

    Tap(0);
    Pad elsewhere;
    elsewhere.touch = true;
    elsewhere.touchX = 10.0f;
    elsewhere.touchY = 10.0f;
    TapGoTo(elsewhere);
    states = WalkStates();
    ASSERT_EQ(states.back(), LSMap::STATE_CONFIRM_ACTIVATE_POI);
    EXPECT_FLOAT_EQ(PosOf(kHeroWindow).x, PosOf(kIconBase).x);
    EXPECT_FLOAT_EQ(PosOf(kHeroWindow).y, PosOf(kIconBase).y);
    EXPECT_EQ(Received("target", TriggerUtil::kMsgDoAction), 0u);
    Answer(mScreen, true);
    Send(mScreen, LSMap::kMsgWindowClosed, nullptr);
    Step();
    EXPECT_EQ(Received("target", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_CONFIRM_ACTIVATE_POI);
}

// A point tapped and activated, the map left and opened again: the first
// drag of the new visit places the go-to marker under the stylus.
TEST_F(HUDLevelSelectionMapTest, NextVisitsFirstDragPlacesTheGoToMarker)
{
    MakeMap();
    Point(0, 0.6f, 0.2f);
    Open();
    Tap(0);
    Tap(0);
    ActionFrom(mScreen, mOpener->GetHandle(), LSMap::kActionLeave);
    Step();
    Open();
    Pad hold;
    hold.touch = true;
    hold.touchX = 240.0f;
    hold.touchY = 60.0f;
    Frames(13, hold);
    ASSERT_EQ(StateOf(mScreen), LSMap::STATE_SCROLLING);
    EXPECT_NEAR(PosOf(kGoToWindow).x, 0.615f, 1e-4f);
    EXPECT_NEAR(PosOf(kGoToWindow).y, 0.365f, 1e-4f);
}

TEST_F(HUDLevelSelectionMapTest, FlingStopsAtTheBorderOnThatAxis)
{
    MakeMap();
    Open();
    Pad touch;
    touch.touch = true;
    touch.touchX = 160.0f;
    Frames(13, touch);
    for (int i = 0; i < 12; ++i) {
        touch.touchX += 16.0f;
        touch.touchY += 1.0f;
        Frames(1, touch);
    }
    Step();
    Step();
    // The map's left border is at 0: x is stopped there, y flings on.
    EXPECT_FLOAT_EQ(PosOf(kMapWindow).x, 0.0f);
    EXPECT_FLOAT_EQ(Screen().GetFlingVelocity().x, 0.0f);
    EXPECT_GT(Screen().GetFlingVelocity().y, 0.0f);
}

TEST_F(HUDLevelSelectionMapTest, FirstTapSelectsSecondTapActivates)
{
    MakeMap();
    Point(0, 0.2f, 0.2f);
    Point(1, 0.6f, 0.2f);
    Open();
    Tap(1);
    EXPECT_EQ(Screen().GetSelected(), 1u);
    EXPECT_TRUE(Screen().GetPoint(1).mpPoi->IsSelected());
    EXPECT_TRUE(Visible(kSelectionWindow));
    EXPECT_FLOAT_EQ(PosOf(kSelectionWindow).x, PosOf(kIconBase + 1).x);
    Tap(0);
    EXPECT_EQ(Screen().GetSelected(), 0u);
    EXPECT_FALSE(Screen().GetPoint(1).mpPoi->IsSelected());
    LogicLog().clear();
    Tap(0);
    EXPECT_EQ(Received("target", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_EQ(Screen().GetSelected(), LSMap::kNoPoint);
    // Something that is not a registered icon is ignored.
    ActionFrom(mScreen, mOpener->GetHandle(), LSMap::kActionPointTapped);
    EXPECT_EQ(Screen().GetSelected(), LSMap::kNoPoint);
}

// Selection by stick: the nearest point strictly on that side; nothing
// there keeps the selection; ties keep the earlier point.
TEST_F(HUDLevelSelectionMapTest, StickSelectsTheNearestPointOnThatSide)
{
    MakeMap();
    Point(0, 0.5f, 0.5f);
    Point(1, 0.7f, 0.5f);
    Point(2, 0.3f, 0.5f);
    Point(3, 0.5f, 0.3f);
    Point(4, 0.5f, 0.7f);
    Point(5, 0.3f, 0.5f);
    Open();
    struct Case {
        uint32_t from;
        uint32_t axis;
        float value;
        uint32_t to;
    };
    const Case cases[] = {
        {LSMap::kNoPoint, LSMap::kInputSelectX, 1.0f, 0},
        {0, LSMap::kInputSelectX, 1.0f, 1},
        {0, LSMap::kInputSelectX, -1.0f, 2},
        {0, LSMap::kInputSelectY, -1.0f, 3},
        {0, LSMap::kInputSelectY, 1.0f, 4},
        {1, LSMap::kInputSelectX, 1.0f, 1},
    };
    for (const Case& test : cases) {
        if (test.from == LSMap::kNoPoint) {
            ASSERT_EQ(Screen().GetSelected(), LSMap::kNoPoint);
        } else if (Screen().GetSelected() != test.from) {
            Tap(test.from);
        }
        Frames(15, Pad());
        Pad stick;
        stick.axes[test.axis] = test.value;
        Frames(1, stick);
        EXPECT_EQ(Screen().GetSelected(), test.to) << test.from << " " << test.axis << " " << test.value;
    }
}

// With no point at all, the stick has nothing to select.
TEST_F(HUDLevelSelectionMapTest, StickWithoutPointsSelectsNothing)
{
    MakeMap();
    Open();
    Pad stick;
    stick.axes[LSMap::kInputSelectX] = 1.0f;
    Frames(1, stick);
    EXPECT_EQ(Screen().GetSelected(), LSMap::kNoPoint);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
}

TEST_F(HUDLevelSelectionMapTest, LevelMenuOpensOnSelectionAndBackReturns)
{
    MakeMap(true);
    Point(0, 0.2f, 0.2f);
    Open();
    Tap(0);
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_LEVEL_SELECTED);
    Pad back;
    back.down.insert(LSMap::kInputBack);
    Frames(1, back);
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
    EXPECT_EQ(Screen().GetSelected(), LSMap::kNoPoint);
}

// A rush or a move to where the hero marker stands arrives at once instead
// of walking along a direction of no length.
TEST_F(HUDLevelSelectionMapTest, RequestsToTheMarkersOwnPlaceArriveAtOnce)
{
    MakeMap();
    Open();
    const BXVector2 hero = PosOf(kHeroWindow);
    for (uint32_t id : {kMsgWebRush, kMsgMoveMapSoHeroIsAtPos}) {
        mTrace.clear();
        Request(id, hero, 2.0f);
        Step();
        EXPECT_TRUE(Has(std::string("game ") + Hex(id == kMsgWebRush ? kMsgRushArrived : kMsgMapArrived)));
        EXPECT_FALSE(std::isnan(PosOf(kHeroWindow).x));
        EXPECT_FALSE(std::isnan(PosOf(kMapWindow).x));
        Step();
        EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
    }
}

// The hero marker rushes at its speed times the request's factor; a reply
// cleared by the game leaves the map idle.
TEST_F(HUDLevelSelectionMapTest, WebRushWalksAtTheFactorAndTheReplyMayIdle)
{
    MakeMap();
    Open();
    mbClearReply = true;
    const BXVector2 target = PosOf(kHeroWindow) + BXVector2(0.2f, 0.0f);
    Request(kMsgWebRush, target, 2.0f);
    int frames = 0;
    mTrace.clear();
    for (; frames < 60 && !Has("game " + Hex(kMsgRushArrived)); ++frames)
        Step();
    // 0.2 at 0.6 x 2 per second: ten frames.
    EXPECT_NEAR(frames, 11, 1);
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_IDLE);
}

// A map game on the real map: its move request is answered, the game
// stays in charge and the map idles until the game ends.
TEST_F(HUDLevelSelectionMapTest, ClickSequenceGameDrivesTheMap)
{
    TestLogicClasses::Add("MapPOI_ClickSequence", &GLInstanciate<MapPOI_ClickSequence>);
    MakeMap();
    Icon(kMarkerBase, 0.4f, 0.6f, 0.05f, 0.05f);
    MapArgRecord record = PoiArgs(PoiSetup(), 12);
    const uint32_t stage = record.Block(
        MapPOI_ClickSequence::kArgStages,
        {MapArgRecord::Element({0, 0, MapArgRecord::Bits(0.45f), MapArgRecord::Bits(0.55f), 0, 0, kNoName})});
    record.Array(stage + ParamDescBlocks::MapPOISequenceArgs::kMarkerWindows, {kMarkerBase});
    GOGameObj* game = MakePoint("MapPOI_ClickSequence", record, 0x9300u);
    Open();
    Get<MapPOI_ClickSequence>(game).Activate();
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_IDLE);
    ASSERT_NE(Screen().GetMiniGamePoint(), nullptr);
    for (int i = 0; i < 30 && StateOf(game) != MapPOI_ClickSequence::STATE_ACTIVE; ++i)
        Step();
    Step();
    EXPECT_EQ(StateOf(game), MapPOI_ClickSequence::STATE_ACTIVE);
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_IDLE);
    EXPECT_NEAR(PosOf(kHeroWindow).y, 0.55f, 1e-4f);
}

// More information on a completed mission: the page opens for the map and
// hands the map back its Active state when closed.
TEST_F(HUDLevelSelectionMapTest, MoreInfoRoundTrip)
{
    Window(HUDMoreInfo::kRootName);
    Window(HUDMoreInfo::kPhotosName);
    for (uint32_t name : HUDMoreInfo::kCollectibleNames)
        Window(name);
    GOGameObj* page = Make("HUDMoreInfo", MapPOI_LevelLoad::kMoreInfoName);
    mFrontEnd.erase(page->GetHandle());
    mNames[page->GetHandle()] = "moreinfo";
    MakeMap();
    GameManager::smTaskComplete = 1;
    Icon(kIconBase, 0.2f, 0.2f, 0.1f, 0.1f);
    MapArgRecord record = PoiArgs(PoiSetup(), 64);
    record.Set(MapPOI_LevelLoad::kArgCompletionBit, 0);
    record.Set(MapPOI_LevelLoad::kArgMoreInfoId, 12);
    MakePoint("MapPOI_LevelLoad", record, 0x9400u);
    Open();
    Tap(0);
    EXPECT_TRUE(Has("buttons add 40"));
    Pad more;
    more.down.insert(LSMap::kInputMoreInfo);
    Frames(1, more);
    Step();
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_MORE_INFO);
    EXPECT_EQ(Get<HUDMoreInfo>(page).GetLevel(), 12u);
    EXPECT_EQ(Get<HUDMoreInfo>(page).GetOpener(), mScreen->GetHandle());
    for (int i = 0; i < 40; ++i)
        Step();
    ASSERT_EQ(StateOf(page), HUDInfoPage::STATE_ACTIVE);
    mTrace.clear();
    Pad back;
    back.down.insert(HUDInfoPage::kInputBack);
    Frames(1, back);
    for (int i = 0; i < 40 && StateOf(mScreen) == LSMap::STATE_MORE_INFO; ++i)
        Step();
    EXPECT_TRUE(Has("map " + Hex(HUDMoreInfo::kMsgExitMoreInfo)));
    EXPECT_EQ(StateOf(mScreen), LSMap::STATE_ACTIVE);
    GameManager::smTaskComplete = 0;
}

} // namespace HUDLevelSelectionMapTest_cpp
