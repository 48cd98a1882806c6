#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Engine/GEEngineStates.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace Camera3rdCombatTest_cpp {

namespace {

constexpr float kRest = 4.0f;
constexpr float kHeight = 1.0f;
constexpr float kRestPitchDeg = 15.0f;
constexpr float kSideOffset = 0.5f;
constexpr float kCombatSide = 1.5f;
constexpr float kRecentreHold = 0.5f;

// The combat camera with scripted enemies in the real combat table (their
// objects placed by the test, answering the attack-kind question from a
// table), a hero stand-in answering the module-type, combat-state and
// attack-target questions, walls that block the sight of chosen enemies,
// and a manager stand-in that records the unregistrations posted to it.
class Camera3rdCombatTest : public OrbitCameraRig {
protected:
    // The rig's record extended by the combat fields.
    struct CombatArgs {
        BaseArgs header;
        uint32_t mauiWords[111];
    };
    static_assert(sizeof(CombatArgs) == 456);

    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sCombat = this;
        TestLogicClasses::Add("Camera3rdCombat", &GLInstanciateCamera3rdCombat);
        CombatTableManager::smEnemiesArray.Clear();
        PlayerData::smHeroPos = BXMatrix4();
        std::memset(&mCombatArgs, 0, sizeof(mCombatArgs));
        std::memcpy(&mCombatArgs, &mArgs, sizeof(mArgs));
        mCombatArgs.header = {sizeof(CombatArgs), 0x3E, 1};
        CF(Camera3rd::kArgRestDistance, kRest);
        CF(Camera3rd::kArgHeight, kHeight);
        CF(Camera3rd::kArgRestPitch, kRestPitchDeg);
        CF(Camera3rd::kArgSideOffset, kSideOffset);
        CF(Camera3rdCombat::kArgMovingDistanceSpeed, 2.0f);
        CF(Camera3rdCombat::kArgStandingDistanceSpeed, 1.0f);
        CF(Camera3rdCombat::kArgCombatSideOffset, kCombatSide);
        CF(Camera3rdCombat::kArgSideOffsetBlendTime, 1.0f);
        CF(Camera3rdCombat::kArgRecentreHoldTime, kRecentreHold);
        for (size_t i = 0; i < Camera3rdCombat::kCurveCount; ++i)
            CU(Camera3rdCombat::kArgCurves + 4 * i, Camera3rd::kNoName);
        // Sight rays (environment mask 1 alone) meet the walls the test
        // puts in front of enemies; the camera's own collision rays follow
        // the rig's hit fraction.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            if (in.environmentMask == 1 && in.objectMask == 0) {
                sCombat->mSightRays.push_back(in);
                const BXVector3 end = BXVector3(in.start) + BXVector3(in.rayVector);
                for (const BXVector3& walled : sCombat->mWalled)
                    if ((end - walled).SquaredLength() < 1e-6f)
                        return 1;
                return 0;
            }
            if (sCombat->mfRayHitFraction < 0.0f)
                return 0;
            out.fraction = sCombat->mfRayHitFraction;
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * sCombat->mfRayHitFraction;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        // The hero answers the combat camera's questions.
        mBaseHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rdCombat::kMsgHeroModuleType && data != nullptr)
                *static_cast<uint32_t*>(data) = sCombat->muiModuleType;
            if (id == Camera3rdCombat::kMsgHeroCombatState5 && data != nullptr)
                *static_cast<uint8_t*>(data) = sCombat->muiCombatState5;
            if (id == Camera3rdCombat::kMsgHeroAttackTarget && data != nullptr)
                *static_cast<GameObjHandle*>(data) = sCombat->mhAttackTarget;
            return sCombat->mBaseHero(logic, id, data);
        };
        mManagerStandIn = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kUnregister && data != nullptr)
                sCombat->mUnregistrations.push_back(*static_cast<const RegisterCamData*>(data));
            if (id == CameraMsg::kGetActiveCamHandle && data != nullptr)
                *static_cast<GameObjHandle*>(data) = sCombat->mhActive;
            return 1;
        };
        CameraManager::smhMyHandle = mManagerStandIn->GetHandle();
        mRecord.mhManager = mManagerStandIn->GetHandle();
    }

    void TearDown() override
    {
        CombatTableManager::smEnemiesArray.Clear();
        PlayerData::smHeroPos = BXMatrix4();
        CameraManager::smhMyHandle = kNoGameObjHandle;
        sCombat = nullptr;
        OrbitCameraRig::TearDown();
    }

    void CF(size_t offset, float value) { std::memcpy(reinterpret_cast<char*>(&mCombatArgs) + offset, &value, 4); }
    void CU(size_t offset, uint32_t value) { std::memcpy(reinterpret_cast<char*>(&mCombatArgs) + offset, &value, 4); }

    Camera3rdCombat* Build()
    {
        GOGameObj* object = Object("Camera3rdCombat");
        gpParamBlockMgrPtr->Create(&mCombatArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        mObject = object;
        return As<Camera3rdCombat>(object);
    }

    Camera3rdCombat* Make()
    {
        Camera3rdCombat* camera = Build();
        mhActive = camera->GetHandle();
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    // An enemy of the combat table at pos, in combat unless said.
    GameObjHandle Enemy(const BXVector3& pos, uint32_t kind = 2, bool inCombat = true)
    {
        GOGameObj* object = Traced("Enemy", GAMEOBJ_3DOBJ, 0);
        const GameObjHandle handle = object->GetHandle();
        Logic(object)->mOnMessage = [handle](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rdCombat::kMsgEnemyAttackKind && data != nullptr)
                *static_cast<uint32_t*>(data) = sCombat->mKinds[handle];
            return 1;
        };
        mKinds[handle] = kind;
        Move(handle, pos);
        const uint8_t state = inCombat ? CombatTableManager::kStateInCombat : 0;
        CombatTableManager::smEnemiesArray.PushBack({nullptr, handle, state, CombatTableManager::kFullMask});
        return handle;
    }

    static void Move(GameObjHandle object, const BXVector3& pos)
    {
        const BXVector3 up(0, 1, 0);
        const BXVector3 front(0, 0, 1);
        GLAPIGameObj::SetPos(object, nullptr, &up, &front, &pos);
    }

    void Hero(const BXVector3& pos)
    {
        PlaceHero(pos, BXVector3(0, 0, 1));
        BXMatrix3 axes = BXMatrix3::sIdentity;
        PlayerData::smHeroPos.SetRotation(axes);
        PlayerData::smHeroPos.SetTranslation(pos);
    }

    // A wall between the hero and the enemy's sight point.
    void Wall(const BXVector3& enemyPos) { mWalled.push_back(enemyPos + BXVector3(0, 1.5f, 0)); }

    void Byte(uint32_t id, uint8_t value) { Send(mObject, id, &value); }

    void Override(float height, float distance, float pitch, float distanceSpeed, float heightSpeed, uint8_t priority)
    {
        uint8_t payload[CombatFramingOverride::kPayloadSize];
        const float values[5] = {height, distance, pitch, distanceSpeed, heightSpeed};
        std::memcpy(payload, values, sizeof(values));
        payload[20] = priority;
        Send(mObject, Camera3rdCombat::kMsgFramingOverride, payload);
    }

    static inline Camera3rdCombatTest* sCombat = nullptr;
    CombatArgs mCombatArgs{};
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mBaseHero;
    uint32_t muiModuleType = 0;
    uint8_t muiCombatState5 = 0;
    GameObjHandle mhAttackTarget = kNoGameObjHandle;
    GameObjHandle mhActive = kNoGameObjHandle;
    std::map<GameObjHandle, uint32_t> mKinds;
    std::vector<BXVector3> mWalled;
    std::vector<PSRayIntersectionIn> mSightRays;
    GOGameObj* mManagerStandIn = nullptr;
    std::vector<RegisterCamData> mUnregistrations;
};

