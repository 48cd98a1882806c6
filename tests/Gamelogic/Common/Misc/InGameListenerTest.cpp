/*
 * Runs an in-game listener object and a resource list loader against engine function tables that
 * the test class fills in. The table functions cannot capture anything, so they find the running
 * test through Current() and record parents, placements, listener registrations, loads and unloads
 * in its members. A test creates its object, sets cameras or hero flags in the PlayerData statics,
 * advances frames and then compares those records. The tables and statics are shared by the whole
 * process, so SetUp saves them before any object is made and TearDown puts them back.
 */
#include "Gamelogic/Common/Misc/InGameListener.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/Misc/ResourceListLoader.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace InGameListenerTest_cpp {

namespace {

constexpr GameObjHandle kRenderCam = 0x00700001;
constexpr GameObjHandle kLensCam = 0x00700002;
constexpr GameObjHandle kSecondCam = 0x00700003;

class InGameListenerTest : public UtilityObjFixture {
protected:
    // One recorded SetPos call. The axes field is true only when both the up and the at vector
    // were passed, which tells a full placement from one that changes just the position.
    struct Placement {
        bool axes;
        BUVector3 position;
    };

    // The table entries are plain function pointers, so their lambdas cannot hold a this pointer.
    // The function returns a reference to its static so that SetUp can store the running test in
    // it and TearDown can clear it.
    static InGameListenerTest*& Current()
    {
        static InGameListenerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // The base class goes first: gpAPIGameObj is dereferenced below, so it has to point at a
        // table by then.
        UtilityObjFixture::SetUp();
        Current() = this;
        // Filled by position, so this list has to keep the order of the members of Saved.
        mSaved = {gpAPIGameObj,
                  gpAPICamera,
                  gpAPIAudio2,
                  gpAPIResource,
                  PlayerData::smPlayerInfo,
                  PlayerData::smuiHeroStateFlags};
        // The listener handle is static and outlives a test. Without this reset, a handle left by
        // an earlier test would decide which listener counts as the first.
        InGameListener::smhListener = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kNoGameObjHandle;
        PlayerData::smuiHeroStateFlags = 0;

        // Starts as a copy of the current table, so the entries not replaced below keep their
        // behaviour; only parenting and SetPos are recorded.
        mGameObj = *gpAPIGameObj;
        mGameObj.GetParent = [](GameObjHandle obj, GetObjParams*) {
            const auto found = Current()->mParents.find(Current()->Resolve(obj));
            return found == Current()->mParents.end() ? kNoGameObjHandle : found->second;
        };
        mGameObj.LeaveParent = [](GameObjHandle obj, GetObjParams*) {
            Current()->mParents.erase(Current()->Resolve(obj));
        };
        // Only the child goes through Resolve, since it is the map key; the parent is stored as
        // passed. A second AddChild for the same child replaces its parent.
        mGameObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*) {
            Current()->mParents[Current()->Resolve(child)] = parent;
        };
        // The position is dereferenced without a check, so a caller has to pass one, while up and
        // at may be null.
        mGameObj.SetPos = [](GameObjHandle, GetObjParams*, const BUVector3* up, const BUVector3* at,
                             const BUVector3* position) {
            Current()->mPlacements.push_back({up != nullptr && at != nullptr, *position});
        };
        gpAPIGameObj = &mGameObj;
        mCamera.FillNotInit();
        mCamera.GetRenderCam = [](uint32_t screen) { return screen == 0 ? kRenderCam : kNoGameObjHandle; };
        gpAPICamera = &mCamera;
        mAudio.FillNotInit();
        // The handle is kept as passed, without Resolve, so the first test also shows that the
        // listener registers with its real handle and not with the current-logic alias.
        mAudio.SetListener = [](uint32_t index, GameObjHandle obj, GetObjParams*) {
            EXPECT_EQ(index, 0u);
            Current()->mListeners.push_back(obj);
        };
        gpAPIAudio2 = &mAudio;
        mResource.FillNotInit();
        // A resource list gets its CRC plus one as handle, so 0x1234 becomes 0x1235 and a handle
        // cannot be mistaken for the name it came from. Other resource types are not found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_RESOURCES_LIST ? crc + 1 : kNoResourceHandle;
        };
        mResource.LoadDiscardableData = [](ResourceHandle h) { Current()->mLoads.push_back(h); };
        mResource.UnloadDiscardableData = [](ResourceHandle h) { Current()->mUnloads.push_back(h); };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // The tables installed by SetUp are members of this object, so the global pointers must
        // leave them before the object is destroyed.
        gpAPIGameObj = mSaved.gameObj;
        gpAPICamera = mSaved.camera;
        gpAPIAudio2 = mSaved.audio;
        gpAPIResource = mSaved.resource;
        PlayerData::smPlayerInfo = mSaved.info;
        PlayerData::smuiHeroStateFlags = mSaved.heroFlags;
        InGameListener::smhListener = kNoGameObjHandle;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Logic code may name its own object by the current-logic alias. Mapping the alias to mhSelf
    // gives both spellings the same key in mParents.
    GameObjHandle Resolve(GameObjHandle obj) const { return obj == GOGameObjMgrBC::kHandleCurrentLogic ? mhSelf : obj; }

    // Sets mhSelf only after the object is built, so an alias used during creation still resolves
    // to the previous value. Call it before Frame, or parents recorded under the alias get the
    // wrong key.
    GOGameObj* Listener()
    {
        GOGameObj* object = Game("InGameListener");
        mhSelf = object->GetHandle();
        return object;
    }

