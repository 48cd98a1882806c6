// The hero's crawl in a box world: a level hero from VantorFixture whose
// physics answers the sphere mover with fixture triangles (floor, walls, a
// roof and a ceiling, extruded along x), the crawl's parameter block, and
// a record of the crawl's collision set-up calls.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"

namespace {

constexpr float kfStep = 1.0f / 30.0f;
constexpr float kfMaxSpeed = 3.0f;
constexpr float kfMinSpeed = 1.0f;
constexpr float kfSlowedFactor = 0.5f;
constexpr float kfSlowedDuration = 2.0f;
// A crawlable wall of the world: it blocks, carries and may be crawled.
constexpr uint32_t kCrawlable = VantorCrawl::kSurfaceCrawlable | 0x4;
constexpr uint32_t kMaxSphereMovesPerStep = 8;

class VantorCrawlTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        SphereMoveOnCol::smObjPrimCache.Init();
        InstallResource();
        InstallCrawlPhysic();
        mpHero = CreateHero();
        ActivateHero();
        // Only what the crawl does is kept.
        mPrimObjFlags.clear();
        muiMainPrimFlags = 0;
        mCalls.clear();
        mContexts.clear();
    }

    void TearDown() override
    {
        VantorFixture::TearDown();
        gpAPIResource = mpSavedResource;
        SphereMoveOnCol::smObjPrimCache.Init();
    }

    VantorCrawl& Crawl() { return mpHero->GetCrawl(); }

    // The crawl block: words 3 to 10 after the header.
    void InstallResource()
    {
        const float fields[8] = {kfMaxSpeed, 2.0f, kfSlowedFactor, kfSlowedDuration, kfMinSpeed, 0.0f, 0.0f, 0.0f};
        std::vector<uint32_t>& block = mBlocks[VantorCrawl::kParamBlockName];
        block = {12 + sizeof(fields), VantorCrawl::kParamBlockName, 1};
        for (float f : fields) {
            uint32_t word = 0;
            std::memcpy(&word, &f, sizeof(word));
            block.push_back(word);
        }
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type != CM_RESOURCE_PARAM_BLOCK)
                return kNoResourceHandle;
            return Test()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto found = Test()->mBlocks.find(resource);
            if (found == Test()->mBlocks.end())
                return nullptr;
            GLParamBlock& block = Test()->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(found->second.data()));
            return &block;
        };
        gpAPIResource = &mResource;
    }

    static VantorCrawlTest* Test() { return static_cast<VantorCrawlTest*>(Current()); }

    void InstallCrawlPhysic()
    {
        // Every primitive the hero looks up is its own.
        gpAPIPhysic->ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return Test()->muiNextPrim++;
        };
        gpAPIPhysic->GetEnvironmentPrimitiveCache = [](GameObjHandle, GetObjParams*, PSEnvColTriangle*** out,
                                                       PSEnvColTriangle*, unsigned int*, unsigned int* count) {
            if (count != nullptr)
                *count = 0;
            *out = Test()->mEnvTriangles.data();
            return static_cast<unsigned int>(Test()->mEnvTriangles.size());
        };
        gpAPIPhysic->SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Test()->mBody.muiContext = context;
            Test()->mContexts.push_back(context);
        };
        gpAPIPhysic->RemoveFlags = [](GameObjHandle, GetObjParams*, unsigned int flags) {
            Test()->mBody.muiFlags &= ~flags;
        };
        gpAPIPhysic->ColPrimAddExtraRadiusToCacheBSphere = [](GameObjHandle, GetObjParams*, float radius) {
            Test()->mfExtraRadius = radius;
        };
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Test()->Log("NoCREnvRemove", flags);
        };
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int prim,
                                                      unsigned int flags) { Test()->mPrimObjFlags[prim] |= flags; };
        gpAPIPhysic->ColPrimCollisionFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int prim,
                                                         unsigned int flags) { Test()->mPrimObjFlags[prim] &= ~flags; };
        gpAPIPhysic->ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Test()->muiMainPrimFlags |= flags;
        };
        gpAPIPhysic->ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int flags) {
            Test()->muiMainPrimFlags &= ~flags;
        };
        gpAPIPhysic->CollidableFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int flags) {
            Test()->muiCollidable |= flags;
        };
        gpAPIPhysic->CollidableFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int flags) {
            Test()->muiCollidable &= ~flags;
        };
    }

    void Log(const char* what, uint32_t flags)
    {
        char line[48];
        std::snprintf(line, sizeof(line), "%s %X", what, flags);
        mCalls.emplace_back(line);
    }

    PSEnvColMaterial* Material(uint32_t flags)
    {
        mMaterials.emplace_back();
        mMaterials.back().collisionFlags = flags;
        return &mMaterials.back();
    }

    // A quad a-b-c-d facing `facing`, as two triangles.
    void Quad(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& d, const BXVector3& facing,
              PSEnvColMaterial* material)
    {
        Triangle(a, b, c, facing, material);
        Triangle(a, c, d, facing, material);
    }
    void Triangle(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& facing,
                  PSEnvColMaterial* material)
    {
        mTriangles.emplace_back();
        PSEnvColTriangle& t = mTriangles.back();
        ObjPrimCache::ComputePrimFromPoints(t, a, b, c);
        if (facing * BXVector3(t.data.plane.mNormal) < 0.0f)
            ObjPrimCache::ComputePrimFromPoints(t, a, c, b);
        t.attrib = material;
        mEnvTriangles.push_back(&t);
    }

    // The corner tour: a floor at y 0 up to z 0, wall A (facing -z) up to
    // y 2, its roof up to z 2, wall B (facing -z) up to y 4 and a ceiling
    // at y 4 reaching back over the floor.
    void BuildCornerWorld()
    {
        PSEnvColMaterial* material = Material(kCrawlable);
        Quad({-5, 0, -4}, {5, 0, -4}, {5, 0, 0}, {-5, 0, 0}, {0, 1, 0}, material);
        Quad({-5, 0, 0}, {5, 0, 0}, {5, 2, 0}, {-5, 2, 0}, {0, 0, -1}, material);
        Quad({-5, 2, 0}, {5, 2, 0}, {5, 2, 2}, {-5, 2, 2}, {0, 1, 0}, material);
        Quad({-5, 2, 2}, {5, 2, 2}, {5, 4, 2}, {-5, 4, 2}, {0, 0, -1}, material);
        Quad({-5, 4, -4}, {5, 4, -4}, {5, 4, 2}, {-5, 4, 2}, {0, -1, 0}, material);
    }

    // The crawl is switched in through its entry with the frame at pos
    // (on the surface), then run into the state.
    void EnterCrawl(const BXVector3& pos, const BXVector3& up, const BXVector3& front, uint32_t state)
    {
        BXMatrix3 ori;
        ori.SetRow(0, up ^ front);
        ori.SetRow(1, up);
        ori.SetRow(2, front);
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, true); });
        Switch();
        ASSERT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_CRAWL);
        Frame();
        if (state != VantorCrawl::STATE_WALLIDLE) {
            Crawl().SetNextState(state, 0);
            Frame();
        }
    }

    // One logic frame of the hero: switches, then the states' updates.
    void Frame()
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mHero));
        Instance(mHero)->HandleStateTransition();
        Instance(mHero)->UpdateState(kfStep);
        GLLogicMgrBC::PopLogicInstance();
    }

    // One physics step of the given length, through the hero.
    void PhysicStep(float step)
    {
        PSRedirector_Base_MsgData pre;
        pre.step = step;
        AsHero([&](Vantor&) { Send(100, &pre); });
        ++muiFrame;
    }

    // The stick held up or down, whichever the crawl reads as its front.
    void PushForward()
    {
        mafStick[1] = 1.0f;
        float magnitude = 0.0f;
        BXVector3 normal = Crawl().GetSurfaceNormal();
        const BXVector3 dir = AsHeroResult(
            [&] { return Crawl().GetInputDirectionRelativeToCam(&magnitude, &normal, nullptr, 0.0f, 0.0f); });
        if (dir * Crawl().GetSurfaceFront() < 0.0f)
            mafStick[1] = -1.0f;
    }

    template <class Fn>
    BXVector3 AsHeroResult(Fn fn)
    {
        BXVector3 result;
        AsHero([&](Vantor&) { result = fn(); });
        return result;
    }

    static std::string Vec(const BXVector3& v)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "(%.3f %.3f %.3f)", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
        return text;
    }

    Vantor* mpHero = nullptr;
    std::map<uint32_t, std::vector<uint32_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    std::deque<PSEnvColMaterial> mMaterials;
    std::deque<PSEnvColTriangle> mTriangles;
    std::vector<PSEnvColTriangle*> mEnvTriangles;
    std::vector<std::string> mCalls;
    std::map<uint32_t, uint32_t> mPrimObjFlags;
    uint32_t muiMainPrimFlags = 0;
    uint32_t muiCollidable = 0;
    float mfExtraRadius = 0.0f;
    uint32_t muiNextPrim = 0;
    std::vector<uint32_t> mContexts;
};