// The framing table: which enemies count, and the distance, height and
// pitch they give.
TEST_F(Camera3rdCombatTest, FramingByTheVisibleEnemiesNearTheHero)
{
    struct Case {
        const char* name;
        std::vector<BXVector3> enemies;
        bool outOfCombat;
        bool walled;
        uint32_t count;
        float spread;
        float crowd;
    };
    const float seventh = 0.14285715f;
    const Case cases[] = {
        {"no enemy", {}, false, false, 0, 0.0f, 0.0f},
        {"one enemy inside its reach", {{0, 0, 3.5f}}, false, false, 1, 0.0f, 3.5f * seventh},
        {"one enemy past its reach", {{0, 0, 6.0f}}, false, false, 1, 0.0f, 0.0f},
        {"spread group", {{-2, 0, 4}, {2, 0, 4}}, false, false, 2, 3.0f * seventh, 5.0f * seventh},
        {"group far off", {{-1, 0, 14}, {1, 0, 14}}, false, false, 2, 1.0f, 0.0f},
        {"too high", {{0, 1.5f, 3}}, false, false, 0, 0.0f, 0.0f},
        {"too far", {{0, 0, 15.5f}}, false, false, 0, 0.0f, 0.0f},
        {"out of combat", {{0, 0, 3}}, true, false, 0, 0.0f, 0.0f},
        {"behind a wall", {{0, 0, 3}}, false, true, 0, 0.0f, 0.0f},
    };
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    const float t = mafDelta[DELTA_STEP];
    for (const Case& c : cases) {
        CombatTableManager::smEnemiesArray.Clear();
        mWalled.clear();
        for (const BXVector3& pos : c.enemies) {
            Enemy(pos, 2, !c.outOfCombat);
            if (c.walled)
                Wall(pos);
        }
        camera->RefreshLoS();
        float distance = FLT_MAX;
        float pitch = FLT_MAX;
        float height = FLT_MAX;
        camera->GetWantedCameraDistanceAndPitch(&distance, &pitch, &height);
        EXPECT_EQ(camera->GetEnemyCount(), c.count) << c.name;
        if (c.count == 0) {
            EXPECT_EQ(distance, FLT_MAX) << c.name;
            EXPECT_EQ(pitch, FLT_MAX) << c.name;
            EXPECT_FLOAT_EQ(height, kHeight) << c.name;
            continue;
        }
        const float current = camera->GetDistance().mfCurrent;
        const float wantedDistance = kRest + 1.5f * c.crowd;
        const float wantedHeight = kHeight - 0.35f * c.crowd;
        const float step = 2.5f * t;
        const float h = camera->GetHeight();
        EXPECT_NEAR(distance, current + std::clamp(wantedDistance - current, -step, step), 1e-5f) << c.name;
        EXPECT_NEAR(height, h + std::clamp(wantedHeight - h, -step, step), 1e-5f) << c.name;
        EXPECT_NEAR(pitch, kRestPitchDeg * skfDegToRad - 0.2617994f * c.spread, 1e-5f) << c.name;
    }
}

