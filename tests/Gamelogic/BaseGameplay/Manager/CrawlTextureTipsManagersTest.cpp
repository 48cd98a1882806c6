/*
 * Tests two managers that other code reaches through static members: one keeps a list of splines
 * and finds one near a point, the other lends out a single dynamic texture. Both run against
 * replaced engine services, a spline function table that answers from a map of shapes and texture
 * hooks that number and record textures. The replacements must be in place before a manager is
 * built and stay until the base teardown has ended or, for the splines, until just before it.
 * Static lists and handles are cleared afterwards so that tests stay independent.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "support/DynamicTextureHooks.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace CrawlTextureTipsManagersTest_cpp {

namespace {

// A spline as the test spline table sees it: its bounding sphere and the
// nearest point it reports for any query.
struct SplineShape {
    BXVector3 centre;
    float radius;
    BXVector3 nearest;
    float param;
};

// The table's functions are lambdas without captures, so they can't reach the fixture object. They
// find the shapes through the static pointer, which is valid only between SetUp and TearDown.
class CrawlSplineManagerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        sShapes = &mShapes;
        // The engine's own table is kept so that TearDown can put it back. The pointer is global
        // and would otherwise go on pointing into a destroyed fixture.
        mpPrevious = gpAPIBSpline;
        mTable.GetBSphere = [](GameObjHandle spline, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = (*sShapes)[spline].centre;
            *radius = (*sShapes)[spline].radius;
        };
        mTable.GetNearestPoint = [](GameObjHandle spline, GetObjParams*, unsigned int, const BUVector3&,
                                    BUVector3* nearest, BUVector3*) {
            *nearest = (*sShapes)[spline].nearest;
            return (*sShapes)[spline].param;
        };
        gpAPIBSpline = &mTable;
    }

    void TearDown() override
    {
        gpAPIBSpline = mpPrevious;
        sShapes = nullptr;
        UtilityObjFixture::TearDown();
        CrawlSplineManager::smhSplines.Clear();
        Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = kNoGameObjHandle;
    }

    GameObjHandle Spline(const SplineShape& shape)
    {
        // A real object is built for each spline because the manager's search also looks at
        // whether the object is active.
        const GameObjHandle handle = Built("spline")->GetHandle();
        mShapes[handle] = shape;
        return handle;
    }

    static void Add(GOGameObj* manager, GameObjHandle spline)
    {
        Send(manager, CrawlSplineManager::kMsgAddSpline, &spline);
    }

    static inline std::map<GameObjHandle, SplineShape>* sShapes = nullptr;
    std::map<GameObjHandle, SplineShape> mShapes;
    APIBSpline mTable{};
    APIBSpline* mpPrevious = nullptr;
};

TEST_F(CrawlSplineManagerTest, ClaimsItsSlotAndGivesItBack)
{
    GOGameObj* manager = Game("CrawlSplineManager");
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CRAWLSPLINE], manager->GetHandle());
    EXPECT_FALSE(GLAPIGameObj::IsActive(manager->GetHandle(), nullptr));
    Instance(manager)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CRAWLSPLINE], kNoGameObjHandle);
}

// The first listed spline that qualifies wins, even when a later one is
// nearer; a spline whose sphere is out of reach or whose nearest point is
// too far does not qualify, nor an inactive one.
TEST_F(CrawlSplineManagerTest, GetSplineReturnsTheFirstQualifyingInListOrder)
{
    GOGameObj* manager = Game("CrawlSplineManager");
    // The nearest point is at distance 0, so only the sphere can rule this spline out: its surface
    // is 50 - 5 = 45 away, against a reach of 2.
    const GameObjHandle outOfSphere = Spline({BXVector3(50, 0, 0), 5.0f, BXVector3(0, 0, 0), 0.1f});
    // The sphere contains the query point, but the nearest point is 3 away, beyond the reach of 2.
    const GameObjHandle nearestTooFar = Spline({BXVector3(0, 0, 0), 10.0f, BXVector3(3, 0, 0), 0.2f});
    const GameObjHandle inactive = Spline({BXVector3(0, 0, 0), 10.0f, BXVector3(0, 0, 0), 0.3f});
    const GameObjHandle first = Spline({BXVector3(0, 0, 0), 10.0f, BXVector3(1.5f, 0, 0), 0.4f});
    const GameObjHandle nearer = Spline({BXVector3(0, 0, 0), 10.0f, BXVector3(0.5f, 0, 0), 0.5f});
    // Deactivated although its distance is 0, so nothing but the activity check keeps it from
    // winning.
    GLAPIGameObj::Activate(inactive, nullptr, 0);
    for (GameObjHandle spline : {outOfSphere, nearestTooFar, inactive, first, nearer})
        Add(manager, spline);

    BXVector3 nearest;
    float param = -1.0f;
    // Distance 1.5 is within 2 and comes earlier in the list than distance 0.5, so the search
    // stops there and reports that spline's point and parameter.
    EXPECT_EQ(CrawlSplineManager::GetSpline(BXVector3(0, 0, 0), 2.0f, 0, &nearest, &param), first);
    EXPECT_FLOAT_EQ(nearest.x, 1.5f);
    EXPECT_FLOAT_EQ(param, 0.4f);

    GameObjHandle gone = first;
    Send(manager, CrawlSplineManager::kMsgRemoveSpline, &gone);
    // Both output pointers may be null when the caller wants only the handle.
    EXPECT_EQ(CrawlSplineManager::GetSpline(BXVector3(0, 0, 0), 2.0f, 0, nullptr, nullptr), nearer);
    param = -1.0f;
    // With a reach of 0.1 even the spline at 0.5 fails. The parameter is still written, as 0,
    // replacing the -1 set above.
    EXPECT_EQ(CrawlSplineManager::GetSpline(BXVector3(0, 0, 0), 0.1f, 0, nullptr, &param), kNoGameObjHandle);
    EXPECT_FLOAT_EQ(param, 0.0f);
}

TEST_F(CrawlSplineManagerTest, ListHoldsThirtyTwoWithoutDuplicateCheck)
{
    GOGameObj* manager = Game("CrawlSplineManager");
    // The same handle is added 35 times. The last three find the list full and are dropped without
    // disturbing it.
    for (uint32_t i = 0; i < CrawlSplineManager::kMaxSplines + 3; ++i)
        Add(manager, 7);
    EXPECT_EQ(CrawlSplineManager::smhSplines.GetCount(), CrawlSplineManager::kMaxSplines);
    GameObjHandle spline = 7;
    Send(manager, CrawlSplineManager::kMsgRemoveSpline, &spline);
    // One removal takes out a single copy, not every entry with that handle.
    EXPECT_EQ(CrawlSplineManager::smhSplines.GetCount(), CrawlSplineManager::kMaxSplines - 1);
}

// Hands out numbered textures and records what is destroyed.
class TextureHooks : public DynamicTextureHooks {
public:
    DynamicTextureHandle Create(unsigned short width, unsigned short height) override
    {
        mCreated.push_back({width, height});
        return muiNext++;
    }
    bool Destroy(DynamicTextureHandle texture) override
    {
        mDestroyed.push_back(texture);
        return true;
    }

    uint32_t muiNext = 100;
    std::vector<std::pair<uint32_t, uint32_t>> mCreated;
    std::vector<uint32_t> mDestroyed;
};

class DynamicTextureManagerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // Installed before any test builds the manager, since the manager creates its texture
        // while being set up.
        DynamicTextureHooks::Install(&mHooks);
    }

    void TearDown() override
    {
        // The base teardown runs with the hooks still installed, so a texture destroyed during it
        // still reaches them.
        UtilityObjFixture::TearDown();
        DynamicTextureHooks::Install(nullptr);
        DynamicTextureManager::smhDynamicTextureManager = kNoGameObjHandle;
    }

    static DynamicTextureManager::LendRequest Lend(GOGameObj* manager, uint8_t kind)
    {
        // The handle 0xABCD and the size 1 by 2 are marker values. A refused request comes back
        // with them unchanged, which is how the tests tell a refusal from a loan.
        DynamicTextureManager::LendRequest request{0xABCD, kind, 1, 2};
        Send(manager, DynamicTextureManager::kMsgLend, &request);
        return request;
    }

    TextureHooks mHooks;
};

TEST_F(DynamicTextureManagerTest, LendsTheOneTextureUntilItIsReleased)
{
    GOGameObj* manager = Game("DynamicTextureManager");
    ASSERT_EQ(mHooks.mCreated.size(), 1u);
    EXPECT_EQ(mHooks.mCreated[0], std::make_pair(512u, 256u));

    const DynamicTextureManager::LendRequest wrongKind = Lend(manager, 1);
    EXPECT_EQ(wrongKind.mhTexture, 0xABCDu);
    const DynamicTextureManager::LendRequest lent = Lend(manager, 0);
    EXPECT_EQ(lent.mhTexture, 100u);
    EXPECT_EQ(lent.muiWidth, 512);
    EXPECT_EQ(lent.muiHeight, 256);
    const DynamicTextureManager::LendRequest second = Lend(manager, 0);
    EXPECT_EQ(second.mhTexture, 0xABCDu);
    EXPECT_EQ(second.muiWidth, 1);
    EXPECT_EQ(second.muiHeight, 2);

    // Release identifies the loan by texture handle alone. Afterwards the same texture, 100, is
    // lent again and no new one is made.
    DynamicTextureManager::ReleaseDynamicTextureHandle(100);
    EXPECT_EQ(Lend(manager, 0).mhTexture, 100u);
}

TEST_F(DynamicTextureManagerTest, InitReplacesTheTextureAndTheEndDestroysIt)
{
    GOGameObj* manager = Game("DynamicTextureManager");
    // Building the manager already made texture 100, so this second call must destroy it before
    // keeping 101, leaving one entry rather than two.
    As<DynamicTextureManager>(manager)->Init();
    EXPECT_EQ(mHooks.mDestroyed, std::vector<uint32_t>{100});
    ASSERT_EQ(As<DynamicTextureManager>(manager)->GetTextures().GetCount(), 1u);
    EXPECT_EQ(As<DynamicTextureManager>(manager)->GetTextures()[0].mhTexture, 101u);
    Instance(manager)->Terminate();
    // Termination destroys the current texture only. Handle 100 appears once, so it is not
    // destroyed twice.
    EXPECT_EQ(mHooks.mDestroyed, (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(DynamicTextureManager::smhDynamicTextureManager, kNoGameObjHandle);
}

} // namespace

} // namespace CrawlTextureTipsManagersTest_cpp
