// The hero's sixth course (a ROM of its own, written with the sample ROM):
// the input script tests/Integration/input/HeroCourse6.txt runs him into
// the building's wall, crawls him up and over it, runs him off its roof and
// swings him across the street onto the far building, runs him along its
// ledge, web-rushes him from the roof's far end to the lamp post's top,
// where he perches, drops him off it into the street and walks him into the
// vent duct, which he crawls through along its crawl spline and out of its
// far mouth onto the wall it opens in, where he clings with the wall-idle
// camera.
// - The game runs in this process on the virtual clock. Every 10 presented
//   frames, before that frame's physics step, the hero's position and main
//   module and the camera manager's active camera with its slot (priority
//   and layer) are taken and compared with
//   tests/Integration/golden/SampleHeroCourse6.txt: everything but the
//   positions exactly, positions within kTolerance. A run that differs
//   leaves its trace in SampleHeroCourse6.actual.txt in the test's working
//   folder; to approve a deliberate change, check that trace and copy it
//   over the golden file.
// - Whatever the golden file says: he crawls the wall with the crawl camera
//   following him and ends up on the roof, swings with the swing camera,
//   lands beyond the street and runs the ledge with the ledge camera,
//   has the lamp post's top registered as a web-rush target as he reaches
//   the far roof's end, rushes there with the rush camera (travelling
//   along the street, never jumping there in one frame, the view staying
//   close to him all the way) and perches on
//   the post's top (on it, not hanging on its side), drops into the street
//   and crawls on the vent's spline from its mouth to where its far end
//   comes into reach, climbs out of the far mouth and clings to the wall
//   beside it with the wall-idle camera; every anchor search of the swing
//   tests a bounded number of arcs.
// - The frames dumped as he goes show him as a player sees him: on the
//   wall with its face round him, in the swing over the street with the
//   far building ahead, on the ledge's strip and in the rush, up in the
//   air on the way to the lamp post.
// - The same course with the swing's tuning blocks renamed away: the swing
//   button is refused, he falls off the roof and lands, and nothing breaks.
// - The same course stopped in the street past the lamp post, where a
//   rush back leaps him backwards onto the post's top with the ROM's moves
//   and the rush-back camera.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "HeroTraceTest.h"
#include "PngPicture.h"
#include "host/host.h"