// Floor, concave edge, wall, convex edge, roof, concave edge, wall,
// concave edge, ceiling at 3 units a second; every sixth step the state,
// the crawl point, the surface normal and the display up. The display up
// turns ahead of the physical normal before each edge (step 6 on the
// floor, step 24 on the wall, step 42 on the roof) and settles on the
// ceiling.
TEST_F(VantorCrawlTest, CornerTour)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    std::vector<std::string> trace;
    for (int step = 1; step <= 96; ++step) {
        PushForward();
        Frame();
        PhysicStep(kfStep);
        ASSERT_LE(Crawl().GetSphereMoveCount(), kMaxSphereMovesPerStep) << step;
        if (step % 6 == 0)
            trace.push_back(std::to_string(step) + " s" + std::to_string(Crawl().GetCurrentState(0)) + " p" +
                            Vec(Crawl().GetSurfacePos()) + " n" + Vec(Crawl().GetSurfaceNormal()) + " up" +
                            Vec(Crawl().GetDisplayOri().GetUp()));
    }
    const std::vector<std::string> golden = {
        "6 s1 p(0.000 0.250 -0.400) n(0.000 1.000 0.000) up(0.000 0.988 -0.156)",
        "12 s1 p(0.000 0.700 -0.250) n(0.000 0.000 -1.000) up(0.000 0.574 -0.819)",
        "18 s1 p(0.000 1.300 -0.250) n(0.000 0.000 -1.000) up(0.000 0.297 -0.955)",
        "24 s1 p(0.000 1.900 -0.250) n(0.000 0.000 -1.000) up(0.000 0.322 -0.947)",
        "30 s1 p(0.000 2.250 0.105) n(0.000 1.000 0.000) up(-0.000 0.629 -0.778)",
        "36 s1 p(0.000 2.250 0.705) n(0.000 1.000 0.000) up(-0.000 0.869 -0.494)",
        "42 s1 p(0.000 2.250 1.305) n(0.000 1.000 0.000) up(-0.000 0.957 -0.289)",
        "48 s1 p(0.000 2.405 1.750) n(0.000 0.000 -1.000) up(0.000 0.793 -0.609)",
        "54 s1 p(0.000 3.005 1.750) n(0.000 0.000 -1.000) up(0.000 0.370 -0.929)",
        "60 s1 p(0.000 3.605 1.750) n(0.000 0.000 -1.000) up(0.000 0.018 -1.000)",
        "66 s1 p(0.000 3.750 1.295) n(0.000 -1.000 0.000) up(0.000 -0.813 -0.582)",
        "72 s1 p(0.000 3.750 0.695) n(0.000 -1.000 0.000) up(0.000 -0.960 -0.279)",
        "78 s1 p(0.000 3.750 0.095) n(0.000 -1.000 0.000) up(0.000 -0.992 -0.126)",
        "84 s1 p(0.000 3.750 -0.505) n(0.000 -1.000 0.000) up(0.000 -1.000 0.000)",
        "90 s1 p(0.000 3.750 -1.105) n(0.000 -1.000 0.000) up(0.000 -1.000 0.000)",
        "96 s1 p(0.000 3.750 -1.705) n(0.000 -1.000 0.000) up(0.000 -1.000 0.000)"};
    EXPECT_EQ(trace, golden);
}

