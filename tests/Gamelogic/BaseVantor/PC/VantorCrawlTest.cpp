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
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"

#include "FakeLedges.h"

namespace VantorCrawlTest_cpp {

namespace {

constexpr float kfStep = 1.0f / 30.0f;
constexpr float kfMaxSpeed = 3.0f;
constexpr float kfMinSpeed = 1.0f;
constexpr float kfSlowedFactor = 0.5f;
constexpr float kfSlowedDuration = 2.0f;
constexpr float kfJumpDistance = 2.0f;
constexpr float kfLoseAggroTime = 1.0f;
constexpr float kfLoseAggroMinDist = 2.0f;
constexpr float kfLoseAggroDistanceScale = 4.0f;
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
        InstallAnimation();
        InstallSpline();
        mpHero = CreateHero();
        ActivateHero();
        // Every frame lasts one step.
        gpAPIEngine->GetDeltaTime = [](DeltaTypes_e) { return kfStep; };
        // Only what the crawl does is kept.
        mPrimObjFlags.clear();
        muiMainPrimFlags = 0;
        mCalls.clear();
        mContexts.clear();
    }

    void TearDown() override
    {
        VantorFixture::TearDown();
        gpAPIAnimation = mpSavedAnimation;
        gpAPIBSpline = mpSavedSpline;
        gpAPIResource = mpSavedResource;
        SphereMoveOnCol::smObjPrimCache.Init();
    }

    VantorCrawl& Crawl() { return mpHero->GetCrawl(); }

    // The crawl block: words 3 to 10 after the header.
    void InstallResource()
    {
        const float fields[8] = {kfMaxSpeed, kfJumpDistance,  kfSlowedFactor,     kfSlowedDuration,
                                 kfMinSpeed, kfLoseAggroTime, kfLoseAggroMinDist, kfLoseAggroDistanceScale};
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
            // Every cue is found: its handle is its name.
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return crc;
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

    // The hero's animation: what each blender plays, its speed, time and
    // weight; a cue's one animation is the cue itself.
    struct Blender {
        AnimCuePlayParams mPlay;
        float mfSpeed = 1.0f;
        float mfTime = 0.0f;
    };
    void InstallAnimation()
    {
        mpSavedAnimation = gpAPIAnimation;
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        gpAPIAnimation = &mAnimation;
        APIAnimation& anim = mAnimation;
        anim.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get,
                              const AnimCuePlayParams* play) -> unsigned int {
            Test()->Played(get.muiNameCRC, *play);
            return 0;
        };
        anim.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get,
                                  const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            Test()->Played(get.muiNameCRC, *play);
            return 0;
        };
        anim.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get) -> unsigned int {
            auto found = Test()->mBlenders.find(get.muiNameCRC);
            return found != Test()->mBlenders.end() ? found->second.mPlay.muiCue : kNoResourceHandle;
        };
        anim.AnimCueSetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get, float speed) {
            Test()->mBlenders[get.muiNameCRC].mfSpeed = speed;
        };
        anim.AnimCueGetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get) {
            return Test()->mBlenders[get.muiNameCRC].mfSpeed;
        };
        anim.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& get) {
            return Test()->mBlenders[get.muiNameCRC].mfTime;
        };
        anim.BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                 const BlenderFadeParams& fade) {
            Test()->mFades[blender.muiNameCRC] = fade.mfTarget;
            return true;
        };
        anim.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return cue != kNoResourceHandle ? 1u : 0u;
        };
        anim.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) -> unsigned int {
            if (max == 0 || cue == kNoResourceHandle)
                return 0u;
            out[0] = cue;
            return 1u;
        };
        anim.AnimationGetDuration = [](ResourceHandle anim) {
            auto found = Test()->mDurations.find(anim);
            return found != Test()->mDurations.end() ? found->second : 1.0f;
        };
        anim.AnimationGetMoveBoneFinalPosition = [](ResourceHandle anim, BUVector3* pos, BUVector4*) {
            *pos = Test()->mFinals[anim];
            return true;
        };
        gpAPIPhysic->ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Test()->mMoveByAnim;
        };
        gpAPIPhysic->ModuleSetParams = [](unsigned int, const void* in) {
            Test()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(in);
        };
    }
    void Played(uint32_t blender, const AnimCuePlayParams& play)
    {
        if (mpPlayTrace != nullptr)
            mpPlayTrace->push_back(PlayLine(blender, play));
        // Another tree on the hero's blender takes the blenders of the one
        // it replaces with it.
        if (mbTreesReplaceBlenders && blender == VantorCrawl::kBlenderHero && Playing(blender) != play.muiCue) {
            const Blender hero = mBlenders[blender];
            mBlenders.clear();
            mBlenders[blender] = hero;
        }
        Blender& b = mBlenders[blender];
        b.mPlay = play;
        b.mfSpeed = play.mfSpeed;
        b.mfTime = play.mfStartTime;
    }
    ResourceHandle Playing(uint32_t blender) { return mBlenders[blender].mPlay.muiCue; }
    // A play as "blender cue/blend": the crawl's blenders by role, its cues
    // by their place in the cue table.
    static std::string PlayLine(uint32_t blender, const AnimCuePlayParams& play)
    {
        static const std::map<uint32_t, const char*> kNames = {
            {VantorCrawl::kBlenderHero, "hero"},        {VantorCrawl::kBlenderCycle, "cycle"},
            {VantorCrawl::kBlenderCycleLayer, "layer"}, {VantorCrawl::kBlenderTurn, "turn"},
            {VantorCrawl::kBlenderIdle, "idle"},        {VantorCrawl::kBlenderLayerA, "layerA"},
            {VantorCrawl::kBlenderLayerB, "layerB"}};
        const auto name = kNames.find(blender);
        std::string cue = "?";
        if (play.muiCue == VantorCrawl::kIdleLoopCueName)
            cue = "loop";
        for (uint32_t i = 0; i < VantorCrawl::ANIM_COUNT; ++i)
            if (VantorCrawl::kauiCueNames[i] != 0 && VantorCrawl::kauiCueNames[i] == play.muiCue)
                cue = std::to_string(i);
        char line[64];
        std::snprintf(line, sizeof(line), "%s %s/%.2f", name != kNames.end() ? name->second : "other", cue.c_str(),
                      play.mfTransitionTime);
        return line;
    }
    static ResourceHandle Cue(VantorCrawl::VNAnimHandles_e cue) { return VantorCrawl::kauiCueNames[cue]; }

    // One crawl spline from (0, 0, 0) to (0, 0, 10) along z.
    void InstallSpline()
    {
        mpSavedSpline = gpAPIBSpline;
        mSpline = *gpAPIBSpline;
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return 10.0f; };
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& p, BUVector3* nearest,
                                     BUVector3* tangent) {
            const float t = std::fmin(std::fmax(p.z / 10.0f, 0.0f), 1.0f);
            if (nearest != nullptr)
                *nearest = BUVector3(0.0f, 0.0f, 10.0f * t);
            if (tangent != nullptr)
                *tangent = BUVector3(0.0f, 0.0f, 1.0f);
            return t;
        };
        mSpline.GetPos = [](GameObjHandle, GetObjParams*, float t, BUVector3* pos, BUVector3* dir, BSplineCursor*) {
            if (pos != nullptr)
                *pos = BUVector3(0.0f, 0.0f, 10.0f * t);
            if (dir != nullptr)
                *dir = BUVector3(0.0f, 0.0f, 1.0f);
        };
        gpAPIBSpline = &mSpline;
    }

    // The record a crawl spline sends to start the hero on it.
    void StartSpline(GameObjHandle spline, uint32_t flags, uint8_t startIsVent = 1, uint8_t endIsVent = 1)
    {
        uint8_t record[VantorCrawl::kuiSplineInfoBytes] = {};
        const GameObjHandle camera = kNoGameObjHandle;
        const float speed = 1.0f;
        std::memcpy(record, &spline, 4);
        std::memcpy(record + 4, &camera, 4);
        std::memcpy(record + 8, &speed, 4);
        std::memcpy(record + 12, &flags, 4);
        record[16] = startIsVent;
        record[17] = endIsVent;
        AsHero([&](Vantor&) { Send(VantorCrawl::kMsgStartSplineCrawl, record); });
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

    // The stick held toward the hero's front: the crawl reads it in the
    // hero's frame, y negated.
    void PushForward() { mafStick[1] = -1.0f; }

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
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    APIBSpline mSpline;
    APIBSpline* mpSavedSpline = nullptr;
    std::map<uint32_t, Blender> mBlenders;
    std::map<uint32_t, float> mFades;
    std::map<ResourceHandle, float> mDurations;
    std::map<ResourceHandle, BUVector3> mFinals;
    PSMoveByAnimationParams mMoveByAnim;
    std::vector<std::string>* mpPlayTrace = nullptr;
    bool mbTreesReplaceBlenders = false;
};

// Floor, concave edge, wall, convex edge, roof, concave edge, wall,
// concave edge, ceiling at 3 units a second; every sixth step the state,
// the crawl point, the surface normal and the display up. The display up
// turns ahead of the physical normal before each edge (step 6 on the
// floor, step 24 on the wall, step 42 on the roof) and settles on the
// ceiling. The stick is read in the hero's own frame with a 0.1 s lag; the
// lagged stick direction and the wanted front turn with the surface over
// each edge, so pushing straight on keeps him on his line (x = 0) all the
// way: left behind, they lay along the ceiling's normal after the last
// edge and their tiny sideways part turned him 33 degrees off his course.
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
        EXPECT_NEAR(Crawl().GetSurfacePos().x, 0.0f, 1e-3f) << step;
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

// Box fixtures of the edge decision: a crawlable wall 2 high on a floor,
// with a roof 2 deep on top. Crawling down toward a walkable floor that is
// not crawlable, the hero climbs down (cue 44) to a point on the floor in
// front of the wall, his back to it; toward a crawlable roof he crawls on
// over the edge and onto it.
TEST_F(VantorCrawlTest, EdgeDecisionBoxFixtures)
{
    constexpr uint32_t kWalkable = 0x21;
    constexpr int kMostSteps = 30;
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "down to a walkable floor" : "up onto a crawlable roof");
        TearDown();
        SetUp();
        PSEnvColMaterial* crawlable = Material(kCrawlable);
        Quad({-5, 0, -4}, {5, 0, -4}, {5, 0, 0}, {-5, 0, 0}, {0, 1, 0}, down ? Material(kWalkable) : crawlable);
        Quad({-5, 0, 0}, {5, 0, 0}, {5, 2, 0}, {-5, 2, 0}, {0, 0, -1}, crawlable);
        Quad({-5, 2, 0}, {5, 2, 0}, {5, 2, 2}, {-5, 2, 2}, {0, 1, 0}, crawlable);
        EnterCrawl(BXVector3(0, down ? 1.2f : 1.0f, 0), BXVector3(0, 0, -1), BXVector3(0, down ? -1.0f : 1.0f, 0),
                   VantorCrawl::STATE_WALLMOVE);
        uint32_t state = Crawl().GetCurrentState(0);
        for (int step = 0; step < kMostSteps && state == VantorCrawl::STATE_WALLMOVE; ++step) {
            PushForward();
            Frame();
            PhysicStep(kfStep);
            state = Crawl().GetCurrentState(0);
            if (!down && Crawl().GetSurfaceNormal().y > 0.99f)
                break;
        }
        if (!down) {
            EXPECT_EQ(state, VantorCrawl::STATE_WALLMOVE);
            EXPECT_NEAR(Crawl().GetSurfaceNormal().y, 1.0f, 1e-3f);
            EXPECT_NEAR(Crawl().GetSurfacePos().y, 2.25f, 1e-3f);
            continue;
        }
        ASSERT_EQ(state, VantorCrawl::STATE_WALLTOFLOOR);
        EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(VantorCrawl::ANIM_CLIMB_DOWN));
        const BXVector3 target = Crawl().GetTransitionTarget();
        EXPECT_NEAR(target.y, 0.0f, 1e-3f);
        EXPECT_LT(target.z, 0.0f);
        EXPECT_NEAR(Crawl().GetTransitionOri().GetAt().z, -1.0f, 1e-3f);
    }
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

// A teleport puts the crawl frame where the hero was sent and counts as a
// fresh start: with nothing under him there, his first move does not drop
// him, where the same move without the teleport does.
TEST_F(VantorCrawlTest, TeleportKeepsTheHeroOnHisFirstMove)
{
    for (const bool teleported : {false, true}) {
        SCOPED_TRACE(teleported);
        EnterCrawl(BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
        if (teleported) {
            BXMatrix3 ori;
            ori.SetRow(0, BXVector3(-1, 0, 0));
            ori.SetRow(1, BXVector3(0, 0, -1));
            ori.SetRow(2, BXVector3(0, 1, 0));
            const BXVector3 pos(0, 3, -0.25f);
            AsHero([&](Vantor&) { Crawl().HandleTeleport(pos, &ori); });
            EXPECT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 3.000 -0.250)");
            EXPECT_EQ(Vec(Crawl().GetSurfaceNormal()), "(0.000 0.000 -1.000)");
            EXPECT_EQ(Vec(Crawl().GetSurfaceFront()), "(0.000 1.000 0.000)");
            EXPECT_EQ(Vec(Crawl().GetDisplayOri().GetRight()), "(-1.000 0.000 0.000)");
        }
        PushForward();
        PhysicStep(kfStep);
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot) == &mpHero->GetFall(), !teleported);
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
    // The crawl cycle, its layer and the turn get finite speeds.
    Frame();
    for (const uint32_t blender :
         {VantorCrawl::kBlenderCycle, VantorCrawl::kBlenderCycleLayer, VantorCrawl::kBlenderTurn}) {
        EXPECT_TRUE(std::isfinite(mBlenders[blender].mfSpeed)) << std::hex << blender;
    }
    EXPECT_EQ(mBlenders[VantorCrawl::kBlenderCycle].mfSpeed, 0.0f);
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

// A module a level object handed to the hero (a scripted rush, a prop).
class HandedModule : public VantorModule {
public:
    HandedModule() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return Vantor::VNMODULE_NONE; }
};

