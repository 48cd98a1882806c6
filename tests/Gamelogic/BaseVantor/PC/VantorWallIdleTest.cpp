// The hero's wall idle in a level hero from VantorFixture: the wall-idle
// camera is a plain object whose messages are recorded (it answers the
// registration question as the test says), the hero's animation records
// what it plays, and rays meet scripted obstacles by direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

namespace VantorWallIdleTest_cpp {

namespace {

constexpr float kfStep = 0.125f;
constexpr uint32_t kBlenderHero = 0xB37092DC;
// What every scripted obstacle reports as its surface.
constexpr uint32_t kEnvironment = 7;
constexpr uint32_t kPrimitive = 3;

class VantorWallIdleTest : public VantorFixture {
public:
    // One message to the wall-idle camera: its id and the byte or the
    // vector it carried.
    struct CamMsg {
        uint32_t muiId;
        uint8_t mucByte;
    };

    // A ray whose direction is close to mDir meets something at mfFraction.
    struct Obstacle {
        BXVector3 mDir;
        float mfFraction;
    };

protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        // The wall-idle camera, found by name as the hero is built.
        mhCamera = Plain(VantorWallIdle::kCameraName)->GetHandle();
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, VantorWallIdle::kCameraName, mhCamera);
        PlayerData::smPlayerInfo.mhCameraManager = Plain()->GetHandle();
        InstallResource();
        InstallAnimation();
        InstallSends();
        InstallRays();
        gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
            VantorWallIdleTest* test = Test();
            if (index == VantorWallIdle::kInputHold)
                return test->mfHold;
            return index == 51 ? test->mafStick[0] : index == 52 ? test->mafStick[1] : 0.0f;
        };
        mpHero = CreateHero();
        ActivateHero();
        mCamMsgs.clear();
        mPosted.clear();
    }

    void TearDown() override
    {
        VantorFixture::TearDown();
        gpAPIAnimation = mpSavedAnimation;
        gpAPIResource = mpSavedResource;
    }

    static VantorWallIdleTest* Test() { return static_cast<VantorWallIdleTest*>(Current()); }
    VantorWallIdle& Idle() { return mpHero->GetWallIdle(); }

    void InstallResource()
    {
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        // Every cue is found: its handle is its name.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_ANIMATION_CUE ? crc : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
    }

    void InstallAnimation()
    {
        mpSavedAnimation = gpAPIAnimation;
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        gpAPIAnimation = &mAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Test()->mPlaying[get.muiNameCRC] = play->muiCue;
            return 0;
        };
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            VantorWallIdleTest* test = Test();
            if (play->mHeader.muiTag == ANRecordTag::kProcTransitionBone) {
                const auto* bone = static_cast<const AnimCueProcTransitionBone*>(play);
                test->mProcPlays.push_back(get.muiNameCRC);
                test->mProcTarget = bone->mTargetPosition;
                test->mfProcLength = bone->mfTransitionTime;
                test->mProcBones.assign(bone->mpBones, bone->mpBones + bone->muiBoneCount);
            } else {
                test->mPlaying[get.muiNameCRC] = play->muiCue;
            }
            return 0;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get) -> unsigned int {
            auto found = Test()->mPlaying.find(get.muiNameCRC);
            return found != Test()->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return cue != kNoResourceHandle ? 1u : 0u;
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) {
            if (max == 0 || cue == kNoResourceHandle)
                return 0u;
            out[0] = cue;
            return 1u;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) { return Test()->mfCueDuration; };
    }

    // Sends to the wall-idle camera are recorded; it answers the
    // registration question with mucCameraAllows.
    void InstallSends()
    {
        smSend = gpAPILogic->SendMessage;
        gpAPILogic->SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            VantorWallIdleTest* test = Test();
            if (target != test->mhCamera)
                return smSend(target, params, id, data);
            uint8_t byte = 0;
            if (id == CameraWallIdle::kMsgSetYawLimits || id == CameraWallIdle::kMsgStartAtWallView)
                byte = *static_cast<uint8_t*>(data);
            if (id == CameraWallIdle::kMsgWallRecord)
                std::memcpy(test->maFrame, data, sizeof(test->maFrame));
            if (id == CameraMsg::kMayRegister) {
                *static_cast<uint8_t*>(data) = test->mucCameraAllows;
                return 1;
            }
            test->mCamMsgs.push_back({id, byte});
            return 1;
        };
    }

    // The floor at y = 0 of the fixture is replaced by the obstacles.
    void InstallRays()
    {
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
            VantorWallIdleTest* test = Test();
            test->mRays.push_back(in);
            BXVector3 dir = in.rayVector;
            dir.Normalize();
            for (const Obstacle& o : test->mObstacles) {
                if (dir * o.mDir < 0.999f)
                    continue;
                out.fraction = o.mfFraction;
                out.point = BXVector3(in.start) + BXVector3(in.rayVector) * o.mfFraction;
                out.normal = -o.mDir;
                out.collisionFlags = test->muiHitFlags;
                out.environment = kEnvironment;
                out.primitive = kPrimitive;
                out.result = PSRayIntersectionOut::kResultEnvironment;
                return PSRayIntersectionOut::kResultEnvironment;
            }
            out.result = PSRayIntersectionOut::kResultNone;
            return PSRayIntersectionOut::kResultNone;
        };
    }

    // The hero at pos with up and front.
    void Pose(const BXVector3& pos, const BXVector3& up, const BXVector3& front)
    {
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &front, &pos);
    }

    // A wall facing -z in front of the hero: the wall idle runs on it in
    // Idle, the hero's up the wall's normal.
    void EnterIdle()
    {
        mObstacles.push_back({BXVector3(0, 0, 1), 0.25f});
        Pose(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0));
        AsHero([](Vantor& hero) { hero.GetWallIdle().ForceWallIdle(nullptr, false); });
        Switch();
        Switch();
        ASSERT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_WALLIDLE);
        ASSERT_EQ(Idle().GetCurrentState(0), VantorWallIdle::STATE_IDLE);
    }

    std::vector<uint32_t> CamIds() const
    {
        std::vector<uint32_t> ids;
        for (const CamMsg& m : mCamMsgs)
            ids.push_back(m.muiId);
        return ids;
    }

    uint32_t Registrations() const
    {
        uint32_t count = 0;
        for (const Posted& posted : mPosted)
            count += posted.muiId == CameraMsg::kRegister ? 1 : 0;
        return count;
    }

    static std::string Vec(const BXVector3& v)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "(%.3f %.3f %.3f)", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
        return text;
    }

    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    Vantor* mpHero = nullptr;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint8_t mucCameraAllows = 1;
    float mfHold = 0.0f;
    float mfCueDuration = 1.0f;
    std::vector<CamMsg> mCamMsgs;
    VantorWallIdle::CamFrameRow maFrame[4] = {};
    std::vector<Obstacle> mObstacles;
    std::vector<PSRayIntersectionIn> mRays;
    uint32_t muiHitFlags = 0;
    std::map<uint32_t, ResourceHandle> mPlaying;
    std::vector<uint32_t> mProcPlays;
    BXVector3 mProcTarget;
    float mfProcLength = 0.0f;
    std::vector<AnimTransBone> mProcBones;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
};

