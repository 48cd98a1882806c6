#include <gtest/gtest.h>

#include <cmath>

#include "WebRushRig.h"

namespace WebRushGhostRequestTest_cpp {

namespace {

constexpr uint32_t kPackage = 7;
constexpr float kDepth = 50.0f;

class WebRushGhostRequestTest : public WebRushRig {
protected:
    void SetUp() override
    {
        WebRushRig::SetUp();
        mActivePackages.insert(kPackage);
        CameraAt(BXVector3(0.0f, 0.0f, 0.0f));
        HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
        mpManager = Manager();
    }

    // The world point the camera shows at the screen spot, at the depth.
    static BXVector3 AtScreen(float x, float y, float depth = kDepth)
    {
        const float cot = 1.0f / std::tan(kFov * 0.5f);
        return BXVector3((2.0f * x - 1.0f) * depth * kAspect / cot, (1.0f - 2.0f * y) * depth / cot, depth);
    }

    // A dynamic target (priority 2 unless given), registered.
    GameObjHandle Dyn(const BXVector3& pos, Ghost ghost = Ghost{}, uint32_t name = 0, bool answers = false)
    {
        ghost.Set(P::kStatic, 0);
        if (ghost.words.count(P::kPriority) == 0)
            ghost.Set(P::kPriority, 2);
        const GameObjHandle object = answers ? AnsweringTarget(kPackage, {Words(ghost)}, pos, name)
                                             : Target(kPackage, {Words(ghost)}, pos, name);
        GameObjHandle handle = object;
        Send(mpManager, WGM::kMsgRegisterDynamic, &handle);
        return object;
    }

    std::vector<GameObjHandle> Candidates() const
    {
        std::vector<GameObjHandle> objects;
        for (const WebRushPossibleGhost& candidate : Of(mpManager)->GetPossible())
            objects.push_back(candidate.Ghost.Register.Object);
        return objects;
    }

    std::vector<GameObjHandle> Request(uint32_t capacity, GameObjHandle preferred = kNoGameObjHandle)
    {
        WebRushGhost ghosts[4];
        const uint32_t count = WGM::RequestGhost(ghosts, capacity, preferred);
        std::vector<GameObjHandle> objects;
        for (uint32_t i = 0; i < count; ++i)
            objects.push_back(ghosts[i].Register.Object);
        return objects;
    }