namespace SampleHeroCourse6Test_cpp {

namespace {

using namespace samplehero;
using namespace samplehero::course6;

constexpr const char* kScript = "input/HeroCourse6.txt";
constexpr const char* kGolden = "golden/SampleHeroCourse6.txt";
// He clings to the wall at the vent's far mouth from frame 440 on.
constexpr unsigned int kFrames = 500;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kTraceRows = kFrames / kTraceEvery - 1;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
// A hero standing on a surface is within this of its height.
constexpr float kStanding = 0.1f;
// The rush lifts him off the roof by its travels' height channels at most
// this much; from one physics step to the next it moves him this far at
// most (its fastest travel).
constexpr float kRushLift = 0.5f;
constexpr float kLongestRushStep = 0.6f;
// The rush camera follows him: its view stays this close to him all the
// way (the street is 60 long).
constexpr float kRushViewReach = 8.0f;
// Clinging to a wall after a climb from the floor, he is this close to it.
constexpr float kWallIdleReach = 1.0f;
// An anchor search tests the arc of the altitude it chose, of the one it
// chose again once, and of the fall-speed default: three arcs at most.
constexpr uint32_t kMostArcsASearch = 3;

// The course's colours as its light draws them on the upper screen, and
// how far a drawn pixel may stray from one per channel.
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kDrawnWall = {132, 110, 72};
constexpr Rgb kDrawnStreet = {36, 39, 42};
constexpr Rgb kDrawnFarFace = {56, 81, 110};
constexpr Rgb kDrawnLedge = {211, 169, 16};
constexpr Rgb kDrawnLampPost = {9, 100, 36};
constexpr Rgb kSky = {0, 0, 0};
constexpr int kDrawnTolerance = 16;
// The hero's suit as drawn (much red, little green), the pixels of it that
// show him, and how far the middle of his box may lie from the screen's
// (a share of its width and of its height): his cameras frame him.
constexpr uint8_t kSuitRedAtLeast = 140;
constexpr uint8_t kSuitGreenBelow = 40;
constexpr uint32_t kHeroPixels = 500;
constexpr float kFramedWithin = 0.3f;
// The bands round his box that frame checks read: beside him (each side),
// below his feet, and above his head (reaching out to each side).
constexpr int kBesideWidth = 30;
constexpr int kBelowHeight = 25;
constexpr int kAboveHeight = 60;
constexpr int kAboveSpread = 40;

enum Band_e { BAND_BESIDE, BAND_BELOW, BAND_ABOVE };

struct HeroBox {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    uint32_t pixels = 0;
};

const uint8_t* Pixel(const PngPicture& picture, int x, int y)
{
    return &picture.rgb[(size_t(y) * picture.width + size_t(x)) * PngPicture::kChannels];
}

bool IsSuit(const uint8_t* c)
{
    return c[0] >= kSuitRedAtLeast && c[1] < kSuitGreenBelow;
}

HeroBox FindHero(const PngPicture& picture)
{
    HeroBox box;
    box.x0 = int(picture.width);
    box.y0 = int(picture.height);
    for (int y = 0; y < int(picture.height); ++y)
        for (int x = 0; x < int(picture.width); ++x)
            if (IsSuit(Pixel(picture, x, y))) {
                ++box.pixels;
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

// Pixels of the rectangle [x0, x1) x [y0, y1), clipped to the picture:
// how many there are and how many are drawn in the colour.
struct Tally {
    uint32_t matching = 0, all = 0;
};

void Add(const PngPicture& picture, int x0, int x1, int y0, int y1, const Rgb& colour, Tally& tally)
{
    for (int y = std::max(0, y0); y < std::min(int(picture.height), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(int(picture.width), x1); ++x) {
            const uint8_t* c = Pixel(picture, x, y);
            bool near = true;
            for (size_t i = 0; i < colour.size(); ++i)
                near = near && std::abs(int(c[i]) - int(colour[i])) <= kDrawnTolerance;
            tally.matching += near ? 1 : 0;
            ++tally.all;
        }
}

// The share of a band round his box drawn in the colour.
float BandShare(const PngPicture& picture, const HeroBox& box, Band_e band, const Rgb& colour)
{
    Tally tally;
    switch (band) {
    case BAND_BESIDE:
        Add(picture, box.x0 - kBesideWidth, box.x0, box.y0, box.y1 + 1, colour, tally);
        Add(picture, box.x1 + 1, box.x1 + 1 + kBesideWidth, box.y0, box.y1 + 1, colour, tally);
        break;
    case BAND_BELOW:
        Add(picture, box.x0, box.x1 + 1, box.y1 + 1, box.y1 + 1 + kBelowHeight, colour, tally);
        break;
    case BAND_ABOVE:
        Add(picture, box.x0 - kAboveSpread, box.x1 + 1 + kAboveSpread, box.y0 - kAboveHeight, box.y0, colour, tally);
        break;
    }
    return tally.all == 0 ? 0.0f : float(tally.matching) / float(tally.all);
}

struct CourseRow {
    int64_t frame = 0;
    BUVector3 at;
    uint32_t module = herotrace::kNoModule;
    std::string camera = "none";
    uint32_t priority = 0;
    uint32_t layer = 0;
};

std::string Text(const CourseRow& row)
{
    char text[200];
    std::snprintf(text, sizeof text, "frame %lld at %.3f %.3f %.3f module %u camera %s slot %u %u\n",
                  static_cast<long long>(row.frame), row.at.x, row.at.y, row.at.z, row.module, row.camera.c_str(),
                  row.priority, row.layer);
    return text;
}

bool Parse(const std::string& line, CourseRow& row)
{
    long long frame = 0;
    char camera[32] = {};
    const int read = std::sscanf(line.c_str(), "frame %lld at %f %f %f module %u camera %31s slot %u %u", &frame,
                                 &row.at.x, &row.at.y, &row.at.z, &row.module, camera, &row.priority, &row.layer);
    row.frame = frame;
    row.camera = camera;
    return read == 8;
}

bool Near(const BUVector3& a, const BUVector3& b)
{
    return herotrace::Near(a, b, kTolerance);
}

// Same frames, modules and cameras; positions within the tolerance.
bool Matches(const std::string& actual, const std::string& golden)
{
    return herotrace::MatchRows<CourseRow>(actual, golden, Parse, [](const CourseRow& a, const CourseRow& g) {
        return a.frame == g.frame && a.module == g.module && a.camera == g.camera && a.priority == g.priority &&
               a.layer == g.layer && Near(a.at, g.at);
    });
}

const GOGameObj* Object(GameObjHandle handle)
{
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

// The rig's cameras by name; "none" for no object.
std::string CameraName(GameObjHandle handle)
{
    const GOGameObj* object = Object(handle);
    if (object == nullptr)
        return "none";
    switch (object->nameCrc) {
    case cameras::kGroundName:
        return "ground";
    case cameras::kJumpName:
        return "jump";
    case cameras::kFallName:
        return "fall";
    case cameras::kTransitionName:
        return "transition";
    case cameras::kLedgeRunName:
        return "ledgerun";
    case cameras::kWebSwingName:
        return "webswing";
    case cameras::kCrawlName:
        return "crawl";
    case VantorWebRush::kRushCameraName:
        return "webrush";
    case VantorWallIdle::kCameraName:
        return "wallidle";
    case VantorCrawl::kVentExitCameraName:
        return "ventexit";
    case VantorWebRushBack::kCameraName:
        return "webrushback";
    default:
        return "other";
    }
}

const CameraManager* TheManager()
{
    const GOGameObj* object = Object(CameraManager::smhMyHandle);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const CameraManager*>(object->logicInstances->GetLogic());
}

Vantor* Hero()
{
    const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<Vantor*>(object->logicInstances->GetLogic());
}

// The swing's arc tests, counted between two physics steps; each goes on
// to the engine's own.
struct ArcCount {
    using ArcFn = decltype(APIPhysic::TestArcCircleCollision_Deprecated);
    static inline ArcFn smEngine = nullptr;
    static inline uint32_t smThisStep = 0;

    static bool Count(const TestArcCircleCollisionInputData& in, float& distance, BUVector3& point)
    {
        ++smThisStep;
        return smEngine(in, distance, point);
    }
};

class SampleHeroCourse6Test : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_HERO_COURSE6_DIR; }
    std::string Script() const override { return kScript; }

    void SetUp() override
    {
        HeroTraceTest::SetUp();
        host::SystemAllocationScope system;
        host::Config().dumpFramesDir = Root() + "/frames";
        host::Config().dumpEvery = kTraceEvery;
        host::Config().dumpFrom = 0;
    }

    void TearDown() override
    {
        {
            host::SystemAllocationScope system;
            host::Config().dumpFramesDir.clear();
        }
        ArcCount::smEngine = nullptr;
        ArcCount::smThisStep = 0;
        HeroTraceTest::TearDown();
    }

    // The upper screen as dumped at a traced frame.
    PngPicture Upper(int64_t frame) const
    {
        char name[48];
        std::snprintf(name, sizeof name, "/frames/frame_%06lld_upper.png", static_cast<long long>(frame));
        PngPicture picture;
        EXPECT_TRUE(picture.Read(Root() + name)) << name;
        return picture;
    }

    // Every physics step is watched; a row is taken on the first step of
    // every tenth frame.
    void OnPhysicsStep() override { Watch(); }

    void OnFrame(int64_t frame) override
    {
        herotrace::SampleRow(frame, kTraceEvery, kTraceRows, mRows, mTrace, [](CourseRow& row) { Take(row); });
        if (mLampPostListedFrom < 0 && LampPostListed())
            mLampPostListedFrom = frame;
    }

    // Whether a table of the web-rush ghost manager lists the lamp post's top.
    static bool LampPostListed()
    {
        const GameObjHandle top = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(kLampPostTopName));
        if (top == kNoGameObjHandle)
            return false;
        for (const PackageInteractiveObject& table : WebRushGhostManager::GetInteractiveObjects())
            for (uint32_t i = 0; i < table.Count; ++i)
                if (table.Items[i].Object == top)
                    return true;
        return false;
    }

    void Watch()
    {
        if (gpAPIPhysic != nullptr && ArcCount::smEngine == nullptr) {
            ArcCount::smEngine = gpAPIPhysic->TestArcCircleCollision_Deprecated;
            gpAPIPhysic->TestArcCircleCollision_Deprecated = &ArcCount::Count;
        }
        mMostArcs = std::max(mMostArcs, ArcCount::smThisStep);
        mArcs += ArcCount::smThisStep;
        ArcCount::smThisStep = 0;
        Vantor* hero = Hero();
        const CameraManager* manager = TheManager();
        if (hero == nullptr || manager == nullptr)
            return;
        mSwingTuned = mSwingTuned || hero->GetWebSwing().HasParams();
        const uint32_t module = hero->GetCurrentMainModuleType();
        WatchRush(module, manager->GetActiveCamera());
        if (hero->GetCrawl().IsSplineMode())
            WatchSplineCrawl();
        mModules.insert(module);
        mCamerasIn[module].insert(CameraName(manager->GetActiveCamera()));
    }

    // The longest move between two physics steps of the rush, and the
    // farthest the view got from him meanwhile.
    void WatchRush(uint32_t module, GameObjHandle camera)
    {
        const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
        if (object == nullptr)
            return;
        const BUVector3 at = object->worldMatrix.GetRow(3);
        const auto distance = [](const BUVector3& a, const BUVector3& b) {
            const BUVector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
            return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        };
        if (module == Vantor::VNMODULE_WEBRUSH && mRushing)
            mLongestRushStep = std::max(mLongestRushStep, distance(at, mRushAt));
        const GOGameObj* view = Object(camera);
        if (module == Vantor::VNMODULE_WEBRUSH && view != nullptr)
            mFarthestRushView = std::max(mFarthestRushView, distance(view->worldMatrix.GetRow(3), at));
        mRushing = module == Vantor::VNMODULE_WEBRUSH;
        mRushAt = at;
    }

    // Where he crawled on a crawl spline: the nearest and farthest along
    // the street, and his height there.
    void WatchSplineCrawl()
    {
        const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
        if (object == nullptr)
            return;
        const BUVector3 at = object->worldMatrix.GetRow(3);
        mSplineCrawlFrom = std::min(mSplineCrawlFrom, at.z);
        mSplineCrawlTo = std::max(mSplineCrawlTo, at.z);
        mSplineCrawlHighest = std::max(mSplineCrawlHighest, std::fabs(at.y - kFloorY));
    }

    static void Take(CourseRow& row)
    {
        const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
        if (object != nullptr)
            row.at = object->worldMatrix.GetRow(3);
        if (const Vantor* hero = Hero())
            row.module = hero->GetCurrentMainModuleType();
        if (const CameraManager* manager = TheManager()) {
            row.camera = CameraName(manager->GetActiveCamera());
            row.priority = manager->GetRecord().muiPriority;
            row.layer = manager->GetRecord().muiLayer;
        }
    }

    // The first traced row from `from` on with this module, or null.
    const CourseRow* FirstIn(uint32_t module, int64_t from = 0) const
    {
        for (const CourseRow& row : mRows)
            if (row.frame >= from && row.module == module)
                return &row;
        return nullptr;
    }

    std::vector<CourseRow> mRows;
    std::string mTrace;
    std::set<uint32_t> mModules;
    std::map<uint32_t, std::set<std::string>> mCamerasIn;
    float mSplineCrawlFrom = std::numeric_limits<float>::max();
    float mSplineCrawlTo = std::numeric_limits<float>::lowest();
    float mSplineCrawlHighest = 0.0f;
    uint32_t mMostArcs = 0;
    uint32_t mArcs = 0;
    bool mSwingTuned = false;
    int64_t mLampPostListedFrom = -1;
    bool mRushing = false;
    BUVector3 mRushAt;
    float mLongestRushStep = 0.0f;
    float mFarthestRushView = 0.0f;
};

TEST_F(SampleHeroCourse6Test, HeCrawlsSwingsRunsTheLedgeRushesAndPerchesAsTheGoldenTraceSays)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    goldentext::Expect(mTrace, kGolden, "SampleHeroCourse6.actual.txt", Matches);

    // Up the wall with the crawl camera, and onto the roof.
    const CourseRow* crawl = FirstIn(Vantor::VNMODULE_CRAWL);
    ASSERT_NE(crawl, nullptr) << mTrace;
    EXPECT_TRUE(mCamerasIn[Vantor::VNMODULE_CRAWL].count("crawl")) << mTrace;
    const CourseRow* roof = FirstIn(Vantor::VNMODULE_GROUNDMOVE, crawl->frame);
    ASSERT_NE(roof, nullptr) << mTrace;
    EXPECT_NEAR(roof->at.y, kWallBuilding.top, kStanding);
    // Across the street on the web line, with the swing camera; every
    // anchor search stayed within its bound.
    const CourseRow* swing = FirstIn(Vantor::VNMODULE_WEBSWING, roof->frame);
    ASSERT_NE(swing, nullptr) << mTrace;
    EXPECT_TRUE(mCamerasIn[Vantor::VNMODULE_WEBSWING].count("webswing")) << mTrace;
    EXPECT_GT(swing->at.z, kWallBuilding.maxZ);
    EXPECT_TRUE(mSwingTuned);
    EXPECT_GT(mArcs, 0u);
    EXPECT_LE(mMostArcs, kMostArcsASearch);
    // Along the ledge on the far roof, with the ledge camera: standing on
    // it, and carried along it.
    std::vector<const CourseRow*> ledge;
    for (const CourseRow& row : mRows)
        if (row.frame > swing->frame && row.module == Vantor::VNMODULE_LEDGERUN &&
            std::fabs(row.at.y - kFarBuilding.top) <= kStanding && std::fabs(row.at.x - kLedgeX) <= kLedgeHalfWidth)
            ledge.push_back(&row);
    ASSERT_FALSE(ledge.empty()) << mTrace;
    EXPECT_TRUE(mCamerasIn[Vantor::VNMODULE_LEDGERUN].count("ledgerun")) << mTrace;
    const CourseRow* off = FirstIn(Vantor::VNMODULE_GROUNDMOVE, ledge.front()->frame);
    ASSERT_NE(off, nullptr) << mTrace;
    EXPECT_GT(off->at.z, ledge.front()->at.z);
    // The lamp post's top became a web-rush target of the ghost manager's
    // own table only once he reached the far roof's end.
    ASSERT_GE(mLampPostListedFrom, 0) << mTrace;
    const CourseRow* listed = nullptr;
    for (const CourseRow& row : mRows)
        if (row.frame >= mLampPostListedFrom && listed == nullptr)
            listed = &row;
    ASSERT_NE(listed, nullptr) << mTrace;
    EXPECT_GE(listed->at.z, kRushTargetsZoneMinZ) << mTrace;
    // The rush from the roof's end, with the rush camera, over the street
    // a step at a time (the travels' channels and the arrival's cue time
    // it), onto the post's top and perched there.
    const CourseRow* rush = FirstIn(Vantor::VNMODULE_WEBRUSH, listed->frame);
    ASSERT_NE(rush, nullptr) << mTrace;
    EXPECT_NEAR(rush->at.y, kFarBuilding.top, kStanding + kRushLift) << mTrace;
    EXPECT_TRUE(mCamerasIn[Vantor::VNMODULE_WEBRUSH].count("webrush")) << mTrace;
    EXPECT_LE(mLongestRushStep, kLongestRushStep) << mTrace;
    EXPECT_GT(mFarthestRushView, 0.0f) << mTrace;
    EXPECT_LE(mFarthestRushView, kRushViewReach) << mTrace;
    const CourseRow* perch = FirstIn(Vantor::VNMODULE_PERCH, rush->frame);
    ASSERT_NE(perch, nullptr) << mTrace;
    const BUVector3 top(kLampPost[0], kLampPost[1] + kLampPostHeight, kLampPost[2]);
    EXPECT_NEAR(perch->at.x, top.x, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.y, top.y, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.z, top.z, kStanding) << mTrace;
    // Into the vent from its zone and through it on its crawl spline, on
    // the street, past the duct's middle, until the spline's far end (a
    // vent mouth) comes into reach while he is still inside.
    const CourseRow* vent = FirstIn(Vantor::VNMODULE_CRAWL, perch->frame);
    ASSERT_NE(vent, nullptr) << mTrace;
    EXPECT_NEAR(vent->at.y, kFloorY, kStanding);
    EXPECT_LT(mSplineCrawlFrom, kVentMinZ) << mTrace;
    EXPECT_GT(mSplineCrawlTo, (kVentMinZ + kVentMaxZ) / 2) << mTrace;
    EXPECT_LE(mSplineCrawlTo, kVentMaxZ) << mTrace;
    EXPECT_LE(mSplineCrawlHighest, kStanding) << mTrace;
    // Out of the far mouth onto the wall it opens in: clinging beside the
    // mouth in front of the wall's face, with the wall-idle camera, to the
    // end of the run.
    const CourseRow* cling = FirstIn(Vantor::VNMODULE_WALLIDLE, vent->frame);
    ASSERT_NE(cling, nullptr) << mTrace;
    EXPECT_GT(std::fabs(cling->at.x - kVentX), kVentMouthHalfWidth) << mTrace;
    EXPECT_GT(cling->at.z, kVentMaxZ + kVentFaceDepth) << mTrace;
    EXPECT_LT(cling->at.z, kVentMaxZ + kVentFaceDepth + kWallIdleReach) << mTrace;
    for (const CourseRow& row : mRows)
        if (row.frame >= cling->frame) {
            EXPECT_EQ(row.module, Vantor::VNMODULE_WALLIDLE) << row.frame;
            EXPECT_EQ(row.camera, "wallidle") << row.frame;
            EXPECT_EQ(row.priority, VantorWallIdle::kCamPriority) << row.frame;
        }

    // The frames as a player sees them: halfway up the wall, its face all
    // round him; at the swing's start, over the street with the far
    // building's face ahead; on the ledge, its strip under his feet; in
    // the rush over the street, nothing but sky beside him and the lamp
    // post's top below.
    const CourseRow* wall = nullptr;
    const CourseRow* rushing = nullptr;
    for (const CourseRow& row : mRows) {
        if (wall == nullptr && row.module == Vantor::VNMODULE_CRAWL && row.at.y > kWallBuilding.top / 4 &&
            row.at.y < kWallBuilding.top * 3 / 4)
            wall = &row;
        if (rushing == nullptr && row.module == Vantor::VNMODULE_WEBRUSH && row.at.z > kFarBuilding.maxZ)
            rushing = &row;
    }
    ASSERT_NE(wall, nullptr) << mTrace;
    ASSERT_NE(rushing, nullptr) << mTrace;
    struct FrameCheck {
        const char* what;
        const CourseRow* row;
        Band_e band;
        Rgb colour;
        float share;
    };
    const FrameCheck checks[] = {{"on the wall", wall, BAND_BESIDE, kDrawnWall, 0.9f},
                                 {"in the swing", swing, BAND_BESIDE, kDrawnStreet, 0.9f},
                                 {"in the swing", swing, BAND_ABOVE, kDrawnFarFace, 0.25f},
                                 {"on the ledge", ledge.front(), BAND_BELOW, kDrawnLedge, 0.2f},
                                 {"in the rush", rushing, BAND_BESIDE, kSky, 0.9f},
                                 {"in the rush", rushing, BAND_BELOW, kDrawnLampPost, 0.05f}};
    for (const FrameCheck& check : checks) {
        SCOPED_TRACE(std::string(check.what) + ", frame " + std::to_string(check.row->frame));
        const PngPicture picture = Upper(check.row->frame);
        ASSERT_GT(picture.width, 0u);
        const HeroBox hero = FindHero(picture);
        EXPECT_GE(hero.pixels, kHeroPixels);
        EXPECT_NEAR((hero.x0 + hero.x1) / 2.0f, picture.width / 2.0f, picture.width * kFramedWithin);
        EXPECT_NEAR((hero.y0 + hero.y1) / 2.0f, picture.height / 2.0f, picture.height * kFramedWithin);
        EXPECT_GE(BandShare(picture, hero, check.band, check.colour), check.share);
    }
}

// The course's package with the swing's tuning blocks renamed: the hero
// finds none of them.
class SampleHeroCourse6WithoutSwingTest : public SampleHeroCourse6Test {
protected:
    void SetUp() override
    {
        SampleHeroCourse6Test::SetUp();
        romwriter::Bytes package;
        ASSERT_TRUE(ReadFile(RomDir() + "/Data/Main.pak", package));
        for (const char* name : {kSwingPendulumName, kSwingAltitudeName, kSwingAngleName})
            ASSERT_GT(Rename(package, BUCRCGenerate(name)), 0u) << name;
        ASSERT_GT(Rename(package, VantorWebSwing::kArgsName), 0u);
        ASSERT_TRUE(WriteRom("Data/Main.pak", package));
    }