// The object that handed the crawl its previous module can go, and the
// module with it, while the crawl still runs: the crawl keeps only what it
// needs to know of that module and never reads it again.
TEST_F(VantorCrawlTest, AHandedModuleDestroyedDuringTheCrawlIsNotReadAgain)
{
    BuildCornerWorld();
    auto handed = std::make_unique<HandedModule>();
    AsHero([&handed](Vantor& hero) {
        handed->RegisterOwner(&hero, nullptr, kSelf);
        hero.SetNextModule(handed.get(), Vantor::kMainSlot);
    });
    Switch();
    ASSERT_EQ(mpHero->GetCurrentModule(Vantor::kMainSlot), handed.get());

    BXMatrix3 ori;
    ori.SetRow(0, BXVector3(1, 0, 0));
    ori.SetRow(1, BXVector3(0, 0, -1));
    ori.SetRow(2, BXVector3(0, 1, 0));
    const BXVector3 pos(0, 1, 0);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
    Crawl().SetEntryState(VantorCrawl::STATE_AIRTOWALL);
    AsHero([this](Vantor& hero) { hero.SetNextModule(&Crawl(), Vantor::kMainSlot); });
    Switch();
    ASSERT_EQ(mpHero->GetCurrentModule(Vantor::kMainSlot), &Crawl());

    handed.reset();
    Frame();
    Frame();
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
    Switch();
    EXPECT_EQ(mpHero->GetCurrentModule(Vantor::kMainSlot), &mpHero->GetGroundMove());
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

// The jump off a wall: the long jump's root motion is stretched to the
// block's jump distance (a cue that does not move forward is left alone);
// released jump and swing only give the short jump after 0.15 s, which then
// takes over at the long jump's time with a 0.2 s blend.
TEST_F(VantorCrawlTest, WallToJumpLongAndShort)
{
    struct Case {
        float finalZ;
        float timeAfterFrame;
        float zScale;
        bool shortJump;
    };
    const Case cases[] = {{4.0f, 0.1f, 0.5f, false}, {4.0f, 0.2f, 0.5f, true}, {0.0f, 0.2f, 1.0f, true}};
    BuildCornerWorld();
    for (const Case& c : cases) {
        mFinals[Cue(VantorCrawl::ANIM_JUMP_UP)] = BUVector3(0.0f, 0.0f, c.finalZ);
        EnterCrawl(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0), VantorCrawl::STATE_WALLTOJUMP);
        ASSERT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLTOJUMP);
        EXPECT_EQ(Crawl().GetStateFlag(), VantorCrawl::kStateFlagAirborne);
        EXPECT_EQ(mBody.muiContext, 1u);
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.z, c.zScale) << c.finalZ;
        EXPECT_EQ(Crawl().GetJumpCue(), Cue(VantorCrawl::ANIM_JUMP_UP_SHORT));

        Crawl().SetStateTimer(c.timeAfterFrame - kfStep);
        Frame();
        const AnimCuePlayParams& hero = mBlenders[VantorCrawl::kBlenderHero].mPlay;
        EXPECT_EQ(hero.muiCue, Cue(c.shortJump ? VantorCrawl::ANIM_JUMP_UP_SHORT : VantorCrawl::ANIM_JUMP_UP))
            << c.timeAfterFrame;
        EXPECT_EQ(Crawl().IsJumpHeld(), !c.shortJump);
        if (c.shortJump) {
            EXPECT_FLOAT_EQ(hero.mfStartTime, c.timeAfterFrame);
            EXPECT_FLOAT_EQ(hero.mfTransitionTime, 0.2f);
        }
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
    }
}

// From a ceiling the hero drops straight down: cue 33, physics context 0,
// the target the collision height and two radii below the crawl point.
TEST_F(VantorCrawlTest, WallToJumpFromACeilingDrops)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 4, -1), BXVector3(0, -1, 0), BXVector3(0, 0, -1), VantorCrawl::STATE_WALLTOJUMP);
    EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(VantorCrawl::ANIM_CEILING_DROP));
    EXPECT_EQ(mBody.muiContext, 0u);
    EXPECT_FALSE(Crawl().IsJumpHeld());
    EXPECT_EQ(Vec(Crawl().GetTransitionTarget()), "(0.000 2.250 -1.000)");
}

// The root-motion stretch of a cue's final move-bone coordinate: a flat
// cue keeps scale 1 rather than an infinite or undefined one.
TEST_F(VantorCrawlTest, RootMotionScaleOfFlatCues)
{
    struct Case {
        float distance;
        float final;
        float scale;
    };
    const Case cases[] = {
        {2.0f, 4.0f, 0.5f}, {2.0f, 0.0f, 1.0f}, {2.0f, 1e-7f, 1.0f}, {-2.0f, -4.0f, 0.5f}, {2.0f, NAN, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VantorCrawl::RootMotionScale(c.distance, c.final), c.scale) << c.final;
}

// The vault's out cue lands on the vault's landing point (the hero stands
// at (0, 1.2, 0) facing +z): its root motion
// is scaled in height by the drop over the cue's own, and forward only
// where the landing lies farther than the cue goes (it is never shrunk); a
// cue that does not move on an axis keeps scale 1 there. The out cue
// follows the kind of vault.
TEST_F(VantorCrawlTest, VaultOutScaleTable)
{
    struct Case {
        const char* name;
        uint8_t kind;
        BXVector3 landing;
        BUVector3 final;
        float yScale;
        float zScale;
        VantorCrawl::VNAnimHandles_e cue;
    } const cases[] = {
        {"1.2 down, 2 on", 0, {0.0f, 0.0f, 2.0f}, {0.0f, -0.6f, 1.0f}, 2.0f, 2.0f, VantorCrawl::ANIM_VAULT_OUT},
        {"nearer than the cue goes",
         0,
         {0.0f, 0.0f, 0.5f},
         {0.0f, -0.6f, 1.0f},
         2.0f,
         1.0f,
         VantorCrawl::ANIM_VAULT_OUT},
        {"a cue that does not move forward",
         0,
         {0.0f, 0.0f, 2.0f},
         {0.0f, -0.6f, 0.0f},
         2.0f,
         1.0f,
         VantorCrawl::ANIM_VAULT_OUT},
        {"a cue that does not drop",
         0,
         {0.0f, 0.0f, 2.0f},
         {0.0f, 0.0f, 1.0f},
         1.0f,
         2.0f,
         VantorCrawl::ANIM_VAULT_OUT},
        {"over a vault-over edge",
         1,
         {0.0f, 0.6f, 3.0f},
         {0.0f, -0.3f, 1.5f},
         2.0f,
         2.0f,
         VantorCrawl::ANIM_VAULT_OUT_EDGE},
        {"into the wall idle",
         2,
         {0.0f, 1.2f, 1.0f},
         {0.0f, 0.0f, 0.0f},
         1.0f,
         1.0f,
         VantorCrawl::ANIM_VAULT_OUT_WALLIDLE},
    };
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 pos(0.0f, 1.2f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &at, &pos);
        mFinals[Cue(c.cue)] = c.final;
        Crawl().SetVault(c.kind, c.landing);
        AsHero([this](Vantor&) { Crawl().PlayVaultOverOut(); });
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.x, 1.0f);
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.y, c.yScale);
        EXPECT_FLOAT_EQ(mMoveByAnim.linearScales.z, c.zScale);
        EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(c.cue));
        EXPECT_FLOAT_EQ(mBlenders[VantorCrawl::kBlenderHero].mPlay.mfTransitionTime, 0.0f);
    }
}

// The crawl's cues as the animation system sees them, on a floor: the
// stick pushed in the idle starts the move tree (over 0.25 s) with its two
// layers and the cycle of the leading hand (the right here) with its
// layer; each end of a cycle cue while he moves on chains the other hand's
// cycle, and the turn cue follows the hand without a blend; the stick
// turned to one side and then the other plays the turn cue of that side
// (8 for a look angle below 0, 6 above), blended in over 0.2 s when the
// side changes and left alone while it stays; released, the idle tree
// comes in over 0.25 s with the idle-entry cue of the leading hand (0.05
// s), and once that has ended the idle loop (0.25 s). "blender cue/blend"
// per play, in order, with a line per phase.
TEST_F(VantorCrawlTest, CueTraceGolden)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -3), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    std::vector<std::string> trace;
    mpPlayTrace = &trace;
    mbTreesReplaceBlenders = true;
    const auto step = [this](float x, float y) {
        mafStick[0] = x;
        mafStick[1] = y;
        Frame();
        PhysicStep(kfStep);
    };
    // The end of the cue on a blender; the follow-up it names is played as
    // the animation system would chain it.
    const auto end = [this](uint32_t blender) {
        AnimCueEnd_MsgData record;
        record.muiCue = Playing(blender);
        record.muiCueName = blender;
        AsHero([&](Vantor&) { Crawl().HandleAnimEnd(&record); });
        if (record.muiNextCue == kNoResourceHandle)
            return;
        AnimCuePlayParams chained;
        chained.muiCue = record.muiNextCue;
        chained.mfTransitionTime = record.mfTransitionTime;
        Played(blender, chained);
    };
    const auto phase = [&trace](const char* name) { trace.push_back(std::string("-- ") + name); };

    phase("start from idle");
    for (int i = 0; i < 3; ++i)
        step(0.0f, -1.0f);
    ASSERT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLMOVE);
    phase("forward");
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int i = 0; i < 4; ++i)
            step(0.0f, -1.0f);
        end(VantorCrawl::kBlenderCycle);
    }
    phase("turn right");
    for (int i = 0; i < 4; ++i)
        step(1.0f, -0.3f);
    phase("turn left");
    for (int i = 0; i < 4; ++i)
        step(-1.0f, -0.3f);
    phase("turn left again");
    for (int i = 0; i < 4; ++i)
        step(-1.0f, -0.3f);
    phase("stop");
    for (int i = 0; i < 3; ++i)
        step(0.0f, 0.0f);
    EXPECT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLIDLE);
    phase("idle-entry cue ends");
    end(VantorCrawl::kBlenderIdle);
    step(0.0f, 0.0f);
    mpPlayTrace = nullptr;
    mbTreesReplaceBlenders = false;
    const std::vector<std::string> golden = {"-- start from idle",
                                             "hero 0/0.25",
                                             "layerA 58/0.00",
                                             "layerB 59/0.00",
                                             "cycle 3/0.00",
                                             "layer 5/0.00",
                                             "-- forward",
                                             "turn 7/0.00",
                                             "cycle 2/0.00",
                                             "layer 4/0.00",
                                             "turn 6/0.00",
                                             "cycle 3/0.00",
                                             "layer 5/0.00",
                                             "turn 7/0.00",
                                             "cycle 2/0.00",
                                             "-- turn right",
                                             "layer 4/0.00",
                                             "turn 6/0.00",
                                             "turn 8/0.20",
                                             "-- turn left",
                                             "turn 6/0.20",
                                             "-- turn left again",
                                             "-- stop",
                                             "hero 1/0.25",
                                             "idle 11/0.05",
                                             "-- idle-entry cue ends",
                                             "idle loop/0.25"};
    EXPECT_EQ(trace, golden);
}

// Ends of the crawl's cues: a cycle cue while moving forward chains the
// other hand, while still it asks for the idle and chains the idle cue; a
// start cue posts a copy of its whole record, whose delivery starts the
// cycle and asks for WallMove; the vault-in asks for the vault out; the
// stand-up hands the hero to the ground move.
TEST_F(VantorCrawlTest, CueEnds)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    const auto end = [this](VantorCrawl::VNAnimHandles_e cue, uint32_t blender) {
        AnimCueEnd_MsgData record;
        record.muiCue = Cue(cue);
        record.muiCueName = blender;
        uint32_t handled = 0;
        AsHero([&](Vantor&) { handled = Crawl().HandleAnimEnd(&record); });
        EXPECT_EQ(handled, 1u) << cue;
        return record;
    };

    PushForward();
    PhysicStep(kfStep);
    ASSERT_GT(Crawl().GetForwardSpeed(), 0.0f);
    EXPECT_EQ(end(VantorCrawl::ANIM_CYCLE_LEFT, VantorCrawl::kBlenderCycle).muiNextCue,
              Cue(VantorCrawl::ANIM_CYCLE_RIGHT));
    EXPECT_FALSE(Crawl().GetLeftHandFront());
    EXPECT_EQ(end(VantorCrawl::ANIM_CYCLE_RIGHT, VantorCrawl::kBlenderCycle).muiNextCue,
              Cue(VantorCrawl::ANIM_CYCLE_LEFT));

    mafStick[1] = 0.0f;
    PhysicStep(kfStep);
    const AnimCueEnd_MsgData still = end(VantorCrawl::ANIM_CYCLE_LEFT, VantorCrawl::kBlenderCycle);
    EXPECT_EQ(Crawl().GetNextState(0), VantorCrawl::STATE_WALLIDLE);
    // The idle variant chosen on entering the idle (right hand here).
    EXPECT_EQ(still.muiNextCue, Cue(VantorCrawl::ANIM_IDLE_ENTER_RIGHT));

    mPosted.clear();
    end(VantorCrawl::ANIM_START, VantorCrawl::kBlenderHero);
    const Posted* copy = FindPosted(VantorCrawl::kMsgIdleToCrawlEnd);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->mBytes.size(), sizeof(AnimCueEnd_MsgData));
    AnimCueEnd_MsgData delivered;
    std::memcpy(&delivered, copy->mBytes.data(), sizeof(delivered));
    AsHero([&](Vantor&) { Crawl().HandleMessageWhenActive(VantorCrawl::kMsgIdleToCrawlEnd, &delivered); });
    EXPECT_EQ(Crawl().GetNextState(0), VantorCrawl::STATE_WALLMOVE);
    EXPECT_EQ(Playing(VantorCrawl::kBlenderCycle), Cue(VantorCrawl::ANIM_CYCLE_RIGHT));
    EXPECT_EQ(mFades[VantorCrawl::kBlenderIntensity], 1.0f);

    end(VantorCrawl::ANIM_VAULT_IN, VantorCrawl::kBlenderHero);
    EXPECT_NE(FindPosted(VantorCrawl::kMsgVaultOut), nullptr);
    end(VantorCrawl::ANIM_STAND_UP, VantorCrawl::kBlenderHero);
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetGroundMove());
}