// The sight of each enemy is measured when combat begins and then once a
// second by the camera's timer; the framing uses the stored answers.
TEST_F(Camera3rdCombatTest, LineOfSightRefreshesOnCombatStartAndEachSecond)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    const BXVector3 pos(1, 0, 3);
    const GameObjHandle enemy = Enemy(pos);
    Wall(pos);
    Send(mObject, Camera3rdCombat::kMsgCombatBegins, nullptr);
    const GOTimer* timer = GOTimer::Get(camera->GetLoSTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->id, Camera3rdCombat::kLoSTimerId);
    EXPECT_FLOAT_EQ(timer->interval, 1.0f);
    EXPECT_NE(timer->flags & GOTimer::kFlagRunning, 0u);
    ASSERT_EQ(mSightRays.size(), 1u);
    const PSRayIntersectionIn& ray = mSightRays[0];
    EXPECT_EQ(ray.ignoredObject, mHero->GetHandle());
    EXPECT_FLOAT_EQ(ray.start.y, 1.5f);
    EXPECT_FLOAT_EQ(ray.rayVector.x, 1.0f);
    EXPECT_FLOAT_EQ(ray.rayVector.z, 3.0f);

    camera->GetWantedCameraDistanceAndPitch(nullptr, nullptr, nullptr);
    EXPECT_EQ(camera->GetEnemyCount(), 0u);
    // The wall goes; the stored answer holds until the timer fires.
    mWalled.clear();
    Update(camera, 10);
    EXPECT_EQ(camera->GetEnemyCount(), 0u);
    EXPECT_EQ(mSightRays.size(), 1u);
    FireTimer(mObject, 0x1234);
    EXPECT_EQ(mSightRays.size(), 1u) << "another timer is not the sight timer";
    FireTimer(mObject, Camera3rdCombat::kLoSTimerId);
    EXPECT_EQ(mSightRays.size(), 2u);
    camera->GetWantedCameraDistanceAndPitch(nullptr, nullptr, nullptr);
    EXPECT_EQ(camera->GetEnemyCount(), 1u);
    EXPECT_TRUE(camera->IsInSight(enemy));

    Send(mObject, Camera3rdCombat::kMsgCombatEnds, nullptr);
    EXPECT_EQ(timer->flags & GOTimer::kFlagRunning, 0u);
}

