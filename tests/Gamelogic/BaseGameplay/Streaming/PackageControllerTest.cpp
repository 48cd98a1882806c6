/*
 * Runs a PackageController through its life against stubbed environment and navigation mesh tables
 * and a real PathfindingManager. The fixture resolves a few fixed names, and two recorder objects
 * note the occluder index and the actions that reach them. Controller builds the parameter record
 * and runs Constructor and Init, while PostInit, the frame and Terminate are left to the test.
 * Init posts the occluder index, PostInit adds the meshes and fires the first list, the first
 * frame fires the enter list and switches the object off, and Terminate takes the meshes out
 * again.
 */
#include "Gamelogic/BaseGameplay/Streaming/PackageController.h"

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "StreamingObjFixture.h"

namespace PackageControllerTest_cpp {

namespace {

using PC = PackageController;
using PF = PathfindingManager;

constexpr uint32_t kOccluderObject = 0x301;
constexpr uint32_t kOccluder = 0x401;
constexpr uint32_t kEnvironment = 0x501;
constexpr uint32_t kOtherEnvironment = 0x502;
constexpr uint32_t kListenerName = 0x104;
constexpr uint32_t kPostInitAction = 0xA1;
constexpr uint32_t kEnterAction = 0xA2;
constexpr uint32_t kOccluderIndex = 7;
constexpr uint16_t kPackage = 42;
// Environments answer their name with this bit; unknown ones -1.
constexpr EnvironmentHandle kEnvironmentBit = 0x10000;

class PackageControllerTest : public StreamingObjFixture {
protected:
    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        mpPreviousEnvironment = gpAPIEnvironment;
        // Copies the table the base fixture installed, so its other entries keep working and two
        // lookups are replaced. This has to follow the base SetUp, because the pointer is
        // dereferenced here.
        mEnvironment = *gpAPIEnvironment;
        mEnvironment.FindEnvironmentFromCRC = [](uint32_t crc) -> EnvironmentHandle {
            return crc == kEnvironment || crc == kOtherEnvironment ? crc | kEnvironmentBit
                                                                   : GLAPIEnvironment::kNoEnvironment;
        };
        // Expects the handle from the lookup above, not the raw name: 0x501 resolves to 0x10501,
        // and passing 0x501 itself would give kNoIndex.
        mEnvironment.FindOccluderIndexFromCRC = [](EnvironmentHandle environment, uint32_t crc) -> uint32_t {
            return environment == (kEnvironment | kEnvironmentBit) && crc == kOccluder ? kOccluderIndex
                                                                                       : GLAPIEnvironment::kNoIndex;
        };
        gpAPIEnvironment = &mEnvironment;
        // Meshes 0x601 and 0x603 of the two environments; 0x602 is nowhere.
        mpPreviousNavMesh = gpAPINavMesh;
        mNavMesh.FillNotInit();
        mNavMesh.FindNavMeshIndexFromCRC = [](EnvironmentHandle environment, uint32_t crc) -> uint32_t {
            if (environment == (kEnvironment | kEnvironmentBit) && crc == 0x601)
                return 11;
            if (environment == (kOtherEnvironment | kEnvironmentBit) && crc == 0x603)
                return 13;
            return GLAPINavMesh::kNone;
        };
        gpAPINavMesh = &mNavMesh;
        // The manager owns the mesh list that the tests count, so it is brought up before a
        // controller can add to it.
        mpManager = Object("PathfindingManager");
        Instance(mpManager)->Constructor();
        Instance(mpManager)->Init();
        GOGameObj* occluder = Recorder("occluder", kOccluderObject);
        // Stores the index when the message is delivered, which for a posted message is at Flush
        // and not when it is logged.
        Logic(occluder)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == PC::kMsgOccluderIndex)
                mIndices.push_back(*static_cast<uint32_t*>(data));
            return 1u;
        };
        GOGameObj* listener = Recorder("listener", kListenerName);
        // Both action lists of the controller name this listener, so mActions shows which list
        // fired and in what order.
        Logic(listener)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == TriggerUtil::kMsgDoAction)
                mActions.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId);
            return 1u;
        };
    }

    void TearDown() override
    {
        // The manager ends while the stub tables are still installed. The global pointers then go
        // back before the base teardown, since the stubs are members that die with the fixture.
        Instance(mpManager)->Terminate();
        gpAPINavMesh = mpPreviousNavMesh;
        gpAPIEnvironment = mpPreviousEnvironment;
        StreamingObjFixture::TearDown();
    }

    static std::vector<uint32_t> Element(std::vector<uint32_t> fields)
    {
        // The first word is the element's size in bytes including its three header words: three
        // fields give 12 + 3 * 4 = 24, two fields give 20.
        std::vector<uint32_t> words = {static_cast<uint32_t>(12 + fields.size() * 4), 0xE1E, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        return words;
    }

    GOGameObj* Controller(uint32_t occluderObject)
    {
        ArgsRecord record(0x9AC, 28);
        // The occluder element holds the object to notify, the occluder's name and its
        // environment. A mesh element holds the environment and then the mesh name.
        record.Array(PC::kOccludersOffset, {Element({occluderObject, kOccluder, kEnvironment})})
            .Array(PC::kNavMeshesOffset, {Element({kEnvironment, 0x601}), Element({kEnvironment, 0x602}),
                                          Element({kOtherEnvironment, 0x603})})
            .Actions(PC::kPostInitListOffset, {{kListenerName, kPostInitAction}})
            .Actions(PC::kEnterListOffset, {{kListenerName, kEnterAction}});
        // The parameter block is created from this member copy, which outlives the call, rather
        // than from the local record.
        mRecord = record;
        GOGameObj* object = Object("PackageController");
        Name(object, 0x9AC, "controller");
        // The package index is set before the lifecycle calls; the test later finds it in the
        // information stored for the mesh.
        object->packageIndex = kPackage;
        // The parameters must be in place before Constructor and Init, as Init already needs the
        // occluder entry.
        gpParamBlockMgrPtr->Create(mRecord.Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    APIEnvironment mEnvironment{};
    APIEnvironment* mpPreviousEnvironment = nullptr;
    APINavMesh mNavMesh{};
    APINavMesh* mpPreviousNavMesh = nullptr;
    GOGameObj* mpManager = nullptr;
    ArgsRecord mRecord{0, 12};
    std::vector<uint32_t> mIndices;
    std::vector<uint32_t> mActions;
};

TEST_F(PackageControllerTest, LifecycleAddsMeshesFiresListsAndRemovesMeshes)
{
    GOGameObj* controller = Controller(kOccluderObject);
    // The occluder index is posted from Init.
    EXPECT_EQ(mLog, std::vector<std::string>{"Post occluder " + Hex(PC::kMsgOccluderIndex)});
    EXPECT_TRUE(mIndices.empty());
    Flush();
    EXPECT_EQ(mIndices, std::vector<uint32_t>{kOccluderIndex});

    Instance(controller)->PostInit();
    // A mesh handle pairs the resolved environment handle with the index from the stub, here
    // 0x10501 with 11.
    const NavMeshHandle first{kEnvironment | kEnvironmentBit, 11};
    const NavMeshHandle second{kOtherEnvironment | kEnvironmentBit, 13};
    // The record lists three meshes, but 0x602 resolves to kNone and is skipped, which leaves two.
    ASSERT_EQ(PF::smuiNavMeshesCount, 2u);
    NavMeshInformation info;
    ASSERT_TRUE(PF::GetNavMeshInfo(first, info));
    EXPECT_EQ(info.muiPackage, kPackage);
    EXPECT_TRUE(PF::GetNavMeshInfo(second, info));
    EXPECT_EQ(mActions, std::vector<uint32_t>{kPostInitAction});

    // PostInit leaves the object active because its first frame still has to run. That frame
    // enters the active state, fires the enter list and switches the object off, and the meshes
    // stay registered.
    EXPECT_TRUE(GLAPIGameObj::IsActive(controller->GetHandle(), nullptr));
    Frame(controller, 0.1f);
    EXPECT_EQ(CurrentState(controller), PC::STATE_ACTIVE);
    EXPECT_EQ(mActions, (std::vector<uint32_t>{kPostInitAction, kEnterAction}));
    EXPECT_FALSE(GLAPIGameObj::IsActive(controller->GetHandle(), nullptr));

    EXPECT_EQ(PF::smuiNavMeshesCount, 2u);
    // Terminate must remove what PostInit added, so the count returns to 0 and the first handle no
    // longer resolves.
    Instance(controller)->Terminate();
    EXPECT_EQ(PF::smuiNavMeshesCount, 0u);
    EXPECT_FALSE(PF::GetNavMeshInfo(first, info));
}

TEST_F(PackageControllerTest, NoOccluderObjectPostsNothing)
{
    // The occluder and environment names are still valid here, so the missing object name alone
    // prevents the post. Flush would deliver anything left in the queue.
    Controller(PC::kNoName);
    Flush();
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(mIndices.empty());
}

} // namespace

} // namespace PackageControllerTest_cpp