// The intensity layer after a start from idle: full at once, then the
// intensity curve over the time since the start, and nothing once the
// curve has run out (a fabricated curve falling from 1 to 0 over 0.25 s).
TEST_F(VantorCrawlTest, IntensityFollowsItsCurveOnceAfterAStart)
{
    constexpr float kCurveEnd = 0.25f;
    static decltype(mResource.FindResourceFromCRC) sFind = nullptr;
    sFind = mResource.FindResourceFromCRC;
    gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_CURVE ? crc : sFind(type, crc);
    };
    APICurve* const savedCurve = gpAPICurve;
    APICurve curve = *gpAPICurve;
    curve.GetRange = [](ResourceHandle, float& minX, float& maxX) {
        minX = 0.0f;
        maxX = kCurveEnd;
    };
    curve.GetYFromXAbs = [](ResourceHandle, float x) { return 1.0f - x / kCurveEnd; };
    gpAPICurve = &curve;
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -3), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    PushForward();
    Frame();
    // Before any start from idle the layer stays at 0.
    EXPECT_EQ(mFades[VantorCrawl::kBlenderIntensity], 0.0f);

    mPosted.clear();
    AnimCueEnd_MsgData record;
    record.muiCue = Cue(VantorCrawl::ANIM_START);
    record.muiCueName = VantorCrawl::kBlenderHero;
    AsHero([&](Vantor&) { Crawl().HandleAnimEnd(&record); });
    const Posted* copy = FindPosted(VantorCrawl::kMsgIdleToCrawlEnd);
    ASSERT_NE(copy, nullptr);
    AnimCueEnd_MsgData delivered;
    std::memcpy(&delivered, copy->mBytes.data(), sizeof(delivered));
    AsHero([&](Vantor&) { Crawl().HandleMessageWhenActive(VantorCrawl::kMsgIdleToCrawlEnd, &delivered); });
    EXPECT_EQ(mFades[VantorCrawl::kBlenderIntensity], 1.0f);
    for (int frame = 1; frame <= 12; ++frame) {
        PushForward();
        Frame();
        PhysicStep(kfStep);
        ASSERT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLMOVE) << frame;
        const float time = frame * kfStep;
        const float expected = time < kCurveEnd ? 1.0f - time / kCurveEnd : 0.0f;
        EXPECT_NEAR(mFades[VantorCrawl::kBlenderIntensity], expected, 1e-4f) << frame;
    }
    gpAPICurve = savedCurve;
}

// The jump cues' ends hand the hero to the fall when the aerial fall does
// not take him.
TEST_F(VantorCrawlTest, JumpCueEndsFall)
{
    BuildCornerWorld();
    for (const VantorCrawl::VNAnimHandles_e cue :
         {VantorCrawl::ANIM_JUMP_UP_SHORT, VantorCrawl::ANIM_JUMP_UP, VantorCrawl::ANIM_JUMP_DOWN_SHORT,
          VantorCrawl::ANIM_JUMP_DOWN, VantorCrawl::ANIM_CEILING_DROP}) {
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        AnimCueEnd_MsgData record;
        record.muiCue = Cue(cue);
        uint32_t handled = 0;
        AsHero([&](Vantor&) { handled = Crawl().HandleAnimEnd(&record); });
        EXPECT_EQ(handled, 1u) << cue;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetFall()) << cue;
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
    }
}

// The end of a climb onto a roof or down to the floor hands the hero to
// the ground move's landing: idle with the stick released, moving with it
// pushed.
TEST_F(VantorCrawlTest, ClimbEndsLandIdleOrMovingByTheStick)
{
    struct Case {
        VantorCrawl::VNAnimHandles_e cue;
        float stick;
        uint16_t landState;
    };
    const Case cases[] = {{VantorCrawl::ANIM_CLIMB_ROOF, 0.0f, VantorGroundMove::STATE_LANDIDLE},
                          {VantorCrawl::ANIM_CLIMB_ROOF, -1.0f, VantorGroundMove::STATE_MOVE},
                          {VantorCrawl::ANIM_CLIMB_DOWN, 0.0f, VantorGroundMove::STATE_LANDIDLE},
                          {VantorCrawl::ANIM_CLIMB_DOWN, -1.0f, VantorGroundMove::STATE_MOVE}};
    BuildCornerWorld();
    for (const Case& c : cases) {
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
        mafStick[1] = c.stick;
        AnimCueEnd_MsgData record;
        record.muiCue = Cue(c.cue);
        uint32_t handled = 0;
        AsHero([&](Vantor&) { handled = Crawl().HandleAnimEnd(&record); });
        EXPECT_EQ(handled, 1u) << c.cue;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetGroundMove()) << c.cue;
        EXPECT_EQ(mpHero->GetGroundMove().GetLandState(), c.landState) << c.cue << " " << c.stick;
        Switch();
        EXPECT_EQ(mpHero->GetGroundMove().GetNextState(0), c.landState) << c.cue << " " << c.stick;
    }
}

// The climbs prime the ground move's landing with their land cue (roof 36,
// floor 46) and no timeout; a vault clears it, landing through its own out
// cue.
TEST_F(VantorCrawlTest, EdgeStatesPrimeTheGroundMovesLanding)
{
    constexpr ResourceHandle kEarlierLanding = 0x5151;
    constexpr float kEarlierTimeout = 0.5f;
    struct Case {
        uint32_t state;
        ResourceHandle land;
    } const cases[] = {{VantorCrawl::STATE_WALLTOROOF, Cue(VantorCrawl::ANIM_ROOF_LAND)},
                       {VantorCrawl::STATE_WALLTOFLOOR, Cue(VantorCrawl::ANIM_FLOOR_LAND)},
                       {VantorCrawl::STATE_WALLTOVAULTOVER, kNoResourceHandle}};
    BuildCornerWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        mpHero->GetGroundMove().SetLandAnim(kEarlierLanding, kEarlierTimeout);
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), c.state);
        ASSERT_EQ(Crawl().GetCurrentState(0), c.state);
        EXPECT_EQ(mpHero->GetGroundMove().GetLandAnim(), c.land);
        EXPECT_EQ(mpHero->GetGroundMove().GetLandAnimTimeout(), FLT_MAX);
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
    }
}

// A follow-up named by the ended cue's hero animation arguments plays next
// on the crawl cycle.
TEST_F(VantorCrawlTest, FollowUpCueFromTheHeroAnimationArguments)
{
    constexpr uint32_t kFollowUp = 0x12345678;
    mBlocks[Cue(VantorCrawl::ANIM_WALK_TO_WALL)] = {16, Cue(VantorCrawl::ANIM_WALK_TO_WALL), 1, kFollowUp};
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    AnimCueEnd_MsgData record;
    record.muiCue = Cue(VantorCrawl::ANIM_WALK_TO_WALL);
    AsHero([&](Vantor&) { Crawl().HandleAnimEnd(&record); });
    EXPECT_EQ(Crawl().GetNextCue(), kFollowUp);
    Frame();
    EXPECT_EQ(Playing(VantorCrawl::kBlenderCycle), kFollowUp);
}

// The landing from the wall idle: cue 47 facing up, 48 facing down; the
// landing posts its notice and marks the hero on a wall.
TEST_F(VantorCrawlTest, LandingFromTheWallIdlePicksItsCue)
{
    struct Case {
        BXVector3 front;
        VantorCrawl::VNAnimHandles_e cue;
    };
    const Case cases[] = {{BXVector3(0, 1, 0), VantorCrawl::ANIM_FROM_WALLIDLE_UP},
                          {BXVector3(0, -1, 0), VantorCrawl::ANIM_FROM_WALLIDLE_DOWN}};
    BuildCornerWorld();
    for (const Case& c : cases) {
        AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetWallIdle(), Vantor::kMainSlot); });
        Switch();
        BXMatrix3 ori;
        ori.SetRow(0, BXVector3(0, 0, -1) ^ c.front);
        ori.SetRow(1, BXVector3(0, 0, -1));
        ori.SetRow(2, c.front);
        const BXVector3 pos(0, 1, 0);
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
        Crawl().SetEntryState(VantorCrawl::STATE_AIRTOWALL);
        mPosted.clear();
        EmotionMatrixData::sActionCurrent = 0;
        AsHero([this](Vantor& hero) { hero.SetNextModule(&Crawl(), Vantor::kMainSlot); });
        Switch();
        Switch();
        EXPECT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_AIRTOWALL);
        EXPECT_EQ(Crawl().GetEntryCue(), Cue(c.cue));
        EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(c.cue));
        EXPECT_NE(FindPosted(VantorCrawl::kMsgLandedOnWall), nullptr);
        EXPECT_EQ(EmotionMatrixData::sActionCurrent, 4);
    }
}

// Starting to crawl from the wall idle: the stick's direction on the
// ground plane becomes the crawl's front on the wall; pushed straight at
// the wall he climbs up it, pulled straight away he climbs down, rather
// than starting with no front at all or sideways on a stick a hair off the
// wall's normal.
TEST_F(VantorCrawlTest, WallFrontFromTheStickOnAWallFacingTheView)
{
    struct Case {
        BXVector3 stick;
        const char* front;
    };
    const BXVector3 n(0, 0, 1);
    const Case cases[] = {
        {BXVector3(0, 0, -1), "(0.000 1.000 0.000)"},      {BXVector3(0, 0, 1), "(0.000 -1.000 0.000)"},
        {BXVector3(0.001f, 0, -1), "(0.000 1.000 0.000)"}, {BXVector3(-0.05f, 0, 1), "(0.000 -1.000 0.000)"},
        {BXVector3(1, 0, 0), "(1.000 0.000 0.000)"},       {BXVector3(0.6f, 0, -0.8f), "(1.000 0.000 0.000)"},
        {BXVector3(0, 0.6f, -0.8f), "(0.000 1.000 0.000)"}};
    for (const Case& c : cases)
        EXPECT_EQ(Vec(VantorCrawl::WallFrontFromStick(c.stick, n)), c.front) << Vec(c.stick);
}

// Procedural updates are swallowed until an idle cue has finished its
// start transition in WallIdle; not while a spline turn runs.
TEST_F(VantorCrawlTest, ProceduralUpdatesWaitForTheIdleCue)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    EXPECT_FALSE(Crawl().IsProceduralUpdateAllowed());
    EXPECT_EQ(Send(VantorCrawl::kMsgProceduralUpdate, nullptr), 1u);
    AsHero([this](Vantor&) { Crawl().SplineCam180(true, false, nullptr); });
    Send(VantorCrawl::kMsgCueStartDone, nullptr);
    EXPECT_FALSE(Crawl().IsProceduralUpdateAllowed());
    AsHero([this](Vantor&) { Crawl().SplineCam180(false, false, nullptr); });
    Send(VantorCrawl::kMsgCueStartDone, nullptr);
    EXPECT_TRUE(Crawl().IsProceduralUpdateAllowed());
}

// A crawl spline starts the hero on it towards its farther end; the turn
// camera's notices make the turn final, invert the travel and end the
// turn on the direction back; the spline asks the direction of travel.
TEST_F(VantorCrawlTest, SplineCrawlAndTurnMessages)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    PlaceHero(BXVector3(0, 0, 2));
    const GameObjHandle spline = Plain()->GetHandle();
    StartSpline(spline, 0);
    EXPECT_TRUE(Crawl().IsSplineMode());
    EXPECT_EQ(Crawl().GetSplineInfo().mhSpline, spline);
    EXPECT_TRUE(Crawl().IsTowardsEnd());
    EXPECT_EQ(Crawl().GetAlternateState(), VantorCrawl::STATE_WALLTOJUMP);
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_CRAWL));

    AsHero([this](Vantor&) { Crawl().SplineCam180(true, false, nullptr); });
    EXPECT_TRUE(Crawl().IsTurnRevertible());
    Send(VantorCrawl::kMsgTurnNotRevertible, nullptr);
    EXPECT_FALSE(Crawl().IsTurnRevertible());
    Send(VantorCrawl::kMsgInvertSplineDirection, nullptr);
    uint8_t towardsEnd = 1;
    Send(VantorCrawl::kMsgIsTowardsSplineEnd, &towardsEnd);
    EXPECT_EQ(towardsEnd, 0);
    AsHero([this](Vantor&) { Send(VantorCrawl::kMsgEndSplineTurn, nullptr); });
    EXPECT_FALSE(Crawl().IsSplineTurning());
    // Turned to face back along the spline.
    EXPECT_LT(Crawl().GetSurfaceFront().z, -0.99f);

    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
    Switch();
    EXPECT_FALSE(Crawl().IsSplineMode());
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_CRAWL));
}

// The level places neither the spline's transition camera nor its turn
// camera: leaving them asks the camera manager to drop no camera at all.
// An unregister without a camera would clear every slot, the hero's own
// crawl camera with them, and freeze the view.
TEST_F(VantorCrawlTest, CamerasTheLevelNeverPlacedAreNeverUnregistered)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    PlaceHero(BXVector3(0, 0, 2));
    mPosted.clear();
    StartSpline(Plain()->GetHandle(), 0);
    AsHero([this](Vantor&) { Crawl().SplineCam180(true, true, nullptr); });
    AsHero([this](Vantor&) { Crawl().SplineCam180(false, true, nullptr); });
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
    Switch();
    ASSERT_FALSE(Crawl().IsSplineMode());

    for (const Posted& posted : mPosted) {
        if (posted.muiId != CameraMsg::kUnregister)
            continue;
        RegisterCamData request{};
        ASSERT_EQ(posted.mBytes.size(), sizeof(request));
        std::memcpy(&request, posted.mBytes.data(), sizeof(request));
        EXPECT_NE(request.mhCamera, kNoGameObjHandle);
    }
}

// Deep inside a spline the pursuers lose the hero: the timer runs at the
// distance to the nearer end over the block's scale, not at all nearer
// than the block's minimum, and the manager hears of it once.
TEST_F(VantorCrawlTest, LoseAggroDeepInsideTheSpline)
{
    // The block's lose-aggro time 1, minimum distance 2 and scale 4.
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    const GameObjHandle spline = Plain()->GetHandle();
    StartSpline(spline, 0);
    ASSERT_FLOAT_EQ(Crawl().GetLoseAggroTimer(), kfLoseAggroTime);
    const auto posts = [this] {
        uint32_t count = 0;
        for (const Posted& posted : mPosted)
            count += posted.muiId == VantorCrawl::kMsgLoseAggro ? 1 : 0;
        return count;
    };
    // 1.5 from the start: not deep enough.
    Crawl().SetSplineT(0.15f);
    AsHero([this](Vantor&) { Crawl().UpdateSplineLoseAggro(1.0f); });
    EXPECT_FLOAT_EQ(Crawl().GetLoseAggroTimer(), 1.0f);
    // 4 from the nearer end: one unit a second.
    Crawl().SetSplineT(0.6f);
    AsHero([this](Vantor&) { Crawl().UpdateSplineLoseAggro(0.5f); });
    EXPECT_FLOAT_EQ(Crawl().GetLoseAggroTimer(), 0.5f);
    EXPECT_EQ(posts(), 0u);
    for (int i = 0; i < 3; ++i)
        AsHero([this](Vantor&) { Crawl().UpdateSplineLoseAggro(0.5f); });
    EXPECT_EQ(posts(), 1u);
}