    // Every little-endian copy of the name turned into another name; the
    // copies' count.
    static uint32_t Rename(romwriter::Bytes& package, uint32_t name)
    {
        uint8_t bytes[sizeof name];
        std::memcpy(bytes, &name, sizeof name);
        const uint32_t other = ~name;
        uint32_t renamed = 0;
        for (auto at = package.begin();
             (at = std::search(at, package.end(), bytes, bytes + sizeof name)) != package.end(); ++renamed)
            at = std::copy_n(reinterpret_cast<const uint8_t*>(&other), sizeof other, at);
        return renamed;
    }
};

TEST_F(SampleHeroCourse6WithoutSwingTest, TheSwingIsRefusedAndHeFallsToTheStreet)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    EXPECT_FALSE(mSwingTuned);
    EXPECT_FALSE(mModules.count(Vantor::VNMODULE_WEBSWING)) << mTrace;
    EXPECT_EQ(mArcs, 0u);
    // He fell off the roof's far edge and stands in the street.
    const CourseRow& last = mRows.back();
    EXPECT_EQ(last.module, Vantor::VNMODULE_GROUNDMOVE) << mTrace;
    EXPECT_NEAR(last.at.y, kFloorY, kStanding) << mTrace;
    EXPECT_GT(last.at.z, kWallBuilding.maxZ) << mTrace;
}

// The same course with the rush button held at the far roof's end: the
// selector slows time for its targeting, shows its markers from the ROM's
// marker model and overlay, and the release rushes him to the selection.
class SampleHeroCourse6HoldTest : public SampleHeroCourse6Test {
protected:
    // The release at frame 340, the perch some 50 frames later.
    static constexpr unsigned kHoldFrames = 440;
    // The ROM's targeting time without upgrades.
    static constexpr float kSelectTime = 2.0f;