// Every in-combat enemy of a full table has its entry; none is lost.
TEST_F(Camera3rdCombatTest, FullTableFitsTheSightMap)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    for (uint32_t i = 0; i < CombatTableManager::kMaxEnemies; ++i) {
        const float a = static_cast<float>(i) * skfTwoPi / static_cast<float>(CombatTableManager::kMaxEnemies);
        Enemy(BXVector3(3.0f * std::cos(a), 0, 3.0f * std::sin(a)));
    }
    camera->RefreshLoS();
    EXPECT_EQ(camera->GetLoSCount(), CombatTableManager::kMaxEnemies);
    camera->GetWantedCameraDistanceAndPitch(nullptr, nullptr, nullptr);
    EXPECT_EQ(camera->GetEnemyCount(), CombatTableManager::kMaxEnemies);
}

// Without an enemy to frame the camera keeps the Args height and posts its
// own unregistration after a second, unless forced.
TEST_F(Camera3rdCombatTest, LeavesAfterASecondWithoutEnemyUnlessForced)
{
    for (const bool forced : {false, true}) {
        mUnregistrations.clear();
        Hero(BXVector3(0, 0, 0));
        Camera3rdCombat* camera = Make();
        Byte(Camera3rdCombat::kMsgSetForce, forced ? 1 : 0);
        int frames = 0;
        while (mUnregistrations.empty() && frames < 60) {
            Update(camera);
            ++frames;
            mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
            EXPECT_FLOAT_EQ(camera->GetHeight(), kHeight);
            EXPECT_FLOAT_EQ(camera->GetRestPitch(), kRestPitchDeg * skfDegToRad);
        }
        if (forced) {
            EXPECT_TRUE(mUnregistrations.empty());
            continue;
        }
        ASSERT_EQ(mUnregistrations.size(), 1u);
        EXPECT_NEAR(frames * kDt, 1.0f, kDt * 1.01f);
        EXPECT_EQ(mUnregistrations[0].muiPriority, 14u);
        EXPECT_EQ(mUnregistrations[0].muiLayer, 3u);
        EXPECT_EQ(mUnregistrations[0].mhCamera, camera->GetHandle());
        EXPECT_EQ(mUnregistrations[0].muiTransition, CAMERA_TRANSITION_NEGOTIATE);
        EXPECT_FLOAT_EQ(camera->GetNoEnemyTimer(), 0.0f);
    }
}