// The crawl's entry by press or hold: a hold of exactly 0.5 s does not
// fire, one frame more does; a stick of squared length 0.039 still lets
// the press through, 0.04 does not; floors and ceilings are refused, and
// so is any entry while the death module is next.
TEST_F(VantorWallIdleTest, EntryTable)
{
    struct Case {
        const char* name;
        int holdFrames;
        bool press;
        float stickSq;
        float upY;
        bool dying;
        bool enters;
    };
    const Case cases[] = {
        {"hold 0.5 s", 4, false, 0.0f, 0.0f, false, false},
        {"hold 0.625 s", 5, false, 0.0f, 0.0f, false, true},
        {"press, stick 0.039", 0, true, 0.039f, 0.0f, false, true},
        {"press, stick 0.04", 0, true, 0.04f, 0.0f, false, false},
        {"press on a ceiling", 0, true, 0.0f, -0.78f, false, false},
        {"press on a floor", 0, true, 0.0f, 0.61f, false, false},
        {"press while dying", 0, true, 0.0f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
        const float upY = c.upY;
        const float upZ = -std::sqrt(1.0f - upY * upY);
        Pose(BXVector3(0, 1, 0), BXVector3(0, upY, upZ), BXVector3(0, -upZ, upY));
        if (c.dying)
            AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetDeath(), Vantor::kMainSlot); });
        mafStick[0] = 0.0f;
        mafStick[1] = std::sqrt(c.stickSq);
        if (c.press)
            mInputsDown = {VantorWallIdle::kInputPress};
        bool entered = false;
        mfHold = c.holdFrames > 0 ? 1.0f : 0.0f;
        const int frames = c.holdFrames > 0 ? c.holdFrames : 1;
        for (int i = 0; i < frames; ++i)
            AsHero([&](Vantor&) { entered = Idle().CheckWallIdle(kfStep); });
        EXPECT_EQ(entered, c.enters) << c.name;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot) == &Idle(), c.enters) << c.name;
        mInputsDown.clear();
        mfHold = 0.0f;
        AsHero([&](Vantor&) { Idle().CheckWallIdle(kfStep); });
        EXPECT_EQ(Idle().GetHoldTime(), 0.0f) << c.name;
    }
}

