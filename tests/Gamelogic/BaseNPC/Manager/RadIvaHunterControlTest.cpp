// The hunters' street set-up object: the street data's discardable data
// held from the factory to the post-initialisation, the street model loaded
// then and unloaded with the object, and the height map published in the
// player data from initialisation until destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "../../Common/Helper/FakeHeightMaps.h"
#include "../Waypoint/StreetRig.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLLogicNewFn.h"
#include "Gamelogic/BaseNPC/Manager/RadIvaHunterControl.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace RadIvaHunterControlTest_cpp {

namespace {

// Given both to the fake map and to the argument record, so that the control finds the map by this
// name.
constexpr uint32_t kMapName = 0x4D415031;
constexpr ResourceHandle kStreetResource = 0x00020001u;

// The height maps' resource table with the street resource beside them.
class StreetResources {
public:
    // Copies the resource table in use, replaces four of its functions and installs the copy. The
    // table of the height maps must be installed before, which is why they are asked for as a
    // parameter although nothing is read from it.
    explicit StreetResources(FakeHeightMaps& maps)
    {
        // The table's functions capture nothing and find their object through Current(), so only
        // one instance may exist at a time.
        Current() = this;
        mpMaps = gpAPIResource;
        mTable = *gpAPIResource;
        mTable.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Binary data is answered here alone: a name other than that of the street data gives
            // no handle and is not passed on to the maps.
            if (type == CM_RESOURCE_BINARY_DATA)
                return Current()->mbHasStreet && crc == RadIvaHunterControl::kuiStreetDataName ? kStreetResource
                                                                                               : kNoResourceHandle;
            return Current()->mpMaps->FindResourceFromCRC(type, crc);
        };
        mTable.GetBinaryData = [](ResourceHandle handle, uint32_t* size) -> const void* {
            StreetResources& self = *Current();
            // The bytes can be read only while there are more loads than unloads, so a control
            // that reads them after letting them go gets null and size 0.
            if (handle != kStreetResource || self.miLoads == self.miUnloads) {
                *size = 0;
                return nullptr;
            }
            *size = static_cast<uint32_t>(self.mBytes.size());
            return self.mBytes.data();
        };
        mTable.LoadDiscardableData = [](ResourceHandle handle) {
            if (handle == kStreetResource)
                ++Current()->miLoads;
            else
                Current()->mpMaps->LoadDiscardableData(handle);
        };
        mTable.UnloadDiscardableData = [](ResourceHandle handle) {
            if (handle == kStreetResource)
                ++Current()->miUnloads;
            else
                Current()->mpMaps->UnloadDiscardableData(handle);
        };
        gpAPIResource = &mTable;
        (void)maps;
    }

    ~StreetResources()
    {
        // Puts the maps' table back, since the global would otherwise point into this object after
        // its end.
        gpAPIResource = mpMaps;
        Current() = nullptr;
    }

    // A copy would reset the global table in its own destructor while the first object is still in
    // use.
    StreetResources(const StreetResources&) = delete;
    StreetResources& operator=(const StreetResources&) = delete;

    static StreetResources*& Current()
    {
        static StreetResources* current = nullptr;
        return current;
    }

    std::vector<uint8_t> mBytes;
    bool mbHasStreet = true;
    int miLoads = 0;
    int miUnloads = 0;

private:
    APIResource* mpMaps = nullptr;
    APIResource mTable{};
};

// An argument record with the height map's name at +12.
std::vector<uint32_t> Args(uint32_t mapName)
{
    // Four 32-bit words make 16 bytes, the value of the first word; the name is the fourth, at 3 *
    // 4 = 12.
    return {16, 0x1234, 1, mapName};
}

class RadIvaHunterControlTest : public ::testing::Test {
protected:
    RadIvaHunterControlTest() : mStreets(mMaps)
    {
        mSavedNew = gNewFn;
        mSavedDelete = gDeleteFn;
        // Memory comes zeroed from calloc and has to go back through the matching free hook.
        gNewFn = [](uint32_t size) { return std::calloc(1, size); };
        gDeleteFn = [](void* memory) { std::free(memory); };
    }

    ~RadIvaHunterControlTest() override
    {
        gNewFn = mSavedNew;
        gDeleteFn = mSavedDelete;
    }