// An enemy in view keeps the camera: the distance it gives is applied and
// restarts the no-enemy count.
TEST_F(Camera3rdCombatTest, FramedEnemyKeepsTheCameraAndPullsItBack)
{
    Hero(BXVector3(0, 0, 0));
    Enemy(BXVector3(0, 0, 3.5f));
    Camera3rdCombat* camera = Build();
    Send(mObject, Camera3rdCombat::kMsgCombatBegins, nullptr);
    mhActive = camera->GetHandle();
    Send(mObject, CameraMsg::kActivate, &mRecord);
    Update(camera, 90);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_TRUE(mUnregistrations.empty());
    EXPECT_LT(camera->GetNoEnemyTimer(), kDt * 1.5f);
    EXPECT_GT(camera->GetDistance().mfWanted, kRest);
}

// A distance request from outside changes nothing.
TEST_F(Camera3rdCombatTest, DistanceRequestIsSwallowed)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    const DistanceInfo before = camera->GetDistance();
    float request[5] = {0.0f, 0.0f, 9.0f, 0.0f, 5.0f};
    EXPECT_EQ(Send(mObject, Camera3rd::kMsgSetDistance, request), 1u);
    EXPECT_EQ(camera->GetDistance().mfWanted, before.mfWanted);
    EXPECT_EQ(camera->GetDistance().mfCurrent, before.mfCurrent);
    EXPECT_EQ(camera->GetDistance().mfHoldTime, before.mfHoldTime);
}

TEST_F(Camera3rdCombatTest, OverridePriorityRules)
{
    struct Step {
        char what; // 'O' override with the priority, 'W' withdraw with it, 'N' withdraw without payload
        uint8_t priority;
        float distance;
        uint8_t heldPriority;
        float heldDistance;
    };
    const float none = FLT_MAX;
    const Step steps[] = {
        {'W', 1, 0.0f, 2, none}, {'O', 0, 6.0f, 0, 6.0f}, {'O', 1, 7.0f, 1, 7.0f}, {'O', 0, 8.0f, 1, 7.0f},
        {'W', 0, 0.0f, 1, 7.0f}, {'N', 0, 0.0f, 1, 7.0f}, {'O', 1, 9.0f, 1, 9.0f}, {'W', 1, 0.0f, 2, none},
        {'O', 0, 5.0f, 0, 5.0f}, {'W', 1, 0.0f, 2, none},
    };
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    int index = 0;
    for (const Step& s : steps) {
        if (s.what == 'O')
            Override(none, s.distance, none, none, none, s.priority);
        else if (s.what == 'W')
            Byte(Camera3rdCombat::kMsgWithdrawFramingOverride, s.priority);
        else
            Send(mObject, Camera3rdCombat::kMsgWithdrawFramingOverride, nullptr);
        EXPECT_EQ(camera->GetOverride().muiPriority, s.heldPriority) << index;
        EXPECT_EQ(camera->GetOverride().mfDistance, s.heldDistance) << index;
        ++index;
    }
}

// An override replaces only the values it gives: its distance jumps at once
// without a speed, its height moves at its speed, the pitch stays the
// computed one.
TEST_F(Camera3rdCombatTest, OverrideReplacesOnlyTheValuesItGives)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    const float none = FLT_MAX;
    Override(2.0f, 7.0f, none, none, 0.9f, 0);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, 7.0f);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 7.0f);
    EXPECT_NEAR(camera->GetHeight(), kHeight + 0.9f * kDt, 1e-6f);
    EXPECT_FLOAT_EQ(camera->GetRestPitch(), kRestPitchDeg * skfDegToRad);
    // A distance from the override is at hand: the camera stays.
    Update(camera, 45);
    mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
    EXPECT_TRUE(mUnregistrations.empty());
    EXPECT_FLOAT_EQ(camera->GetHeight(), 2.0f);

    Override(none, none, 0.25f, none, none, 1);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetRestPitch(), 0.25f);
    EXPECT_NEAR(camera->GetHeight(), 2.0f - kDt, 1e-5f) << "back toward the Args height at 1 per second";
}