// The crawl camera's pose request: left unanswered in spline mode; the
// yaw is kept as received.
TEST_F(VantorCrawlTest, CameraPoseRequest)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    VantorCrawl::CrawlCamUpdateData data{0.0f, -1.0f, BXVector3(7, 7, 7), BXMatrix3::sIdentity};
    EXPECT_EQ(Send(VantorCrawl::kMsgUpdateCamAnim, &data), 1u);
    EXPECT_FLOAT_EQ(Crawl().GetCamPoseAngle(), -1.0f);
    Crawl().SetModes(false, true);
    data = {0.0f, 2.0f, BXVector3(7, 7, 7), BXMatrix3::sIdentity};
    Send(VantorCrawl::kMsgUpdateCamAnim, &data);
    EXPECT_FLOAT_EQ(Crawl().GetCamPoseAngle(), -1.0f);
    EXPECT_EQ(Vec(data.mPos), "(7.000 7.000 7.000)");
    Crawl().SetModes(false, false);
}

// The crawl camera's pose from its four channel animations by pitch (at
// -85, 0, 20 and 85 degrees): below the first only the first, above the
// last only the last, between two a blend by where the pitch lies; the yaw
// around the hero, brought into 0..2 pi, is the place along them. Each
// fabricated animation holds its camera at x = 1, 2, 4 or 8, and moves it
// one unit along z a frame over its five frames.
TEST_F(VantorCrawlTest, CameraPoseByPitchTable)
{
    static constexpr uint32_t kCamAnims[] = {0x61EE53C5, 0xFD3CC219, 0xCE9F3489, 0x804707F7};
    constexpr uint32_t kCamChannel = 0x0651B6C6;
    constexpr float kPlaces[] = {1.0f, 2.0f, 4.0f, 8.0f};
    constexpr uint32_t kFrames = 5;
    constexpr uint32_t kRate = 30;
    static std::map<uint32_t, std::vector<uint8_t>> sBinaries;
    sBinaries.clear();
    for (size_t i = 0; i < std::size(kCamAnims); ++i) {
        const uint32_t table = AnimChannelHelper::kHeaderBytes + AnimChannelHelper::kChannelBytes;
        std::vector<uint8_t> bytes(table + kFrames * AnimChannelHelper::kMatrixStride, 0);
        const uint32_t words[] = {AnimChannelHelper::kVersion,      kFrames, kRate, 1, kCamChannel,
                                  AnimChannelHelper::kMatrixStride, table};
        std::memcpy(bytes.data(), words, sizeof(words));
        for (uint32_t k = 0; k < kFrames; ++k) {
            BXMatrix4 frame = BXMatrix4::sIdentity;
            frame.SetRow(3, BXVector3(kPlaces[i], 0.0f, static_cast<float>(k)));
            std::memcpy(bytes.data() + table + k * AnimChannelHelper::kMatrixStride, frame.m, sizeof(frame.m));
        }
        sBinaries[kCamAnims[i]] = bytes;
    }
    static decltype(mResource.FindResourceFromCRC) sFind = nullptr;
    sFind = mResource.FindResourceFromCRC;
    gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        if (type == CM_RESOURCE_BINARY_DATA)
            return sBinaries.count(crc) != 0 ? crc : GLAPIResource::kNotFound;
        return sFind(type, crc);
    };
    gpAPIResource->GetBinaryData = [](ResourceHandle resource, uint32_t* size) -> const void* {
        const std::vector<uint8_t>& bytes = sBinaries.at(resource);
        *size = static_cast<uint32_t>(bytes.size());
        return bytes.data();
    };
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    Crawl().InitAnimHandle();
    constexpr float kDeg = 0.017453292f;
    struct Case {
        float pitchDeg;
        float x;
    } const cases[] = {{-90.0f, 1.0f}, {-85.0f, 1.0f}, {-42.5f, 1.5f}, {0.0f, 2.0f},
                       {10.0f, 3.0f},  {85.0f, 8.0f},  {90.0f, 8.0f}};
    for (const Case& c : cases) {
        VantorCrawl::CrawlCamUpdateData data{c.pitchDeg * kDeg, 0.0f, BXVector3(0, 0, 0), BXMatrix3::sIdentity};
        EXPECT_EQ(Send(VantorCrawl::kMsgUpdateCamAnim, &data), 1u) << c.pitchDeg;
        EXPECT_NEAR(data.mPos.x, c.x, 1e-3f) << c.pitchDeg;
        EXPECT_NEAR(data.mPos.z, 0.0f, 1e-4f) << c.pitchDeg;
    }
    // The yaw as the place along the animations (z = 4 x yaw / 2 pi); the
    // crawl keeps the yaw as it came.
    constexpr float kPi = 3.14159265f;
    struct YawCase {
        float yaw;
        float z;
    } const yaws[] = {{0.0f, 0.0f}, {kPi, 2.0f}, {-0.5f * kPi, 3.0f}, {-2.5f * kPi, 3.0f}, {0.5f * kPi, 1.0f}};
    for (const YawCase& c : yaws) {
        VantorCrawl::CrawlCamUpdateData data{0.0f, c.yaw, BXVector3(0, 0, 0), BXMatrix3::sIdentity};
        Send(VantorCrawl::kMsgUpdateCamAnim, &data);
        EXPECT_NEAR(data.mPos.x, 2.0f, 1e-3f) << c.yaw;
        EXPECT_NEAR(data.mPos.z, c.z, 1e-3f) << c.yaw;
        EXPECT_FLOAT_EQ(Crawl().GetCamPoseAngle(), c.yaw);
    }
}

// The transition camera frames a spline the hero takes and goes once he is
// inside it: on a spline of 2 or less on the first step, from 5 on after
// 0.3 s, in between after 0.3 s times the share of the length past 2. At
// an end of the spline it stays. A hero who starts the level on the
// spline gets none.
TEST_F(VantorCrawlTest, SplineTransitionCameraHold)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    static float sLength = 10.0f;
    mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return sLength; };
    struct Case {
        float length;
        float hold;
    } const cases[] = {{1.5f, 0.0f}, {2.0f, 0.0f}, {3.5f, 0.15f}, {5.0f, 0.3f}, {8.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        sLength = c.length;
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, 0);
        ASSERT_TRUE(Crawl().IsTransitionCamActive());
        Crawl().SetSplineT(0.0f);
        AsHero([this](Vantor&) { Crawl().UpdateSplineTransitionCam(1.0f); });
        EXPECT_TRUE(Crawl().IsTransitionCamActive());
        Crawl().SetSplineT(0.5f);
        int steps = 0;
        while (Crawl().IsTransitionCamActive() && steps < 100) {
            AsHero([this](Vantor&) { Crawl().UpdateSplineTransitionCam(kfStep); });
            ++steps;
        }
        // Released on the first step whose time passes the hold.
        EXPECT_GE(steps * kfStep, c.hold - 1e-4f);
        EXPECT_LE((steps - 1) * kfStep, c.hold + 1e-4f);
        EXPECT_LT(steps, 100);
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }

    AsHero([](Vantor& hero) { hero.Deactivate(); });
    Switch();
    ASSERT_EQ(mpHero->GetMainModule(), nullptr);
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    PlaceHero(BXVector3(0, 0, 2));
    StartSpline(spline, 0);
    ASSERT_TRUE(Crawl().IsSplineMode());
    EXPECT_FALSE(Crawl().IsTransitionCamActive());
}

// A spline of no length gives no step along it: no crawl direction (and
// no NaN), no valid position, no vent entry and no intro spline.
TEST_F(VantorCrawlTest, ZeroLengthSplineIsUnusable)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    const GameObjHandle spline = Plain()->GetHandle();
    StartSpline(spline, CrawlSplineInfo::kFlagAutoMove);
    mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return 0.0f; };
    float magnitude = -1.0f;
    float t = -1.0f;
    const BXVector3 dir =
        AsHeroResult([&] { return Crawl().GetWallCrawlFakeInputFromSpline(spline, &magnitude, false, &t); });
    EXPECT_EQ(Vec(dir), "(0.000 0.000 0.000)");
    EXPECT_EQ(magnitude, 0.0f);
    EXPECT_EQ(t, -1.0f);
    EXPECT_FALSE(Crawl().IsSplinePosValid(spline, BXVector3(0, 0, 5), nullptr, nullptr));
    AsHero([this](Vantor& hero) { hero.SafeSetNextMainModule(&Crawl()); });
    Crawl().SetModes(false, false);
    const BXVector3 pos(1, 0, 5);
    AsHero([&](Vantor&) { Crawl().TriggerSplineIn(spline, &pos); });
    EXPECT_NE(Crawl().GetNextState(0), VantorCrawl::STATE_WALLTOVENT);
    EXPECT_EQ(Crawl().GetIntroSpline(), kNoGameObjHandle);
}

// A spline point is taken within 1.45 of it and strictly between t 0.001
// and 0.999; the near-start answer is written whenever the distance holds
// (false stays false when it does not).
TEST_F(VantorCrawlTest, SplinePositionValidity)
{
    const GameObjHandle spline = Plain()->GetHandle();
    struct Case {
        BXVector3 pos;
        bool valid;
        bool nearStart;
    };
    const Case cases[] = {{BXVector3(1.44f, 0, 2), true, true},    {BXVector3(1.44f, 0, 8), true, false},
                          {BXVector3(1.46f, 0, 2), false, false},  {BXVector3(0, 0, 0.005f), false, true},
                          {BXVector3(0, 0, 9.995f), false, false}, {BXVector3(0, 1.0f, 0.5f), true, true}};
    for (const Case& c : cases) {
        bool nearStart = false;
        BXVector3 offset;
        bool valid = false;
        AsHero([&](Vantor&) { valid = Crawl().IsSplinePosValid(spline, c.pos, &offset, &nearStart); });
        EXPECT_EQ(valid, c.valid) << Vec(c.pos);
        EXPECT_EQ(nearStart, c.nearStart) << Vec(c.pos);
        EXPECT_NEAR(offset.x, c.pos.x, 1e-6f) << Vec(c.pos);
    }
}

// The intro spline from the crawl point to beside the spline: none within
// 0.45 of the spline or below it; otherwise three nodes (the crawl point,
// the check ray's hit, beside the spline) and 1.75 times its crawl time;
// not finished in that time, the hero is snapped to its 0.95 point and it
// is killed.
TEST_F(VantorCrawlTest, IntroSplineAndItsFailCheck)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(1, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    static std::vector<BSplinePoint> created;
    static GameObjHandle intro = kNoGameObjHandle;
    created.clear();
    intro = Plain()->GetHandle();
    mSpline.Create = [](const BSplineDefinition& definition) -> GameObjHandle {
        created.assign(definition.points, definition.points + definition.pointCount);
        return intro;
    };
    // Every check ray meets a wall half-way.
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + BXVector3(in.rayVector) * 0.5f;
        out.normal = -BXVector3(in.rayVector);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    const GameObjHandle spline = Plain()->GetHandle();
    BXMatrix3 ori = BXMatrix3::sIdentity;
    const BXVector3 below(1, -1, 5);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &below, false); });
    AsHero([&](Vantor&) { Crawl().GenerateIntroSpline(spline, BXVector3(1, 0, 0)); });
    EXPECT_EQ(Crawl().GetIntroSpline(), kNoGameObjHandle);
    const BXVector3 beside(1, 0, 5);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &beside, false); });
    AsHero([&](Vantor&) { Crawl().GenerateIntroSpline(spline, BXVector3(0.4f, 0, 0)); });
    EXPECT_EQ(Crawl().GetIntroSpline(), kNoGameObjHandle);
    EXPECT_TRUE(created.empty());

    AsHero([&](Vantor&) { Crawl().GenerateIntroSpline(spline, BXVector3(1, 0, 0)); });
    ASSERT_NE(Crawl().GetIntroSpline(), kNoGameObjHandle);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(Vec(created[0].position), "(1.000 0.250 5.000)");
    EXPECT_EQ(Vec(created[0].outgoing), "(1.000 -0.750 5.000)");
    EXPECT_EQ(Vec(created[1].position), "(1.000 0.062 5.000)");
    EXPECT_EQ(Vec(created[2].position), "(0.250 0.000 5.000)");
    // Length 10 at the top speed 3.
    EXPECT_FLOAT_EQ(Crawl().GetIntroSplineTime(), 10.0f / kfMaxSpeed * 1.75f);

    AsHero([&](Vantor&) { Crawl().UpdateIntroSplineFailCheck(5.0f); });
    EXPECT_NE(Crawl().GetIntroSpline(), kNoGameObjHandle);
    AsHero([&](Vantor&) { Crawl().UpdateIntroSplineFailCheck(1.0f); });
    EXPECT_EQ(Crawl().GetIntroSpline(), kNoGameObjHandle);
    EXPECT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 0.000 9.500)");
}

// Getting onto a spline from outside: at a vent end (the tangent no floor)
// the crawl climbs into the vent; in floor crawl on a floor it gets an
// intro spline instead.
TEST_F(VantorCrawlTest, TriggerSplineInVentOrIntro)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    for (const bool floorCrawl : {false, true}) {
        EnterCrawl(BXVector3(1, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        Crawl().SetModes(floorCrawl, false);
        const BXVector3 pos(1, 0, 2);
        AsHero([&](Vantor&) { Crawl().TriggerSplineIn(spline, &pos); });
        EXPECT_EQ(Crawl().GetNextState(0) == VantorCrawl::STATE_WALLTOVENT, !floorCrawl) << floorCrawl;
        Crawl().SetModes(false, false);
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// Leaving a spline at a vent end: a ceiling over the end, a hook over the
// vent's top back onto the outer wall, and the wall idle takes the hero on
// that wall with the spline-exit cue 49, blend 0.25, facing up the wall;
// when its entry is over the spline hears the direction of travel. With
// the end no vent nothing happens.
TEST_F(VantorCrawlTest, VentEndIntoTheWallIdle)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    // A ceiling 1 above the crawl point; the outer wall 1.5 ahead.
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray = in.rayVector;
        const bool ceiling = ray.y > 1.9f;
        const bool outerWall = ray.z < -2.9f;
        out.result = PSRayIntersectionOut::kResultNone;
        if (!ceiling && !outerWall)
            return out.result;
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + ray * 0.5f;
        out.normal = ceiling ? BXVector3(0, -1, 0) : BXVector3(0, 0, 1);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    static std::vector<std::pair<uint32_t, uint8_t>> sent;
    sent.clear();
    static decltype(APILogic::SendMessage) send = nullptr;
    send = gpAPILogic->SendMessage;
    gpAPILogic->SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
        if (id == 0xF26F4D33)
            sent.emplace_back(target, *static_cast<uint8_t*>(data));
        return send(target, params, id, data);
    };
    const GameObjHandle spline = Plain()->GetHandle();
    for (const uint8_t endIsVent : {uint8_t(0), uint8_t(1)}) {
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, 0, 0, endIsVent);
        ASSERT_TRUE(Crawl().IsTowardsEnd());
        BXMatrix3 ori;
        ori.SetRow(0, BXVector3(1, 0, 0));
        ori.SetRow(1, BXVector3(0, 1, 0));
        ori.SetRow(2, BXVector3(0, 0, 1));
        const BXVector3 pos(0, 0, 10);
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
        bool handed = false;
        AsHero([&](Vantor&) { handed = Crawl().CheckCrawlSplineToWallIdle(); });
        EXPECT_EQ(handed, endIsVent != 0);
        if (endIsVent == 0) {
            EXPECT_NE(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetWallIdle());
            continue;
        }
        VantorWallIdle& idle = mpHero->GetWallIdle();
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &idle);
        EXPECT_EQ(idle.GetTransitionAnim(), Cue(VantorCrawl::ANIM_SPLINE_TO_WALLIDLE));
        EXPECT_FLOAT_EQ(idle.GetTransitionBlend(), 0.25f);
        EXPECT_TRUE(idle.IsFromCrawlSpline());
        EXPECT_TRUE(idle.IsWallLeft());
        // 1.5 out at 0.44 up, then 0.55 along -right and 0.66 down.
        EXPECT_EQ(Vec(idle.GetWallPos()), "(0.550 0.030 11.500)");
        EXPECT_EQ(Vec(idle.GetWallOri().GetUp()), "(0.000 0.000 1.000)");
        EXPECT_EQ(Vec(idle.GetWallOri().GetAt()), "(0.000 1.000 0.000)");
        AsHero([this](Vantor&) { Crawl().OnCrawlSplineToWallIdleTransitionEnd(); });
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, spline);
        EXPECT_EQ(sent[0].second, 1);
    }
    gpAPILogic->SendMessage = send;
}