// With the stick released the crawl point stays, and the six samples
// around it still run every step.
TEST_F(VantorCrawlTest, StickReleasedOnlySamples)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    mafStick[1] = 0.0f;
    for (int step = 0; step < 3; ++step) {
        PhysicStep(kfStep);
        EXPECT_EQ(Crawl().GetSphereMoveCount(), 6u);
    }
    EXPECT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 0.250 -2.000)");
    EXPECT_EQ(Crawl().GetForwardSpeed(), 0.0f);
}

// Nothing under the crawl point: the hero falls, except on the first move
// of a crawl that had no module before it (a respawn), which keeps him.
TEST_F(VantorCrawlTest, NoSupportFallsUnlessFirstMoveAfterRespawn)
{
    for (const bool respawn : {false, true}) {
        if (respawn) {
            // Taken out of play: every slot empties.
            AsHero([](Vantor& hero) { hero.Deactivate(); });
            Switch();
            ASSERT_EQ(mpHero->GetMainModule(), nullptr);
        }
        EnterCrawl(BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
        PushForward();
        PhysicStep(kfStep);
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot) == &mpHero->GetFall(), !respawn) << respawn;
        EXPECT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 0.250 -1.000)") << respawn;
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
    }
}

// The forward sample touching a floor-crawl surface asks for floor crawl;
// in floor crawl, a sample and a surface without the flag end it.
TEST_F(VantorCrawlTest, FloorCrawlSwitchesOnTheForwardSample)
{
    Quad({-5, 0, -4}, {5, 0, -4}, {5, 0, 0}, {-5, 0, 0}, {0, 1, 0}, Material(kCrawlable));
    Quad({-5, 0, 0}, {5, 0, 0}, {5, 0, 4}, {-5, 0, 4}, {0, 1, 0},
         Material(kCrawlable | VantorCrawl::kSurfaceFloorCrawl));
    const auto floorCrawlPosts = [this] {
        std::vector<uint8_t> bytes;
        for (const Posted& posted : mPosted)
            if (posted.muiId == VantorCrawl::kMsgSetFloorCrawlMode && posted.mhTarget == kSelf)
                bytes.push_back(posted.mBytes.at(0));
        return bytes;
    };
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    PhysicStep(kfStep);
    EXPECT_TRUE(floorCrawlPosts().empty());

    const BXVector3 nearer(0, 0, -0.5f);
    BXMatrix3 ori;
    ori.SetRow(0, BXVector3(1, 0, 0));
    ori.SetRow(1, BXVector3(0, 1, 0));
    ori.SetRow(2, BXVector3(0, 0, 1));
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &nearer, false); });
    PhysicStep(kfStep);
    EXPECT_EQ(floorCrawlPosts(), std::vector<uint8_t>{1});
    uint8_t on = 1;
    Send(VantorCrawl::kMsgSetFloorCrawlMode, &on);
    EXPECT_TRUE(Crawl().IsFloorCrawlMode());
    PhysicStep(kfStep);
    EXPECT_EQ(floorCrawlPosts(), std::vector<uint8_t>{1});

    const BXVector3 back(0, 0, -2);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &back, false); });
    PhysicStep(kfStep);
    EXPECT_EQ(floorCrawlPosts(), (std::vector<uint8_t>{1, 0}));
}

