// The Physic family's material slots through its table, on the collision
// map of an environment of a loaded package: flags with the changed marker
// kept out of game code's reach, parameters, name look-up, collision flags,
// and handles or indices that resolve nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "../Package/PKPackageTestFixture.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "support/writer/CollisionMapWriter.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/PackageWriter.h"

namespace GLAPIPhysicMaterialsTest_cpp {

namespace {

using namespace romwriter;

// Edits and reads collision materials through the function table and compares the outcome with the
// materials themselves. SetUp writes a package holding one environment whose floor has two
// materials, loads it and keeps the environment's collision map. A test then names a material by
// environment handle and index, calls a slot and looks at the same material through the map. The
// package is built and loaded again for each test, so an edit in one test does not reach the next.
constexpr uint32_t kStreet = 0x57EE7;
constexpr uint32_t kStone = 0x51000001, kMud = 0x51000002;
// A handle carries the package number above the shift and the environment's index below it. The
// street is environment 0, so the shifted package number alone names it, and setting bit 0 would
// name environment 1.
constexpr EnvironmentHandle kStreetHandle = PKPackageBC::kMainPackage << PKPackageBC::kEnvironmentShift;
constexpr uint32_t kChanged = PSCollisionMap::kMaterialChanged;

class GLAPIPhysicMaterialsTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        CollisionMap floor;
        // The order of these two pushes fixes the indices the tests use: stone is 0 and mud is 1.
        // Their collision flags differ, so an edit that lands on the wrong material shows.
        floor.materials.push_back({kStone, 3, 0, 0x1});
        floor.materials.push_back({kMud, 4, 0, 0x2});
        floor.triangles.push_back({0, {{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}, 0});
        Environment street;
        street.header.nameCRC = kStreet;
        street.parts = {CollisionMapChunk(floor)};
        PackageWriter writer;
        writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH})).Add(EnvironmentsChunk({street})).Add(EmptyGameObjsChunk());
        Write("Main.pak", writer.Build());
        Mount();
        PKPackage* main =
            Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
        // The environment can be read only once RunLoads has done the loading. A fatal failure in
        // SetUp makes GoogleTest skip the test body, so the tests may use mpMap without a check of
        // their own.
        ASSERT_NE(main, nullptr);
        mpMap = main->GetEnvironment(0)->GetCollisionMap();
        ASSERT_NE(mpMap, nullptr);
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    PSEnvColMaterial& Mud() { return *mpMap->GetMaterial(1); }

    PSCollisionMap* mpMap = nullptr;
    GLAPIPhysic mFamily;
    APIPhysic* mpAPI = nullptr;
};

TEST_F(GLAPIPhysicMaterialsTest, FlagsChangeButTheChangedMarkerIsNotGameCodes)
{
    mpAPI->ColMaterialAddFlags(kStreetHandle, 1, PSEnvColAttrib::kFlagCollisionOff | kChanged);
    EXPECT_EQ(Mud().flags, PSEnvColAttrib::kFlagCollisionOff | kChanged) << "the map marks its own change";
    // Both bits are passed again, but just the collision bit goes. This is the call that proves
    // the mask, since after the add the marker would be set whether the caller or the map had put
    // it there.
    mpAPI->ColMaterialRemoveFlags(kStreetHandle, 1, PSEnvColAttrib::kFlagCollisionOff | kChanged);
    EXPECT_EQ(Mud().flags, kChanged) << "game code cannot clear the marker";

    // Mud starts at 0x2, so adding 0x30 gives 0x32. Removing 0x12 then clears 0x10 and 0x2 and
    // leaves 0x20, while stone keeps its 0x1 throughout.
    mpAPI->ColMaterialAddCollisionFlags(kStreetHandle, 1, 0x30);
    EXPECT_EQ(mpAPI->ColMaterialGetCollisionFlags(kStreetHandle, 1), 0x32u);
    mpAPI->ColMaterialRemoveCollisionFlags(kStreetHandle, 1, 0x12);
    EXPECT_EQ(mpAPI->ColMaterialGetCollisionFlags(kStreetHandle, 1), 0x20u);
    EXPECT_EQ(mpAPI->ColMaterialGetCollisionFlags(kStreetHandle, 0), 0x1u);
}

