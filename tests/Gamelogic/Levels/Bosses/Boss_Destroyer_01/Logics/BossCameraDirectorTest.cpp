// The boss camera director against recording stand-ins: a hero that notes
// its camera overwrites and answers the two web-shot questions, three arena
// cameras and an active camera that note distance, angle and pan messages
// and give the player's camera input, a camera manager naming the active
// camera, a boss with a body bone, and curves of the distance. A whole fight
// is checked as a golden trace; the pan rules as cases.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "../../../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"

namespace BossCameraDirectorTest_cpp {

namespace {

using Director = BossCameraDirector;

// The boss is registered under this name and the same value goes into the director's record, which
// is how the director finds it.
constexpr uint32_t kBossName = 0xB055;
constexpr uint32_t kBoneIndex = 4;
// 0x24 bytes, room for nine 32-bit words.
constexpr uint32_t kRecordSize = 0x24;
constexpr float kNoPanDistance = 15.0f;
// In frames of kDt the view threshold is 4 frames (4 * 0.25 = 1.0) and the input threshold is 8 (8
// * 0.25 = 2.0).
constexpr float kViewThreshold = 1.0f;
constexpr float kInputThreshold = 2.0f;
constexpr float kDeadZone = 0.3f;
// A quarter second is exact in binary, so summed frames hit the thresholds exactly and the tests
// can tell "below" from "at" by a single frame.
constexpr float kDt = 0.25f;
constexpr float kFov = 1.0f;
constexpr float kAspect = 1.5f;
// The body bone sits this high above the boss object.
constexpr float kBoneHeight = 8.0f;
// Six units behind the hero, who stands at the origin, and 3 up. The body bone at (0, 8, 40) is
// therefore 5 above and 46 in front of the camera.
const BXVector3 kCameraPos(0.0f, 3.0f, -6.0f);

// Puts the fixture's own function table in place of a global one. Entries of an existing table are
// copied first, so calls a test doesn't replace keep working; without one, FillNotInit fills the
// table. The old pointer is saved for TearDown, which must put it back before the fixture, and the
// table within it, goes away.
template <class Table>
void Install(Table*& global, Table& mine, Table*& saved)
{
    saved = global;
    if (global != nullptr)
        mine = *global;
    else
        mine.FillNotInit();
    global = &mine;
}

// Takes up to four numbers; a format that uses fewer simply ignores the rest, as printf allows.
// Text beyond the 160-byte buffer would be cut off, not overrun it.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b, c, d);
    return text;
}

} // namespace

// Holds the whole stage of a fight. Tests change the plain members (stick, look input, shooting
// flags, active camera, boss position) between frames; the replaced engine functions and the
// recorders read them at the moment they are called, so a change counts from the next frame on.
class BossCameraDirectorTest : public GameplayHUDWorld {
public:
    // The table entries are plain function pointers, so their lambdas can't capture the fixture
    // and reach it through this static pointer. It is valid from SetUp to TearDown only.
    static BossCameraDirectorTest*& Self()
    {
        static BossCameraDirectorTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        Self() = this;
        InstallTables();

        mHero = Recorder("hero");
        mManager = Recorder("manager");
        mDistanceCam = Recorder("distanceCam", Director::kDistanceCameraName);
        mMainCam = Recorder("mainCam", Director::kMainCameraName);
        mExtraCam = Recorder("extraCam", Director::kExtraCameraName);
        mOtherCam = Recorder("otherCam");
        mHeroCam = Built("heroCam");
        mBoss = Named("boss", kBossName);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        // The hero camera looks along +z with +y up, so a boss at z = 40 is in view and one at z =
        // -40 is behind it.
        GLAPIGameObj::SetPos(mHeroCam->GetHandle(), nullptr, &up, &at, &kCameraPos);
        PlaceBoss(BXVector3(0.0f, 0.0f, 40.0f));
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mHeroCam->GetHandle();
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smHeroPos.SetTranslation(BXVector3(0.0f, 0.0f, 0.0f));
        PlayerData::mbIsWebRushSelectorActive = false;
        CameraManager::smhMyHandle = mManager->GetHandle();
        // The main camera is active by default. This matters to the pan rules, as the no-pan
        // distance holds for the main camera but not for another one.
        mActive = mMainCam->GetHandle();
    }