// A physics step of length 0 leaves the velocity unknown on every axis:
// the crawl counts as moving, and no speed is made of the marker.
TEST_F(VantorCrawlTest, ZeroLengthStepKeepsSpeedsFinite)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    PushForward();
    PhysicStep(kfStep);
    EXPECT_GT(Crawl().GetForwardSpeed(), 0.0f);
    PhysicStep(0.0f);
    EXPECT_EQ(Crawl().GetVelocity().x, FLT_MAX);
    EXPECT_EQ(Crawl().GetVelocity().y, FLT_MAX);
    EXPECT_EQ(Crawl().GetVelocity().z, FLT_MAX);
    uint8_t moving = 0;
    EXPECT_EQ(Send(VantorCrawl::kMsgIsMoving, &moving), 1u);
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(Crawl().GetForwardSpeed(), 0.0f);
}

// Activation sets the friction to 0 and context 2; the idle sets up the
// crawl collision; deactivation gives back mass 75 and every flag.
TEST_F(VantorCrawlTest, ActivationAndDeactivationRestore)
{
    BuildCornerWorld();
    mBody.mParams.friction = 0.75f;
    mBody.mfMass = 75.0f;
    BXMatrix3 ori;
    ori.SetRow(0, BXVector3(1, 0, 0));
    ori.SetRow(1, BXVector3(0, 0, -1));
    ori.SetRow(2, BXVector3(0, 1, 0));
    const BXVector3 pos(0, 1, 0);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, true); });
    Switch();
    EXPECT_EQ(mBody.mParams.friction, 0.0f);
    // The activation's context, then the idle's.
    EXPECT_EQ(mContexts, (std::vector<uint32_t>{2, 6}));

    Frame();
    ASSERT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLIDLE);
    EXPECT_EQ(mBody.mfMass, 0.0f);
    EXPECT_EQ(mBody.muiFlags & VantorCrawl::kBodyFlagCrawl, VantorCrawl::kBodyFlagCrawl);
    EXPECT_EQ(mfExtraRadius, VantorCrawl::kfCrawlExtraRadius);
    EXPECT_EQ(mCalls, std::vector<std::string>{"NoCREnvRemove 1C2F"});
    EXPECT_EQ(muiMainPrimFlags, VantorCrawl::kPrimFlagCrawl);
    for (uint32_t i = 0; i < Vantor::kColPrimCount; ++i)
        EXPECT_EQ(mPrimObjFlags[mpHero->GetColPrim(i)], VantorCrawl::kObjColFlagFullBody);

    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
    Switch();
    EXPECT_EQ(mBody.mfMass, VantorCrawl::kfHeroMass);
    EXPECT_EQ(mBody.muiFlags & VantorCrawl::kBodyFlagCrawl, 0u);
    EXPECT_EQ(mfExtraRadius, 0.0f);
    // The crawl's flag goes; the spline collision flag is given back.
    EXPECT_EQ(muiMainPrimFlags, VantorCrawl::kPrimFlagSplineCollision);
    EXPECT_EQ(mPrimObjFlags[mpHero->GetMainColPrim()], VantorCrawl::kObjColFlagFullBody);
    for (uint32_t i = 0; i < Vantor::kColPrimCount; ++i) {
        if (mpHero->GetColPrim(i) != mpHero->GetMainColPrim()) {
            EXPECT_EQ(mPrimObjFlags[mpHero->GetColPrim(i)], 0u);
        }
    }
    EXPECT_EQ(Crawl().GetCrawlCamera(), kNoGameObjHandle);
    EXPECT_EQ(Crawl().GetEntryState(), VantorCrawl::kNoEntryState);
}

