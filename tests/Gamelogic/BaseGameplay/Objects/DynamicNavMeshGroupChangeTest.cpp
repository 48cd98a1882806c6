// The nav-mesh group changer on a strip of triangles registered with the
// pathfinding manager: the triangles behind the hero (outside the zone) take
// the new group once the hero has moved far enough, and every triangle gets
// its group back when the changer is switched off or destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "../../Common/Pathfinding/PathfindingFixture.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/BaseGameplay/Objects/DynamicNavMeshGroupChange.h"
#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace DynamicNavMeshGroupChangeTest_cpp {

namespace {

using Changer = DynamicNavMeshGroupChange;

constexpr EnvironmentHandle kEnvironment = 0x00040001;
constexpr uint32_t kGroupName = 0x96A, kZoneName = 0x2E0, kChangerName = 0x7C0;
// Must differ from kOldGroup, since the tests tell changed triangles from untouched ones by this
// value alone.
constexpr uint32_t kNewGroup = 7;
constexpr uint32_t kOldGroup = 0;
// The strip runs along +x from 0 to kCells; the zone holds the first cell.
constexpr uint32_t kCells = 10;
// The zone test is strict, so a point at exactly 1.0 is outside. Behind() uses the matching >=
// comparison.
constexpr float kZoneEnd = 1.0f;

// Holds one strip mesh, one zone and one hero for the changer to work on. Tests move the hero, run
// a frame and compare the live groups from Groups() with those worked out by Behind().
class DynamicNavMeshGroupChangeTest : public PathfindingFixture {
protected:
    void SetUp() override
    {
        PathfindingFixture::SetUp();
        // The player info and the zone interface are globals, so their old values are kept before
        // being replaced and put back in TearDown.
        mSavedPlayer = PlayerData::smPlayerInfo;
        mpPreviousZone = gpAPIZone;
        mZone = {};
        mZone.FillNotInit();
        // The zone's shape exists only in this function, which looks at x and ignores the handle.
        // The zone object made below just gives kZoneName something to resolve to.
        mZone.IsPointInZone = [](GameObjHandle, GetObjParams*, const BUVector3& p) { return p.x < kZoneEnd; };
        gpAPIZone = &mZone;
        // Needs the nav-mesh interface that the base SetUp has put in place. One name resolves to
        // group 7 and any other gives kNone.
        gpAPINavMesh->FindGroupIndexFromCRC = [](EnvironmentHandle, uint32_t crc) {
            return crc == kGroupName ? kNewGroup : GLAPINavMesh::kNone;
        };
        // Ten unit cells in one row, each split into two triangles, give the 20 triangles that the
        // tests expect.
        mMesh = AddPlainGroupMesh(kEnvironment, romwriter::NavGridFaces(kCells, 1, 1.0f, 0.0f));
        auto* zone = new GOGameObj(0, GAMEOBJ_ZONE);
        zone->GetHandle();
        mGameObjMgr->Register(zone);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, zone->GetHandle());
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        // This is the position the hero has when the changer is switched on, and so the one from
        // which the first move is measured.
        HeroAt(5.0f);
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedPlayer;
        gpAPIZone = mpPreviousZone;
        PathfindingFixture::TearDown();
    }

    // Facing +x.
    void HeroAt(float x)
    {
        // The facing is set together with the position because the changer decides what is behind
        // from it. The z of 0.5 keeps the hero on the middle of the one-cell-wide strip.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(1.0f, 0.0f, 0.0f), p(x, 0.0f, 0.5f);
        GLAPIGameObj::SetPos(mpHero->GetHandle(), nullptr, &up, &at, &p);
    }