// The wall side: from the crawl it follows the camera's front, otherwise
// the hero's front; both against the side (up.z, 0, -up.x).
TEST_F(VantorWallIdleTest, WallSideFromCrawlUsesTheCamera)
{
    const GameObjHandle camera = Plain()->GetHandle();
    PlayerData::smPlayerInfo.mahCameras[0] = camera;
    // Camera front +x: dot with the side (-1, 0, 0) of a wall facing -z is
    // negative, so the wall is on the left; the hero's front (0, 1, 0)
    // makes no side and gives right.
    const BXVector3 camUp(0, 1, 0);
    const BXVector3 camFront(1, 0, 0);
    const BXVector3 camPos(0, 0, 0);
    GLAPIGameObj::SetPos(camera, nullptr, &camUp, &camFront, &camPos);
    mInputsDown = {VantorWallIdle::kInputPress};
    for (const bool fromCrawl : {false, true}) {
        AsHero([&](Vantor& hero) {
            hero.SetNextModule(fromCrawl ? static_cast<BaseObject*>(&hero.GetCrawl()) : &hero.GetGroundMove(),
                               Vantor::kMainSlot);
        });
        Switch();
        Pose(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0));
        AsHero([&](Vantor&) { ASSERT_TRUE(Idle().CheckWallIdle(kfStep)); });
        EXPECT_EQ(Idle().IsWallLeft(), fromCrawl) << fromCrawl;
        EXPECT_EQ(Idle().GetTransitionAnim(),
                  fromCrawl ? ResourceHandle(VantorWallIdle::kCrawlEntryUpCueName) : kNoResourceHandle);
    }
}

// The check list follows the stick: a push into the wall after a neutral
// stick sets the push time to 0.25 at once, which walks list 16 in the
// same frame; the same push without a neutral stick first builds up by
// dt / 0.8 and stays on list 17.
TEST_F(VantorWallIdleTest, PushIntoTheWallSwitchesTheList)
{
    mafStick[1] = 1.0f;
    BXVector3 dir;
    AsHero([&](Vantor&) {
        float magnitude = 0.0f;
        dir = Idle().GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    });
    // The wall's normal points against the stick.
    BXMatrix3 wall;
    wall.FromUpAndWantedAt(-dir, BXVector3(0, 1, 0));
    for (const bool neutralFirst : {true, false}) {
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
        mafStick[1] = neutralFirst ? 0.0f : 1.0f;
        EnterIdle();
        ASSERT_TRUE(Idle().IsCheckByInput());
        Idle().SetWallOri(wall);
        mafStick[1] = 1.0f;
        bool moving = false;
        bool pushAway = true;
        float d = 0.0f;
        AsHero([&](Vantor&) { Idle().UpdateCheckStateBasedOnInput(kfStep, &moving, &pushAway, &d); });
        EXPECT_TRUE(moving);
        EXPECT_FALSE(pushAway);
        EXPECT_NEAR(d, -1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(Idle().GetPushTime(), neutralFirst ? 0.25f : kfStep / 0.8f) << neutralFirst;
        EXPECT_EQ(Idle().GetCheckList(), uint32_t(neutralFirst ? Vantor::CHECK_WALLIDLE : Vantor::CHECK_WALLIDLE_ALT))
            << neutralFirst;
    }
}

// A rush chosen in Idle: the idle stays in charge and plays its
// procedural leaving transition (running until replaced) before the rush
// module takes over from TransitionOut.
TEST_F(VantorWallIdleTest, RushChosenPlaysTransitionOutFirst)
{
    EnterIdle();
    AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetWebRush(), Vantor::kMainSlot); });
    Send(VantorWallIdle::kMsgRushChosen, nullptr);
    EXPECT_EQ(mProcPlays, std::vector<uint32_t>{kBlenderHero});
    EXPECT_FLOAT_EQ(mfProcLength, 1000000.0f);
    EXPECT_EQ(Idle().GetTransitionTarget(), &mpHero->GetWebRush());
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &Idle());
    Switch();
    EXPECT_EQ(Idle().GetCurrentState(0), VantorWallIdle::STATE_TRANSITIONOUT);
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_WALLIDLE);
    Instance(mHero)->UpdateState(kfStep);
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetWebRush());
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_WEBRUSH);
    // The idle left: its target is cleared for the next entry.
    EXPECT_EQ(Idle().GetTransitionTarget(), nullptr);
}