// The focus point is the average of the near enemies that are not in a
// melee attack; with every near enemy attacking there is none.
TEST_F(Camera3rdCombatTest, FocusPointAveragesTheFreeEnemies)
{
    Hero(BXVector3(0, 0.5f, 0));
    Camera3rdCombat* camera = Make();
    Enemy(BXVector3(-2, 0, 4));
    Enemy(BXVector3(2, 0, 6), 1);
    const GameObjHandle melee = Enemy(BXVector3(0, 0, -3), 0);
    Enemy(BXVector3(0, 2, 4));  // too high
    Enemy(BXVector3(0, 0, 21)); // too far
    camera->UpdateFocusPt(kDt);
    BXVector3 focus = camera->GetFocusPoint();
    EXPECT_FLOAT_EQ(focus.x, 0.0f);
    EXPECT_FLOAT_EQ(focus.y, 0.5f);
    EXPECT_FLOAT_EQ(focus.z, 5.0f);
    EXPECT_FLOAT_EQ(camera->GetFocusPanSpeed(), 0.34906584f);
    // It moves a fraction 1.6 dt toward the new average.
    Move(melee, BXVector3(0, 0, 11));
    mKinds[melee] = 2;
    camera->UpdateFocusPt(kDt);
    focus = camera->GetFocusPoint();
    EXPECT_NEAR(focus.z, 5.0f + (7.0f - 5.0f) * 1.6f * kDt, 1e-5f);

    for (auto& [enemy, kind] : mKinds)
        kind = 0;
    camera->UpdateFocusPt(kDt);
    EXPECT_FALSE(camera->GetFocusPoint().IsValid());
}

// The pan toward the focus point starts while the pan flag is set, and
// stick input drops it and holds the re-centring.
TEST_F(Camera3rdCombatTest, StickInputCancelsTheFocusPan)
{
    Hero(BXVector3(0, 0, 0));
    Enemy(BXVector3(6, 0, 2));
    Camera3rdCombat* camera = Make();
    Send(mObject, Camera3rdCombat::kMsgCombatBegins, nullptr);
    ASSERT_TRUE(camera->IsFocusRotationOn());
    ASSERT_TRUE(camera->IsFocusPanOn());
    uint8_t answer = 0;
    Send(mObject, Camera3rdCombat::kMsgGetFocusPan, &answer);
    EXPECT_EQ(answer, 1);
    Update(camera);
    EXPECT_TRUE(camera->IsPanActive());
    Stick(0.5f, 0.0f);
    Update(camera);
    EXPECT_FALSE(camera->IsFocusPanOn());
    EXPECT_FALSE(camera->IsPanActive());
    EXPECT_FLOAT_EQ(camera->GetRecentreHoldTimer(), kRecentreHold);
    Stick(0.0f, 0.0f);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetRecentreHoldTimer(), kRecentreHold - kDt);
    Send(mObject, Camera3rdCombat::kMsgGetFocusPan, &answer);
    EXPECT_EQ(answer, 0);
}