    unsigned Frames() const override { return kHoldFrames; }
    std::string Script() const override { return "input/HeroCourse6Hold.txt"; }

    void OnPhysicsStep() override
    {
        SampleHeroCourse6Test::OnPhysicsStep();
        Vantor* hero = Hero();
        if (hero == nullptr)
            return;
        const VantorWebRushSelector& selector = hero->GetWebRushSelector();
        if (selector.GetCurrentState(0) != VantorWebRushSelector::STATE_TARGETSELECT)
            return;
        mTargeted = true;
        mSelectDuration = selector.GetSelectDuration();
        mOverlay = selector.GetSelectedOverlay();
        uint32_t valid = 0;
        for (const WebRushGhost& candidate : selector.GetCandidates())
            valid += candidate.IsValid() ? 1u : 0u;
        mCandidates = std::max(mCandidates, valid);
    }

    bool mTargeted = false;
    float mSelectDuration = 0.0f;
    GameObjHandle mOverlay = kNoGameObjHandle;
    uint32_t mCandidates = 0;
};

TEST_F(SampleHeroCourse6HoldTest, AHeldRushTargetsWithTheRomsMarkersAndRushesOnRelease)
{
    ASSERT_TRUE(RunEngine());
    EXPECT_TRUE(mTargeted) << mTrace;
    EXPECT_FLOAT_EQ(mSelectDuration, kSelectTime);
    EXPECT_NE(mOverlay, kNoGameObjHandle);
    EXPECT_EQ(mCandidates, 1u);
    const CourseRow* rush = FirstIn(Vantor::VNMODULE_WEBRUSH);
    ASSERT_NE(rush, nullptr) << mTrace;
    const CourseRow* perch = FirstIn(Vantor::VNMODULE_PERCH, rush->frame);
    ASSERT_NE(perch, nullptr) << mTrace;
    const BUVector3 top(kLampPost[0], kLampPost[1] + kLampPostHeight, kLampPost[2]);
    EXPECT_NEAR(perch->at.x, top.x, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.y, top.y, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.z, top.z, kStanding) << mTrace;
}

// The rush-back input, pressed for the player between two frames: the
// sample pad carries no button for it.
struct RushBackPress {
    using DownFn = decltype(APIInput::IsInputDown);
    static inline DownFn smEngine = nullptr;
    static inline bool smPressed = false;