// The transition out carries the hero's root bone to its target, and the
// move bone his tree carries along (when it has one) to the same target.
TEST_F(VantorWallIdleTest, TransitionOutCarriesTheTreesMoveBoneToo)
{
    constexpr uint32_t kMoveBone = 7;
    const auto at = [](const AnimTransBone& bone) {
        const BXVector3 p = bone.mPosition;
        return std::vector<float>{p.x, p.y, p.z};
    };
    for (const uint32_t moveBone : {AnimTreeHelper::kNoId, kMoveBone}) {
        SCOPED_TRACE(moveBone);
        TearDown();
        SetUp();
        EnterIdle();
        mpHero->GetAnimTree().muiMoveBone = moveBone;
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetWebRush(), Vantor::kMainSlot); });
        Send(VantorWallIdle::kMsgRushChosen, nullptr);
        ASSERT_EQ(mProcBones.size(), moveBone == kMoveBone ? 2u : 1u);
        EXPECT_EQ(mProcBones[0].muiBone, 0u);
        EXPECT_EQ(at(mProcBones[0]), (std::vector<float>{mProcTarget.x, mProcTarget.y, mProcTarget.z}));
        if (moveBone == kMoveBone) {
            EXPECT_EQ(mProcBones[1].muiBone, kMoveBone);
            EXPECT_EQ(at(mProcBones[1]), at(mProcBones[0]));
            EXPECT_EQ(std::memcmp(&mProcBones[1].mOrientation, &mProcBones[0].mOrientation,
                                  sizeof(mProcBones[0].mOrientation)),
                      0);
        }
        mpHero->GetAnimTree().muiMoveBone = AnimTreeHelper::kNoId;
    }
}

// A switch toward the rush that the idle did not start makes the idle play
// its transition out and ask for the hero back.
TEST_F(VantorWallIdleTest, SwitchToTheRushStartsTransitionOut)
{
    EnterIdle();
    mProcPlays.clear();
    AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetWebRush(), Vantor::kMainSlot); });
    Switch();
    EXPECT_EQ(mProcPlays, std::vector<uint32_t>{kBlenderHero});
    EXPECT_EQ(Idle().GetTransitionTarget(), &mpHero->GetWebRush());
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &Idle());
}

// A rush chosen while the death module is next: the idle requests neither
// itself nor the rush.
TEST_F(VantorWallIdleTest, TransitionOutHandsNothingOverWhileDying)
{
    EnterIdle();
    AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetDeath(), Vantor::kMainSlot); });
    Send(VantorWallIdle::kMsgRushChosen, nullptr);
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetDeath());
    AsHero([](Vantor& hero) { EXPECT_TRUE(hero.GetWallIdle().ForceWallIdle(nullptr, false)); });
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetDeath());
}