// The eased turn: constant acceleration over the first quarter, constant
// speed, constant deceleration over the last; a half turn about the
// smoothed normal takes the front through these angles.
TEST_F(VantorCrawlTest, Spline180EasedProfile)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    PlaceHero(BXVector3(0, 0, 2));
    StartSpline(Plain()->GetHandle(), 0);
    // On the spline at t 0.5, facing its end: the turn aims one unit back.
    BXMatrix3 ori;
    ori.SetRow(0, BXVector3(1, 0, 0));
    ori.SetRow(1, BXVector3(0, 1, 0));
    ori.SetRow(2, BXVector3(0, 0, 1));
    const BXVector3 pos(0, -0.25f, 5);
    AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
    AsHero([this](Vantor&) { Crawl().SplineCam180(true, false, nullptr); });
    const struct {
        float ratio;
        float eased;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 1.0f / 6.0f}, {0.5f, 0.5f}, {0.75f, 5.0f / 6.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        AsHero([&](Vantor&) { Crawl().UpdateSpline180At(c.ratio); });
        const BXVector3 front = Crawl().GetSurfaceFront();
        EXPECT_NEAR(std::acos(std::fmax(-1.0f, std::fmin(1.0f, front.z))), 3.14159265f * c.eased, 1e-3f) << c.ratio;
        EXPECT_NEAR(front.y, 0.0f, 1e-5f) << c.ratio;
    }
}

// A turn started by pushing back along the spline is cancelled by letting
// go of the stick before the turn camera's first quarter, not after it.
TEST_F(VantorCrawlTest, SplineTurnCancelledBeforeTheQuarter)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    for (const bool pastQuarter : {false, true}) {
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, 0);
        ASSERT_TRUE(Crawl().IsTowardsEnd());
        AsHero([this](Vantor&) { Crawl().SplineCam180(true, false, nullptr); });
        if (pastQuarter)
            Send(VantorCrawl::kMsgTurnNotRevertible, nullptr);
        mafStick[0] = 0.0f;
        mafStick[1] = 0.0f;
        float magnitude = 1.0f;
        const BXVector3 dir =
            AsHeroResult([&] { return Crawl().GetWallCrawlFakeInputFromSpline(spline, &magnitude, false, nullptr); });
        EXPECT_EQ(Vec(dir), "(0.000 0.000 0.000)");
        EXPECT_EQ(Crawl().IsSplineTurning(), pastQuarter) << pastQuarter;
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// The stick on a spline: pushed along it the hero follows it; pushed back
// along it he stops and starts turning round, unless the spline is one-way
// (then he travels on the way he started), the last turn ended less than
// 0.35 s ago, or the surface under him is not flat (its normal and the
// smoothed front normal more than acos 0.95 apart). While the transition
// camera frames the spline he travels on whatever the stick says.
TEST_F(VantorCrawlTest, SplineStickTravelTable)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    struct Case {
        const char* name;
        uint32_t flags;
        float stick;
        bool coolingDown;
        bool tilted;
        bool framed;
        bool moves;
        bool turns;
    } const cases[] = {
        {"along", 0, -1.0f, false, false, false, true, false},
        {"back", 0, 1.0f, false, false, false, false, true},
        {"back on a one-way spline", CrawlSplineInfo::kFlagOneWay, 1.0f, false, false, false, true, false},
        {"back while cooling down", 0, 1.0f, true, false, false, false, false},
        {"back on a surface that is not flat", 0, 1.0f, false, true, false, false, false},
        {"back while the transition camera frames the spline", 0, 1.0f, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, c.flags);
        ASSERT_TRUE(Crawl().IsTowardsEnd());
        // The spline's transition camera drives the travel while it frames
        // the spline.
        ASSERT_TRUE(Crawl().IsTransitionCamActive());
        if (!c.framed)
            AsHero([this](Vantor&) { Crawl().RegisterSplineTransitionCam(false, nullptr); });
        PlaceHero(BXVector3(0, 0, 5));
        const BXMatrix3 ori = BXMatrix3::sIdentity;
        const BXVector3 pos(0, -0.25f, 5);
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
        if (c.coolingDown) {
            AsHero([this](Vantor&) {
                Crawl().SplineCam180(true, false, nullptr);
                Crawl().SplineCam180(false, false, nullptr);
            });
        }
        if (c.tilted) {
            BXVector3 tilted(0.0f, 1.0f, 0.5f);
            tilted.Normalize();
            Crawl().SetWallNormal(tilted);
        }
        mafStick[1] = c.stick;
        float magnitude = 0.0f;
        const BXVector3 dir =
            AsHeroResult([&] { return Crawl().GetWallCrawlFakeInputFromSpline(spline, &magnitude, false, nullptr); });
        EXPECT_EQ(dir.SquaredLength() > 0.0f, c.moves);
        if (c.moves) {
            EXPECT_GT(dir.z, 0.0f);
            EXPECT_GT(magnitude, 0.0f);
        }
        EXPECT_EQ(Crawl().IsSplineTurning(), c.turns);
        EXPECT_TRUE(Crawl().IsTowardsEnd());
        if (c.turns)
            AsHero([this](Vantor&) { Crawl().SplineCam180(false, false, nullptr); });
        mafStick[1] = 0.0f;
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// Reaching the end of a spline that moves the hero by itself (magnitude 1
// without a stick): with no vent there, or a vent with nothing in the way,
// the spline hears {1, 1} and the hero switches spline mode off; a vent
// blocked within 1.75 keeps him waiting with no input and no message.
TEST_F(VantorCrawlTest, SplineEndVentsAndBlockedVent)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    struct Case {
        const char* name;
        uint8_t endIsVent;
        bool blocked;
        bool leaves;
    };
    const Case cases[] = {{"no vent", 0, false, true},
                          {"open vent", 1, false, true},
                          {"blocked vent", 1, true, false},
                          {"obstacle, no vent", 0, true, true}};
    for (const Case& c : cases) {
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, CrawlSplineInfo::kFlagAutoMove, 1, c.endIsVent);
        PlaceHero(BXVector3(0, 0, 9.5f));
        if (c.blocked) {
            gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
                out.fraction = 0.5f;
                out.point = BXVector3(in.start) + BXVector3(in.rayVector) * 0.5f;
                out.result = PSRayIntersectionOut::kResultEnvironment;
                return out.result;
            };
        }
        mPosted.clear();
        mafStick[0] = 0.0f;
        mafStick[1] = 0.0f;
        float magnitude = 0.0f;
        float t = 0.0f;
        const BXVector3 dir =
            AsHeroResult([&] { return Crawl().GetWallCrawlFakeInputFromSpline(spline, &magnitude, false, &t); });
        EXPECT_FLOAT_EQ(t, 1.05f) << c.name;
        EXPECT_EQ(magnitude, c.leaves ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(dir.SquaredLength() > 0.0f, c.leaves) << c.name;
        const Posted* leave = FindPosted(VantorCrawl::kMsgLeaveSpline);
        const Posted* off = FindPosted(VantorCrawl::kMsgSetSplineMode);
        ASSERT_EQ(leave != nullptr, c.leaves) << c.name;
        ASSERT_EQ(off != nullptr, c.leaves) << c.name;
        if (c.leaves) {
            EXPECT_EQ(leave->mhTarget, spline);
            EXPECT_EQ(leave->mBytes, (std::vector<uint8_t>{1, 1}));
            EXPECT_EQ(off->mBytes, std::vector<uint8_t>{0});
        }
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// At an edge the closest spline (found near the front probe, within half
// a unit of one of its ends) takes the hero when the point offered lies
// near it: a vent entry here, and the spline is asked to start the hero.
// A point too far, or a spline without length, changes nothing.
TEST_F(VantorCrawlTest, ClosestSplineTakesTheHeroAtAnEdge)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    CrawlSplineManager::smhSplines.PushBack(spline);
    mSpline.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
        *centre = BUVector3(0.0f, 0.0f, 5.0f);
        *radius = 5.0f;
    };
    static uint32_t starts = 0;
    starts = 0;
    static decltype(APILogic::SendMessage) send = nullptr;
    send = gpAPILogic->SendMessage;
    gpAPILogic->SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
        starts += id == VantorCrawl::kMsgStartSplineCrawl && data == nullptr ? 1 : 0;
        return send(target, params, id, data);
    };
    struct Case {
        const char* name;
        float length;
        BXVector3 offered;
        bool taken;
    };
    const Case cases[] = {{"near", 10.0f, BXVector3(1, 0, 2), true},
                          {"too far", 10.0f, BXVector3(3, 0, 2), false},
                          {"no length", 0.0f, BXVector3(1, 0, 2), false}};
    for (const Case& c : cases) {
        static float length = 0.0f;
        length = c.length;
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return length; };
        EnterCrawl(BXVector3(1, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        starts = 0;
        Crawl().SetFrontProbePos(BXVector3(1, 0, 0.3f));
        AsHero([this](Vantor&) { Crawl().UpdateClosestSpline(); });
        EXPECT_EQ(Crawl().GetClosestSpline() == spline, c.length > 0.0f) << c.name;
        bool taken = false;
        AsHero([&](Vantor&) { taken = Crawl().CheckCrawlOnClosestSpline(c.offered, nullptr); });
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(starts, c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(Crawl().GetNextState(0) == VantorCrawl::STATE_WALLTOVENT, c.taken) << c.name;
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
    gpAPILogic->SendMessage = send;
    CrawlSplineManager::smhSplines.Clear();
}

// The magnet of a spline end near the front probe: the crawl direction
// becomes the spline's pull when it points within the cone the distance
// allows (the cosine above 0.35 plus 0.6 times a quarter of the distance):
// 0.3 away a stick 60 degrees off is taken, 3 away it is not, but one 30
// degrees off is.
TEST_F(VantorCrawlTest, MagnetConeNarrowsWithTheDistanceToTheSplineEnd)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    CrawlSplineManager::smhSplines.PushBack(spline);
    mSpline.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
        *centre = BUVector3(0.0f, 0.0f, 5.0f);
        *radius = 5.0f;
    };
    constexpr float kDegrees = 0.017453292f;
    struct Case {
        float away;
        float offDegrees;
        float factor;
        bool taken;
    };
    const Case cases[] = {{0.3f, 60.0f, 0.075f, true}, {3.0f, 60.0f, 0.75f, false}, {3.0f, 30.0f, 0.75f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.away << " away, " << c.offDegrees << " degrees off");
        EnterCrawl(BXVector3(c.away, 0, 0.3f), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        Crawl().SetFrontProbePos(BXVector3(c.away, 0, 0.3f));
        AsHero([this](Vantor&) {
            Crawl().UpdateClosestSpline();
            Crawl().RefreshMagnetTarget();
        });
        ASSERT_EQ(Crawl().GetMagnetTarget(), spline);
        EXPECT_NEAR(Crawl().GetMagnetFactor(), c.factor, 1e-5f);
        // The stick pushed along the spline: its pull leads one unit on.
        PushForward();
        const BXVector3 pull =
            AsHeroResult([&] { return Crawl().GetWallCrawlFakeInputFromSpline(spline, nullptr, true, nullptr); });
        ASSERT_NEAR(pull.Length(), 1.0f, 1e-4f);
        const BXVector3 side = BXVector3(0, 1, 0) ^ pull;
        const BXVector3 stick = pull * std::cos(c.offDegrees * kDegrees) + side * std::sin(c.offDegrees * kDegrees);
        BXVector3 dir = stick;
        AsHero([&](Vantor&) { Crawl().UpdateMagnetInput(dir); });
        EXPECT_EQ(Vec(dir), Vec(c.taken ? pull : stick));
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
    CrawlSplineManager::smhSplines.Clear();
}

// Climbing into a vent mouth (half a unit above the spline's near end):
// from above cue 50, from below 52, from either side 51 or 53.
TEST_F(VantorCrawlTest, VentEntryCueByApproach)
{
    BuildCornerWorld();
    const GameObjHandle spline = Plain()->GetHandle();
    struct Case {
        BXVector3 pos;
        VantorCrawl::VNAnimHandles_e cue;
    };
    // The crawl point lies 0.25 above pos; the mouth at (0, 0.5, 2).
    const Case cases[] = {{BXVector3(0, 1.75f, 2), VantorCrawl::ANIM_VENT_ABOVE},
                          {BXVector3(0, -1.25f, 2), VantorCrawl::ANIM_VENT_BELOW},
                          {BXVector3(1, 0.25f, 2), VantorCrawl::ANIM_VENT_RIGHT},
                          {BXVector3(-1, 0.25f, 2), VantorCrawl::ANIM_VENT_LEFT}};
    for (const Case& c : cases) {
        EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 2));
        StartSpline(spline, 0);
        const BXMatrix3 ori = BXMatrix3::sIdentity;
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &c.pos, false); });
        Crawl().SetNextState(VantorCrawl::STATE_WALLTOVENT, 0);
        Frame();
        EXPECT_EQ(Crawl().GetCurrentState(0), VantorCrawl::STATE_WALLTOVENT) << Vec(c.pos);
        EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(c.cue)) << Vec(c.pos);
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// A forced crawl of an upright hero turns his front into the surface's
// normal and his up into the front; a hero released for a cutscene keeps
// his frame. Without a cue he starts in WallIdle off the surface, with one
// in AirToWall where he stands. Without switchNow nothing is requested.
TEST_F(VantorCrawlTest, SetForceCrawlTurnsAnUprightHero)
{
    BuildCornerWorld();
    struct Case {
        const char* name;
        bool cutscene;
        ResourceHandle cue;
        const char* up;
        const char* front;
        const char* pos;
        uint32_t state;
    } const cases[] = {
        {"upright", false, kNoResourceHandle, "(0.000 0.000 -1.000)", "(0.000 1.000 0.000)", "(0.000 1.000 -0.750)",
         VantorCrawl::STATE_WALLIDLE},
        {"with a cue", false, 0x5151, "(0.000 0.000 -1.000)", "(0.000 1.000 0.000)", "(0.000 1.000 -0.500)",
         VantorCrawl::STATE_AIRTOWALL},
        {"released for a cutscene", true, kNoResourceHandle, "(0.000 1.000 0.000)", "(0.000 0.000 -1.000)",
         "(0.000 1.250 -0.500)", VantorCrawl::STATE_WALLIDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, -1.0f);
        const BUVector3 pos(0.0f, 1.0f, -0.5f);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &at, &pos);
        mpHero->SetCutsceneSnap(c.cutscene);
        BaseObject* const next = mpHero->GetNextModule(Vantor::kMainSlot);
        AsHero([&](Vantor&) { Crawl().SetForceCrawl(false, c.cue); });
        EXPECT_EQ(Vec(Crawl().GetDisplayOri().GetUp()), c.up);
        EXPECT_EQ(Vec(Crawl().GetDisplayOri().GetAt()), c.front);
        EXPECT_EQ(Vec(Crawl().GetSurfacePos()), c.pos);
        EXPECT_EQ(Crawl().GetEntryState(), c.state);
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), next);
        mpHero->SetCutsceneSnap(false);
    }
}