// The anchor blend rises while the hero's combat moves him (module 11 not
// in state 5, or hurt) and falls otherwise; the blended anchor smooths only
// the horizontal motion.
TEST_F(Camera3rdCombatTest, AnchorBlendFollowsTheHeroCombatState)
{
    struct Case {
        uint32_t module;
        uint8_t state5;
        bool rises;
    };
    const Case cases[] = {{11, 0, true}, {11, 1, false}, {12, 0, true}, {3, 0, false}};
    for (const Case& c : cases) {
        Hero(BXVector3(0, 0, 0));
        muiModuleType = 12;
        Camera3rdCombat* camera = Make();
        Update(camera, 8);
        muiModuleType = c.module;
        muiCombatState5 = c.state5;
        const float before = camera->GetAnchorBlend();
        Update(camera);
        const float expected = std::clamp(before + (c.rises ? 2.0f : -2.0f) * kDt, 0.0f, 1.0f);
        EXPECT_NEAR(camera->GetAnchorBlend(), expected, 1e-6f) << c.module << " " << int(c.state5);
    }

    Hero(BXVector3(0, 0, 0));
    muiModuleType = 12;
    Camera3rdCombat* camera = Make();
    Update(camera, 20);
    ASSERT_FLOAT_EQ(camera->GetAnchorBlend(), 1.0f);
    Hero(BXVector3(4, 2, 0));
    Update(camera);
    BXVector3 pos;
    BXMatrix3 ori;
    camera->GetAnchorPosOri(pos, ori);
    EXPECT_FLOAT_EQ(pos.x, 0.0f) << "the newest of the sixteen samples weighs nothing";
    EXPECT_FLOAT_EQ(pos.y, 2.0f);
    Update(camera, 8);
    camera->GetAnchorPosOri(pos, ori);
    EXPECT_GT(pos.x, 0.5f);
    EXPECT_LT(pos.x, 3.5f);
    Update(camera, 8);
    camera->GetAnchorPosOri(pos, ori);
    EXPECT_NEAR(pos.x, 4.0f, 1e-4f);
}

// In a module above 1 the camera does not turn behind the hero.
TEST_F(Camera3rdCombatTest, NoHorizontalAutoRotationOutsideTheBasicModules)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    BXVector3 out;
    for (const uint32_t module : {0u, 1u, 2u, 11u}) {
        muiModuleType = module;
        EXPECT_EQ(camera->ComputeRefVectorForAutoRotationX(out), module <= 1) << module;
    }
}

// The side offset slides from where it was to the combat side offset over
// the blend time.
TEST_F(Camera3rdCombatTest, SideOffsetSlidesToTheCombatOffset)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), kSideOffset);
    Update(camera, 15);
    EXPECT_NEAR(camera->GetSideOffset(), kSideOffset + (kCombatSide - kSideOffset) * 15.0f * kDt, 1e-5f);
    Update(camera, 20);
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), kCombatSide);
    EXPECT_FLOAT_EQ(camera->GetSideOffsetParam(), kCombatSide);
}

// Height mode raises the camera by a fifth of its distance.
TEST_F(Camera3rdCombatTest, HeightModeRaisesByAFifthOfTheDistance)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    EXPECT_FLOAT_EQ(camera->GetVariableHeight(0.5f), 0.0f);
    Byte(Camera3rdCombat::kMsgSetHeightMode, 1);
    EXPECT_FLOAT_EQ(camera->GetVariableHeight(0.5f), 0.2f * camera->GetDistance().mfCurrent);
}

// The question of the director: whether an enemy is to be framed, counted
// afresh when the camera is not the active one.
TEST_F(Camera3rdCombatTest, AnswersWhetherAnEnemyIsFramed)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Build();
    Enemy(BXVector3(0, 0, 3));
    Send(mObject, Camera3rdCombat::kMsgCombatBegins, nullptr);
    uint8_t answer = 0;
    Send(mObject, Camera3rdCombat::kMsgHasEnemyToFrame, &answer);
    EXPECT_EQ(answer, 1);
    CombatTableManager::smEnemiesArray.Clear();
    mhActive = camera->GetHandle();
    Send(mObject, Camera3rdCombat::kMsgHasEnemyToFrame, &answer);
    EXPECT_EQ(answer, 1) << "the active camera answers from its last framing";
    mhActive = kNoGameObjHandle;
    Send(mObject, Camera3rdCombat::kMsgHasEnemyToFrame, &answer);
    EXPECT_EQ(answer, 0);
}

} // namespace

