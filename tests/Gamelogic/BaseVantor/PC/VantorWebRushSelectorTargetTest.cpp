// The selector's target choice, wall ghost and markers, driven through its
// members on a hero in a recorded world whose rays follow a script.
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorWebRushSelectorTargetTest_cpp {

namespace {

using S = VantorWebRushSelector;

constexpr GameObjHandle kWebRushManager = 0x3E5A;
constexpr GameObjHandle kCameraManager = 0xCA3A;
constexpr GameObjHandle kHero = FakeHero::kSelf;
constexpr float kEps = 1e-4f;

// One answer of the ray script.
struct RayAnswer {
    uint8_t result = PSRayIntersectionOut::kResultNone;
    BXVector3 point;
    BXVector3 normal;
    uint32_t flags = 0;
    GameObjHandle object = PSRayIntersectionOut::kNoObject;
};

RayAnswer Miss()
{
    return RayAnswer();
}

RayAnswer World(const BXVector3& point, const BXVector3& normal, uint32_t flags = 0)
{
    return {PSRayIntersectionOut::kResultEnvironment, point, normal, flags, PSRayIntersectionOut::kNoObject};
}

WebRushGhost Candidate(GameObjHandle object, float x, float y, uint32_t priority = 1, float score = 0.0f)
{
    WebRushGhost ghost;
    ghost.AimPos.Init(BXVector3(0.0f, 0.0f, 30.0f));
    ghost.LandPos.Init(BXVector3(0.0f, 0.0f, 30.0f));
    ghost.Register.Object = object;
    ghost.ScreenX = x;
    ghost.ScreenY = y;
    ghost.Priority = priority;
    ghost.CentreScore = score;
    ghost.Type = 3;
    return ghost;
}

class VantorWebRushSelectorTargetTest : public ::testing::Test {
protected:
    static VantorWebRushSelectorTargetTest*& Current()
    {
        static VantorWebRushSelectorTargetTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mWorld.mMessages.clear();
        mWorld.mAnswers.clear();
        PlayerData::smhWebRushManager = kWebRushManager;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        // The hero upright at the origin.
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        WebRushGhostManager::smuiMinGhostPriority = 0;
        // Bosses and staged events narrow the centre zone; these cases use the default one.
        WebRushGhostManager::smfCenterZoneMinX = WebRushGhostManager::kDefaultZoneMinX;
        WebRushGhostManager::smfCenterZoneMaxX = WebRushGhostManager::kDefaultZoneMaxX;
        WebRushGhostManager::smfCenterZoneMinY = WebRushGhostManager::kDefaultZoneMinY;
        WebRushGhostManager::smfCenterZoneMaxY = WebRushGhostManager::kDefaultZoneMaxY;
        CombatTableManager::smEnemiesArray.Clear();
        mhModel = Named(ContextualGhostManager::kMarkerName, GAMEOBJ_3DOBJ);
        mhContextual = Named(ContextualGhostManager::kName, GAMEOBJ_BASE);
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return Current()->Answer(in, out);
        };
        mPhysic.ColPrimCollisionFlagsObjGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return Current()->muiPrimitiveFlags;
        };
        mpSavedPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        mInput = {};
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) -> float { return Current()->mInputs[index]; };
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool { return Current()->mInputs[index] != 0.0f; };
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        mpHero = std::make_unique<FakeHero>();
        Selector().OnModuleRegistered();
    }

    void TearDown() override
    {
        mpHero.reset();
        gpAPIPhysic = mpSavedPhysic;
        gpAPIInput = mpSavedInput;
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smHeroPos = BXMatrix4();
        CombatTableManager::smEnemiesArray.Clear();
        Current() = nullptr;
    }

    static GameObjHandle Named(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    unsigned int Answer(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
    {
        mRays.push_back(in);
        RayAnswer answer;
        if (mRayFn) {
            answer = mRayFn(in);
        } else if (!mScript.empty()) {
            answer = mScript.front();
            mScript.pop_front();
        }
        out.result = answer.result;
        out.point = answer.point;
        out.normal = answer.normal;
        out.collisionFlags = answer.flags;
        out.object = answer.object;
        return answer.result;
    }

    S& Selector() { return (**mpHero).GetWebRushSelector(); }
    Vantor& Hero() { return **mpHero; }

    void Offer(std::vector<WebRushGhost> ghosts)
    {
        mWorld.mAnswers[kWebRushManager] = [ghosts](uint32_t id, void* data) -> uint32_t {
            if (id != WebRushGhostManager::kMsgRequestGhost)
                return 0;
            auto* request = static_cast<WebRushGhostRequestData*>(data);
            request->Count = 0;
            for (const WebRushGhost& ghost : ghosts)
                if (request->Count < request->Capacity)
                    request->Ghosts[request->Count++] = ghost;
            return 1;
        };
    }

    std::vector<GameObjHandle> CandidateObjects()
    {
        std::vector<GameObjHandle> objects;
        for (const WebRushGhost& ghost : Selector().GetCandidates())
            objects.push_back(ghost.Register.Object);
        return objects;
    }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    std::map<uint32_t, float> mInputs;
    std::deque<RayAnswer> mScript;
    std::function<RayAnswer(const PSRayIntersectionIn&)> mRayFn;
    std::vector<PSRayIntersectionIn> mRays;
    uint32_t muiPrimitiveFlags = 0;
    GameObjHandle mhModel = kNoGameObjHandle;
    GameObjHandle mhContextual = kNoGameObjHandle;
};

// --- Candidates -------------------------------------------------------------------------------

// Three candidates, none in the centre zone: the weakest (lowest priority;
// among equals the greatest centre score, the first when none exceeds 0)
// gives way to the free centre ghost, which comes last and is the centre.
// With every priority at 0xFFFFFFFF a real candidate still gives way.
TEST_F(VantorWebRushSelectorTargetTest, WeakestCandidateGivesWayToTheCentreGhost)
{
    constexpr uint32_t kTop = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        uint32_t priorities[3];
        float scores[3];
        std::vector<GameObjHandle> kept;
    } const cases[] = {
        {"lowest priority", {2, 1, 3}, {0.0f, 0.0f, 0.0f}, {0xA, 0xC}},
        {"tie: greatest score", {1, 1, 2}, {0.1f, 0.3f, 0.0f}, {0xA, 0xC}},
        {"tie: no score, first", {2, 1, 1}, {0.0f, 0.0f, 0.0f}, {0xA, 0xC}},
        {"all at the top priority", {kTop, kTop, kTop}, {0.1f, 0.05f, 0.2f}, {0xA, 0xB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer({Candidate(0xA, 0.1f, 0.1f, c.priorities[0], c.scores[0]),
               Candidate(0xB, 0.9f, 0.1f, c.priorities[1], c.scores[1]),
               Candidate(0xC, 0.9f, 0.9f, c.priorities[2], c.scores[2])});
        Selector().RequestGhosts();
        std::vector<GameObjHandle> expected = c.kept;
        expected.push_back(kNoGameObjHandle);
        EXPECT_EQ(CandidateObjects(), expected);
        EXPECT_EQ(Selector().GetCenter(), 2);
        EXPECT_EQ(Selector().GetSelected(), 2);
        EXPECT_EQ(Selector().GetCandidates()[2].Land, WEBRUSHLAND_AIR);
    }
}

TEST_F(VantorWebRushSelectorTargetTest, CentreZoneCandidateNearestTheMiddleIsTheCentre)
{
    Offer({Candidate(0xA, 0.36f, 0.5f), Candidate(0xB, 0.55f, 0.45f), Candidate(0xC, 0.5f, 0.7f)});
    Selector().RequestGhosts();
    EXPECT_EQ(CandidateObjects(), (std::vector<GameObjHandle>{0xA, 0xB, 0xC}));
    EXPECT_EQ(Selector().GetCenter(), 1);
}

// --- Circle pad -------------------------------------------------------------------------------

// A golden trace of scripted pushes over three candidates: the centre, one
// to the right and one far to the left. Each push is scored from the
// selected candidate; a push with nothing within 63 degrees keeps the
// selection (the focus camera is on).
TEST_F(VantorWebRushSelectorTargetTest, StickPushesFollowTheSelectionTrace)
{
    Offer({Candidate(0xA, 0.5f, 0.5f), Candidate(0xB, 0.8f, 0.5f), Candidate(0xC, 0.1f, 0.5f)});
    Selector().RequestGhosts();
    ASSERT_EQ(Selector().GetSelected(), 0);
    struct Step {
        float x, y;
        int32_t selected;
    } const steps[] = {
        {1.0f, 0.0f, 1},  // right: B
        {-1.0f, 0.0f, 0}, // left from B: A (0.3 away) beats C (0.7 away)
        {-1.0f, 0.0f, 2}, // left from A: C
        {0.0f, 1.0f, 2},  // up: nothing within 63 degrees
        {0.5f, 0.5f, 0},  // up-right from C: A is 45 degrees off, B too, A nearer
        {0.3f, 1.0f, 0},  // 73 degrees off everything to the right: nothing
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
        mInputs[62] = 0.0f;
        mInputs[63] = 0.0f;
        Selector().SelectGhostByInput(nullptr, 0.1f);
        mInputs[62] = step.x;
        mInputs[63] = step.y;
        Selector().SelectGhostByInput(nullptr, 0.1f);
        EXPECT_EQ(Selector().GetSelected(), step.selected);
    }
    // A chosen candidate becomes the centre object and stops the requests
    // until the camera has turned.
    EXPECT_EQ(Selector().GetCenterGhostObj(), 0xA);
    EXPECT_EQ(Selector().GetStateFlags() & S::kRequestCandidates, 0);
}

// A push acts once the pad has rested (or 0.3 s after targeting began),
// and a push right after a choice waits for the pad to rest again.
TEST_F(VantorWebRushSelectorTargetTest, PadActsAgainOnlyAfterRest)
{
    Offer({Candidate(0xA, 0.5f, 0.5f), Candidate(0xB, 0.8f, 0.5f), Candidate(0xC, 0.2f, 0.5f)});
    Selector().RequestGhosts();
    mInputs[62] = 1.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    EXPECT_EQ(Selector().GetSelected(), 0);
    mInputs[62] = 0.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    mInputs[62] = 1.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    EXPECT_EQ(Selector().GetSelected(), 1);
    mInputs[62] = -1.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    EXPECT_EQ(Selector().GetSelected(), 1);
}

// --- Centre ray -------------------------------------------------------------------------------

TEST_F(VantorWebRushSelectorTargetTest, CentreRayTable)
{
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 down(0.0f, -1.0f, 0.0f);
    struct Case {
        const char* name;
        RayAnswer hit;
        uint32_t primitiveFlags;
        bool built;
        uint8_t land;
    } const cases[] = {
        {"floor 30 m ahead", World({0, 0, 30}, up), 0, true, WEBRUSHLAND_GROUND},
        {"floor too close", World({0, 0, 15}, up), 0, false, 0},
        {"forbidden surface", World({0, 0, 30}, up, 0x100000), 0, false, 0},
        {"ceiling without flag 4", World({0, 10, 30}, down), 0, false, 0},
        {"ceiling with flag 4", World({0, 10, 30}, down, 0x4), 0, true, WEBRUSHLAND_CEILING},
        {"wall without flag 4", World({0, 0, 30}, {0, 0, -1}), 0, false, 0},
        {"nothing hit", Miss(), 0, true, WEBRUSHLAND_AIR},
        {"object floor 30 m ahead",
         {PSRayIntersectionOut::kResultObject, {0, 0, 30}, up, 0, 0x0B1},
         0x10,
         true,
         WEBRUSHLAND_GROUND},
        {"object floor 8 m ahead, hero upright",
         {PSRayIntersectionOut::kResultObject, {0, 0, 8}, up, 0, 0x0B1},
         0x10,
         false,
         0},
        {"object without flag 0x10",
         {PSRayIntersectionOut::kResultObject, {0, 0, 30}, up, 0, 0x0B1},
         0,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mScript = {c.hit};
        muiPrimitiveFlags = c.primitiveFlags;
        WebRushGhost ghost;
        ghost.Invalidate();
        const bool built = Selector().CalculateWebRushCenter(&ghost);
        EXPECT_EQ(built, c.built);
        if (!built)
            continue;
        EXPECT_EQ(ghost.Land, c.land);
        EXPECT_EQ(ghost.Type, 2u);
        if (c.land == WEBRUSHLAND_CEILING) {
            EXPECT_NEAR(ghost.LandOri.GetUp().y, -1.0f, kEps);
        }
        if (c.land == WEBRUSHLAND_AIR) {
            EXPECT_NEAR(ghost.AimPos.GetPos().z, WebRushGhostManager::smfCheckMaxDistance, kEps);
            EXPECT_EQ(ghost.LandDistance, 15.0f);
        }
    }
    // The ray itself: from 0.2 m ahead of the camera to 210 m ahead.
    ASSERT_FALSE(mRays.empty());
    EXPECT_NEAR(mRays[0].start.z, 0.2f, kEps);
    EXPECT_NEAR(mRays[0].start.z + mRays[0].rayVector.z, 210.0f, kEps);
    EXPECT_EQ(mRays[0].environmentMask, 0x1180001u);
    EXPECT_EQ(mRays[0].objectMask, 0x1000042u);
}

// No rush from the air to the air: an air ghost is refused while the rush
// travels to one, and from a main module in the air.
TEST_F(VantorWebRushSelectorTargetTest, AirGhostRefusedFromTheAir)
{
    // The camera looks up: the air ghost lies above the height map.
    const GameObjHandle camera = Named(0xCA77, GAMEOBJ_3DOBJ);
    const BUVector3 up(0.0f, 0.8f, -0.6f);
    const BUVector3 at(0.0f, 0.6f, 0.8f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(camera, nullptr, &up, &at, &origin);
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = camera;
    mpHero->Run(&Hero().GetFall());
    WebRushGhost ghost;
    EXPECT_FALSE(Selector().CalculateWebRushCenter(&ghost));
    mpHero->Run(&Hero().GetGroundMove());
    EXPECT_TRUE(Selector().CalculateWebRushCenter(&ghost));
    EXPECT_EQ(ghost.Land, WEBRUSHLAND_AIR);
    // The rush heads for that air ghost.
    mpHero->Run(&Hero().GetWebRush());
    Hero().GetWebRush().SetNextGhost(ghost, true, nullptr, true);
    ASSERT_EQ(Hero().GetWebRush().GetHeadingGhost().Land, WEBRUSHLAND_AIR);
    EXPECT_FALSE(Selector().CalculateWebRushCenter(&ghost));
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kNoGameObjHandle;
}

// --- Wall ghost -------------------------------------------------------------------------------

// A wall facing the hero (normal -Z); the probes in order: up along the
// wall, then into it from above, down along the wall, then into it below.
TEST_F(VantorWebRushSelectorTargetTest, WallGhostTable)
{
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 front(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        BXVector3 hitPoint;
        std::vector<RayAnswer> probes;
        bool found;
        uint8_t land;
    };
    const RayAnswer wall = World({0, 0, 0}, wallNormal);
    const std::vector<Case> cases = {
        {"wall 4 m away", {0, 0, 4}, {Miss(), wall, Miss(), wall}, true, WEBRUSHLAND_WALL_NEAR},
        {"wall 6 m ahead", {0, 0, 6}, {Miss(), wall, Miss(), wall}, true, WEBRUSHLAND_WALL_B},
        {"wall 6 m, to the right", {3, 0, 6}, {Miss(), wall, Miss(), wall}, true, WEBRUSHLAND_WALL_B},
        {"wall 6 m, to the left", {-3, 0, 6}, {Miss(), wall, Miss(), wall}, true, WEBRUSHLAND_WALL_A},
        {"thin ledge", {0, 0, 6}, {Miss(), wall, Miss(), Miss()}, false, 0},
        {"wall above a floor", {0, 0, 6}, {Miss(), wall, World({0, -0.5f, 5.8f}, up)}, true, WEBRUSHLAND_GROUND},
        {"forbidden surface above", {0, 0, 6}, {World({0, 1, 6}, wallNormal, 0x1000000)}, false, 0},
        {"blocked above, wall below", {0, 0, 6}, {World({0, 1, 6}, up), Miss(), wall}, true, WEBRUSHLAND_WALL_B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mScript.assign(c.probes.begin(), c.probes.end());
        PSRayIntersectionOut hit;
        hit.point = c.hitPoint;
        hit.normal = wallNormal;
        WebRushGhost ghost;
        EXPECT_EQ(Selector().GetWallGhost(&ghost, hit, front, false), c.found);
        EXPECT_TRUE(mScript.empty());
        if (!c.found)
            continue;
        EXPECT_EQ(ghost.Land, c.land);
        if (c.land == WEBRUSHLAND_GROUND) {
            // On the floor, moved back by the view direction.
            EXPECT_NEAR(ghost.LandPos.GetPos().z, 4.8f, kEps);
            EXPECT_NEAR(ghost.LandPos.GetPos().y, -0.5f, kEps);
        } else {
            EXPECT_NEAR(ghost.LandOri.GetUp().z, -1.0f, kEps);
        }
    }
}

// The same hit spot is answered from the cache, a failure included, and a
// new spot probes again.
TEST_F(VantorWebRushSelectorTargetTest, WallGhostCache)
{
    const BXVector3 wallNormal(0.0f, 0.0f, -1.0f);
    const BXVector3 front(0.0f, 0.0f, 1.0f);
    PSRayIntersectionOut hit;
    hit.point = BXVector3(0.0f, 0.0f, 6.0f);
    hit.normal = wallNormal;
    WebRushGhost ghost;
    mScript = {Miss(), World({0, 0, 0}, wallNormal), Miss(), Miss()};
    EXPECT_FALSE(Selector().GetWallGhost(&ghost, hit, front, false));
    const size_t rays = mRays.size();
    hit.point = BXVector3(0.01f, 0.0f, 6.0f);
    EXPECT_FALSE(Selector().GetWallGhost(&ghost, hit, front, false));
    EXPECT_EQ(mRays.size(), rays);
    hit.point = BXVector3(0.0f, 0.0f, 7.0f);
    mScript = {Miss(), World({0, 0, 0}, wallNormal), Miss(), World({0, 0, 0}, wallNormal)};
    EXPECT_TRUE(Selector().GetWallGhost(&ghost, hit, front, false));
    EXPECT_EQ(mRays.size(), rays + 4);
    WebRushGhost again;
    EXPECT_TRUE(Selector().GetWallGhost(&again, hit, front, false));
    EXPECT_EQ(mRays.size(), rays + 4);
    EXPECT_EQ(again.Land, ghost.Land);
}

// --- The tap ----------------------------------------------------------------------------------

// Which source a tap rushes to: the contextual ghost, the combat ghost, the
// free centre ghost, then the remembered ghost while it can be seen.
TEST_F(VantorWebRushSelectorTargetTest, TapFallbackChain)
{
    constexpr GameObjHandle kContextual = 0xC0;
    constexpr GameObjHandle kCombat = 0xC1;
    constexpr GameObjHandle kBuffered = 0xC2;
    constexpr GameObjHandle kFree = kNoGameObjHandle;
    constexpr GameObjHandle kNone = 0xDEAD;
    struct Case {
        const char* name;
        bool contextual, combat, centre, buffered, bufferedSeen;
        GameObjHandle rushed;
    } const cases[] = {
        {"contextual first", true, true, true, true, true, kContextual},
        {"then combat", false, true, true, true, true, kCombat},
        {"then the free centre", false, false, true, true, true, kFree},
        {"then the remembered ghost", false, false, false, true, true, kBuffered},
        {"remembered but hidden", false, false, false, true, false, kNone},
        {"nothing", false, false, false, false, false, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const auto ghostOf = [](GameObjHandle object) {
            WebRushGhost ghost = Candidate(object, 0.5f, 0.5f);
            ghost.Land = WEBRUSHLAND_GROUND;
            return ghost;
        };
        mWorld.mAnswers[mhContextual] = [&](uint32_t id, void* data) -> uint32_t {
            auto* ghost = static_cast<WebRushGhost*>(data);
            if (id == ContextualGhostManager::kMsgGetSelectedGhost && c.contextual)
                *ghost = ghostOf(kContextual);
            if (id == ContextualGhostManager::kMsgGetBufferedGhost && c.buffered)
                *ghost = ghostOf(kBuffered);
            return 1;
        };
        mWorld.mAnswers[kHero] = [&](uint32_t id, void* data) -> uint32_t {
            if (id == S::kMsgGetCombatTarget && c.combat)
                *static_cast<WebRushGhost*>(data) = ghostOf(kCombat);
            return 0;
        };
        // The centre ray meets a forbidden surface when no centre is to be
        // built; the sight ray of the remembered ghost is free when seen.
        mRayFn = [&](const PSRayIntersectionIn& in) {
            if (in.environmentMask == 0x1180001u)
                return c.centre ? Miss() : World({0, 0, 30}, {0, 1, 0}, 0x100000);
            return c.bufferedSeen ? Miss() : World({0, 0, 10}, {0, 0, -1});
        };
        Selector().SelectCenterGhost();
        const VantorWebRush& rush = Hero().GetWebRush();
        if (c.rushed == kNone) {
            EXPECT_TRUE(mWorld.Of(S::kMsgRushStarting).empty());
            EXPECT_FALSE(rush.IsNextPending());
            continue;
        }
        EXPECT_EQ(mWorld.Of(S::kMsgRushStarting).size(), 1u);
        ASSERT_TRUE(rush.IsNextPending());
        EXPECT_EQ(rush.GetNextGhost().Register.Object, c.rushed);
        EXPECT_EQ(mpHero->NextMain(), &Hero().GetWebRush());
    }
}

// --- Threat -----------------------------------------------------------------------------------

// The threat is the average of the enemies within 30 m that face the
// landing from the hero's side and see it; a forced threat overrides it.
TEST_F(VantorWebRushSelectorTargetTest, ThreatPosition)
{
    const auto enemyAt = [](const BXVector3& position) {
        const GameObjHandle enemy = Named(0, GAMEOBJ_3DOBJ);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 pos = position;
        GLAPIGameObj::SetPos(enemy, nullptr, &up, &at, &pos);
        CombatTableManager::CombatTableInfo info;
        info.mhEnemy = enemy;
        CombatTableManager::smEnemiesArray.PushBack(info);
    };
    // The hero at the origin, the landing 10 m ahead.
    const BXVector3 land(0.0f, 0.0f, 10.0f);
    enemyAt({2.0f, 0.0f, 4.0f});  // between: counted
    enemyAt({-2.0f, 0.0f, 6.0f}); // between: counted
    enemyAt({0.0f, 0.0f, 20.0f}); // behind the landing: facing the wrong way
    enemyAt({0.0f, 0.0f, -25.0f}); // 35 m away
    enemyAt({0.0f, 3.0f, 8.0f});  // behind a wall
    mRayFn = [](const PSRayIntersectionIn& in) {
        const BXVector3 end = BXVector3(in.start) + BXVector3(in.rayVector);
        return end.y > 3.0f ? World({0, 1, 9}, {0, 0, 1}) : Miss();
    };
    BXVector3 threat(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Selector().CalculateThreatPosition(land, BXVector3(0.0f, 1.0f, 0.0f), threat), 2u);
    EXPECT_NEAR(threat.x, 0.0f, kEps);
    EXPECT_NEAR(threat.z, 5.0f, kEps);

    PositionHelper forced(BXVector3(7.0f, 0.0f, 7.0f));
    Selector().HandleMessage(S::kMsgForcedThreat, &forced);
    bool valid = false;
    Selector().GetThreatPosition(land, BXVector3(0.0f, 1.0f, 0.0f), threat, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(threat.x, 7.0f);
    Selector().HandleMessage(S::kMsgClearForcedThreat, nullptr);
    CombatTableManager::smEnemiesArray.Clear();
    Selector().GetThreatPosition(land, BXVector3(0.0f, 1.0f, 0.0f), threat, valid);
    EXPECT_FALSE(valid);
}

// --- Markers ----------------------------------------------------------------------------------

// A free centre ghost's marker: 0.5 at 4 m, 0.5 x 1.9 at 14 m; a third
// marker without a candidate stays off and forgets its highlights.
TEST_F(VantorWebRushSelectorTargetTest, MarkerScaleAndUnusedMarker)
{
    auto freeGhostAt = [](GameObjHandle object, float distance) {
        WebRushGhost ghost = Candidate(object, 0.5f, 0.5f);
        ghost.Type = 2;
        ghost.AimPos.Init(BXVector3(0.0f, 0.0f, distance));
        return ghost;
    };
    // Copies need a loaded package: the level's own objects stand in.
    for (uint32_t i = 0; i < S::kCandidateCount; ++i)
        Selector().GetMarker(i).hMarker = Named(0x3A40 + i, GAMEOBJ_3DOBJ);
    S::GhostMarker& third = Selector().GetMarker(2);
    third.eGhostType = 4;
    third.ahHighlighted[0] = 0x4411;
    third.uiHighlightedCount = 1;
    Offer({freeGhostAt(0xA, 4.0f), freeGhostAt(0xB, 14.0f)});
    Selector().RequestGhosts();
    ASSERT_EQ(Selector().GetCandidates().GetCount(), 2u);
    const GOGameObj* first = GOGameObjMgrBC::ResolveHandle(Selector().GetMarker(0).hMarker, false);
    const GOGameObj* second = GOGameObjMgrBC::ResolveHandle(Selector().GetMarker(1).hMarker, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(first->scale[0], 0.5f, kEps);
    EXPECT_NEAR(second->scale[0], 0.95f, kEps);
    EXPECT_TRUE(GLAPIGameObj::IsActive(Selector().GetMarker(0).hMarker, nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsActive(Selector().GetMarker(2).hMarker, nullptr));
    EXPECT_EQ(third.uiHighlightedCount, 0u);
    EXPECT_EQ(third.ahHighlighted[0], kNoGameObjHandle);
    const auto notices = mWorld.Of(ContextualGhostManager::kMsgHighlight);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].to, 0x4411u);
}

} // namespace

namespace {

// The markers' materials, over a ghost block whose type table holds type 3
// and an element of type 30, past the table of types.
class VantorWebRushSelectorMarkerTest : public VantorWebRushSelectorTargetTest {
protected:
    struct Swap {
        GameObjHandle object;
        uint32_t with;
    };

    static VantorWebRushSelectorMarkerTest*& Self()
    {
        static VantorWebRushSelectorMarkerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        VantorWebRushSelectorTargetTest::SetUp();
        Self() = this;
        mpHero.reset();
        AddGhostBlock();
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc & 0xFF;
        };
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t,
                                                  uint32_t crc) -> MaterialAnimHandle { return crc; };
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t, uint32_t with) {
            Self()->mSwaps.push_back({object, with});
        };
        m3dObj.MaterialAnimGetDuration = [](GameObjHandle, GetObjParams*, uint32_t) -> float { return 1.0f; };
        m3dObj.SetMaterialColor = [](GameObjHandle object, GetObjParams*, const BUVector4&) {
            Self()->mColoured.push_back(object);
        };
        gpAPI3dObj = &m3dObj;
        mpHero = std::make_unique<FakeHero>();
        Selector().OnModuleRegistered();
        for (uint32_t i = 0; i < S::kCandidateCount; ++i)
            Selector().GetMarker(i).hMarker = Named(0x3A40 + i, GAMEOBJ_3DOBJ);
        S::shSelectedGhost = kNoGameObjHandle;
    }

    void TearDown() override
    {
        mpHero.reset();
        gpAPI3dObj = mpSaved3dObj;
        S::shSelectedGhost = kNoGameObjHandle;
        VantorWebRushSelectorTargetTest::TearDown();
        Self() = nullptr;
    }

    void AddGhostBlock()
    {
        constexpr uint32_t kTable = 0x18;
        constexpr uint32_t kElements = 0x60;
        constexpr uint32_t kStride = 0x30;
        std::vector<uint8_t>& block = mWorld.AddBlock(S::kGhostParamsName, kElements + 2 * kStride);
        FakeHeroWorld::Set<uint16_t>(block, kTable, static_cast<uint16_t>(kElements - kTable));
        FakeHeroWorld::Set<uint16_t>(block, kTable + 2, 2);
        FakeHeroWorld::Set<uint32_t>(block, S::kPuzzleFXSourceOffset, kNoGameObjHandle);
        const uint32_t types[2] = {3, 30};
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t element = kElements + i * kStride;
            FakeHeroWorld::Set<uint32_t>(block, element, kStride);
            FakeHeroWorld::Set<uint32_t>(block, element + 0x0C, types[i]);
            FakeHeroWorld::Set<uint32_t>(block, element + 0x10, 0x11 + i * 0x40);
            FakeHeroWorld::Set<uint32_t>(block, element + 0x14, 0x22 + i * 0x40);
            FakeHeroWorld::Set<uint16_t>(block, element + 0x2A, static_cast<uint16_t>(2 + i));
            FakeHeroWorld::Set<uint32_t>(block, element + 0x2C, 0x3333 + i);
        }
    }

    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    std::vector<Swap> mSwaps;
    std::vector<GameObjHandle> mColoured;
};

// An element of a type past the table is skipped: nothing is written for
// it, and a ghost of such a type gets no material and no colour.
TEST_F(VantorWebRushSelectorMarkerTest, TypesPastTheTableAreIgnored)
{
    EXPECT_EQ(Selector().GetTypeMaterial(3).Normal, 0x11u);
    EXPECT_EQ(Selector().GetTypeMaterial(3).Selected, 0x22u);
    for (uint32_t type = 0; type < S::kGhostTypeCount; ++type) {
        if (type != 3) {
            EXPECT_EQ(Selector().GetTypeMaterial(type).Normal, S::kNoMaterial) << type;
        }
    }
    // Ten emitters for the largest count of the types kept.
    EXPECT_EQ(Selector().GetEmitterCapacity(), 20u);

    WebRushGhost odd = Candidate(0xB, 0.5f, 0.5f);
    odd.Type = 30;
    Offer({odd});
    mSwaps.clear();
    Selector().RequestGhosts();
    EXPECT_TRUE(mSwaps.empty());
    Selector().ApplyMatSetColor(0x0B1, true, 30);
    EXPECT_TRUE(mColoured.empty());
    Selector().ApplyMatSetColor(0x0B1, true, 3);
    EXPECT_EQ(mColoured.size(), 1u);
}

// A newly selected marker restarts both animations at 0; one that stays
// selected advances them with the frame time and wraps past the duration.
TEST_F(VantorWebRushSelectorMarkerTest, SelectionAnimationsRestartAndWrap)
{
    Offer({Candidate(0xA, 0.5f, 0.5f), Candidate(0xB, 0.8f, 0.5f)});
    mWorld.mfDeltaTime = 0.4f;
    Selector().RequestGhosts();
    ASSERT_EQ(Selector().GetSelected(), 0);
    EXPECT_EQ(S::shSelectedGhost, Selector().GetMarker(0).hMarker);
    EXPECT_EQ(S::sfMatAnimTime, 0.0f);
    const float expected[] = {0.4f, 0.8f, 0.0f, 0.4f};
    for (float time : expected) {
        Selector().RequestGhosts();
        EXPECT_FLOAT_EQ(S::sfMatAnimTime, time);
        EXPECT_FLOAT_EQ(S::sfSelectedMatAnimTime, time);
    }
    // The pad picks the other candidate: its marker starts from 0.
    mInputs[62] = 0.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    mInputs[62] = 1.0f;
    Selector().SelectGhostByInput(nullptr, 0.1f);
    ASSERT_EQ(Selector().GetSelected(), 1);
    Selector().UpdateGhost();
    EXPECT_EQ(S::shSelectedGhost, Selector().GetMarker(1).hMarker);
    EXPECT_EQ(S::sfMatAnimTime, 0.0f);
    // The unselected marker shows the type's normal material.
    ASSERT_FALSE(mSwaps.empty());
    bool normalShown = false;
    for (const Swap& swap : mSwaps)
        normalShown |= swap.object == Selector().GetMarker(0).hMarker && swap.with == 0x11u;
    EXPECT_TRUE(normalShown);
}

} // namespace

} // namespace VantorWebRushSelectorTargetTest_cpp