// Where the magnet or a kept direction pulls the crawl, the offset to the
// target becomes a direction on the surface: straight ahead is the front,
// to the side the display's right or its negation, a target behind the
// surface is brought onto it (sideways when it lies back along the front),
// and on a curved surface the offset is laid onto the current normal.
TEST_F(VantorCrawlTest, ConvertOffsetToInputCases)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    ASSERT_EQ(Vec(Crawl().GetSurfaceNormal()), "(0.000 1.000 0.000)");
    const BXVector3 right = Crawl().GetDisplayOri().GetRight();
    struct Case {
        const char* name;
        BXVector3 offset;
        BXVector3 input;
    } const cases[] = {
        {"ahead", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        {"to the right", right * 2.0f, right},
        {"to the left", right * -2.0f, -right},
        {"behind the surface, ahead", {0.0f, -2.0f, 0.4f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const BXVector3 input = AsHeroResult([&] { return Crawl().ConvertOffsetToInput(c.offset); });
        EXPECT_EQ(Vec(input), Vec(c.input)) << c.name;
    }
    // Behind the surface and back along the front: a quarter turn sideways.
    const BXVector3 back = AsHeroResult([&] { return Crawl().ConvertOffsetToInput(BXVector3(0.0f, -2.0f, -0.4f)); });
    EXPECT_NEAR(back.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(back * BXVector3(0.0f, 0.0f, 1.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(back * BXVector3(0.0f, 1.0f, 0.0f), 0.0f, 1e-4f);
    // The surface turns 45 degrees under the hero: the offset is laid onto
    // the new surface rather than taken as the front.
    BXVector3 tilted(0.0f, 1.0f, -1.0f);
    tilted.Normalize();
    Crawl().SetWallNormal(tilted);
    const BXVector3 curved = AsHeroResult([&] { return Crawl().ConvertOffsetToInput(BXVector3(0.0f, 0.0f, 2.0f)); });
    EXPECT_NEAR(curved * tilted, 0.0f, 1e-4f);
    EXPECT_NEAR(curved.Length(), 1.0f, 1e-4f);
    EXPECT_GT(curved.z, 0.0f);
}

// The stick is read in the hero's frame turned by the camera's yaw and
// smoothed over a tenth of a second: a camera turn with the stick held
// moves the input a third of the way in a 1/30 s step; the first push
// after a release has no lag.
TEST_F(VantorCrawlTest, CameraTurnLagsOnlyAHeldStick)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 0, -3), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLMOVE);
    const auto wanted = [this] {
        float x = 0.0f;
        float y = 0.0f;
        AsHero([&](Vantor&) { Crawl().GetAnalogInput(x, y); });
        const BXMatrix3& frame = Crawl().GetCamInputFrame();
        return frame.GetAt() * y + frame.GetRight() * x;
    };
    PushForward();
    PhysicStep(kfStep);
    const BXVector3 before = Crawl().GetLastInput();
    ASSERT_NEAR(before.Length(), 1.0f, 1e-4f);
    EXPECT_EQ(Vec(before), Vec(wanted()));

    const float quarterTurn = 1.5707964f;
    VantorCrawl::CrawlCamUpdateData turn{0.0f, quarterTurn, BXVector3(0, 0, 0), BXMatrix3::sIdentity};
    Send(VantorCrawl::kMsgUpdateCamAnim, &turn);
    PushForward();
    PhysicStep(kfStep);
    const BXVector3 target = wanted();
    EXPECT_NEAR(before * target, 0.0f, 1e-3f);
    EXPECT_EQ(Vec(Crawl().GetLastInput()), Vec(before + (target - before) * (10.0f * kfStep)));

    mafStick[1] = 0.0f;
    PhysicStep(kfStep);
    EXPECT_EQ(Vec(Crawl().GetLastInput()), "(0.000 0.000 0.000)");
    PushForward();
    PhysicStep(kfStep);
    EXPECT_EQ(Vec(Crawl().GetLastInput()), Vec(wanted()));
}

// Each state tells the active camera how the crawl moves as it is entered:
// WallIdle (0, 1), WallMove (1, 0), AirToWall (0, 0); a spline turn in
// WallIdle (1, 1) every frame.
TEST_F(VantorCrawlTest, CameraNoticePerStateEntry)
{
    BuildCornerWorld();
    GOGameObj* manager = Built("CameraManager");
    GOGameObj* camera = Built("CrawlCamera");
    const GameObjHandle active = camera->GetHandle();
    Logic(manager)->mOnMessage = [active](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetActiveCamHandle)
            *static_cast<GameObjHandle*>(data) = active;
        return 1;
    };
    std::vector<std::string> notices;
    Logic(camera)->mOnMessage = [&notices](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == VantorCrawl::kMsgCameraNotice) {
            const auto* words = static_cast<const uint32_t*>(data);
            notices.push_back(std::to_string(words[0]) + std::to_string(words[1]));
        }
        return 1;
    };
    const GameObjHandle savedManager = PlayerData::smPlayerInfo.mhCameraManager;
    PlayerData::smPlayerInfo.mhCameraManager = manager->GetHandle();
    EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    const std::vector<std::string> idle = notices;
    notices.clear();
    Crawl().SetNextState(VantorCrawl::STATE_WALLMOVE, 0);
    Frame();
    const std::vector<std::string> move = notices;
    notices.clear();
    Crawl().SetNextState(VantorCrawl::STATE_AIRTOWALL, 0);
    Frame();
    const std::vector<std::string> air = notices;
    // A turn on a spline in WallIdle: (1, 1) every frame its cue plays.
    Crawl().SetNextState(VantorCrawl::STATE_WALLIDLE, 0);
    Frame();
    AsHero([this](Vantor&) { Crawl().SplineCam180(true, false, nullptr); });
    notices.clear();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    const std::vector<std::string> turn = notices;
    AsHero([this](Vantor&) { Crawl().SplineCam180(false, false, nullptr); });
    PlayerData::smPlayerInfo.mhCameraManager = savedManager;
    EXPECT_EQ(idle, std::vector<std::string>{"01"});
    EXPECT_EQ(move, std::vector<std::string>{"10"});
    EXPECT_EQ(air, std::vector<std::string>{"00"});
    // The turn's cue starts on the first frame, and plays on the next two.
    EXPECT_EQ(turn, (std::vector<std::string>{"11", "11"}));
}