    // Places the changer above the strip and creates its parameter block before the Constructor,
    // Init and PostInit calls, which run in that order. The changer is left off.
    GOGameObj* MakeChanger()
    {
        mArgs.push_back(TriggerArgs(20));
        mArgs.back().U32(Changer::kGroupNameOffset, kGroupName).U32(Changer::kZoneNameOffset, kZoneName);
        GOGameObj* object = Object("DynamicNavMeshGroupChange");
        object->nameCrc = kChangerName;
        const BUVector3 p(4.5f, 0.5f, 0.5f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &p);
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    static void Act(GOGameObj* object, uint32_t action)
    {
        // The record and the context live on the stack, so the changer may use them only until Act
        // returns. The action is the second word.
        uint32_t record[3] = {12, action, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        Send(object, TriggerUtil::kMsgDoAction, &context);
    }

    std::vector<uint32_t> Groups() const
    {
        NavMeshInformation info;
        EXPECT_TRUE(PM::GetNavMeshInfo(mMesh, info));
        std::vector<uint32_t> groups;
        for (uint32_t i = 0; i < info.muiTriCount; ++i)
            groups.push_back(info.mpTriangles[i].muiGroup);
        return groups;
    }

    // The groups expected with the hero at x facing +x: triangles whose
    // first corner lies behind it take the new group, unless in the zone.
    std::vector<uint32_t> Behind(float x) const
    {
        NavMeshInformation info;
        EXPECT_TRUE(PM::GetNavMeshInfo(mMesh, info));
        std::vector<uint32_t> groups;
        for (uint32_t i = 0; i < info.muiTriCount; ++i) {
            const NMNavMeshTriInfos& tri = info.mpTriangles[i];
            // With the hero at 7.5, a triangle whose first corner is at 7 counts as behind,
            // although it reaches to 8. The zone test uses the centre instead, so both triangles
            // of the first cell keep their group.
            const bool behind = tri.maVertices[0].x < x && tri.mCentre.x >= kZoneEnd;
            groups.push_back(behind ? kNewGroup : kOldGroup);
        }
        return groups;
    }

    PlayerDataInfo mSavedPlayer;
    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    NavMeshHandle mMesh;
    GOGameObj* mpHero = nullptr;
    // A deque keeps its elements in place when another is added at the end, so a record already
    // handed to a changer is not moved by a later MakeChanger.
    std::deque<TriggerArgs> mArgs;
};

TEST_F(DynamicNavMeshGroupChangeTest, TrianglesBehindTheHeroChangeOnlyOnceItHasMovedAndComeBackWhenSwitchedOff)
{
    const std::vector<uint32_t> original(kCells * 2, kOldGroup);
    GOGameObj* changer = MakeChanger();
    EXPECT_FALSE(GLAPIGameObj::IsActive(changer->GetHandle(), nullptr));
    Act(changer, Changer::kActionSwitchOn);
    Frame(changer, 0.1f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(changer->GetHandle(), nullptr));
    EXPECT_EQ(As<Changer>(changer)->GetCount(), kCells * 2);
    EXPECT_EQ(As<Changer>(changer)->GetNewGroup(), kNewGroup);
    // A move of exactly 1.0 changes nothing.
    HeroAt(6.0f);
    Frame(changer, 0.1f);
    // The hero went from 5.0 to 6.0, which is not more than the required distance. The groups stay
    // as they were even though there are triangles behind it.
    EXPECT_EQ(Groups(), original);
    HeroAt(7.5f);
    Frame(changer, 0.1f);
    EXPECT_EQ(Groups(), Behind(7.5f));
    // Guards the comparison above, which would also pass if neither side had changed a triangle.
    EXPECT_NE(Groups(), original);
    // Moving back shows that the groups are worked out afresh: triangles between 3.0 and 7.5 that
    // had the new group must return to the old one.
    HeroAt(3.0f);
    Frame(changer, 0.1f);
    EXPECT_EQ(Groups(), Behind(3.0f));
    Act(changer, Changer::kActionSwitchOff);
    Frame(changer, 0.1f);
    EXPECT_EQ(Groups(), original);
    EXPECT_FALSE(GLAPIGameObj::IsActive(changer->GetHandle(), nullptr));
}

// Switching on again while on would save the changed groups as the
// originals; destroying an active changer must not leave them changed.
TEST_F(DynamicNavMeshGroupChangeTest, ASecondSwitchOnOrADestructionWhileOnStillRestoresTheMesh)
{
    const std::vector<uint32_t> original(kCells * 2, kOldGroup);
    GOGameObj* changer = MakeChanger();
    Act(changer, Changer::kActionSwitchOn);
    Frame(changer, 0.1f);
    HeroAt(8.0f);
    Frame(changer, 0.1f);
    ASSERT_NE(Groups(), original);
    Act(changer, Changer::kActionSwitchOn);
    Frame(changer, 0.1f);
    // There is no Frame before the check, so the groups are restored by the action itself and not
    // by a later update.
    Act(changer, Changer::kActionSwitchOff);
    EXPECT_EQ(Groups(), original);

    Act(changer, Changer::kActionSwitchOn);
    Frame(changer, 0.1f);
    // With the hero at 2.0 and the first cell inside the zone, only triangles of the second cell
    // can change. The assertion below makes sure that there is something to restore before
    // Terminate.
    HeroAt(2.0f);
    Frame(changer, 0.1f);
    ASSERT_NE(Groups(), original);
    Instance(changer)->Terminate();
    EXPECT_EQ(Groups(), original);
}

TEST_F(DynamicNavMeshGroupChangeTest, WithNoMeshUnderItTheChangerKillsItself)
{
    GOGameObj* changer = MakeChanger();
    // The changer was built above the strip and is moved away before it is switched on, so the
    // mesh is looked for at the switch and not at creation. The kill follows without a frame.
    const BUVector3 far(500.0f, 0.5f, 500.0f);
    GLAPIGameObj::SetPos(changer->GetHandle(), nullptr, nullptr, nullptr, &far);
    Act(changer, Changer::kActionSwitchOn);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(changer->GetHandle(), nullptr));
}

} // namespace

} // namespace DynamicNavMeshGroupChangeTest_cpp