// The camera messages of an activation by the previous module: from the
// crawl or after a rush notice the camera reports unblended, gets the
// blend and is centred when the rig looks into the wall; from the photo
// only the blend; with no module before, a look at the wall's normal.
TEST_F(VantorWallIdleTest, ActivationCameraMessagesByPreviousModule)
{
    const GameObjHandle rig = Plain()->GetHandle();
    PlayerData::smPlayerInfo.mhCameraHolder = rig;
    // The rig looks along +z, into a wall facing -z (normal (0, 0, -1)).
    const BXVector3 rigUp(0, 1, 0);
    const BXVector3 rigFront(0, 0, 1);
    const BXVector3 rigPos(0, 0, 0);
    GLAPIGameObj::SetPos(rig, nullptr, &rigUp, &rigFront, &rigPos);
    struct Case {
        const char* name;
        int previous; // 0 crawl, 1 rush notice, 2 photo, 3 none
        std::vector<uint32_t> ids;
    };
    const std::vector<Case> cases = {
        {"crawl",
         0,
         {CameraWallIdle::kMsgReportUnblended, CameraWallIdle::kMsgSetBlendTime, CameraWallIdle::kMsgStartCentred}},
        {"rush notice",
         1,
         {CameraWallIdle::kMsgReportUnblended, CameraWallIdle::kMsgSetBlendTime, CameraWallIdle::kMsgStartCentred}},
        {"photo", 2, {CameraWallIdle::kMsgSetBlendTime}},
        {"none", 3, {CameraWallIdle::kMsgLookAtImmediate}},
    };
    for (const Case& c : cases) {
        AsHero([&](Vantor& hero) {
            BaseObject* before = c.previous == 0   ? static_cast<BaseObject*>(&hero.GetCrawl())
                                 : c.previous == 2 ? static_cast<BaseObject*>(&hero.GetPhoto())
                                 : c.previous == 3 ? nullptr
                                                   : &hero.GetGroundMove();
            hero.SetNextModule(before, Vantor::kMainSlot);
        });
        Switch();
        if (c.previous == 1)
            Send(VantorWallIdle::kMsgRushEndsInIdle, nullptr);
        Pose(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0));
        AsHero([](Vantor& hero) { hero.GetWallIdle().ForceWallIdle(nullptr, false); });
        mCamMsgs.clear();
        Switch();
        std::vector<uint32_t> ids = CamIds();
        ids.resize(std::min(ids.size(), c.ids.size()));
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(Idle().IsCameraActive(), c.previous != 3) << c.name;
    }
}

// InitCam: a ceiling met at fraction 0.5 lowers the idle by 0.55; walls at
// both sides push by both amounts, left after right; the camera gets the
// side, the frame with its anchor 0.5 out, and is registered with
// priority 7 on layer 0; a camera that refuses is not registered.
TEST_F(VantorWallIdleTest, InitCamClearance)
{
    BXMatrix3 wall;
    wall.SetRow(0, BXVector3(1, 0, 0));
    wall.SetRow(1, BXVector3(0, 0, -1));
    wall.SetRow(2, BXVector3(0, 1, 0));
    mObstacles = {{BXVector3(0, 1, 0), 0.5f}, {BXVector3(1, 0, 0), 0.75f}, {BXVector3(-1, 0, 0), 0.5f}};
    for (const uint8_t allows : {uint8_t(1), uint8_t(0)}) {
        mucCameraAllows = allows;
        mPosted.clear();
        mCamMsgs.clear();
        Idle().SetWallOri(wall);
        Idle().SetWallPos(BXVector3(0, 2, 0));
        AsHero([](Vantor& hero) { hero.GetWallIdle().InitCam(); });
        // Down 0.55; back 0.25 from the right, 0.5 from the left.
        EXPECT_EQ(Vec(Idle().GetWallPos()), "(0.250 1.450 0.000)");
        EXPECT_EQ(CamIds(), (std::vector<uint32_t>{CameraWallIdle::kMsgSetYawLimits, CameraWallIdle::kMsgWallRecord}));
        EXPECT_EQ(Vec(maFrame[3].mVector), "(0.250 1.450 -0.500)");
        EXPECT_FLOAT_EQ(maFrame[3].mfW, 1.0f);
        EXPECT_EQ(Vec(maFrame[0].mVector), "(0.000 0.000 -1.000)");
        EXPECT_EQ(Registrations(), allows);
        if (allows != 0) {
            ASSERT_NE(FindPosted(CameraMsg::kRegister), nullptr);
            RegisterCamData data;
            std::memcpy(&data, FindPosted(CameraMsg::kRegister)->mBytes.data(), sizeof(data));
            EXPECT_EQ(data.muiPriority, 7u);
            EXPECT_EQ(data.muiLayer, 0u);
            EXPECT_EQ(data.mhCamera, mhCamera);
            EXPECT_EQ(data.muiTransition, 3u);
        }
    }
}