    // Builds the loader by hand because its parameter block must exist before Constructor and Init
    // run. The first word, 16, equals the size in bytes of the four words. The words are kept in a
    // member, and a second call overwrites them.
    GOGameObj* Loader(uint32_t name)
    {
        mArgs = {16, 0x10AD, 1, name};
        GOGameObj* object = Object("ResourceListLoader");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    struct Saved {
        APIGameObj* gameObj;
        APICamera* camera;
        APIAudio2* audio;
        APIResource* resource;
        // A full copy and not a pointer, because the tests write into the live structure.
        PlayerDataInfo info;
        uint32_t heroFlags;
    } mSaved{};
    APIGameObj mGameObj{};
    APICamera mCamera{};
    APIAudio2 mAudio{};
    APIResource mResource{};
    GameObjHandle mhSelf = kNoGameObjHandle;
    std::map<GameObjHandle, GameObjHandle> mParents;
    std::vector<Placement> mPlacements;
    std::vector<GameObjHandle> mListeners;
    std::vector<uint32_t> mArgs;
    std::vector<ResourceHandle> mLoads;
    std::vector<ResourceHandle> mUnloads;
};

// A second listener is created while the first exists; the shared handle must stay with the first.
TEST_F(InGameListenerTest, FirstListenerKeepsItsHandleAndRegisters)
{
    GOGameObj* first = Listener();
    EXPECT_EQ(InGameListener::GetHandle(), first->GetHandle());
    EXPECT_EQ(mListeners, (std::vector<GameObjHandle>{first->GetHandle()}));
    Game("InGameListener");
    EXPECT_EQ(InGameListener::GetHandle(), first->GetHandle());
}

TEST_F(InGameListenerTest, FollowsTheRenderCameraOrTheLensCameraWhileASecondIsSet)
{
    GOGameObj* listener = Listener();
    Frame(listener, 0.1f);
    EXPECT_EQ(mParents.at(mhSelf), kRenderCam);
    ASSERT_EQ(mPlacements.size(), 1u);
    EXPECT_TRUE(mPlacements[0].axes);
    EXPECT_EQ(mPlacements[0].position.z, 0.0f);
    // The parent has not changed, so the second frame must not place the object again.
    Frame(listener, 0.1f);
    EXPECT_EQ(mPlacements.size(), 1u);

    // The lens camera alone is not enough. The listener moves to it only while the second camera's
    // slot is filled too, and returns to the render camera once that slot is empty.
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kLensCam;
    Frame(listener, 0.1f);
    EXPECT_EQ(mParents.at(mhSelf), kRenderCam); // no second camera yet
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kSecondCam;
    Frame(listener, 0.1f);
    EXPECT_EQ(mParents.at(mhSelf), kLensCam);
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kNoGameObjHandle;
    Frame(listener, 0.1f);
    EXPECT_EQ(mParents.at(mhSelf), kRenderCam);
}

TEST_F(InGameListenerTest, HeroStatesMoveItOneUnitBehindUntilTheyClear)
{
    GOGameObj* listener = Listener();
    Frame(listener, 0.1f);
    // Drops the placement made when the listener was first attached, so the counts below cover
    // only the moves caused by hero states.
    mPlacements.clear();
    // Two frames with the same flag give one placement: the offset is applied on the change and
    // not on each frame.
    PlayerData::smuiHeroStateFlags = 0x20000;
    Frame(listener, 0.1f);
    Frame(listener, 0.1f);
    ASSERT_EQ(mPlacements.size(), 1u);
    EXPECT_FALSE(mPlacements[0].axes);
    EXPECT_EQ(mPlacements[0].position.z, -1.0f);
    // The flag word is not zero here, yet the offset goes away. Particular bits count, not just
    // any hero state.
    PlayerData::smuiHeroStateFlags = 0x1;
    Frame(listener, 0.1f);
    ASSERT_EQ(mPlacements.size(), 2u);
    EXPECT_EQ(mPlacements[1].position.z, 0.0f);

    // A reset registers again and forgets the offset: it is applied anew.
    PlayerData::smuiHeroStateFlags = 0x20;
    Frame(listener, 0.1f);
    for (uint32_t id :
         {InGameListener::kMsgEngineReset, InGameListener::kMsgLevelRespawn, InGameListener::kMsgCameraReset})
        EXPECT_EQ(Send(listener, id, nullptr), 1u);
    // One registration from creation and one from each of the three messages.
    EXPECT_EQ(mListeners.size(), 4u);
    Frame(listener, 0.1f);
    // The four placements are -1 for 0x20000, 0 for 0x1, -1 for 0x20, and -1 once more after the
    // resets although the flags stayed the same.
    ASSERT_EQ(mPlacements.size(), 4u);
    EXPECT_EQ(mPlacements[3].position.z, -1.0f);
}

TEST_F(InGameListenerTest, ResourceListLoaderHoldsItsListWhileItLives)
{
    GOGameObj* loader = Loader(0x1234);
    EXPECT_EQ(mLoads, (std::vector<ResourceHandle>{0x1235}));
    Instance(loader)->Terminate();
    EXPECT_EQ(mUnloads, (std::vector<ResourceHandle>{0x1235}));
    // With kNoResourceList as its name the loader neither loads nor unloads, so both counts stay
    // at the one entry left by the first loader.
    GOGameObj* none = Loader(ResourceListLoader::kNoResourceList);
    Instance(none)->Terminate();
    EXPECT_EQ(mLoads.size(), 1u);
    EXPECT_EQ(mUnloads.size(), 1u);
}

} // namespace

} // namespace InGameListenerTest_cpp