// The flags the other modules read: 0x180 hanging from a ceiling, 0x80 on
// a wall, the last value while no state runs.
TEST_F(VantorCrawlTest, StateFlagAndStickTime)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 4, -1), BXVector3(0, -1, 0), BXVector3(0, 0, -1), VantorCrawl::STATE_WALLIDLE);
    PhysicStep(kfStep);
    EXPECT_LT(Crawl().GetDisplayOri().GetUp().y, -0.9f);
    EXPECT_EQ(Crawl().GetStateFlag(), VantorCrawl::kStateFlagWall | VantorCrawl::kStateFlagCeiling);
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
    Switch();
    EXPECT_EQ(Crawl().GetStateFlag(), VantorCrawl::kStateFlagWall | VantorCrawl::kStateFlagCeiling);

    Crawl().SetStateTimer(0.25f);
    EXPECT_FLOAT_EQ(Crawl().GetStickTimeRatio(), 1.0f);
}

// A second SetSlowed while slowed changes nothing; only the slow-down
// timer's notice ends it.
TEST_F(VantorCrawlTest, SlowDownEndsOnItsTimer)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    Crawl().SetSlowed();
    Crawl().SetSlowed();
    EXPECT_TRUE(Crawl().IsSlowed());
    GOTimer::Message other{Crawl().GetSlowedTimer() + 1, 0, 0.0f, 0, 0};
    Crawl().HandleMessage(GOTimer::kMsgTimerFired, &other);
    EXPECT_TRUE(Crawl().IsSlowed());
    GOTimer::Message elapsed{Crawl().GetSlowedTimer(), 0, 0.0f, 0, 0};
    EXPECT_EQ(Crawl().HandleMessage(GOTimer::kMsgTimerFired, &elapsed), 1u);
    EXPECT_EQ(elapsed.reply, GOTimer::kReplyStop);
    EXPECT_FALSE(Crawl().IsSlowed());
}

} // namespace