// A floor-crawl strip under a crawl spline without vents (z 0 to 10): met
// in the spline's first half, the strip switches floor crawl on, which
// leaves the spline (the spline is told) and drops the crawl to its floor
// pace with the stick held; every tenth step the state, the crawl point,
// the direction of travel and the modes, then the notices posted.
TEST_F(VantorCrawlTest, FloorCrawlStripTrace)
{
    Quad({-5, 0, -2}, {5, 0, -2}, {5, 0, 12}, {-5, 0, 12}, {0, 1, 0},
         Material(kCrawlable | VantorCrawl::kSurfaceFloorCrawl));
    EnterCrawl(BXVector3(0, 0, 0.5f), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
    uint8_t on = 1;
    Send(VantorCrawl::kMsgSetFloorCrawlMode, &on);
    ASSERT_TRUE(Crawl().IsFloorCrawlMode());
    PlaceHero(BXVector3(0, 0, 0.5f));
    StartSpline(Plain()->GetHandle(), 0, 0, 0);
    ASSERT_TRUE(Crawl().IsSplineMode());
    mPosted.clear();
    std::vector<std::string> trace;
    for (int step = 1; step <= 120; ++step) {
        PushForward();
        Frame();
        const size_t before = mPosted.size();
        PhysicStep(kfStep);
        // The hero's own notices arrive at the next flush.
        for (size_t i = before; i < mPosted.size(); ++i) {
            Posted own = mPosted[i];
            if (own.mhTarget == kSelf)
                AsHero([&](Vantor&) { Send(own.muiId, own.mBytes.data()); });
        }
        if (step % 10 == 0)
            trace.push_back(std::to_string(step) + " s" + std::to_string(Crawl().GetCurrentState(0)) + " p" +
                            Vec(Crawl().GetSurfacePos()) + (Crawl().IsTowardsEnd() ? " end" : " start") +
                            (Crawl().IsSplineMode() ? " spline" : "") + (Crawl().IsFloorCrawlMode() ? " floor" : ""));
    }
    char id[16];
    std::string posted;
    for (const Posted& p : mPosted) {
        std::snprintf(id, sizeof(id), " %08X", p.muiId);
        posted += id;
    }
    trace.push_back("posted" + posted);
    const std::vector<std::string> golden = {
        "10 s1 p(0.000 0.250 1.140) end floor",      "20 s1 p(0.000 0.250 1.940) end floor",
        "30 s1 p(0.000 0.250 2.740) end floor",      "40 s1 p(0.000 0.250 3.540) end floor",
        "50 s1 p(0.000 0.250 4.340) end floor",      "60 s1 p(0.000 0.250 5.140) end floor",
        "70 s1 p(0.000 0.250 5.940) end floor",      "80 s1 p(0.000 0.250 6.740) end floor",
        "90 s1 p(0.000 0.250 7.540) end floor",      "100 s1 p(0.000 0.250 8.340) end floor",
        "110 s1 p(0.000 0.250 9.140) end floor",     "120 s1 p(0.000 0.250 9.940) end floor",
        "posted A6AAA79E F44EFF50 C47142F8 F44EFF50"};
    EXPECT_EQ(trace, golden);
}

// Rays against a few axis-aligned rectangles: the ceiling over a vent's
// far end, the wall the far mouth opens in, a grate closing the mouth.
struct RayRect {
    int axis;
    float at;
    float min0, max0, min1, max1; // the two other axes, in x, y, z order
    float facing;                 // the normal's sign along the axis
    uint32_t flags = kCrawlable;  // the surface's collision flags
};
std::vector<RayRect> gRayRects;

uint32_t RayAgainstRects(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    const BXVector3 start = in.start;
    const BXVector3 ray = in.rayVector;
    const float s[3] = {start.x, start.y, start.z};
    const float r[3] = {ray.x, ray.y, ray.z};
    out.result = PSRayIntersectionOut::kResultNone;
    float best = 2.0f;
    for (const RayRect& rect : gRayRects) {
        if (std::fabs(r[rect.axis]) < 1e-9f)
            continue;
        const float f = (rect.at - s[rect.axis]) / r[rect.axis];
        const int a = rect.axis == 0 ? 1 : 0;
        const int b = rect.axis == 2 ? 1 : 2;
        const float pa = s[a] + r[a] * f;
        const float pb = s[b] + r[b] * f;
        if (f < 0.0f || f > 1.0f || f >= best || pa < rect.min0 || pa > rect.max0 || pb < rect.min1 || pb > rect.max1)
            continue;
        best = f;
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[rect.axis] = rect.facing;
        out.fraction = f;
        out.point = start + ray * f;
        out.normal = BXVector3(n[0], n[1], n[2]);
        out.collisionFlags = rect.flags;
        out.result = PSRayIntersectionOut::kResultEnvironment;
    }
    return out.result;
}

// The spline crawl from near the start to the end of the fixture spline
// (along z on a floor, its far end under a ceiling and opening in a wall
// whose face stands 0.4 beyond the end, its foot above the mouth), carried
// by autoMove; every tenth step the main module, the crawl state, the crawl
// point, splineT, the direction and the spline mode, then every message
// posted. A vent end under a ceiling leads onto the wall (the wall idle
// with its climb out, cue 49); an end that is no vent leaves the spline
// and crawls on; a grate closing the vent stops him at the end, waiting.
TEST_F(VantorCrawlTest, SplineCrawlGoldenTraces)
{
    Quad({-5, 0, -2}, {5, 0, -2}, {5, 0, 14}, {-5, 0, 14}, {0, 1, 0}, Material(kCrawlable));
    const GameObjHandle spline = Plain()->GetHandle();
    const RayRect ceiling = {1, 1.2f, -1.0f, 1.0f, 6.0f, 10.0f, -1.0f};
    const RayRect wall = {2, 10.4f, -1.2f, 1.2f, 0.9f, 1.4f, 1.0f};
    const RayRect grate = {2, 10.2f, -1.0f, 1.0f, 0.0f, 0.9f, -1.0f};
    struct Case {
        const char* name;
        uint8_t startIsVent;
        uint8_t endIsVent;
        bool grated;
        std::vector<std::string> golden;
    };
    const Case cases[] = {
        {"vents at both ends",
         1,
         1,
         false,
         {
             "10 m8 s1 p(0.000 0.250 1.300) t0.120 end spline",
             "20 m8 s1 p(0.000 0.250 2.300) t0.220 end spline",
             "30 m8 s1 p(0.000 0.250 3.300) t0.320 end spline",
             "40 m8 s1 p(0.000 0.250 4.300) t0.420 end spline",
             "50 m8 s1 p(0.000 0.250 5.300) t0.520 end spline",
             "60 m8 s1 p(0.000 0.250 6.300) t0.620 end spline",
             "70 m8 s1 p(0.000 0.250 7.300) t0.720 end spline",
             "80 m8 s1 p(0.000 0.250 8.300) t0.820 end spline",
             "90 m22 s1 p(0.000 0.250 9.100) t0.000 end",
             "100 m22 s0 p(0.550 0.030 10.650) t0.000 end",
             "110 m22 s0 p(0.550 0.030 10.650) t0.000 end",
             "120 m22 s0 p(0.550 0.030 10.650) t0.000 end",
             "130 m22 s0 p(0.550 0.030 10.650) t0.000 end",
             "posted 111E5F52 C47142F8 FC4231D3 F44EFF50 F44EFF50 F44EFF50",
         }},
        {"a vent at the start only",
         1,
         0,
         false,
         {
             "10 m8 s1 p(0.000 0.250 1.400) t0.130 end spline",
             "20 m8 s1 p(0.000 0.250 2.400) t0.230 end spline",
             "30 m8 s1 p(0.000 0.250 3.400) t0.330 end spline",
             "40 m8 s1 p(0.000 0.250 4.400) t0.430 end spline",
             "50 m8 s1 p(0.000 0.250 5.400) t0.530 end spline",
             "60 m8 s1 p(0.000 0.250 6.400) t0.630 end spline",
             "70 m8 s1 p(0.000 0.250 7.400) t0.730 end spline",
             "80 m8 s1 p(0.000 0.250 8.400) t0.830 end spline",
             "90 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "100 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "110 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "120 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "130 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "posted 111E5F52 C47142F8 FC4231D3 F44EFF50",
         }},
        {"no vents",
         0,
         0,
         false,
         {
             "10 m8 s1 p(0.000 0.250 1.400) t0.130 end spline",
             "20 m8 s1 p(0.000 0.250 2.400) t0.230 end spline",
             "30 m8 s1 p(0.000 0.250 3.400) t0.330 end spline",
             "40 m8 s1 p(0.000 0.250 4.400) t0.430 end spline",
             "50 m8 s1 p(0.000 0.250 5.400) t0.530 end spline",
             "60 m8 s1 p(0.000 0.250 6.400) t0.630 end spline",
             "70 m8 s1 p(0.000 0.250 7.400) t0.730 end spline",
             "80 m8 s1 p(0.000 0.250 8.400) t0.830 end spline",
             "90 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "100 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "110 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "120 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "130 m8 s0 p(0.000 0.250 9.100) t0.000 end",
             "posted 111E5F52 C47142F8 FC4231D3 F44EFF50",
         }},
        {"a grated vent",
         1,
         1,
         true,
         {
             "10 m8 s1 p(0.000 0.250 1.400) t0.130 end spline",
             "20 m8 s1 p(0.000 0.250 2.400) t0.230 end spline",
             "30 m8 s1 p(0.000 0.250 3.400) t0.330 end spline",
             "40 m8 s1 p(0.000 0.250 4.400) t0.430 end spline",
             "50 m8 s1 p(0.000 0.250 5.400) t0.530 end spline",
             "60 m8 s1 p(0.000 0.250 6.400) t0.630 end spline",
             "70 m8 s1 p(0.000 0.250 7.400) t0.730 end spline",
             "80 m8 s1 p(0.000 0.250 8.400) t0.830 end spline",
             "90 m8 s0 p(0.000 0.250 9.100) t0.910 end spline",
             "100 m8 s0 p(0.000 0.250 9.100) t0.910 end spline",
             "110 m8 s0 p(0.000 0.250 9.100) t0.910 end spline",
             "120 m8 s0 p(0.000 0.250 9.100) t0.910 end spline",
             "130 m8 s0 p(0.000 0.250 9.100) t0.910 end spline",
             "posted 111E5F52",
         }},
    };
    gpAPIPhysic->RayIntersect = RayAgainstRects;
    for (const Case& c : cases) {
        gRayRects = {ceiling, wall};
        if (c.grated)
            gRayRects.push_back(grate);
        EnterCrawl(BXVector3(0, 0, 0.5f), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        PlaceHero(BXVector3(0, 0, 0.5f));
        StartSpline(spline, CrawlSplineInfo::kFlagAutoMove, c.startIsVent, c.endIsVent);
        ASSERT_TRUE(Crawl().IsSplineMode()) << c.name;
        mPosted.clear();
        std::vector<std::string> trace;
        // The hero's own notices arrive at the next flush.
        size_t delivered = 0;
        const auto flush = [&] {
            for (; delivered < mPosted.size(); ++delivered) {
                Posted own = mPosted[delivered];
                if (own.mhTarget == kSelf)
                    AsHero([&](Vantor&) { Send(own.muiId, own.mBytes.data()); });
            }
        };
        for (int step = 1; step <= 130; ++step) {
            Frame();
            flush();
            PhysicStep(kfStep);
            flush();
            if (step % 10 != 0)
                continue;
            const uint32_t module = mpHero->GetCurrentMainModuleType();
            const uint32_t state = module == Vantor::VNMODULE_WALLIDLE ? mpHero->GetWallIdle().GetCurrentState(0)
                                                                       : Crawl().GetCurrentState(0);
            char line[160];
            std::snprintf(line, sizeof(line), "%d m%u s%u p%s t%.3f %s%s", step, module, state,
                          Vec(Crawl().GetSurfacePos()).c_str(), Crawl().GetSplineT(),
                          Crawl().IsTowardsEnd() ? "end" : "start", Crawl().IsSplineMode() ? " spline" : "");
            trace.push_back(line);
        }
        std::string posted;
        for (const Posted& p : mPosted) {
            char id[16];
            std::snprintf(id, sizeof(id), " %08X", p.muiId);
            posted += id;
        }
        trace.push_back("posted" + posted);
        EXPECT_EQ(trace, c.golden) << c.name;
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
        Frame();
    }
    gRayRects.clear();
}

// Box fixtures of the edge decision on a wall facing -z (z = 0), the hero
// 1.0 up it, 0.25 off it, crawling up with the stick pushed, on a surface
// that may not be crawled on: the probe rises 1.5, reaches 1.2 over the
// edge and comes back down. A roof 0.6 above him (its top met on the way
// back down) is climbed onto (cue 34) at the top of the wall 0.25 in; a
// ceiling 1.2 over that landing cancels it; a ledge-run spline along a
// wall top within 0.5 of the probe's turn takes the hero with cue 42; a
// wall 0.2 thick with the ground behind it 1.0 below him is vaulted (cue
// 37) from its top to the ground the collision radius and 0.6 beyond (0.2
// with player context 1); a band with the vault-over flag topped 2.6 up,
// with a roof behind, is vaulted over (cue 40) onto that roof.
TEST_F(VantorCrawlTest, EdgeDecisionTable)
{
    constexpr uint32_t kWalkable = 0x21;
    constexpr uint32_t kVaultOverEdge = 0x800000 | kWalkable;
    const RayRect ground{1, 0.0f, -5, 5, -5, 5, 1, kWalkable};
    const auto wall = [](float top) { return RayRect{2, 0.0f, -5, 5, 0.0f, top, -1}; };
    const auto top = [](float y, float depth) { return RayRect{1, y, -5, 5, -0.01f, depth, 1, kWalkable}; };
    struct Case {
        const char* name;
        std::vector<RayRect> rects;
        bool ledge;
        uint32_t context;
        uint32_t state;
        VantorCrawl::VNAnimHandles_e cue;
        uint8_t vaultKind;
        BXVector3 target;
        float landingY;
        float landingBeyondRadius;
    };
    const Case cases[] = {
        {"roof",
         {ground, wall(1.6f), top(1.6f, 3.0f)},
         false,
         0,
         VantorCrawl::STATE_WALLTOROOF,
         VantorCrawl::ANIM_CLIMB_ROOF,
         0,
         BXVector3(0, 1.6f, 0),
         0,
         0},
        {"roof under a ceiling",
         {ground, wall(1.6f), top(1.6f, 3.0f), RayRect{1, 2.8f, -5, 5, -1, 3, -1}},
         false,
         0,
         BaseObject::kNoState,
         VantorCrawl::ANIM_CLIMB_ROOF,
         0,
         BXVector3(),
         0,
         0},
        {"high roof",
         {ground, wall(2.4f), top(2.4f, 3.0f)},
         false,
         0,
         VantorCrawl::STATE_WALLTOROOF,
         VantorCrawl::ANIM_CLIMB_ROOF,
         0,
         BXVector3(0, 2.4f, 0),
         0,
         0},
        {"ledge along the high roof's edge",
         {ground, wall(2.4f), top(2.4f, 3.0f)},
         true,
         0,
         BaseObject::kNoState,
         VantorCrawl::ANIM_TO_LEDGE,
         0,
         BXVector3(),
         0,
         0},
        {"low wall",
         {ground, wall(1.6f), top(1.6f, 0.2f)},
         false,
         0,
         VantorCrawl::STATE_WALLTOVAULTOVER,
         VantorCrawl::ANIM_VAULT_IN,
         0,
         BXVector3(0, 1.6f, 0.09f),
         0.0f,
         0.69f},
        {"low wall indoors",
         {ground, wall(1.6f), top(1.6f, 0.2f)},
         false,
         1,
         VantorCrawl::STATE_WALLTOVAULTOVER,
         VantorCrawl::ANIM_VAULT_IN,
         0,
         BXVector3(0, 1.6f, 0.09f),
         0.0f,
         0.29f},
        {"vault-over edge",
         {ground, wall(1.3f), RayRect{2, 0.0f, -5, 5, 1.3f, 2.6f, -1, kVaultOverEdge}, top(2.6f, 0.2f),
          RayRect{1, 1.8f, -5, 5, 0.2f, 5, 1, kWalkable}},
         false,
         0,
         VantorCrawl::STATE_WALLTOVAULTOVER,
         VantorCrawl::ANIM_VAULT_IN_EDGE,
         1,
         BXVector3(0, 2.6f, 0.09f),
         1.8f,
         0.69f},
        {"vault-over edge indoors",
         {ground, wall(1.3f), RayRect{2, 0.0f, -5, 5, 1.3f, 2.6f, -1, kVaultOverEdge}, top(2.6f, 0.2f),
          RayRect{1, 1.8f, -5, 5, 0.2f, 5, 1, kWalkable}},
         false,
         1,
         VantorCrawl::STATE_WALLTOVAULTOVER,
         VantorCrawl::ANIM_VAULT_IN_EDGE,
         1,
         BXVector3(0, 2.6f, 0.09f),
         1.8f,
         0.29f},
    };
    const uint32_t savedContext = PlayerData::smPlayerInfo.muiPlayerContext;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FakeLedges ledges;
        const GameObjHandle ledge = Plain()->GetHandle();
        if (c.ledge)
            ledges.Add(ledge, {BXVector3(-3, 2.4f, 0), BXVector3(3, 2.4f, 0)});
        EnterCrawl(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0), VantorCrawl::STATE_WALLIDLE);
        ASSERT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 1.000 -0.250)");
        gRayRects = c.rects;
        gpAPIPhysic->RayIntersect = RayAgainstRects;
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        Crawl().SetNotCrawlable(true);
        Crawl().SetFrontProbePos(BXVector3(0, 1.5f, -0.25f));
        PushForward();
        bool taken = false;
        AsHero([&](Vantor&) { taken = Crawl().CheckWallToWalk(kfStep); });
        PlayerData::smPlayerInfo.muiPlayerContext = savedContext;
        if (c.ledge) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetLedgeRun());
            EXPECT_EQ(mpHero->GetLedgeRun().GetSpline(), ledge);
            EXPECT_NE(Crawl().GetNextState(0), VantorCrawl::STATE_WALLTOROOF);
            continue;
        }
        if (c.state == BaseObject::kNoState) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(Crawl().GetNextState(0), VantorCrawl::STATE_WALLIDLE);
            continue;
        }
        ASSERT_TRUE(taken);
        ASSERT_EQ(Crawl().GetNextState(0), c.state);
        EXPECT_EQ(Crawl().GetVaultKind(), c.vaultKind);
        EXPECT_EQ(Vec(Crawl().GetTransitionTarget()), Vec(c.target));
        // He faces over the edge, into the wall.
        EXPECT_EQ(Vec(Crawl().GetTransitionOri().GetAt()), "(0.000 0.000 1.000)");
        if (c.state == VantorCrawl::STATE_WALLTOVAULTOVER) {
            const BXVector3 landing = Crawl().GetVaultLandingPos();
            EXPECT_NEAR(landing.y, c.landingY, 1e-4f);
            EXPECT_NEAR(landing.z, c.landingBeyondRadius + mpHero->GetCrawl().GetCollisionRadius(), 1e-4f);
        }
        Frame();
        EXPECT_EQ(Crawl().GetCurrentState(0), c.state);
        EXPECT_EQ(Playing(VantorCrawl::kBlenderHero), Cue(c.cue));
    }
    gRayRects.clear();
}

} // namespace

// Over an edge with no vault target the crawl keeps its direction when a
// surface lies behind the corner (a ray from half-way along the hook's
// second leg back along its first): the direction, that surface's normal
// and point, for 3.375 units at the top speed (1.125 s at 3); with nothing
// behind the corner nothing is kept. The kept time runs down in WallMove.
TEST_F(VantorCrawlTest, KeptDirectionOverAnEdge)
{
    BuildCornerWorld();
    EnterCrawl(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0), VantorCrawl::STATE_WALLMOVE);
    gpAPIPhysic->RayIntersect = RayAgainstRects;
    const BXVector3 firstLeg(0.0f, 1.5f, 0.0f);
    const BXVector3 corner(0.0f, 2.5f, -0.45f);
    const BXVector3 secondLeg(0.0f, 0.0f, 1.2f);
    const BXVector3 keepDir(0.0f, 0.0f, 1.0f);
    gRayRects = {};
    bool kept = true;
    AsHero([&](Vantor&) { kept = Crawl().TryKeepInput(keepDir, firstLeg, corner, secondLeg); });
    EXPECT_FALSE(kept);
    EXPECT_FALSE(Crawl().GetKeepInputDir().IsValid());

    gRayRects = {RayRect{1, 1.6f, -5, 5, -0.01f, 3, 1}};
    AsHero([&](Vantor&) { kept = Crawl().TryKeepInput(keepDir, firstLeg, corner, secondLeg); });
    EXPECT_TRUE(kept);
    EXPECT_EQ(Vec(Crawl().GetKeepInputDir()), "(0.000 0.000 1.000)");
    EXPECT_FLOAT_EQ(Crawl().GetKeepTime(), 3.375f / kfMaxSpeed);
    gRayRects.clear();
    Frame();
    EXPECT_NEAR(Crawl().GetKeepTime(), 3.375f / kfMaxSpeed - kfStep, 1e-5f);
}