    static bool IsInputDown(uint32_t index, uint32_t mask)
    {
        if (smPressed && index == VantorWebRushSelector::kInputWebRushBack)
            return true;
        return smEngine(index, mask);
    }
};

// The same course, stopped in the street past the lamp post after the
// drop off its top; there the rush back is pressed: the ghost manager's
// search finds the post's rush-back target behind him, and the ROM's
// rush-back moves carry him onto it, the rush-back camera following him,
// where he perches again.
class SampleHeroCourse6RushBackTest : public SampleHeroCourse6Test {
protected:
    // He stands in the street from frame 410; the press, then the perch
    // some 30 frames later.
    static constexpr int64_t kPressFrom = 420;
    static constexpr int64_t kPressTo = 424;
    static constexpr unsigned kBackFrames = 480;

    unsigned Frames() const override { return kBackFrames; }
    std::string Script() const override { return "input/HeroCourse6Back.txt"; }

    void TearDown() override
    {
        if (RushBackPress::smEngine != nullptr && gpAPIInput != nullptr)
            gpAPIInput->IsInputDown = RushBackPress::smEngine;
        RushBackPress::smEngine = nullptr;
        RushBackPress::smPressed = false;
        SampleHeroCourse6Test::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        SampleHeroCourse6Test::OnFrame(frame);
        if (gpAPIInput != nullptr && RushBackPress::smEngine == nullptr) {
            RushBackPress::smEngine = gpAPIInput->IsInputDown;
            gpAPIInput->IsInputDown = &RushBackPress::IsInputDown;
        }
        RushBackPress::smPressed = frame >= kPressFrom && frame < kPressTo;
    }

