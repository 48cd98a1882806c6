/*
 * Drives the apartment hub controller and its four objects frame by frame and checks which
 * messages, camera requests and actions come out. The fixture swaps the input, camera and resource
 * API tables for copies whose stubs read fixture members, and puts recorders in place of cameras,
 * hero, menu and screen. A test makes a controller, starts navigation, then calls Tick with a
 * button or stick value while setting mhActive and mbBlending to play the camera manager's part.
 * Results are read from the trace, the message log and the fired action ids, each of which is
 * emptied separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentController.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectBellam.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectComputer.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectExit.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectTV.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Helper/HeadTrackOverride_MsgData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace ApartmentHubTest_cpp {

using Controller = ApartmentController;

// A hub of four objects (TV, computer, Bellam, exit, in that order) with a
// recording navigation camera, close-up cameras for the TV and the
// computer, a camera manager that answers with the camera the test makes
// active, the hero, the movie player, the computer menu and the computer's
// screen object. Cameras log what they are told in one trace with the
// manager's registrations and the hero's head tracking.
class ApartmentHubTest : public TriggerFixture {
protected:
    // A power of two keeps summed frame times exact: 8 frames are 0.25 s, below the 0.3 s cursor
    // limit that the tests rely on, and 10 frames are 0.3125 s, just past it.
    static constexpr float kFrame = 1.0f / 32.0f;
    static constexpr float kPanDegrees = 90.0f;
    static constexpr uint32_t kNavCamera = 0xA0000001;
    static constexpr uint32_t kTVCamera = 0xA0000002;
    static constexpr uint32_t kTVNarrowCamera = 0xA0000003;
    static constexpr uint32_t kComputerCamera = 0xA0000004;
    static constexpr uint32_t kRenderCamera = 0xA0000005;
    static constexpr uint32_t kScreenName = 0xA0000006;
    static constexpr uint32_t kComputerParams = 0xA0000007;
    static constexpr ResourceHandle kParamsResource = 0x6A7;
    static constexpr uint32_t kObjectNames[4] = {0xB0000001, 0xB0000002, 0xB0000003, 0xB0000004};
    static constexpr uint32_t kMissingName = 0xB00000FF;
    // The values index mObjects and kObjectNames and form the upper part of the action ids, so
    // their order must match the order of creation in MakeWorld. For example, ON_SELECT of BELLAM
    // is 2 << 8 | 2 = 0x202, far from the controller's 0xC0xx ids.
    enum Hub : uint32_t { TV = 0, COMPUTER = 1, BELLAM = 2, EXIT = 3, HUB_COUNT = 4 };
    // Action ids the hub objects fire: object << 8 | list.
    enum List : uint32_t { ON_TARGET = 1, ON_SELECT, ON_UNSELECT, ON_UNTARGET, ON_UNSELECT_ALT, ON_SELECT_ALT };
    // Action ids the controller fires.
    static constexpr uint32_t kOnReturn = 0xC001;
    static constexpr uint32_t kOnGetOut = 0xC002;
    static constexpr uint32_t kOnTransitionStart = 0xC003;
    static constexpr uint32_t kOnTransitionEnd = 0xC004;
    static constexpr uint32_t kOnGetOutAlt = 0xC006;

    // The stub lambdas capture no fixture pointer and reach the running test through this instead.
    // The cast holds because the stubs are installed by this fixture alone.
    static ApartmentHubTest& W() { return static_cast<ApartmentHubTest&>(*Self()); }

    // The base fixture runs first, so the API tables copied here keep its functions wherever no
    // stub replaces them. MakeWorld comes last because creating the computer object already asks
    // for the param block and sets a render mask.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        GameStateManager::smInputMask.Clear();
        mpPrevInput = gpAPIInput;
        mInput = *gpAPIInput;
        // A button reads as down just for the hub's own mask and the index given to Tick; a query
        // under a different mask gets false.
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            return mask == ApartmentMsg::kHubInputMask && W().mPressed == index;
        };
        // The horizontal menu axis is the one input that returns the stick value; other axes and
        // other masks read 0.
        mInput.GetInput = [](uint32_t index, uint32_t mask) {
            return mask == ApartmentMsg::kHubInputMask && index == MenuKit::kInputMenuX ? W().mfX : 0.0f;
        };
        gpAPIInput = &mInput;
        mpPrevCamera = gpAPICamera;
        mCamera = *gpAPICamera;
        // Handles differ from run to run, so the trace prints the label stored in mNames for the
        // camera.
        mCamera.SetRenderCamMask = [](GameObjHandle camera, GetObjParams*, uint32_t mask) {
            W().mTrace.push_back("render mask " + W().mNames[camera] + " " + std::to_string(mask));
        };
        gpAPICamera = &mCamera;
        mpPrevResource = gpAPIResource;
        mResource = *gpAPIResource;
        // Both the type and the crc must match; a lookup with a wrong type gets kNoResourceHandle
        // even for the right crc.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kComputerParams ? kParamsResource : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kParamsResource && index == 0 ? &W().mParams : nullptr;
        };
        gpAPIResource = &mResource;
        // The fifth and sixth words are the crcs under which MakeWorld registers the render camera
        // and the screen, which is how the computer object finds both. The block points into this
        // vector's storage, so the vector must not be resized while the block is in use.
        mParamWords = {24, 0xC0C0, 1, 0, kRenderCamera, kScreenName};
        mParams.mpData = reinterpret_cast<BaseArgs*>(mParamWords.data());
        MakeWorld();
    }

    // Undoes SetUp before the base fixture tears down its own part. The block merely borrows the
    // words of mParamWords, so its pointer is cleared first.
    void TearDown() override
    {
        mParams.mpData = nullptr;
        gpAPIResource = mpPrevResource;
        gpAPICamera = mpPrevCamera;
        gpAPIInput = mpPrevInput;
        // The manager handle and the input mask are statics that outlive the test; left as they
        // are, they would carry over into the next one.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        GameStateManager::smInputMask.Clear();
        TriggerFixture::TearDown();
    }

    // A camera that may register and answers whether it still blends.
    GOGameObj* Camera(const std::string& name, uint32_t crc)
    {
        GOGameObj* camera = Recorder(name, crc);
        // Answers go back through data as a single byte. The label is captured by value because
        // the lambda lives on after this call returns. Pan requests are recorded but not completed
        // here: a test has to call PanArrived for that.
        Logic(camera)->mOnMessage = [name](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            else if (id == CameraMsg::kIsInTransition)
                *static_cast<uint8_t*>(data) = W().mbBlending ? 1 : 0;
            else if (id == Controller::kMsgCameraPanToPoint)
                W().TracePan(name, *static_cast<const CameraPanToPointData*>(data));
            return 1;
        };
        return camera;
    }

    // The trace shows x cut to a whole number, enough to tell the objects apart: a pan to the
    // computer at x = 20 gives "pan nav x20". The full request is kept in mPans for checks on
    // requester and speed.
    void TracePan(const std::string& camera, const CameraPanToPointData& pan)
    {
        mTrace.push_back("pan " + camera + " x" + std::to_string(static_cast<int>(pan.mPoint.x)));
        mPans.push_back(pan);
    }

    // Cameras, screen, menu and hero are registered before the hub objects, since the computer
    // resolves its screen and render camera as soon as it is created.
    void MakeWorld()
    {
        mNav = Camera("nav", kNavCamera);
        mTVCamera = Camera("tvcam", kTVCamera);
        Camera("tvnarrow", kTVNarrowCamera);
        mComputerCamera = Camera("compcam", kComputerCamera);
        // This camera is a bare object rather than a recorder, so messages to it leave no trace;
        // it matters only as the target of the render mask call.
        GOGameObj* render = new GOGameObj(0, GAMEOBJ_CAMERA);
        render->GetHandle();
        mGameObjMgr->Register(render);
        Name(render, kRenderCamera, "render");
        mScreen = Recorder("screen", kScreenName);
        mMenu = Recorder("menu", ApartmentObjectComputer::kComputerMenuName);
        mMovies = Recorder("movies", Controller::kMoviePlayerName);
        GOGameObj* hero = Recorder("hero", 0x4E20);
        // Published in the global player info so that head tracking requests meant for the hero
        // reach this recorder.
        PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
        // Logs the look target by label followed by the two override values cut to whole numbers,
        // as in "look tv -1 -1".
        Logic(hero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == HeadTrackMsg::kOverride) {
                const auto* look = static_cast<const HeadTrackOverride_MsgData*>(data);
                W().mTrace.push_back("look " + W().mNames[look->mTarget.GetObjHandle()] + " " +
                                     std::to_string(static_cast<int>(look->mfFirst)) + " " +
                                     std::to_string(static_cast<int>(look->mfSecond)));
            }
            return 1;
        };
        GOGameObj* cameras = Recorder("cameras", 0xCA3E);
        CameraManager::smhMyHandle = cameras->GetHandle();
        // Plays the camera manager: it reports whichever camera the test put in mhActive and logs
        // registrations as priority/layer/transition, for example "register nav 6/0/3". It never
        // changes mhActive itself, so a registered camera is not on screen until the test says so.
        Logic(cameras)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            ApartmentHubTest& world = W();
            if (id == CameraMsg::kGetActiveCamHandle)
                std::memcpy(data, &world.mhActive, sizeof(world.mhActive));
            // The cast is made for every message, but the fields are read only under the register
            // and unregister ids, where data really is a RegisterCamData.
            const auto* request = static_cast<const RegisterCamData*>(data);
            if (id == CameraMsg::kRegister)
                world.mTrace.push_back("register " + world.mNames[request->mhCamera] + " " +
                                       std::to_string(request->muiPriority) + "/" +
                                       std::to_string(request->muiLayer) + "/" +
                                       std::to_string(request->muiTransition));
            if (id == CameraMsg::kUnregister)
                world.mTrace.push_back("unregister " + world.mNames[request->mhCamera]);
            return 1;
        };
        // Labels and class names run parallel to the Hub enum; reordering one without the others
        // would give an object the wrong arguments.
        const char* names[HUB_COUNT] = {"tv", "computer", "bellam", "exit"};
        const char* classes[HUB_COUNT] = {"ApartmentObjectTV", "ApartmentObjectComputer", "ApartmentObjectBellam",
                                          "ApartmentObjectExit"};
        for (uint32_t i = 0; i < HUB_COUNT; ++i) {
            mObjects[i] = MakeNamed(classes[i], ObjectArgs(i), kObjectNames[i], names[i]);
            // Objects stand at x = 10, 20, 30 and 40, so the x in a pan trace identifies the
            // object the camera turns to.
            const BUVector3 position(10.0f * static_cast<float>(i + 1), 0.0f, 0.0f);
            GLAPIGameObj::SetPos(mObjects[i]->GetHandle(), nullptr, nullptr, nullptr, &position);
        }
        // No camera is on screen at first, which lets a test observe the controller waiting before
        // it aligns.
        mhActive = kNoGameObjHandle;
    }

    // The hub object's lists fire object << 8 | list to the target.
    static uint32_t Id(uint32_t object, uint32_t list) { return object << 8 | list; }

    // Gives each object its four common lists with ids that differ per object and list, so a fired
    // id shows exactly who fired what. The switch then adds what just one class reads.
    TriggerArgs ObjectArgs(uint32_t object) const
    {
        TriggerArgs args(object == EXIT ? 32 : object == BELLAM ? 44 : 52);
        args.List(ApartmentObject::kArgOnTargetActions, {{kTarget, Id(object, ON_TARGET)}})
            .List(ApartmentObject::kArgOnSelectActions, {{kTarget, Id(object, ON_SELECT)}})
            .List(ApartmentObject::kArgOnUnselectActions, {{kTarget, Id(object, ON_UNSELECT)}})
            .List(ApartmentObject::kArgOnUntargetActions, {{kTarget, Id(object, ON_UNTARGET)}});
        // The select camera decides which path a selection takes. TV and computer name one, so the
        // controller goes through its transition state; Bellam and the exit pass kNoName and are
        // selected at once.
        switch (object) {
        case TV:
            // The narrow camera is a separate one here, so a trace of "tvcam" proves that the
            // normal camera was picked. The alternate lists have ids of their own for the same
            // reason.
            args.U32(ApartmentObject::kArgSelectCamera, kTVCamera)
                .U32(ApartmentObjectTV::kArgSelectCameraNarrow, kTVNarrowCamera)
                .List(ApartmentObjectTV::kArgOnUnselectActionsAlt, {{kTarget, Id(object, ON_UNSELECT_ALT)}})
                .List(ApartmentObjectTV::kArgOnSelectActionsAlt, {{kTarget, Id(object, ON_SELECT_ALT)}});
            break;
        case COMPUTER:
            // Both camera arguments name the same camera, so the computer test does not depend on
            // which of the two is chosen.
            args.U32(ApartmentObject::kArgSelectCamera, kComputerCamera)
                .U32(ApartmentObjectComputer::kArgSelectCameraNarrow, kComputerCamera)
                .U32(ApartmentObjectComputer::kArgComputerParams, kComputerParams);
            break;
        case BELLAM:
            // Bellam alone asks for attention, so a scan of the hub has a single possible result,
            // index 2.
            args.U32(ApartmentObject::kArgSelectCamera, TriggerHelper::kNoName)
                .U32(ApartmentObjectBellam::kArgAttention, 1);
            break;
        default:
            args.U32(ApartmentObject::kArgSelectCamera, TriggerHelper::kNoName);
            break;
        }
        return args;
    }

    GOGameObj* MakeNamed(const char* className, const TriggerArgs& args, uint32_t crc, const std::string& name)
    {
        GOGameObj* object = MakeTrigger(className, args, crc);
        Name(object, crc, name);
        return object;
    }

    // The controller over the names, starting on start.
    GOGameObj* MakeController(const std::vector<uint32_t>& names, uint32_t start)
    {
        // Get-out has an alternate list but return has none; the alternate mode test uses this to
        // check the fallback to the plain list. A second call points mController at the new
        // controller, and Tick runs frames for that one from then on, while the hub objects stay
        // the same.
        TriggerArgs args(52);
        args.Values(Controller::kArgObjects, names)
            .U32(Controller::kArgStartObject, start)
            .U32(Controller::kArgNavigationCamera, kNavCamera)
            .F32(Controller::kArgPanAngle, kPanDegrees)
            .List(Controller::kArgOnReturnActions, {{kTarget, kOnReturn}})
            .List(Controller::kArgOnGetOutActions, {{kTarget, kOnGetOut}})
            .List(Controller::kArgOnTransitionStartActions, {{kTarget, kOnTransitionStart}})
            .List(Controller::kArgOnTransitionEndActions, {{kTarget, kOnTransitionEnd}})
            .List(Controller::kArgOnGetOutActionsAlt, {{kTarget, kOnGetOutAlt}});
        mController = MakeNamed("ApartmentController", args, 0xC0C0, "controller");
        // Delivers what was posted during creation, so a test starts with nothing pending.
        Flush();
        return mController;
    }
    GOGameObj* MakeHub(uint32_t start = kObjectNames[TV])
    {
        return MakeController({kObjectNames[0], kObjectNames[1], kObjectNames[2], kObjectNames[3]}, start);
    }

    // Valid only after MakeController, because mController is null until then.
    Controller& Hub() { return *As<Controller>(mController); }
    template <class T>
    T& Object(uint32_t i)
    {
        return *As<T>(mObjects[i]);
    }

    // One frame: the controller, then the hub objects, then what was posted.
    void Tick(uint32_t pressed = 0, float x = 0.0f)
    {
        // The input lasts for this frame alone and is cleared before the posted messages are
        // delivered. Their effects often show in the next frame, which is why many tests call Tick
        // once more before checking a state.
        mPressed = pressed;
        mfX = x;
        Frame(mController, kFrame);
        for (GOGameObj* object : mObjects)
            Frame(object, kFrame);
        mPressed = 0;
        mfX = 0.0f;
        Flush();
    }

    // Navigation started by the level and the camera aligned.
    void StartNavigation()
    {
        // The navigation camera is reported active before the first frame. One Tick is enough to
        // enter navigation; the second leaves room for the camera to align, so that the snap does
        // not appear in later traces.
        Act(mController, Controller::kActionReturn);
        mhActive = mNav->GetHandle();
        Tick();
        Tick();
    }

    // Stands in for the navigation camera reporting the end of its pan. Without it the controller
    // keeps waiting and the camera does not walk on to the next object.
    void PanArrived() { Send(mController, Controller::kMsgPanArrived, nullptr); }

    // Returns the trace and empties it together with the message log, so later Logged checks see
    // only what happened since. Fired action ids and mPans are left alone; a test that wants a
    // fresh start calls Fired() too.
    std::vector<std::string> TakeTrace()
    {
        std::vector<std::string> trace;
        trace.swap(mTrace);
        mLog.clear();
        return trace;
    }
    bool Logged(const std::string& line) const { return Count(line) != 0; }

    // The global API pointers refer to these copies from SetUp to TearDown, and the mpPrev
    // pointers hold what has to be put back.
    APIInput mInput{};
    APIInput* mpPrevInput = nullptr;
    APICamera mCamera{};
    APICamera* mpPrevCamera = nullptr;
    APIResource mResource{};
    APIResource* mpPrevResource = nullptr;
    std::vector<uint32_t> mParamWords;
    GLParamBlock mParams{};
    // Read by the input stubs; Tick sets both values and resets them to zero.
    uint32_t mPressed = 0;
    float mfX = 0.0f;
    // Shared by all camera recorders: while true, each of them claims to be blending, whichever
    // one is active.
    bool mbBlending = false;
    GameObjHandle mhActive = kNoGameObjHandle;
    GOGameObj* mNav = nullptr;
    GOGameObj* mTVCamera = nullptr;
    GOGameObj* mComputerCamera = nullptr;
    GOGameObj* mScreen = nullptr;
    GOGameObj* mMenu = nullptr;
    GOGameObj* mMovies = nullptr;
    GOGameObj* mController = nullptr;
    GOGameObj* mObjects[HUB_COUNT] = {};
    std::vector<std::string> mTrace;
    std::vector<CameraPanToPointData> mPans;
};

// Creation alone targets the start object; navigation waits for the return action. The hub starts
// on the computer, so index 1 and x = 20 are expected instead of defaults that would pass by
// accident.
TEST_F(ApartmentHubTest, InitTargetsTheStartObjectAndReturnStartsNavigation)
{
    MakeHub(kObjectNames[COMPUTER]);
    EXPECT_EQ(Hub().GetObjectCount(), 4u);
    EXPECT_EQ(Hub().GetSelectedIndex(), 1u);
    EXPECT_EQ(Hub().GetTargetIndex(), 1u);
    EXPECT_TRUE(Logged("Send computer " + Hex(ApartmentMsg::kTarget)));
    EXPECT_EQ(Groups(mController) & Controller::kGroupMask, Controller::kGroupMask);
    // The argument is in degrees and the controller keeps radians: 90 becomes about 1.571.
    EXPECT_FLOAT_EQ(Hub().GetPanAngle(), kPanDegrees * Controller::kfDegreesToRadians);
    Tick();
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{Id(COMPUTER, ON_TARGET)}));
    TakeTrace();

    Act(mController, Controller::kActionReturn);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnReturn}));
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
    EXPECT_EQ(GameStateManager::smInputMask.GetValue(Hub().GetInputMaskKey(), 0), ApartmentMsg::kHubInputMask);
    // The navigation camera is not on screen yet: the snap pans, the
    // alignment waits.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x20", "look computer -1 -1", "register nav 6/0/3"}));
    EXPECT_FALSE(Hub().IsCameraAligned());
    // Once the manager reports the navigation camera, the next frame repeats the snap to the same
    // object and only then counts the camera as aligned.
    mhActive = mNav->GetHandle();
    Tick();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x20", "look computer -1 -1"}));
    EXPECT_TRUE(Hub().IsCameraAligned());
    ASSERT_FALSE(mPans.empty());
    // The request names the controller, so that the arrival can be reported back to it, and its
    // speed is the converted pan angle.
    EXPECT_EQ(mPans.back().mhRequester, mController->GetHandle());
    EXPECT_FLOAT_EQ(mPans.back().mfPanSpeed, Hub().GetPanAngle());
}

// The camera walks one object per finished pan; holding the stick moves
// the cursor at most once per 0.3 s.
TEST_F(ApartmentHubTest, CursorAndCameraWalk)
{
    MakeHub();
    // The trace and the fired ids are dropped after the start, leaving just the effects of the
    // stick.
    StartNavigation();
    TakeTrace();
    Fired();
    // Held right for 0.25 s: one move.
    for (int i = 0; i < 8; ++i)
        Tick(0, 1.0f);
    // Eight frames make 0.25 s, so the cursor has moved once. The camera's index stays at 0 and
    // nothing is panned, because no arrival has been reported yet.
    EXPECT_EQ(Hub().GetTargetIndex(), 1u);
    EXPECT_EQ(Hub().GetSelectedIndex(), 0u);
    EXPECT_TRUE(TakeTrace().empty());
    // Past 0.3 s: the second move.
    for (int i = 0; i < 3; ++i)
        Tick(0, 1.0f);
    // Eleven frames make about 0.34 s, so the limit has run out once and the cursor moves from 1
    // to 2.
    EXPECT_EQ(Hub().GetTargetIndex(), 2u);
    // The cursor is already two objects ahead, yet one arrival moves the camera just one step, to
    // the computer; objects in between are not skipped.
    PanArrived();
    Tick();
    EXPECT_EQ(Hub().GetSelectedIndex(), 1u);
    EXPECT_EQ(Hub().GetPreviousIndex(), 0u);
    EXPECT_TRUE(Logged("Send tv " + Hex(ApartmentMsg::kUntarget)));
    EXPECT_TRUE(Logged("Send computer " + Hex(ApartmentMsg::kTarget)));
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x20", "look computer -1 -1"}));
    // Without a new arrival the camera stays put although the cursor is still ahead of it.
    Tick();
    EXPECT_TRUE(TakeTrace().empty());
    PanArrived();
    Tick();
    EXPECT_EQ(Hub().GetSelectedIndex(), 2u);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x30", "look bellam -1 -1"}));
    // Each step untargets the old object before it targets the new one: 0x004, 0x101, then 0x104,
    // 0x201.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{Id(TV, ON_UNTARGET), Id(COMPUTER, ON_TARGET), Id(COMPUTER, ON_UNTARGET),
                                              Id(BELLAM, ON_TARGET)}));
}

// Cursor moves past either end are refused.
TEST_F(ApartmentHubTest, CursorStaysInTheList)
{
    struct Case {
        uint32_t start;
        float x;
        uint32_t target;
    };
    // The stick counts from 0.5 on, inclusive, in both directions: 0.49 leaves the TV targeted,
    // while -0.5 and 0.5 move from Bellam at 2 to 1 and 3. The first two rows push against the
    // ends of the list.
    const Case cases[] = {{TV, -1.0f, 0}, {EXIT, 1.0f, 3}, {TV, 0.49f, 0}, {BELLAM, -0.5f, 1}, {BELLAM, 0.5f, 3}};
    for (const Case& test : cases) {
        MakeHub(kObjectNames[test.start]);
        StartNavigation();
        Tick(0, test.x);
        EXPECT_EQ(Hub().GetTargetIndex(), test.target) << test.start << " " << test.x;
    }
}

// Turning back while the camera pans away from an object starts the pan
// back at once.
TEST_F(ApartmentHubTest, ReversingMidPanStepsBackAtOnce)
{
    MakeHub();
    StartNavigation();
    // Brings the camera into a pan from the TV to the computer: selected index 1, previous index
    // 0, and no arrival for this second pan.
    Tick(0, 1.0f);
    PanArrived();
    Tick();
    ASSERT_EQ(Hub().GetSelectedIndex(), 1u);
    ASSERT_EQ(Hub().GetPreviousIndex(), 0u);
    ASSERT_FALSE(Hub().IsStepReady());
    TakeTrace();
    // Ten idle frames last 0.3125 s, so the reversal below is not held back by the cursor's repeat
    // limit.
    for (int i = 0; i < 10; ++i)
        Tick();
    // No arrival is sent first. The new cursor position equals the object the camera just left,
    // and in that case the step happens within the same frame.
    Tick(0, -1.0f);
    EXPECT_EQ(Hub().GetTargetIndex(), 0u);
    EXPECT_EQ(Hub().GetSelectedIndex(), 0u);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x10", "look tv -1 -1"}));
}

// The TV through its close-up camera: transition, selection once the
// camera has blended in, cancel back to the navigation camera.
TEST_F(ApartmentHubTest, SelectAndLeaveWithACloseUpCamera)
{
    MakeHub();
    StartNavigation();
    Fired();
    TakeTrace();
    // The frame with the button asks the TV whether it may be selected and which camera it wants;
    // the change of state follows in the next frame.
    Tick(MenuKit::kInputMenuSelect);
    EXPECT_EQ(Hub().GetObjectCamera(), mTVCamera->GetHandle());
    EXPECT_TRUE(Logged("Send tv " + Hex(ApartmentMsg::kMaySelect)));
    EXPECT_TRUE(Logged("Send tv " + Hex(ApartmentMsg::kGetSelectCamera)));
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_TRANSITION);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnTransitionStart}));
    // The close-up is registered with priority 10 against 6 for navigation, and the navigation
    // camera stays registered underneath, so no unregistration appears.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"register tvcam 10/0/3"}));

    // Still on the navigation camera, then blending in: nothing yet.
    Tick();
    // Selection needs two things: the close-up must be the active camera, and it must answer that
    // it no longer blends. Here only the first is met.
    mhActive = mTVCamera->GetHandle();
    mbBlending = true;
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_TRANSITION);
    EXPECT_FALSE(Logged("Send tv " + Hex(ApartmentMsg::kSelected)));
    EXPECT_TRUE(Logged("Send tvcam " + Hex(CameraMsg::kIsInTransition)));
    mbBlending = false;
    Tick();
    EXPECT_TRUE(Logged("Send tv " + Hex(ApartmentMsg::kSelected)));
    // The TV was told in the previous frame; this one takes the controller to idle and completes
    // the list of fired ids.
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_IDLE);
    EXPECT_TRUE(Object<ApartmentObjectTV>(TV).IsSelected());
    EXPECT_EQ(Object<ApartmentObjectTV>(TV).GetController(), mController->GetHandle());
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{Id(TV, ON_UNTARGET), Id(TV, ON_SELECT), kOnTransitionEnd}));
    mLog.clear();

    // Cancel: the TV leaves and tells the controller.
    Tick(MenuKit::kInputMenuCancel);
    EXPECT_TRUE(Logged("Send controller " + Hex(ApartmentMsg::kLeft)));
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_TRANSITION);
    EXPECT_FALSE(Object<ApartmentObjectTV>(TV).IsSelected());
    EXPECT_EQ(Hub().GetObjectCamera(), kNoGameObjHandle);
    // Removing the close-up is enough to go back, as the navigation camera was never unregistered;
    // a second "register nav" here would be an error.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"unregister tvcam"}));
    // The way back waits for the navigation camera in the same manner as the way in waited for the
    // close-up.
    mhActive = mNav->GetHandle();
    Tick();
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnTransitionStart, Id(TV, ON_UNSELECT), kOnTransitionEnd}));
    // Navigation realigns on the TV.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x10", "look tv -1 -1"}));

    // The TV is selectable once.
    Tick(MenuKit::kInputMenuSelect);
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
    EXPECT_FALSE(Logged("Send tv " + Hex(ApartmentMsg::kSelected)));
    EXPECT_FALSE(Object<ApartmentObjectTV>(TV).IsSelectable());
}

// Bellam has no close-up camera: selected at once. A suspension there,
// then the return action and the resumption, ends in navigation.
TEST_F(ApartmentHubTest, SuspendInIdleReturnResumesNavigation)
{
    MakeHub(kObjectNames[BELLAM]);
    StartNavigation();
    // With no close-up to wait for, the object receives its selection in the very frame of the
    // button press.
    Tick(MenuKit::kInputMenuSelect);
    EXPECT_TRUE(Logged("Send bellam " + Hex(ApartmentMsg::kSelected)));
    Tick();
    ASSERT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_IDLE);
    EXPECT_EQ(CurrentState(mObjects[BELLAM]), ApartmentObjectBellam::kStateSelect);
    TakeTrace();

    // Suspending stores the current state for later, gives up the input mask and unregisters the
    // navigation camera.
    Act(mController, Controller::kActionSuspend);
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_SUSPENDED);
    EXPECT_EQ(Hub().GetSavedState(), Controller::STATE_NAVIGATION_IDLE);
    EXPECT_EQ(Hub().GetInputMaskKey(), ApartmentMsg::kNoMaskKey);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 0u);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"unregister nav"}));

    // While suspended, the return action does not wake the hub. It only replaces the stored idle
    // state with active navigation, so the later resumption ends there.
    Act(mController, Controller::kActionReturn);
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_SUSPENDED);
    EXPECT_EQ(Hub().GetSavedState(), Controller::STATE_NAVIGATION_ACTIVE);
    Act(mController, Controller::kActionResume);
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
    EXPECT_EQ(Hub().GetSavedState(), Controller::kNoSavedState);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
    // Only the last entry is compared, since entering navigation may trace a snap before the
    // registration.
    EXPECT_EQ(TakeTrace().back(), "register nav 6/0/3");

    // A resumption without a suspension keeps the hub where it is.
    Act(mController, Controller::kActionResume);
    Tick();
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
}

TEST_F(ApartmentHubTest, AttentionScanAndAlternateMode)
{
    MakeHub();
    // The scan writes its answer here: false when an object wants attention, with the cursor moved
    // onto it, and true when none does. A null pointer is refused with 0.
    bool none = false;
    EXPECT_EQ(Send(mController, Controller::kMsgFindAttention, &none), 1u);
    EXPECT_FALSE(none);
    EXPECT_EQ(Hub().GetTargetIndex(), static_cast<uint32_t>(BELLAM));
    EXPECT_EQ(Send(mController, Controller::kMsgFindAttention, nullptr), 0u);

    Fired();
    Send(mController, Controller::kMsgGetOut, nullptr);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnGetOut}));
    // The mode is passed on to the objects. It ends Bellam's wish for attention, so the next scan
    // comes back empty, while the exit has no such mode.
    Act(mController, Controller::kActionAlternateMode);
    EXPECT_TRUE(Object<ApartmentObjectBellam>(BELLAM).IsAlternateMode());
    EXPECT_FALSE(Object<ApartmentObjectBellam>(BELLAM).WantsAttention());
    EXPECT_TRUE(Object<ApartmentObjectTV>(TV).IsAlternateMode());
    EXPECT_FALSE(Object<ApartmentObjectExit>(EXIT).IsAlternateMode());
    none = false;
    Send(mController, Controller::kMsgFindAttention, &none);
    EXPECT_TRUE(none);
    // Alternate lists where they have actions, the plain ones elsewhere.
    Send(mController, Controller::kMsgGetOut, nullptr);
    Act(mController, Controller::kActionReturn);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnGetOutAlt, kOnReturn}));

    // The TV selected in alternate mode fires its alternate lists.
    MakeHub();
    // MakeHub replaced only the controller; the objects come from SetUp and keep the alternate
    // mode set above.
    StartNavigation();
    Fired();
    Tick(MenuKit::kInputMenuSelect);
    mhActive = mTVCamera->GetHandle();
    Tick();
    Tick();
    Tick();
    Tick(MenuKit::kInputMenuCancel);
    Tick();
    // Kept in a variable because reading the fired ids also empties them, and three lookups
    // follow.
    const std::vector<uint32_t> fired = Fired();
    EXPECT_NE(std::find(fired.begin(), fired.end(), Id(TV, ON_SELECT_ALT)), fired.end());
    EXPECT_NE(std::find(fired.begin(), fired.end(), Id(TV, ON_UNSELECT_ALT)), fired.end());
    // The alternate list replaces the plain one rather than firing along with it.
    EXPECT_EQ(std::find(fired.begin(), fired.end(), Id(TV, ON_SELECT)), fired.end());
}

// Respawn messages push the hub's mask again when none is held and snap
// the camera to the cursor.
TEST_F(ApartmentHubTest, RespawnPushesTheMaskOnceAndSnaps)
{
    MakeHub();
    StartNavigation();
    // Comparing the key as well as the count shows that the mask stayed in place, not that it was
    // popped and pushed anew.
    const uint32_t key = Hub().GetInputMaskKey();
    TakeTrace();
    for (uint32_t id : {Controller::kMsgLevelRespawn, Controller::kMsgRespawnPreparation, Controller::kMsgPostRespawn})
        EXPECT_EQ(Send(mController, id, nullptr), 1u);
    EXPECT_EQ(Hub().GetInputMaskKey(), key);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
    Tick();
    // Three respawn messages lead to a single snap in the next frame, not one each.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"pan nav x10", "look tv -1 -1"}));
}

TEST_F(ApartmentHubTest, ComputerOpensTheMenuAndLeavesWhenItCloses)
{
    // The object exists since SetUp, so the checks before MakeHub show what its creation does
    // without a controller: it finds and activates the screen and sets the render mask.
    ApartmentObjectComputer& computer = Object<ApartmentObjectComputer>(COMPUTER);
    EXPECT_EQ(computer.GetScreenObject(), mScreen->GetHandle());
    EXPECT_TRUE(Logged("Send screen " + Hex(ApartmentObjectComputer::kMsgActivate)));
    EXPECT_EQ(mTrace, (std::vector<std::string>{"render mask render 16"}));
    MakeHub(kObjectNames[COMPUTER]);
    StartNavigation();
    Tick(MenuKit::kInputMenuSelect);
    mhActive = mComputerCamera->GetHandle();
    // Runs the transition through with the close-up already active and not blending.
    Tick();
    Tick();
    Tick();
    ASSERT_TRUE(computer.IsSelected());
    EXPECT_EQ(GameStateManager::smInputMask.GetValue(computer.GetInputMaskKey(), 0),
              ApartmentMsg::kComputerInputMask);
    // The computer pushes its mask on top of the hub's, so the menu has the input while the hub's
    // entry remains below.
    EXPECT_EQ(GameStateManager::smInputMask.GetTopKey(), computer.GetInputMaskKey());
    EXPECT_TRUE(Logged("Send menu " + Hex(ApartmentObjectComputer::kMsgActivate)));
    mLog.clear();

    // The controller hears at once that the computer was left; the unselection with its menu and
    // mask cleanup follows in the next frame.
    Send(mObjects[COMPUTER], ApartmentMsg::kMenuClosed, nullptr);
    EXPECT_TRUE(Logged("Send controller " + Hex(ApartmentMsg::kLeft)));
    Tick();
    EXPECT_FALSE(computer.IsSelected());
    EXPECT_EQ(computer.GetInputMaskKey(), ApartmentMsg::kNoMaskKey);
    EXPECT_TRUE(Logged("Send menu " + Hex(ApartmentObjectComputer::kMsgDeactivate)));
    EXPECT_EQ(Count("Post cameras " + Hex(CameraMsg::kUnregister)), 2u);

    mLog.clear();
    // Calls the destruction path directly. The screen was activated at creation, not at selection,
    // so it is deactivated only here.
    Instance(mObjects[COMPUTER])->Terminate();
    EXPECT_TRUE(Logged("Send screen " + Hex(ApartmentObjectComputer::kMsgDeactivate)));
}

TEST_F(ApartmentHubTest, ExitTellsTheControllerOnUnselect)
{
    MakeHub(kObjectNames[EXIT]);
    StartNavigation();
    Fired();
    // The exit names no camera, so it is selected without a transition and kOnTransitionStart is
    // absent from the ids below.
    Tick(MenuKit::kInputMenuSelect);
    Tick();
    ASSERT_TRUE(Object<ApartmentObjectExit>(EXIT).IsSelected());
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{Id(EXIT, ON_UNTARGET), Id(EXIT, ON_SELECT)}));
    // Cancel does not leave the exit; an unselect does.
    Tick(MenuKit::kInputMenuCancel);
    EXPECT_TRUE(Object<ApartmentObjectExit>(EXIT).IsSelected());
    mLog.clear();
    Send(mObjects[EXIT], ApartmentMsg::kUnselect, nullptr);
    EXPECT_TRUE(Logged("Send controller " + Hex(ApartmentMsg::kLeft)));
    Tick();
    // Leaving does go through the transition state, even though the exit had no close-up to come
    // back from.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnTransitionStart, Id(EXIT, ON_UNSELECT)}));
}

// The hub keeps six objects: a seventh name is dropped and the cursor
// stops at the sixth; without objects nothing is targeted or panned.
TEST_F(ApartmentHubTest, ObjectListIsBoundedAndMayBeEmpty)
{
    // The two missing names still take up places, so the count reaches six although only four
    // objects exist behind it. The seventh entry is a valid name, which shows that the limit drops
    // it and not a failed lookup.
    MakeController({kObjectNames[0], kObjectNames[1], kObjectNames[2], kObjectNames[3], kMissingName, kMissingName,
                    kObjectNames[0]},
                   kObjectNames[0]);
    EXPECT_EQ(Hub().GetObjectCount(), Controller::kMaxObjects);
    EXPECT_EQ(Hub().GetSelectedIndex(), 0u);
    StartNavigation();
    // Sixty frames are 1.875 s. Five moves with four gaps of ten frames need about 1.25 s, so the
    // cursor has time left to push against the end of the list.
    for (int i = 0; i < 60; ++i) {
        Tick(0, 1.0f);
        PanArrived();
    }
    EXPECT_EQ(Hub().GetTargetIndex(), Controller::kMaxObjects - 1);
    EXPECT_EQ(Hub().GetSelectedIndex(), Controller::kMaxObjects - 1);

    // From here on the trace covers the empty hub alone, so the single registration expected below
    // also proves that nothing was panned or looked at.
    mTrace.clear();
    MakeController({}, kObjectNames[0]);
    EXPECT_EQ(Hub().GetObjectCount(), 0u);
    StartNavigation();
    // Selecting, moving either way and a stray arrival must have no effect without objects: the
    // state and the cursor at 0 stay as they were.
    Tick(MenuKit::kInputMenuSelect, 1.0f);
    PanArrived();
    Tick(0, -1.0f);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"register nav 6/0/3"}));
    EXPECT_EQ(CurrentState(mController), Controller::STATE_NAVIGATION_ACTIVE);
    EXPECT_EQ(Hub().GetTargetIndex(), 0u);
}

// One object: the cursor never moves and the camera pans only to align.
TEST_F(ApartmentHubTest, OneObjectNeverMoves)
{
    MakeController({kObjectNames[BELLAM]}, kObjectNames[BELLAM]);
    StartNavigation();
    TakeTrace();
    // Ten frames in each direction outlast the 0.3 s limit, so the cursor is held by the length of
    // the list and not by the timer. An arrival after each frame rules out a camera that merely
    // waits.
    for (int i = 0; i < 20; ++i) {
        Tick(0, i < 10 ? 1.0f : -1.0f);
        PanArrived();
    }
    EXPECT_EQ(Hub().GetTargetIndex(), 0u);
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(ApartmentHubTest, DestructionStopsMoviesAndReleasesTheHero)
{
    MakeHub();
    StartNavigation();
    mLog.clear();
    // Destroys the controller in the middle of navigation, while it still holds an input mask and
    // the hero's head tracking; both have to be given up here.
    Instance(mController)->Terminate();
    EXPECT_TRUE(Logged("Send movies " + Hex(Controller::kMsgStopAllMovies)));
    EXPECT_TRUE(Logged("Send hero " + Hex(HeadTrackMsg::kRelease)));
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 0u);
}

} // namespace ApartmentHubTest_cpp