    void TearDown() override
    {
        if (mDirector != nullptr)
            Instance(mDirector)->Terminate();
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{};
        PlayerData::mbIsWebRushSelectorActive = false;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        gpAPI3dObj = mpSaved3dObj;
        gpAPICamera = mpSavedCamera;
        gpAPICurve = mpSavedCurve;
        gpAPIInput = mpSavedInput;
        gpAPIResource = mpSavedResource;
        Self() = nullptr;
        GameplayHUDWorld::TearDown();
    }

    void InstallTables()
    {
        Install(gpAPI3dObj, m3dObj, mpSaved3dObj);
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) {
            return crc == Director::kBossBodyBone ? kBoneIndex : uint32_t(GLAPI3dObj::kNoBone);
        };
        // Only the boss's body bone has a position, 8 above the boss object; for another object or
        // bone the output is left untouched. The three direction vectors are not filled in.
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*,
                                    BUVector3*, BUVector3* position) {
            if (object == Self()->mBoss->GetHandle() && bone == kBoneIndex && position != nullptr)
                *position = Self()->mvBossPos + BXVector3(0.0f, kBoneHeight, 0.0f);
        };
        Install(gpAPICamera, mCamera, mpSavedCamera);
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) { return kFov; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return kAspect; };
        Install(gpAPICurve, mCurve, mpSavedCurve);
        // A curve handle without a sample function makes at() throw, so a wrong handle shows up at
        // once and doesn't read as zero.
        mCurve.GetYFromXAbs = [](ResourceHandle curve, float x) { return Self()->mCurves.at(curve)(x); };
        Install(gpAPIInput, mInput, mpSavedInput);
        mInput.GetInput = [](uint32_t index, uint32_t mask) {
            return index == Director::kInputLookAtBoss && mask == Director::kInputMask ? Self()->mfLookInput : 0.0f;
        };
        Install(gpAPIResource, mResource, mpSavedResource);
        // The handle of a curve is its name hash itself, so mCurves and mLoaded can be keyed by
        // the same constants. Names without a sample function are reported as not found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_CURVE && Self()->mCurves.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        // Loads count up and unloads count down: 1 means held by the director, 0 means balanced,
        // and an unload too many would show as a negative number.
        mResource.LoadDiscardableData = [](ResourceHandle curve) { ++Self()->mLoaded[curve]; };
        mResource.UnloadDiscardableData = [](ResourceHandle curve) { --Self()->mLoaded[curve]; };
        // Simple slopes keep the expected values easy to work out. For the boss at 40 the main
        // distance is 10 + 40 / 4 = 20 and the angle 40 / 2 = 20; for a forced point at 20 the
        // distances are 5 + 20 = 25 and 3 + 20 = 23.
        mCurves[Director::kMainDistanceCurve] = [](float x) { return 10.0f + x / 4.0f; };
        mCurves[Director::kMainAngleCurve] = [](float x) { return x / 2.0f; };
        mCurves[Director::kForcedMainDistanceCurve] = [](float x) { return 5.0f + x; };
        mCurves[Director::kForcedDistanceCurve] = [](float x) { return 3.0f + x; };
    }

    // A test object that notes what the director tells it and answers its
    // questions.
    GOGameObj* Recorder(const std::string& name, uint32_t hash = 0)
    {
        // A recorder with a hash is registered by name so that the director can look it up; one
        // without is known only by its handle.
        GOGameObj* object = hash != 0 ? Named(name.c_str(), hash) : Built(name.c_str());
        mNames[object->GetHandle()] = name;
        Logic(object)->mOnMessage = [this, name](TestLogic&, uint32_t id, void* data) {
            return Answer(name, id, data);
        };
        return object;
    }

    // The message id decides what the data pointer is: for questions it is an output that gets
    // filled in, for commands a record that becomes one trace line. The result is 1 for a message
    // known here and 0 for others.
    uint32_t Answer(const std::string& name, uint32_t id, void* data)
    {
        switch (id) {
        case CameraMsg::kGetActiveCamHandle:
            *static_cast<GameObjHandle*>(data) = mActive;
            return 1;
        case CameraMsg::kGetCameraInput:
            static_cast<float*>(data)[0] = mfStickX;
            static_cast<float*>(data)[1] = 0.0f;
            return 1;
        case VantorWebShot::kMsgIsShootingAlso:
            *static_cast<uint8_t*>(data) = mbShooting;
            return 1;
        case VantorWebShot::kMsgHasTarget:
            *static_cast<uint8_t*>(data) = mbHasTarget;
            return 1;
        case VantorHurtCustom::kMsgSetOverrideCamera: {
            const auto* record = static_cast<const VantorHurtCustom::OverrideCamera_MsgData*>(data);
            Note(name + " overwrite " + std::to_string(record->muiCameraType) + " " + NameOf(record->mhCamera));
            return 1;
        }
        case VantorHurtCustom::kMsgClearOverrideCamera:
            Note(name + " remove " + std::to_string(*static_cast<const uint8_t*>(data)));
            return 1;
        case Camera3rd::kMsgSetDistance: {
            const auto* record = static_cast<const Director::CameraDistance_MsgData*>(data);
            // Hold time and priority are the same in every expected message, so they are not
            // printed. Any other value adds " ?" to the line, which breaks the comparison with the
            // golden trace.
            Note(name + Format(" distance %.3f blend %.1f", record->mfDistance, record->mfBlend) +
                 (record->mfHold == FLT_MAX && record->miPriority == -1 ? "" : " ?"));
            return 1;
        }
        case Camera3rd::kMsgResetDistance:
            Note(name + Format(" own distance blend %.1f", *static_cast<const float*>(data)));
            return 1;
        case Camera3rd::kMsgSetLookOffsets: {
            const auto* record = static_cast<const Director::CameraAngle_MsgData*>(data);
            Note(name + Format(" angle %.4f yaw %.1f", record->mfPitch, record->mfYaw));
            return 1;
        }
        case Camera3rd::kMsgCameraPanToPoint: {
            const auto* pan = static_cast<const CameraPanToPointData*>(data);
            // The trace rounds to two decimals, so the unrounded point is kept for checks with a
            // finer tolerance.
            mLastPan = pan->mPoint;
            Note(name +
                 Format(" pan (%.2f, %.2f, %.2f) speed %.4f", pan->mPoint.x, pan->mPoint.y, pan->mPoint.z,
                        pan->mfPanSpeed) +
                 (pan->mhRequester == kNoGameObjHandle && pan->muiFlags == 0 && pan->mbHold == 0 ? "" : " ?"));
            return 1;
        }
        default:
            return 0;
        }
    }

    std::string NameOf(GameObjHandle handle)
    {
        const auto found = mNames.find(handle);
        return found != mNames.end() ? found->second : "none";
    }
    void Note(const std::string& line) { mTrace += line + "\n"; }
    // Hands the trace over and leaves it empty, so that the next check sees only what happened
    // since.
    std::string Take()
    {
        std::string trace;
        trace.swap(mTrace);
        return trace;
    }

    // The position is kept twice and both must agree: the bone function reads mvBossPos, while the
    // object itself carries the position given to the engine.
    void PlaceBoss(const BXVector3& position)
    {
        mvBossPos = position;
        GLAPIGameObj::SetPos(mBoss->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    GOGameObj* Make()
    {
        // Keys are places in the director's record and values are raw 32-bit words, which is why
        // the floats go in by their bit patterns and the boss by its name hash.
        const std::map<uint32_t, uint32_t> fields = {
            {Director::kArgNoPanDistance, std::bit_cast<uint32_t>(kNoPanDistance)},
            {Director::kArgBoss, kBossName},
            {Director::kArgViewTime, std::bit_cast<uint32_t>(kViewThreshold)},
            {Director::kArgInputTime, std::bit_cast<uint32_t>(kInputThreshold)},
            {Director::kArgInputDeadZone, std::bit_cast<uint32_t>(kDeadZone)},
        };
        mDirector = Element("BossCameraDirector", Words(fields, kRecordSize));
        return mDirector;
    }

    // Activated and in the fight, the overwrites taken from the trace.
    void Fight()
    {
        // The frame after activation lets the state be entered before the fight message arrives.
        // No frame runs after that message, so the timers are still at zero and a test can count
        // its frames from here.
        Make();
        Tell(mDirector, Director::kMsgActivate);
        Run(mDirector, kDt);
        Tell(mDirector, Director::kMsgStartFight);
        Take();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Run(mDirector, kDt);
    }
    // The pan lines of the trace since the last call.
    std::string Pans()
    {
        // Takes the whole trace, so the distance and angle lines are consumed as well and a later
        // Take won't return them. Each note ends with a newline, so the search for the line end
        // succeeds as long as text is left.
        std::string pans;
        size_t start = 0;
        const std::string trace = Take();
        while (start < trace.size()) {
            const size_t end = trace.find('\n', start);
            const std::string line = trace.substr(start, end - start);
            if (line.find(" pan ") != std::string::npos)
                pans += line + "\n";
            start = end + 1;
        }
        return pans;
    }
    void Force(const BXVector3& point)
    {
        // The message data is passed through a non-const pointer, hence the local copy. It lives
        // only until this call returns, before the next frame runs.
        BXVector3 copy = point;
        Tell(mDirector, Director::kMsgForceLookAt, &copy);
    }
    const Director& It() { return *As<Director>(mDirector); }

    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APICamera mCamera;
    APICamera* mpSavedCamera = nullptr;
    APICurve mCurve;
    APICurve* mpSavedCurve = nullptr;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    std::map<uint32_t, std::function<float(float)>> mCurves;
    std::map<ResourceHandle, int> mLoaded;
    std::map<GameObjHandle, std::string> mNames;
    std::string mTrace;

    GOGameObj* mHero = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mDistanceCam = nullptr;
    GOGameObj* mMainCam = nullptr;
    GOGameObj* mExtraCam = nullptr;
    GOGameObj* mOtherCam = nullptr;
    GOGameObj* mHeroCam = nullptr;
    GOGameObj* mBoss = nullptr;
    GOGameObj* mDirector = nullptr;
    BXVector3 mvBossPos;
    BXVector3 mLastPan;
    GameObjHandle mActive = kNoGameObjHandle;
    float mfStickX = 0.0f;
    float mfLookInput = 0.0f;
    uint8_t mbShooting = 0;
    uint8_t mbHasTarget = 0;
};

// Activate, four frames of fight with the boss in view, the stick moved for
// a frame, one more frame, deactivate.
TEST_F(BossCameraDirectorTest, AFightTakesTheCamerasOverSteersThemAndGivesThemBack)
{
    Make();
    for (ResourceHandle curve : {Director::kMainDistanceCurve, Director::kMainAngleCurve,
                                 Director::kForcedMainDistanceCurve, Director::kForcedDistanceCurve})
        EXPECT_EQ(mLoaded[curve], 1);
    Tell(mDirector, Director::kMsgActivate);
    Run(mDirector, kDt);
    Tell(mDirector, Director::kMsgStartFight);
    // The fourth frame brings the view timer to 4 * 0.25 = 1.0, the threshold, so the first pan
    // comes right after that frame's steering lines.
    Frames(4);
    // 0.5 is above the dead zone of 0.3 and restarts the waiting. The single frame after it adds
    // only 0.25 s, so neither of the last two frames pans.
    mfStickX = 0.5f;
    Frames(1);
    mfStickX = 0.0f;
    Frames(1);
    Tell(mDirector, Director::kMsgDeActivate);
    Run(mDirector, kDt);
    Run(mDirector, kDt);

    // What one frame of steering leaves behind. The angle curve gives 20 for the boss at 40, and
    // 20 degrees are 0.3491 radians. Without a forced point the distance camera is told to use its
    // own distance.
    const std::string frame = "mainCam distance 20.000 blend 2.0\n"
                              "distanceCam own distance blend 2.0\n"
                              "mainCam angle 0.3491 yaw 0.0\n";
    // The bone (0, 8, 40) lowered by a quarter of the view height at its
    // distance from the hero camera.
    const double lowered = 8.0 - 0.25 * 2.0 * std::tan(kFov * 0.5) * std::sqrt(5.0 * 5.0 + 46.0 * 46.0);
    // The camera is sqrt(5 * 5 + 46 * 46) = 46.27 from the bone, so a quarter of the view height
    // there is 12.64 and the point drops from 8 to -4.64. The speed is pi / 2.
    const std::string pan = Format("mainCam pan (0.00, %.2f, 40.00) speed 1.5708\n", lowered);
    const std::string expected = "hero overwrite 5 distanceCam\n"
                                 "hero overwrite 7 distanceCam\n"
                                 "hero overwrite 1 mainCam\n"
                                 "hero overwrite 0 mainCam\n"
                                 "hero overwrite 16 extraCam\n" +
                                 frame + frame + frame + frame + pan + frame + frame +
                                 "hero remove 5\n"
                                 "hero remove 7\n"
                                 "hero remove 1\n"
                                 "hero remove 0\n"
                                 "hero remove 16\n";
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(CurrentState(mDirector), BaseObject::kNoState);

    // Going away unloads the curves and gives the kinds back again.
    Instance(mDirector)->Terminate();
    // Keeps TearDown from terminating the director a second time.
    mDirector = nullptr;
    EXPECT_EQ(mLoaded[Director::kMainDistanceCurve], 0);
    EXPECT_EQ(Take(), "hero remove 5\nhero remove 7\nhero remove 1\nhero remove 0\nhero remove 16\n");
}

TEST_F(BossCameraDirectorTest, AForcedPointNearTheHeroHasItsOwnDistanceCurves)
{
    struct Case {
        const char* name;
        BXVector3 point;
        std::string distances;
    };
    // The limit of 30 is inclusive: at exactly 30 the forced curves still give 5 + 30 = 35 and 3 +
    // 30 = 33. At 35 the boss's distance of 40 counts again, hence 10 + 40 / 4 = 20.
    const Case cases[] = {
        {"20 away", {0.0f, 0.0f, 20.0f}, "mainCam distance 25.000 blend 2.0\ndistanceCam distance 23.000 blend 2.0\n"},
        {"exactly 30 away",
         {0.0f, 0.0f, 30.0f},
         "mainCam distance 35.000 blend 2.0\ndistanceCam distance 33.000 blend 2.0\n"},
        {"35 away: the boss's curves",
         {0.0f, 0.0f, 35.0f},
         "mainCam distance 20.000 blend 2.0\ndistanceCam own distance blend 2.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fight();
        Force(c.point);
        Frames(1);
        // The angle follows the boss in each case. A forced point at 20 fed into the angle curve
        // would give 10 degrees, 0.1745, and not the 0.3491 expected here.
        EXPECT_EQ(Take(), c.distances + "mainCam angle 0.3491 yaw 0.0\n");
        Instance(mDirector)->Terminate();
        mDirector = nullptr;
        Take();
    }
}

TEST_F(BossCameraDirectorTest, TheForcedPointIsPannedToWhereverItIs)
{
    // 35 away and at the camera's height, straight ahead: mid-screen, no correction.
    Fight();
    // The look input makes the director pan without waiting for the timers, so one frame is enough
    // for each check below.
    mfLookInput = 1.0f;
    Force(BXVector3(0.0f, kCameraPos.y, 29.0f));
    Frames(1);
    EXPECT_EQ(Pans(), "mainCam pan (0.00, 3.00, 29.00) speed 1.5708\n");

    // High above the view's top band: lowered by a quarter of the view height.
    const BXVector3 high(0.0f, 40.0f, 29.0f);
    Force(high);
    Frames(1);
    const float distance = (high - kCameraPos).Length();
    // The point is 37 above and 35 in front of the camera, 50.93 away. The view is 55.65 high at
    // that distance, a quarter of it is 13.91, and so y goes from 40 to about 26.09. Only the
    // height is corrected; z stays as it was.
    EXPECT_NEAR(mLastPan.y, high.y - std::tan(kFov * 0.5f) * distance * 2.0f * 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(mLastPan.z, high.z);

    // The forced point is panned to even with the selector open.
    PlayerData::mbIsWebRushSelectorActive = true;
    Frames(1);
    EXPECT_NE(Pans(), "");
    // Without the forced point the open selector counts again and holds the pan back, although the
    // look input is still pressed.
    Tell(mDirector, Director::kMsgForceLookAtOff);
    Frames(1);
    EXPECT_EQ(Pans(), "");
}

TEST_F(BossCameraDirectorTest, ThePanWaitsForItsTimersAndItsRules)
{
    struct Case {
        const char* name;
        std::function<void(BossCameraDirectorTest&)> setUp;
        int frames;
        bool pans;
    };
    // Where a rule should block the pan, the case runs 10 frames, 2.5 s, longer than both
    // thresholds, so a missing pan is due to the rule and not to a timer. The pairs around a limit
    // show which side it belongs to: 7 frames against 8, a stick of 0.3 that counts as moved
    // against 0.29 that doesn't, and a boss at exactly 15 that is already within the no-pan
    // distance.
    const Case cases[] = {
        {"the boss out of view, input left alone below the threshold",
         [](BossCameraDirectorTest& t) { t.PlaceBoss(BXVector3(0.0f, 0.0f, -40.0f)); }, 7, false},
        {"the boss out of view, input left alone to the threshold",
         [](BossCameraDirectorTest& t) { t.PlaceBoss(BXVector3(0.0f, 0.0f, -40.0f)); }, 8, true},
        {"in view below the view threshold", [](BossCameraDirectorTest&) {}, 3, false},
        {"input 58 pans at once", [](BossCameraDirectorTest& t) { t.mfLookInput = 1.0f; }, 1, true},
        {"the stick held above the dead zone", [](BossCameraDirectorTest& t) { t.mfStickX = 0.3f; }, 10, false},
        {"the stick within the dead zone", [](BossCameraDirectorTest& t) { t.mfStickX = 0.29f; }, 4, true},
        {"the selector open", [](BossCameraDirectorTest&) { PlayerData::mbIsWebRushSelectorActive = true; }, 10, false},
        {"the hero shooting at a target", [](BossCameraDirectorTest& t) { t.mbShooting = t.mbHasTarget = 1; }, 10,
         false},
        {"the hero shooting without a target", [](BossCameraDirectorTest& t) { t.mbShooting = 1; }, 4, true},
        {"the main camera within the no-pan distance",
         [](BossCameraDirectorTest& t) { t.PlaceBoss(BXVector3(0.0f, 0.0f, 15.0f)); }, 10, false},
        {"another camera within the no-pan distance",
         [](BossCameraDirectorTest& t) {
             // The same boss position as in the case above; only the active camera differs, so the
             // pan coming back shows that this distance rule is tied to the main camera.
             t.PlaceBoss(BXVector3(0.0f, 0.0f, 15.0f));
             t.mActive = t.mOtherCam->GetHandle();
         },
         4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fight();
        // The condition is set after the fight has started but before its first frame, so it holds
        // for each frame counted.
        c.setUp(*this);
        Frames(c.frames);
        EXPECT_EQ(Pans() != "", c.pans);
        // Each case gets a new director with fresh timers. The lines of its removal are dropped
        // and the shared state goes back to the defaults of SetUp, or one case's condition would
        // leak into the next.
        Instance(mDirector)->Terminate();
        mDirector = nullptr;
        Take();
        PlaceBoss(BXVector3(0.0f, 0.0f, 40.0f));
        PlayerData::mbIsWebRushSelectorActive = false;
        mActive = mMainCam->GetHandle();
        mfLookInput = mfStickX = 0.0f;
        mbShooting = mbHasTarget = 0;
    }
}

TEST_F(BossCameraDirectorTest, TheHeroShootingAtATargetKeepsTheInputTimerExpired)
{
    Fight();
    mbShooting = mbHasTarget = 1;
    mfLookInput = 1.0f;
    Frames(1);
    mfLookInput = 0.0f;
    Frames(1);
    // The look input is already released, yet the timer still stands at its threshold of 2.0 and
    // has not started over from zero.
    EXPECT_FLOAT_EQ(It().GetInputTime(), kInputThreshold);
    mbShooting = mbHasTarget = 0;
    Frames(1);
    // Three frames are only 0.75 s, too short for either timer to run out by itself, so this pan
    // comes from the input timer kept expired. It is also the only pan line of the three frames:
    // while the hero was shooting at a target, even the look input gave none.
    EXPECT_EQ(Pans(), "mainCam pan (0.00, -4.64, 40.00) speed 1.5708\n");
}

TEST_F(BossCameraDirectorTest, AForcedPointIsBroughtIntoTheMiddleBandOfTheScreen)
{
    struct Case {
        float screenY;
        float correction;
    };
    // From 0.2 to 0.8 the samples give the offset from mid-screen, such as 0.7 - 0.5 = 0.2.
    // Further out, at 0.1 and 0.9, it is a fixed quarter of the screen, so the correction drops
    // from 0.3 back to 0.25. Negative values belong to the top of the screen and lower the point.
    const Case cases[] = {{0.1f, -0.25f}, {0.2f, -0.3f}, {0.5f, 0.0f}, {0.7f, 0.2f}, {0.8f, 0.3f}, {0.9f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenY);
        EXPECT_NEAR(Director::ScreenCorrection(c.screenY), c.correction, 1e-6f);
    }
}

TEST_F(BossCameraDirectorTest, ActionsActivateAndDeactivate)
{
    Make();
    Act(mDirector, BaseLogic::kActionActivate, {});
    Run(mDirector, kDt);
    // Activation alone reaches this state; no start message has been sent in this test.
    EXPECT_EQ(CurrentState(mDirector), Director::STATE_START_BOSS_FIGHT);
    Tell(mDirector, Director::kMsgDeathTransition);
    Run(mDirector, kDt);
    Run(mDirector, kDt);
    EXPECT_EQ(CurrentState(mDirector), BaseObject::kNoState);
    // The same object is activated again after the death transition ended it, so the way out by
    // that message must leave it able to start over.
    Act(mDirector, BaseLogic::kActionActivate, {});
    Run(mDirector, kDt);
    Take();
    Act(mDirector, BaseLogic::kActionDeactivate, {});
    Run(mDirector, kDt);
    // One frame after the action the five camera kinds are given back. There are no distance or
    // angle lines, as the fight itself was never started here.
    EXPECT_EQ(Take(), "hero remove 5\nhero remove 7\nhero remove 1\nhero remove 0\nhero remove 16\n");
}

} // namespace BossCameraDirectorTest_cpp