    void OnPhysicsStep() override
    {
        SampleHeroCourse6Test::OnPhysicsStep();
        Vantor* hero = Hero();
        if (hero == nullptr || hero->GetCurrentMainModuleType() != Vantor::VNMODULE_WEBRUSHBACK)
            return;
        const VantorWebRushBack& back = hero->GetWebRushBack();
        mInMove = back.GetInMove();
        mLandingMove = back.GetLandingMove();
        mPathEnd = back.GetPathEnd();
        const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
        if (object != nullptr)
            mBackPath.push_back(object->worldMatrix.GetRow(3));
    }

    VantorWebRushBack::WebRushBackMoveInfo mInMove;
    VantorWebRushBack::WebRushBackMoveInfo mLandingMove;
    BXVector3 mPathEnd;
    std::vector<BUVector3> mBackPath;
};

TEST_F(SampleHeroCourse6RushBackTest, TheRushBackLeapsHimOntoTheLampPostBehindHim)
{
    ASSERT_TRUE(RunEngine());
    // Stopped in the street past the post before the press.
    const CourseRow* before = nullptr;
    for (const CourseRow& row : mRows)
        if (row.frame < kPressFrom)
            before = &row;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->module, Vantor::VNMODULE_GROUNDMOVE) << mTrace;
    EXPECT_NEAR(before->at.y, kFloorY, kStanding) << mTrace;
    EXPECT_GT(before->at.z, kLampPost[2]) << mTrace;
    // The rush back ran from the ground with the ROM's leap and its perch
    // landing, to the post's top, backwards along the street all the way.
    ASSERT_FALSE(mBackPath.empty()) << mTrace;
    EXPECT_EQ(mInMove.meLandType, uint32_t(VantorWebRushBack::LAND_GROUND));
    EXPECT_NE(mInMove.mhAnimCue, kNoResourceHandle);
    EXPECT_GT(mInMove.mfAnimDuration, 0.0f);
    EXPECT_EQ(mLandingMove.meLandType, uint32_t(VantorWebRushBack::LAND_PERCH));
    EXPECT_NE(mLandingMove.mhAnimCue, kNoResourceHandle);
    const BUVector3 top(kLampPost[0], kLampPost[1] + kLampPostHeight, kLampPost[2]);
    EXPECT_NEAR(mPathEnd.x, top.x, kStanding);
    EXPECT_NEAR(mPathEnd.y, top.y, kStanding);
    EXPECT_NEAR(mPathEnd.z, top.z, kStanding);
    EXPECT_GT(mBackPath.size(), 2u);
    for (size_t i = 1; i < mBackPath.size(); ++i)
        EXPECT_LE(mBackPath[i].z, mBackPath[i - 1].z + kTolerance) << i;
    // The ROM's rush-back camera took the view while he travelled.
    EXPECT_TRUE(mCamerasIn[Vantor::VNMODULE_WEBRUSHBACK].count("webrushback")) << mTrace;
    // Perched on the post's top once more.
    const CourseRow* perch = FirstIn(Vantor::VNMODULE_PERCH, kPressFrom);
    ASSERT_NE(perch, nullptr) << mTrace;
    EXPECT_NEAR(perch->at.x, top.x, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.y, top.y, kStanding) << mTrace;
    EXPECT_NEAR(perch->at.z, top.z, kStanding) << mTrace;
}