    GOGameObj* mpManager = nullptr;
};

// A scene of targets around a fixed camera: only those on screen, within
// reach, in front, active, available and of an offered kind are gathered;
// an anti-web-rush zone ends the walk.
TEST_F(WebRushGhostRequestTest, GatheringGoldenList)
{
    const GameObjHandle centre = Dyn(AtScreen(0.5f, 0.5f));
    const GameObjHandle right = Dyn(AtScreen(0.8f, 0.4f, 80.0f));
    Dyn(BXVector3(0.0f, 0.0f, -50.0f));                       // behind
    Dyn(BXVector3(0.0f, 0.0f, 10.0f));                        // too near
    Dyn(BXVector3(0.0f, 0.0f, 300.0f));                       // too far
    Dyn(BXVector3(200.0f, 0.0f, 50.0f));                      // off screen
    Dyn(AtScreen(0.3f, 0.3f), Ghost{}.Set(P::kGhostType, 5)); // never offered
    Dyn(AtScreen(0.3f, 0.6f), Ghost{}.Set(P::kPriority, 1));  // below the minimum
    const GameObjHandle refusing = Dyn(AtScreen(0.6f, 0.6f), Ghost{}.Set(P::kAskObject, 1), 0x2EF, true);
    mAnswers[{refusing, WGM::kMsgIsAvailable}] = [](void* data) { *static_cast<uint8_t*>(data) = 0; };
    const GameObjHandle willing = Dyn(AtScreen(0.6f, 0.3f), Ghost{}.Set(P::kAskObject, 1), 0x2F0, true);
    const GameObjHandle child = Dyn(AtScreen(0.4f, 0.7f));
    const GameObjHandle parent = Plain(0x9A4);
    ObjectOf(child)->parent = ObjectOf(parent);
    SetActive(parent, false);
    const GameObjHandle nearOnly =
        Dyn(BXVector3(0.0f, 0.0f, 30.0f), Ghost{}.Set(P::kUseMaxDistance, 1).SetFloat(P::kMaxDistance, 25.0f));
    const GameObjHandle closeAllowed =
        Dyn(AtScreen(0.45f, 0.5f, 12.0f), Ghost{}.Set(P::kUseMinDistance, 1).SetFloat(P::kMinDistance, 5.0f));
    const GameObjHandle zoned = Dyn(AtScreen(0.55f, 0.45f, 60.0f));
    const GameObjHandle later = Dyn(AtScreen(0.5f, 0.6f));
    (void)nearOnly;
    WGM::smuiMinGhostPriority = 2;
    const BXVector3 zone = AtScreen(0.55f, 0.45f, 60.0f);
    AntiWebRushZoneBoxes::Add({zone - BXVector3(1, 1, 1), zone + BXVector3(1, 1, 1)});

    Request(4);
    // The request orders them by distance from the screen centre.
    EXPECT_EQ(Candidates(), (std::vector<GameObjHandle>{centre, closeAllowed, willing, right}));
    EXPECT_NE(Entry(child)->Flags & WebRushInteractiveObject::kFlagFoundInactive, 0);
    (void)later;
    (void)zoned;

    // Without the zone the walk goes on to the later targets.
    AntiWebRushZoneBoxes::Clear();
    Request(4);
    EXPECT_EQ(Candidates(), (std::vector<GameObjHandle>{centre, closeAllowed, zoned, later, willing, right}));
}

TEST_F(WebRushGhostRequestTest, GatheredGhostCarriesTheBlock)
{
    const GameObjHandle object = Dyn(AtScreen(0.6f, 0.5f), Ghost{}
                                                               .Set(P::kGhostType, 4)
                                                               .Set(P::kPriority, 3)
                                                               .Set(P::kLandType, 11)
                                                               .Set(P::kOption38, 1)
                                                               .Set(P::kOption84, 1)
                                                               .Set(P::kOption74, 9)
                                                               .Set(P::kInteractMode, 1)
                                                               .SetFloat(P::kMarkerScale, 1.5f));
    WebRushGhost ghosts[1];
    ASSERT_EQ(WGM::RequestGhost(ghosts, 1, kNoGameObjHandle), 1u);
    const WebRushGhost& ghost = ghosts[0];
    EXPECT_NEAR(ghost.ScreenX, 0.6f, 1e-4f);
    EXPECT_NEAR(ghost.ScreenY, 0.5f, 1e-4f);
    EXPECT_NEAR(ghost.CentreScore, 0.01f, 1e-4f);
    EXPECT_EQ(ghost.Type, 4u);
    EXPECT_EQ(ghost.Priority, 3u);
    EXPECT_EQ(ghost.Register.LandType, 11u);
    EXPECT_EQ(ghost.Land, 1);
    EXPECT_EQ(ghost.Register.Flags,
              WebRushDynamicGhostRegister::kFlagOption14Zero | WebRushDynamicGhostRegister::kFlagOption38);
    EXPECT_EQ(ghost.CutMode, 0);
    EXPECT_EQ(ghost.Option74, 1);
    EXPECT_EQ(ghost.Option78, 0);
    EXPECT_EQ(ghost.Register.InteractCount, 1);
    EXPECT_EQ(ghost.Register.InteractObjs[0], object);
    EXPECT_EQ(ghost.Register.LinkedObject, object);
    EXPECT_FLOAT_EQ(ghost.MarkerScale, 1.5f);
    EXPECT_FALSE(ghost.BoundCentre.IsValid());
    EXPECT_FLOAT_EQ(ghost.LandPos.GetPos().z, kDepth);
}

TEST_F(WebRushGhostRequestTest, SixteenTargetsGiveFifteenCandidates)
{
    for (int i = 0; i < 16; ++i)
        Dyn(AtScreen(0.1f + 0.05f * float(i), 0.5f));
    Request(1);
    EXPECT_EQ(Of(mpManager)->GetPossible().GetCount(), WGM::kMaxPossible);
}

// Equal priorities, room for three, four targets far apart on screen: the
// fourth nearest to the centre overwrites the third.
TEST_F(WebRushGhostRequestTest, FourthCandidateOverwritesTheThird)
{
    const GameObjHandle first = Dyn(AtScreen(0.25f, 0.3f));
    const GameObjHandle second = Dyn(AtScreen(0.8f, 0.3f));
    const GameObjHandle third = Dyn(AtScreen(0.2f, 0.85f));
    const GameObjHandle fourth = Dyn(AtScreen(0.9f, 0.9f));
    (void)third;
    EXPECT_EQ(Request(3), (std::vector<GameObjHandle>{first, second, fourth}));
}

// Two targets less than half a screen apart: the later (farther from the
// centre) replaces the earlier only when it is the preferred object's, or
// ranks higher while the earlier is not the preferred object's.
TEST_F(WebRushGhostRequestTest, PreferredMergeTable)
{
    struct Case {
        uint32_t nearPriority;
        uint32_t farPriority;
        int preferred; // 0 none, 1 the near one, 2 the far one
        bool farWins;
    };
    const Case cases[] = {
        {1, 1, 0, false}, {1, 2, 0, true}, {2, 1, 0, false}, {1, 2, 1, false},
        {2, 1, 2, true},  {1, 1, 2, true}, {1, 1, 1, false},
    };
    for (const Case& c : cases) {
        ResetStatics();
        WGM::smInteractivePackages.Clear();
        GOGameObj* manager = Manager();
        mpManager = manager;
        const GameObjHandle nearObj = Dyn(AtScreen(0.5f, 0.5f), Ghost{}.Set(P::kPriority, c.nearPriority));
        const GameObjHandle farObj = Dyn(AtScreen(0.7f, 0.6f), Ghost{}.Set(P::kPriority, c.farPriority));
        const GameObjHandle preferred = c.preferred == 1 ? nearObj : c.preferred == 2 ? farObj : kNoGameObjHandle;
        EXPECT_EQ(Request(2, preferred), std::vector<GameObjHandle>{c.farWins ? farObj : nearObj})
            << c.nearPriority << " " << c.farPriority << " " << c.preferred;
        Destroy(manager);
    }
}

// The immediate test aims 0.5 above the landing point and lets a hit
// within squared 0.5 of it count for land type 2; the delayed test aims at
// the landing point itself for land type 2 and lets squared 1.0 count.
TEST_F(WebRushGhostRequestTest, LineOfSightImmediateAndDelayed)
{
    struct Case {
        uint32_t landType;
        float wallGap; // the wall's near face this far before the landing point
        bool immediate;
        bool delayed;
    };
    constexpr float kNoWall = -1.0f;
    const Case cases[] = {
        {2, 0.3f, true, true},   {2, 0.6f, false, true},   {2, 1.0f, false, false},
        {0, 0.3f, false, false}, {0, kNoWall, true, true},
    };
    for (const Case& c : cases) {
        ResetStatics();
        GOGameObj* manager = Manager();
        mpManager = manager;
        const BXVector3 land = AtScreen(0.5f, 0.5f);
        const GameObjHandle object = Dyn(land, Ghost{}.Set(P::kLandType, c.landType));
        mBoxes.clear();
        if (c.wallGap != kNoWall)
            mBoxes = {
                {BXVector3(-20.0f, -20.0f, kDepth - c.wallGap), BXVector3(20.0f, 20.0f, kDepth - c.wallGap + 1.0f)}};
        EXPECT_EQ(Request(1), c.immediate ? std::vector<GameObjHandle>{object} : std::vector<GameObjHandle>{})
            << c.landType << " " << c.wallGap;

        WebRushGetCenterGhost_MsgData query;
        Send(manager, WGM::kMsgGetCenterGhost, &query);
        EXPECT_EQ(query.Pending, 1);
        mGot.clear();
        mPayloadSizes[WGM::kMsgCenterGhost] = sizeof(WebRushGhost);
        AnswerRays();
        FlushAll();
        const std::vector<Got> answers = GotBy(mhContextual, WGM::kMsgCenterGhost);
        ASSERT_EQ(answers.size(), 1u);
        WebRushGhost answer;
        std::memcpy(&answer, answers[0].payload.data(), sizeof(answer));
        EXPECT_EQ(answer.IsValid(), c.delayed) << c.landType << " " << c.wallGap;
        Destroy(manager);
    }
}

TEST_F(WebRushGhostRequestTest, CentreQueryWithoutCandidatesAnswersAtOnce)
{
    WebRushGetCenterGhost_MsgData query;
    query.Pending = 1;
    query.Ghost.ScreenX = 0.25f;
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    EXPECT_EQ(query.Pending, 0);
    EXPECT_FLOAT_EQ(query.Ghost.ScreenX, 0.25f);
    EXPECT_FALSE(query.Ghost.IsValid());
    EXPECT_TRUE(mRequests.empty());

    // A candidate without a line-of-sight test is answered at once too.
    const GameObjHandle object = Dyn(AtScreen(0.5f, 0.5f), Ghost{}.Set(P::kGhostType, 7).Set(P::kLandType, 1));
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    EXPECT_EQ(query.Pending, 0);
    EXPECT_EQ(query.Ghost.Register.Object, object);
    EXPECT_EQ(query.Ghost.Land, 6);
}

// Rays go out with the query, their answers come a flush later, and the
// ghost is posted to the contextual manager once all are in; answers of an
// earlier query change nothing.
TEST_F(WebRushGhostRequestTest, CentreQueryRaysAndStaleAnswers)
{
    mPayloadSizes[WGM::kMsgCenterGhost] = sizeof(WebRushGhost);
    const GameObjHandle first = Dyn(AtScreen(0.5f, 0.5f));
    const GameObjHandle second = Dyn(AtScreen(0.52f, 0.5f));
    WebRushGetCenterGhost_MsgData query;
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    ASSERT_EQ(mRequests.size(), 2u);
    EXPECT_EQ(query.Pending, 1);
    EXPECT_EQ(mRequests[0].requester, mpManager->GetHandle());
    EXPECT_NEAR(mRequests[0].start.z, 0.2f, 1e-3f);

    // A second query before the answers: the first query's answers are
    // stale. The first target is hidden by the time the second is asked.
    std::vector<PSRayIntersectionIn> stale = mRequests;
    std::vector<uint32_t> staleIds = mRequestIds;
    mRequests.clear();
    mRequestIds.clear();
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    ASSERT_EQ(mRequests.size(), 2u);
    mBoxes = {
        {AtScreen(0.5f, 0.5f) - BXVector3(0.3f, 0.3f, 5.0f), AtScreen(0.5f, 0.5f) + BXVector3(0.3f, 0.3f, -2.0f)}};

    std::vector<PSRayIntersectionIn> fresh = mRequests;
    std::vector<uint32_t> freshIds = mRequestIds;
    mRequests = stale;
    mRequestIds = staleIds;
    AnswerRays();
    FlushAll();
    EXPECT_TRUE(GotBy(mhContextual, WGM::kMsgCenterGhost).empty());

    mRequests = fresh;
    mRequestIds = freshIds;
    AnswerRays();
    EXPECT_TRUE(GotBy(mhContextual, WGM::kMsgCenterGhost).empty());
    FlushAll();
    const std::vector<Got> answers = GotBy(mhContextual, WGM::kMsgCenterGhost);
    ASSERT_EQ(answers.size(), 1u);
    WebRushGhost answer;
    std::memcpy(&answer, answers[0].payload.data(), sizeof(answer));
    EXPECT_EQ(answer.Register.Object, second);
    (void)first;
}

TEST_F(WebRushGhostRequestTest, ForcedObjectAndCombatOnly)
{
    WebRushGhost combat;
    combat.AimPos.Init(AtScreen(0.5f, 0.52f));
    combat.LandPos.Init(AtScreen(0.5f, 0.52f));
    combat.Register.CombatSlot = 0;
    const GameObjHandle enemy = Plain(0xE1, GAMEOBJ_3DOBJ, AtScreen(0.5f, 0.52f));
    combat.Register.Object = enemy;
    combat.Register.LandType = 1;
    combat.Priority = 3;
    const GameObjHandle provider = Recorder(0x9E0);
    mAnswers[{provider, WGM::kMsgGetCombatGhosts}] = [&combat](void* data) {
        auto* answer = static_cast<GetWebRushGhosts_MsgData*>(data);
        answer->Ghosts = &combat;
        answer->Count = 1;
    };
    GameObjHandle handle = provider;
    Send(mpManager, WGM::kMsgAddCombatProvider, &handle);
    const GameObjHandle target = Dyn(AtScreen(0.3f, 0.01f));
    Dyn(AtScreen(0.6f, 0.6f));
    EXPECT_EQ(Request(3), (std::vector<GameObjHandle>{enemy, target}));

    uint8_t on = 1;
    Send(mpManager, WGM::kMsgCombatOnly, &on);
    EXPECT_EQ(Request(3), std::vector<GameObjHandle>{enemy});

    // The forced object suppresses everything else, whatever its priority.
    WGM::smuiMinGhostPriority = 5;
    const GameObjHandle forced = Target(kPackage, {Words(Ghost{}.Set(P::kStatic, 0))}, AtScreen(0.2f, 0.8f));
    handle = forced;
    Send(mpManager, WGM::kMsgRegisterForced, &handle);
    WebRushGhost ghosts[3];
    ASSERT_EQ(WGM::RequestGhost(ghosts, 3, kNoGameObjHandle), 1u);
    EXPECT_EQ(ghosts[0].Register.Object, forced);
    EXPECT_EQ(ghosts[0].CutMode, 2);

    // Refusing, inactive or in an anti-web-rush zone: nothing at all.
    SetActive(forced, false);
    EXPECT_TRUE(Request(3).empty());
    SetActive(forced, true);
    const BXVector3 spot = AtScreen(0.2f, 0.8f);
    AntiWebRushZoneBoxes::Add({spot - BXVector3(1, 1, 1), spot + BXVector3(1, 1, 1)});
    EXPECT_TRUE(Request(3).empty());
}

// Hops between the rush's reference point and its far target: strictly
// inside the reach at both ends, within 40 of the line, within the cones
// as seen from the nearer end, the one nearest the reference point first.
TEST_F(WebRushGhostRequestTest, TransitionHopTable)
{
    struct Case {
        BXVector3 from;
        BXVector3 hop;
        uint8_t useLimits;
        bool indoors;
        bool taken;
    };
    const BXVector3 ahead(0.0f, 0.0f, 60.0f);
    const BXVector3 farAhead(0.0f, 0.0f, 200.0f);
    const Case cases[] = {
        {ahead, BXVector3(0.0f, 0.0f, 20.0f), 1, false, true},
        {ahead, BXVector3(0.0f, 0.0f, 2.0f), 1, false, false},  // exactly the reach
        {ahead, BXVector3(0.0f, 0.0f, 58.0f), 1, false, false}, // exactly L - reach
        {ahead, BXVector3(0.0f, 0.0f, 70.0f), 1, false, false}, // beyond the far target
        {farAhead, BXVector3(39.0f, 0.0f, 120.0f), 1, false, true},
        {farAhead, BXVector3(41.0f, 0.0f, 120.0f), 1, false, false}, // 41 off the line
        {ahead, BXVector3(8.0f, 0.0f, 15.0f), 1, false, true},
        {ahead, BXVector3(20.0f, 0.0f, 45.0f), 1, false, false}, // far half: judged from the far target
        {ahead, BXVector3(0.0f, 0.0f, 5.0f), 1, false, true},
        {ahead, BXVector3(0.0f, 0.0f, 5.0f), 0, false, false}, // wide limits: reach 10
        {ahead, BXVector3(0.0f, 0.0f, 5.0f), 0, true, false},
        {ahead, BXVector3(0.0f, 0.0f, 12.0f), 0, true, true},
    };
    for (const Case& c : cases) {
        ResetStatics();
        GOGameObj* manager = Manager();
        mpManager = manager;
        PlayerData::smPlayerInfo.muiPlayerContext = c.indoors ? 1 : 0;
        const GameObjHandle hop = Dyn(c.hop, Ghost{}.Set(P::kTransitionTarget, 1).Set(P::kLandType, 1));
        Dyn(c.hop + BXVector3(0.0f, 1.0f, 0.0f));
        WebRushGhost from;
        from.LandPos.Init(c.from);
        from.AimPos.Init(c.from);
        from.Land = WEBRUSHLAND_GROUND;
        WebRushGhost out;
        WebRushTransitionGhostData data;
        data.From = &from;
        data.Out = &out;
        data.UseLimits = c.useLimits;
        Of(manager)->InitCamInfo();
        Send(manager, WGM::kMsgGetTransitionGhost, &data);
        EXPECT_EQ(out.Register.Object, c.taken ? hop : kNoGameObjHandle)
            << c.hop.x << " " << c.hop.z << " " << int(c.useLimits) << " " << c.indoors;
        EXPECT_EQ(out.Land, c.taken ? 6 : WEBRUSHLAND_NONE);
        Destroy(manager);
    }
}

// Directions either side of the negative x axis compare across the wrap.
TEST_F(WebRushGhostRequestTest, TransitionAnglesWrapAroundNegativeX)
{
    GOGameObj* camera = ObjectOf(mhCamera);
    camera->worldMatrix.SetRow(0, BXVector3(0.0f, 0.0f, 1.0f));
    camera->worldMatrix.SetRow(2, BXVector3(-1.0f, 0.0f, 0.0f));
    for (float side : {3.0f, -3.0f}) {
        ResetStatics();
        GOGameObj* manager = Manager();
        mpManager = manager;
        const GameObjHandle hop = Dyn(BXVector3(-20.0f, 0.0f, side), Ghost{}.Set(P::kTransitionTarget, 1));
        WebRushGhost from;
        from.LandPos.Init(BXVector3(-60.0f, 0.0f, 0.0f));
        from.AimPos.Init(BXVector3(-60.0f, 0.0f, 0.0f));
        WebRushGhost out;
        WebRushTransitionGhostData data;
        data.From = &from;
        data.Out = &out;
        data.UseLimits = 1;
        Of(manager)->InitCamInfo();
        Send(manager, WGM::kMsgGetTransitionGhost, &data);
        EXPECT_EQ(out.Register.Object, hop) << side;
        Destroy(manager);
    }
}

TEST_F(WebRushGhostRequestTest, ZonesAndBoundingSpheres)
{
    WGM::SetTapCenterZone(0.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneWidth, 1.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinX, 0.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxX, 1.0f);
    WGM::SetTapCenterZone(0.0f, 0.5f, 0.9f, 0.1f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneWidth, 0.4f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMaxX, 1.0f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinX, 0.7f);
    EXPECT_FLOAT_EQ(WGM::smfCenterTapZoneMinY, 0.0f);

    // A sphere whose centre lies off the zone but reaches into it is moved
    // onto the zone's border; one that does not reach is refused.
    Of(mpManager)->InitCamInfo();
    const BXVector3 centre = AtScreen(0.7f, 0.5f);
    BXVector3 screen = Of(mpManager)->Project(centre);
    EXPECT_NEAR(screen.x, 0.7f, 1e-4f);
    BXVector3 grazing = screen;
    EXPECT_TRUE(Of(mpManager)->CheckBoundingVolumeInScreen(&grazing, 40.0f, 0.6f, 0.4f, 0.6f, 0.4f, false));
    EXPECT_FLOAT_EQ(grazing.x, 0.6f);
    EXPECT_NEAR(grazing.y, 0.5f, 1e-4f);
    BXVector3 missing = screen;
    EXPECT_FALSE(Of(mpManager)->CheckBoundingVolumeInScreen(&missing, 1.0f, 0.6f, 0.4f, 0.6f, 0.4f, false));
    EXPECT_FLOAT_EQ(missing.x, screen.x);

    // Through a request: the grazing sphere is accepted with the selector
    // off and placed on the border; with it on, its centre must be inside.
    const GameObjHandle object = Dyn(centre, Ghost{}.Set(P::kUseBoundingSphere, 1));
    mSpheres[object] = {centre, 40.0f};
    WebRushGetCenterGhost_MsgData query;
    WGM::smfCenterTapZoneMinX = 0.4f;
    WGM::smfCenterTapZoneMaxX = 0.6f;
    WGM::smfCenterTapZoneMinY = 0.4f;
    WGM::smfCenterTapZoneMaxY = 0.6f;
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    ASSERT_EQ(Of(mpManager)->GetPossible().GetCount(), 1u);
    EXPECT_FLOAT_EQ(Of(mpManager)->GetPossible()[0].Ghost.ScreenX, 0.6f);
    EXPECT_EQ(Of(mpManager)->GetPossible()[0].Ghost.BoundObject, object);
    PlayerData::mbIsWebRushSelectorActive = true;
    WGM::smfCenterTapZoneMinX = 0.4f;
    WGM::smfCenterTapZoneMaxX = 0.6f;
    WGM::smfCenterTapZoneMinY = 0.4f;
    WGM::smfCenterTapZoneMaxY = 0.6f;
    Send(mpManager, WGM::kMsgGetCenterGhost, &query);
    EXPECT_EQ(Of(mpManager)->GetPossible().GetCount(), 0u);
}

} // namespace

} // namespace WebRushGhostRequestTest_cpp