TEST_F(GLAPIPhysicMaterialsTest, ParametersAndNamesRoundTrip)
{
    // The surface is wider than the field that stores it: 0x12345 keeps its low 16 bits, 0x2345,
    // and the same cut value comes back from the read below.
    mpAPI->ColMaterialSetParams(kStreetHandle, 1, PSColMaterialParams{0.25f, 0.5f, 0.75f, 0x12345});
    EXPECT_EQ(Mud().friction, 0.25f);
    EXPECT_EQ(Mud().restitution, 0.5f);
    EXPECT_EQ(Mud().restitutionWeight, 0.75f);
    EXPECT_EQ(Mud().materialNumber, 0x2345u) << "the low 16 bits";
    PSColMaterialParams back{};
    mpAPI->ColMaterialGetParams(kStreetHandle, 1, back);
    EXPECT_EQ(back.friction, 0.25f);
    EXPECT_EQ(back.restitutionWeight, 0.75f);
    EXPECT_EQ(back.surface, 0x2345u);
    // One bad number is enough to have the record turned down. Had the NaN been stored, the
    // comparison below would fail, because a NaN equals nothing.
    mpAPI->ColMaterialSetParams(kStreetHandle, 1, PSColMaterialParams{NAN, 0.0f, 0.0f, 0});
    EXPECT_EQ(Mud().friction, 0.25f) << "a NaN refuses the record";

    EXPECT_EQ(mpAPI->ColMaterialFindIndexFromCRC(kStreetHandle, kMud), 1);
    // A name that no material carries answers -1, which cannot be confused with index 0.
    EXPECT_EQ(mpAPI->ColMaterialFindIndexFromCRC(kStreetHandle, 0xBAD), -1);
}

TEST_F(GLAPIPhysicMaterialsTest, HandlesAndIndicesThatResolveNothingChangeNothing)
{
    // The third handle has the right package but asks for its second environment, and the package
    // holds just one. The others do not lead to a loaded environment either.
    const EnvironmentHandle missing[] = {0xFFFFFFFFu, 0x10000000u, kStreetHandle | 1, 7u << 16};
    for (EnvironmentHandle handle : missing) {
        EXPECT_EQ(mpAPI->ColMaterialFindIndexFromCRC(handle, kMud), -1) << handle;
        EXPECT_EQ(mpAPI->ColMaterialGetCollisionFlags(handle, 1), 0u) << handle;
        // These writes aim at mud's index with values that would show: a stray 0x40 would turn its
        // flags from 0x2 into 0x42, which the checks at the end would catch.
        mpAPI->ColMaterialAddCollisionFlags(handle, 1, 0x40);
        mpAPI->ColMaterialSetParams(handle, 1, PSColMaterialParams{});
    }
    // The count is the first index past the last material, so the calls below test the upper bound
    // exactly with a handle that does resolve.
    const uint32_t count = mpMap->GetMaterialCount();
    mpAPI->ColMaterialSetParams(kStreetHandle, count, PSColMaterialParams{});
    mpAPI->ColMaterialAddFlags(kStreetHandle, count, PSEnvColAttrib::kFlagCollisionOff);
    EXPECT_EQ(mpAPI->ColMaterialGetCollisionFlags(kStreetHandle, count), 0u);
    // The record is filled beforehand so that the check can tell a read that leaves its output
    // alone from one that writes defaults.
    PSColMaterialParams untouched{1.0f, 2.0f, 3.0f, 4};
    mpAPI->ColMaterialGetParams(kStreetHandle, count, untouched);
    EXPECT_EQ(untouched.surface, 4u);
    EXPECT_EQ(Mud().collisionFlags, 0x2u);
    // No parameter write in this test was accepted, so mud still has the friction it was loaded
    // with.
    EXPECT_EQ(Mud().friction, 0.5f);
}

} // namespace

} // namespace GLAPIPhysicMaterialsTest_cpp