// The same course on from the wall idle beside the vent's far mouth: the
// stick starts him crawling on the wall, the mouth beside him takes him
// (the crawl's vent entry) and he crawls back into the duct.
class SampleHeroCourse6VentTest : public SampleHeroCourse6Test {
protected:
    // The stick at frame 470; the vent entry some 15 frames later.
    static constexpr unsigned kVentFrames = 520;
    static constexpr int64_t kStickFrom = 470;

    unsigned Frames() const override { return kVentFrames; }
    std::string Script() const override { return "input/HeroCourse6Vent.txt"; }

    void OnPhysicsStep() override
    {
        SampleHeroCourse6Test::OnPhysicsStep();
        Vantor* hero = Hero();
        const GOGameObj* object = Object(PlayerData::smPlayerInfo.mhHero);
        if (hero == nullptr || object == nullptr || hero->GetCurrentMainModuleType() != Vantor::VNMODULE_CRAWL)
            return;
        const uint32_t state = hero->GetCrawl().GetCurrentState(0);
        if (state == VantorCrawl::STATE_WALLTOVENT) {
            mEnteredVent = true;
            return;
        }
        if (mEnteredVent)
            mInDuct.push_back(object->worldMatrix.GetRow(3));
    }

    bool mEnteredVent = false;
    std::vector<BUVector3> mInDuct;
};