namespace {

// Pulled close to the hero by a wall, the camera's pitch moves toward the
// wall pitch: 0 within one unit of the ray origin, down to -35 degrees per
// unit beyond, by 1.5 dt of the gap.
TEST_F(Camera3rdCombatTest, WallTiltsThePitch)
{
    struct Case {
        float fraction; // below 0: no wall
    };
    const Case cases[] = {{-1.0f}, {0.2f}, {0.3f}, {0.9f}};
    // The camera starts at its rest pitch, 15 degrees down.
    CU(Camera3rd::kArgAttachRestPitch, 1);
    for (const Case& c : cases) {
        mfRayHitFraction = -1.0f;
        Hero(BXVector3(0, 0, 0));
        Camera3rdCombat* camera = Make();
        Update(camera, 2);
        const float before = camera->GetPitch();
        mfRayHitFraction = c.fraction;
        Update(camera);
        const BXVector3 v = camera->GetCameraPos() - BXVector3(0, 1.4f, 0);
        float expected = before;
        if (c.fraction >= 0.0f && v.SquaredLength() < 2.0f) {
            const float u = std::max(std::sqrt(v.SquaredLength()) - 1.0f, 0.0f);
            const float target = -0.6108652f * u;
            const float step = kDt * 1.5f * std::fabs(target - before);
            expected = before < target ? std::min(before + step, target) : std::max(before - step, target);
            EXPECT_NE(expected, before) << c.fraction;
        }
        EXPECT_NEAR(camera->GetPitch(), expected, 1e-6f) << c.fraction;
        if (c.fraction == 0.9f) {
            EXPECT_FLOAT_EQ(camera->GetPitch(), before) << "far from the hero the wall changes nothing";
        }
    }
}

// The point beyond the attacked enemy: toward the other enemies when two
// or more are about, else 30 degrees off the hero's forward away from the
// camera's side.
TEST_F(Camera3rdCombatTest, FocusPointOnTheAttackedEnemy)
{
    Hero(BXVector3(0, 0, 0));
    Camera3rdCombat* camera = Make();
    Update(camera);
    const BXVector3 enemyPos(0, 0, 4);
    const GameObjHandle enemy = Enemy(enemyPos);
    const BXVector3 hero(0, 0, 0);
    const BXVector3 right(1, 0, 0);
    const BXVector3 forward(0, 0.3f, 1);

    // Toward the average at 90 degrees: 0.65 of the way.
    BXVector3 p = camera->GetFocusPtOnAttackedEnemy(enemy, hero, right, forward, BXVector3(4, 0, 0), 2);
    const float a = 0.65f * skfHalfPi;
    EXPECT_NEAR(p.x, 2.5f * std::sin(a), 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 4.0f + 2.5f * std::cos(a), 1e-4f);

    // One enemy: the flattened forward turned about the world up by -30
    // degrees with the camera on the hero's right, +30 on his left.
    const float side = (camera->GetCameraPos() - hero) * right;
    ASSERT_GT(side, 0.0f) << "the side offset puts the camera on the hero's right";
    for (const float sign : {1.0f, -1.0f}) {
        p = camera->GetFocusPtOnAttackedEnemy(enemy, hero, right * sign, forward, BXVector3(4, 0, 0), 1);
        BXVector3 dir(0, 0, 1);
        dir.RotateY(-0.5235988f * sign);
        EXPECT_NEAR(std::fabs(dir.x), 0.5f, 1e-5f);
        EXPECT_NEAR(p.x, 2.5f * dir.x, 1e-4f) << sign;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f) << sign;
        EXPECT_NEAR(p.z, 4.0f + 2.5f * dir.z, 1e-4f) << sign;
    }
}

} // namespace

} // namespace Camera3rdCombatTest_cpp