// The stick's response: linear below 0.1, then 0.1 + 0.9 l^2, capped at 1.
TEST_F(VantorCrawlTest, AnalogResponse)
{
    const struct {
        float stick;
        float magnitude;
    } cases[] = {{0.05f, 0.05f}, {0.1f, 0.109f}, {0.5f, 0.325f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        mafStick[0] = 0.0f;
        mafStick[1] = c.stick;
        float x = 0.0f;
        float y = 0.0f;
        float magnitude = 0.0f;
        AsHero([&](Vantor&) { magnitude = Crawl().GetAnalogInput(x, y); });
        EXPECT_NEAR(magnitude, c.magnitude, 1e-5f) << c.stick;
        EXPECT_NEAR(y, -c.magnitude, 1e-5f) << c.stick;
    }
}

// Jumping while crawling detaches only where the crawl may not stay: on a
// crawlable surface the press does nothing; elsewhere the hero stands up
// from a floor and jumps off a wall; in player context 1 the swing press
// detaches too, in context 0 it does not.
TEST_F(VantorCrawlTest, WallToJumpDetachTable)
{
    constexpr uint32_t kJump = 53;
    constexpr uint32_t kSwing = 54;
    struct Case {
        const char* name;
        bool wall;
        bool notCrawlable;
        uint32_t context;
        uint32_t input;
        bool detaches;
        uint32_t state;
    } const cases[] = {
        {"crawlable floor", false, false, 0, kJump, false, 0},
        {"floor", false, true, 0, kJump, true, VantorCrawl::STATE_STANDUP},
        {"wall", true, true, 0, kJump, true, VantorCrawl::STATE_WALLTOJUMP},
        {"swing in context 1", true, true, 1, kSwing, true, VantorCrawl::STATE_WALLTOJUMP},
        {"swing in context 0", true, true, 0, kSwing, false, 0},
    };
    BuildCornerWorld();
    const uint32_t savedContext = PlayerData::smPlayerInfo.muiPlayerContext;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wall)
            EnterCrawl(BXVector3(0, 1, 0), BXVector3(0, 0, -1), BXVector3(0, 1, 0), VantorCrawl::STATE_WALLIDLE);
        else
            EnterCrawl(BXVector3(0, 0, -2), BXVector3(0, 1, 0), BXVector3(0, 0, 1), VantorCrawl::STATE_WALLIDLE);
        Crawl().SetNotCrawlable(c.notCrawlable);
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mInputsDown = {c.input};
        bool detached = false;
        AsHero([&](Vantor&) { detached = Crawl().CheckWallToJump(kfStep); });
        mInputsDown.clear();
        PlayerData::smPlayerInfo.muiPlayerContext = savedContext;
        EXPECT_EQ(detached, c.detaches);
        EXPECT_EQ(Crawl().GetNextState(0), c.detaches ? c.state : uint32_t(VantorCrawl::STATE_WALLIDLE));
        AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetGroundMove()); });
        Switch();
    }
}

// The wall idle's press puts the hero on the surface below him, except while
// the death module is next: then nothing is requested.
TEST_F(VantorCrawlTest, WallIdlePressEntersUnlessDying)
{
    for (const bool dying : {false, true}) {
        AsHero([&](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
        Crawl().SetWallNormal(BXVector3(0.0f, 1.0f, 0.0f));
        BXMatrix3 ori = BXMatrix3::sIdentity;
        const BXVector3 pos(0.0f, 0.0f, 0.0f);
        AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
        if (dying)
            AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetDeath(), Vantor::kMainSlot); });
        mafStick[1] = 0.0f;
        mInputsDown = {56};
        bool entered = false;
        AsHero([&](Vantor&) { entered = Crawl().CheckWallIdle(kfStep); });
        EXPECT_EQ(entered, !dying) << dying;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot) == &Crawl(), !dying) << dying;
        if (!dying) {
            EXPECT_EQ(Crawl().GetEntryState(), VantorCrawl::STATE_AIRTOWALL);
            EXPECT_EQ(Vec(Crawl().GetSurfacePos()), "(0.000 0.000 0.000)");
        }
        mInputsDown.clear();
    }
}

// While the death module is next, no entry hands the hero to the crawl:
// the walk onto a wall (in a dodge roll, so without a hold), the stick
// onto a wall from the air, the crawl asked for by the stick, both forced
// entries and the detach from the wall idle. Each of them does when the
// hero is not dying.
TEST_F(VantorCrawlTest, NoEntryWhileTheDeathModuleIsNext)
{
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray(in.rayVector);
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + ray * 0.5f;
        out.normal = -ray;
        out.collisionFlags = kCrawlable;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    const BXMatrix3 ori = BXMatrix3::sIdentity;
    const BXVector3 pos(0.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        bool fromWallIdle;
        std::function<void(VantorCrawl&)> entry;
    };
    const Case cases[] = {
        {"walk onto a wall in a dodge roll", false,
         [](VantorCrawl& crawl) {
             crawl.SetDodgeRollActive(true);
             crawl.CheckWalkToWall(kfStep);
             crawl.SetDodgeRollActive(false);
         }},
        {"stick onto a wall from the air", false,
         [this](VantorCrawl& crawl) {
             mBody.mVelocity = BUVector3(0.0f, -2.0f, 0.0f);
             crawl.SetStateTimer(1.0f);
             crawl.CheckWallStick(kfStep);
         }},
        {"the stick asks for the crawl", false, [](VantorCrawl& crawl) { crawl.CheckWallMove(kfStep); }},
        {"forced", false, [](VantorCrawl& crawl) { crawl.SetForceCrawl(true, kNoResourceHandle); }},
        {"forced with a frame", false,
         [&ori, &pos](VantorCrawl& crawl) { crawl.SetForceCrawlWithOri(&ori, &pos, true); }},
        {"detached from the wall idle", true, [](VantorCrawl& crawl) { crawl.ForceDetach(); }},
    };
    for (const Case& c : cases) {
        for (const bool dying : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (dying ? ", dying" : ""));
            AsHero([&](Vantor& hero) {
                hero.SetNextModule(c.fromWallIdle ? static_cast<BaseObject*>(&hero.GetWallIdle())
                                                  : static_cast<BaseObject*>(&hero.GetGroundMove()),
                                   Vantor::kMainSlot);
            });
            Switch();
            AsHero([&](Vantor&) { Crawl().SetForceCrawlWithOri(&ori, &pos, false); });
            if (dying)
                AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetDeath(), Vantor::kMainSlot); });
            PushForward();
            AsHero([&](Vantor&) { c.entry(Crawl()); });
            EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot),
                      dying ? static_cast<BaseObject*>(&mpHero->GetDeath()) : static_cast<BaseObject*>(&Crawl()));
            mafStick[1] = 0.0f;
            mBody.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
            AsHero([](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
            Switch();
        }
    }
}

// Walking into a grabbable wall: the stick held into it takes him onto it
// once the hold has passed (the long hold with the player's stick-time
// option), on the first step during a dodge roll.
TEST_F(VantorCrawlTest, WalkToWallHoldTable)
{
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray(in.rayVector);
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + ray * 0.5f;
        out.normal = -ray;
        out.collisionFlags = kCrawlable;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    struct Case {
        uint8_t stickTime;
        bool dodgeRoll;
        float held;
        bool enters;
        // When he enters: the hold that has to pass first (0: none).
        float hold;
    };
    const Case cases[] = {{0, false, 0.4f, false, 0.5f}, {0, false, 0.6f, true, 0.5f},  {0, false, 1.1f, true, 0.5f},
                          {1, false, 0.4f, false, 1.0f}, {1, false, 0.6f, false, 1.0f}, {1, false, 1.1f, true, 1.0f},
                          {0, true, 0.4f, true, 0.0f},   {1, true, 0.4f, true, 0.0f}};
    for (const Case& c : cases) {
        AsHero([&](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
        Switch();
        // A released stick clears the count of the case before.
        mafStick[1] = 0.0f;
        AsHero([&](Vantor&) { Crawl().CheckWalkToWall(kfStep); });
        PlayerData::smPlayerInfo.mbStickTime = c.stickTime;
        Crawl().SetDodgeRollActive(c.dodgeRoll);
        PushForward();
        uint32_t enteredAt = 0;
        const uint32_t steps = uint32_t(std::lround(c.held / kfStep));
        for (uint32_t step = 1; step <= steps && enteredAt == 0; ++step) {
            bool entered = false;
            AsHero([&](Vantor&) { entered = Crawl().CheckWalkToWall(kfStep); });
            enteredAt = entered ? step : 0;
        }
        const std::string name = "stick time " + std::to_string(c.stickTime) + " dodge " + std::to_string(c.dodgeRoll) +
                                 " held " + std::to_string(c.held);
        EXPECT_EQ(enteredAt != 0, c.enters) << name;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot) == &Crawl(), c.enters) << name;
        if (!c.enters)
            continue;
        // On the first step past the hold (within the steps' rounding).
        EXPECT_GT(enteredAt * kfStep, c.hold - kfStep * 0.5f) << name;
        EXPECT_LE(enteredAt * kfStep, c.hold + kfStep * 1.5f) << name;
        EXPECT_EQ(Crawl().GetEntryState(), VantorCrawl::STATE_AIRTOWALL) << name;
    }
    PlayerData::smPlayerInfo.mbStickTime = 0;
    Crawl().SetDodgeRollActive(false);
}

// Sticking to a wall from the air with the stick held into it: falling
// faster than 1 a second after 0.25 s, slower (or rising) only after 0.5 s.
// Rising with JUMP held never sticks and leaves the time already held as
// it was.
TEST_F(VantorCrawlTest, WallStickHoldTable)
{
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray(in.rayVector);
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + ray * 0.5f;
        out.normal = -ray;
        out.collisionFlags = kCrawlable;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    static constexpr uint32_t kJump = 53;
    static const std::set<uint32_t>* spDown = nullptr;
    static const float* spStick = nullptr;
    spDown = &mInputsDown;
    spStick = mafStick;
    gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
        if (index == kJump)
            return spDown->count(kJump) != 0 ? 1.0f : 0.0f;
        return index == 51 ? spStick[0] : index == 52 ? spStick[1] : 0.0f;
    };
    struct Case {
        const char* name;
        float fallSpeed;
        // Steps held with JUMP pressed after the first kHeldFirst steps.
        uint32_t jumpSteps;
        float hold;
    };
    constexpr uint32_t kHeldFirst = 6;
    constexpr uint32_t kMostSteps = 40;
    // Outdoors, where JUMP held while rising refuses the wall.
    const uint32_t savedContext = PlayerData::smPlayerInfo.muiPlayerContext;
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    const Case cases[] = {{"falling at 2", -2.0f, 0, 0.25f},
                          {"falling at 0.5", -0.5f, 0, 0.5f},
                          {"rising, JUMP held for a while", 2.0f, 6, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsHero([&](Vantor& hero) { hero.SetNextModule(&hero.GetFall(), Vantor::kMainSlot); });
        Switch();
        mafStick[1] = 0.0f;
        AsHero([&](Vantor&) { Crawl().CheckWallStick(kfStep); });
        mBody.mVelocity = BUVector3{0.0f, c.fallSpeed, 0.0f};
        PushForward();
        uint32_t held = 0;
        uint32_t enteredAt = 0;
        for (uint32_t step = 1; step <= kMostSteps && enteredAt == 0; ++step) {
            const bool jump = step > kHeldFirst && step <= kHeldFirst + c.jumpSteps;
            if (jump)
                mInputsDown.insert(kJump);
            else
                mInputsDown.erase(kJump);
            bool entered = false;
            AsHero([&](Vantor&) { entered = Crawl().CheckWallStick(kfStep); });
            EXPECT_FALSE(jump && entered) << step;
            held += jump ? 0 : 1;
            enteredAt = entered ? held : 0;
        }
        mInputsDown.erase(kJump);
        ASSERT_NE(enteredAt, 0u);
        // On the first step past the hold, counting only steps without JUMP.
        EXPECT_GT(enteredAt * kfStep, c.hold);
        EXPECT_LE(enteredAt * kfStep, c.hold + kfStep * 1.01f);
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &Crawl());
        EXPECT_EQ(Crawl().GetEntryState(), VantorCrawl::STATE_AIRTOWALL);
    }
    mBody.mVelocity = BUVector3{0.0f, 0.0f, 0.0f};
    PlayerData::smPlayerInfo.muiPlayerContext = savedContext;
}

// A camera that looks out of the wall refuses the walk onto it and starts
// the hold again: held 0.4 s refused, then 0.4 s more, he is still off it.
TEST_F(VantorCrawlTest, WalkToWallRefusedByTheCameraRestartsTheHold)
{
    static BXVector3 wallNormal;
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> uint32_t {
        const BXVector3 ray(in.rayVector);
        out.fraction = 0.5f;
        out.point = BXVector3(in.start) + ray * 0.5f;
        out.normal = -ray;
        wallNormal = -ray;
        wallNormal.TryNormalize();
        out.collisionFlags = kCrawlable;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return out.result;
    };
    AsHero([&](Vantor& hero) { hero.SetNextModule(&hero.GetGroundMove(), Vantor::kMainSlot); });
    Switch();
    PushForward();
    const uint32_t steps = uint32_t(std::lround(0.4f / kfStep));
    GOGameObj* camera = Plain();
    const GameObjHandle savedCamera = PlayerData::smPlayerInfo.mahCameras[0];
    PlayerData::smPlayerInfo.mahCameras[0] = camera->GetHandle();
    bool entered = false;
    AsHero([&](Vantor&) { entered = Crawl().CheckWalkToWall(kfStep); });
    // Looking out of the wall.
    camera->worldMatrix.SetRow(2, wallNormal);
    for (uint32_t step = 0; step < steps; ++step)
        AsHero([&](Vantor&) { entered = entered || Crawl().CheckWalkToWall(kfStep); });
    // Looking at it.
    camera->worldMatrix.SetRow(2, -wallNormal);
    for (uint32_t step = 0; step < steps; ++step)
        AsHero([&](Vantor&) { entered = entered || Crawl().CheckWalkToWall(kfStep); });
    EXPECT_FALSE(entered);
    // Past the hold from the restart, he goes onto it.
    for (uint32_t step = 0; step < steps && !entered; ++step)
        AsHero([&](Vantor&) { entered = Crawl().CheckWalkToWall(kfStep); });
    EXPECT_TRUE(entered);
    PlayerData::smPlayerInfo.mahCameras[0] = savedCamera;
}

} // namespace VantorCrawlTest_cpp