TEST_F(SampleHeroCourse6VentTest, FromTheWallIdleHeCrawlsBackIntoTheVent)
{
    ASSERT_TRUE(RunEngine());
    // Clinging beside the mouth before the stick.
    const CourseRow* cling = FirstIn(Vantor::VNMODULE_WALLIDLE);
    ASSERT_NE(cling, nullptr) << mTrace;
    EXPECT_LT(cling->frame, kStickFrom) << mTrace;
    // The crawl's vent entry, then (from the step after the one that ends
    // the entry at the mouth) on the duct's floor inside it, crawling away
    // from the far mouth.
    EXPECT_TRUE(mEnteredVent) << mTrace;
    ASSERT_GT(mInDuct.size(), 2u) << mTrace;
    mInDuct.erase(mInDuct.begin());
    for (const BUVector3& at : mInDuct) {
        EXPECT_NEAR(at.y, kFloorY, kStanding) << at.z;
        EXPECT_LT(std::fabs(at.x - kVentX), kVentHalfWidth) << at.z;
        EXPECT_GT(at.z, kVentMinZ) << at.z;
        EXPECT_LT(at.z, kVentMaxZ + kVentFaceDepth) << at.z;
    }
    EXPECT_LT(mInDuct.back().z, kVentMaxZ) << mTrace;
    EXPECT_LT(mInDuct.back().z, mInDuct.front().z) << mTrace;
}

} // namespace

} // namespace SampleHeroCourse6Test_cpp