// A refusing camera still lets the idle run: it enters Idle and looks
// around with nothing registered.
TEST_F(VantorWallIdleTest, RefusingCameraStillRunsTheIdle)
{
    mucCameraAllows = 0;
    EnterIdle();
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_EQ(Idle().GetCurrentState(0), VantorWallIdle::STATE_IDLE);
}

// The look: the camera's front straight into the wall looks nowhere; a
// front turned along the wall's front and right gives targets within
// [-1, 1] of the right signs, reached at once by the snapping step.
TEST_F(VantorWallIdleTest, IdleLookTargets)
{
    BXMatrix3 wall;
    wall.SetRow(0, BXVector3(1, 0, 0));
    wall.SetRow(1, BXVector3(0, 0, -1));
    wall.SetRow(2, BXVector3(0, 1, 0));
    Idle().SetWallOri(wall);
    AsHero([](Vantor& hero) { hero.GetWallIdle().UpdateIdleLook(9000.1f, BXVector3(0, 0, -1)); });
    EXPECT_NEAR(Idle().GetLookTargetX(), 0.0f, 1e-5f);
    EXPECT_NEAR(Idle().GetLookTargetY(), 0.0f, 1e-5f);
    AsHero([](Vantor& hero) { hero.GetWallIdle().UpdateIdleLook(9000.1f, BXVector3(1, 0, 0)); });
    EXPECT_NEAR(std::fabs(Idle().GetLookTargetX()), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Idle().GetLookX(), Idle().GetLookTargetX());
    EXPECT_LE(std::fabs(Idle().GetLookTargetY()), 1.0f);
}

// A damaging surface met by the snap onto the wall as Idle starts is kept
// for the damage of every Idle frame; any other surface keeps none.
TEST_F(VantorWallIdleTest, DamagingSurfaceFound)
{
    muiHitFlags = 0x10000;
    EnterIdle();
    EXPECT_EQ(Idle().GetDamageSurface().muiEnvironment, kEnvironment);
    EXPECT_EQ(Idle().GetDamageSurface().muiPrimitive, kPrimitive);
    muiHitFlags = 0;
    AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
    Switch();
    EnterIdle();
    EXPECT_EQ(Idle().GetDamageSurface().muiEnvironment, VantorWallIdle::kNoEnvironment);
}

// The alternate state comes and goes with its two actions, hiding the wall
// idle's ghost layer meanwhile; the look-at action only while Idle is the
// pending state; the wall-frame query answers the nine words of the frame.
TEST_F(VantorWallIdleTest, ActionsAndWallFrameQuery)
{
    EnterIdle();
    const auto act = [this](uint32_t id) {
        BaseArgs record{sizeof(BaseArgs), id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &record;
        uint32_t handled = 0;
        AsHero([&](Vantor&) { handled = Idle().HandleAction(&context); });
        return handled;
    };
    EXPECT_EQ(act(VantorWallIdle::kActionAlternateOn), 1u);
    EXPECT_EQ(Idle().GetAlternateState(), VantorWallIdle::kAlternateState);
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_WALLIDLE));
    EXPECT_EQ(act(VantorWallIdle::kActionAlternateOff), 1u);
    EXPECT_EQ(Idle().GetAlternateState(), 0u);
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_WALLIDLE));
    EXPECT_EQ(act(VantorWallIdle::kActionLookAtObject), 1u);
    Idle().SetNextState(VantorWallIdle::STATE_TRANSITIONOUT, 0);
    EXPECT_EQ(act(VantorWallIdle::kActionLookAtObject), 0u);
    EXPECT_EQ(act(0x12345678), 0u);

    float words[9] = {};
    EXPECT_EQ(Send(VantorWallIdle::kMsgGetWallOri, words), 1u);
    const BXVector3 up(words[3], words[4], words[5]);
    EXPECT_EQ(Vec(up), Vec(Idle().GetWallOri().GetUp()));
    EXPECT_EQ(Vec(up), "(0.000 0.000 -1.000)");
}

} // namespace

} // namespace VantorWallIdleTest_cpp