    BaseObject* Create(const std::vector<uint32_t>& args)
    {
        uint32_t first = 0;
        uint32_t second = 0;
        // Kept in the fixture so that the record stays valid after Create returns.
        mArgs = args;
        BaseObject* object =
            GLInstanciateRadIvaHunterControl(reinterpret_cast<const BaseArgs*>(mArgs.data()), &first, &second);
        EXPECT_EQ(first, 10u);
        EXPECT_EQ(second, 9u);
        return object;
    }

    // Runs the destructor by hand and returns the memory through the hook, where a plain delete
    // would use the wrong allocator. The object must not be null.
    static void Destroy(BaseObject* object)
    {
        object->~BaseObject();
        gDeleteFn(object);
    }

    // Members are built in this order and destroyed in reverse, so the maps' table is in place
    // before mStreets copies it and outlives it.
    FakeHeightMaps mMaps;
    StreetRig mRig;
    StreetResources mStreets;
    std::vector<uint32_t> mArgs;
    GLNewFn_t mSavedNew = nullptr;
    GLDeleteFn_t mSavedDelete = nullptr;
};

TEST_F(RadIvaHunterControlTest, LoadsTheStreetsAndPublishesTheMapForItsLife)
{
    const ResourceHandle map = mMaps.Single(4, 4, std::vector<uint8_t>(16, 0));
    mMaps.Get(map).muiName = kMapName;
    mStreets.mBytes = romwriter::WriteStreetData(romwriter::StreetCityBuilder::Grid(2, 2));

    BaseObject* object = Create(Args(kMapName));
    ASSERT_NE(object, nullptr);
    auto& control = *static_cast<RadIvaHunterControl*>(object);
    // The factory alone has loaded the data; the streets themselves stay empty until PostInit.
    EXPECT_EQ(mStreets.miLoads, 1);
    EXPECT_EQ(control.GetStreetData(), kStreetResource);

    object->Init();
    EXPECT_EQ(PlayerData::smpHeightMapHelper, &control.GetHeightMap());
    EXPECT_TRUE(control.GetHeightMap().IsInitialized());
    EXPECT_TRUE(StreetRig::IsEmpty());

    object->PostInit();
    EXPECT_FALSE(StreetRig::IsEmpty());
    // A grid of 2 by 2 has 4 intersections.
    EXPECT_EQ(WaypointManager::smuiIntersectionCount, 4u);
    EXPECT_EQ(mStreets.miUnloads, 1);

    Destroy(object);
    EXPECT_TRUE(StreetRig::IsEmpty());
    EXPECT_EQ(PlayerData::smpHeightMapHelper, nullptr);
    // Still 1: PostInit has released the data already, and the destructor must not release it a
    // second time.
    EXPECT_EQ(mStreets.miUnloads, 1);
}

TEST_F(RadIvaHunterControlTest, MissingOrBadDataLeavesNothingPublished)
{
    struct Case {
        const char* name;
        uint32_t mapName;
        bool hasStreet;
        std::vector<uint8_t> street;
    };
    std::vector<uint8_t> cut = romwriter::WriteStreetData(romwriter::StreetCityBuilder::Grid(2, 1));
    // Half of a valid file, so the data starts well and ends too early.
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"no map name", RadIvaHunterControl::kuiNoName, true, {}},
        {"no such map", kMapName, false, {}},
        {"truncated street data", kMapName, true, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStreets.mbHasStreet = c.hasStreet;
        mStreets.mBytes = c.street;
        // The cases share one fixture, so the counters start again at 0 for each.
        mStreets.miLoads = mStreets.miUnloads = 0;
        BaseObject* object = Create(Args(c.mapName));
        ASSERT_NE(object, nullptr);
        object->Init();
        object->PostInit();
        EXPECT_EQ(PlayerData::smpHeightMapHelper, nullptr);
        EXPECT_TRUE(StreetRig::IsEmpty());
        // Compares loads with unloads and not with a fixed number, because without a street
        // resource there may be nothing to load. The same check after Destroy catches a second
        // unload.
        EXPECT_EQ(mStreets.miLoads, mStreets.miUnloads);
        Destroy(object);
        EXPECT_EQ(mStreets.miLoads, mStreets.miUnloads);
    }
}

} // namespace

} // namespace RadIvaHunterControlTest_cpp
