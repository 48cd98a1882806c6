// The decal manager against a box world of one floor: the ray and the
// surface under a request, the texture chosen by surface set, the three
// groups, the eleventh decal of a texture replacing the oldest (its engine
// decal destroyed first), ageing and fading, permanent decals, the clear
// message, and requests whose texture lists are empty or broken.
#include "Gamelogic/Common/FX/FXDecalManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace FXDecalManagerTest_cpp {

namespace {

// Keeps resource handles apart from texture hashes: hash 7 becomes handle 263, the number seen in
// the logged calls.
constexpr uint32_t kTextureOffset = 0x100;
constexpr uint32_t kUnknownTexture = 0xBAD;
// Engine groups are numbered from here in order of creation, so 70 is the first group and 71 the
// second.
constexpr uint32_t kEngineGroupBase = 70;
constexpr float kFloorHeight = 0.0f;

struct SurfaceSet {
    uint32_t type;
    std::vector<uint32_t> textures;
};

using Sets = std::vector<SurfaceSet>;

// An FXDecalArgs record with its surface sets and texture lists after it,
// laid out self-relative as level data is.
class DecalArgs {
public:
    static constexpr uint32_t kArgsSize = 76;
    static constexpr uint32_t kSetSize = 20;

    // Lays out 76 bytes of arguments, then 20 bytes per surface set, then the texture hashes of
    // all sets in order. One set with one texture puts the set at 76, the hash at 96 and the end
    // at 100. The stride parameter changes only the value written into the sets, not their real
    // spacing, so a test can make a record that contradicts itself.
    explicit DecalArgs(const std::vector<SurfaceSet>& sets, uint32_t stride = kSetSize)
    {
        uint32_t texturesAt = kArgsSize + uint32_t(sets.size()) * kSetSize;
        mWords.assign(texturesAt / 4, 0);
        Word(4) = 0xDECA;
        Word(8) = 1;
        // Life, size and opacity are each written at two offsets with the same value, so the
        // expected results do not depend on which of the two is used or on a pick between them.
        Set(12, 10.0f); // life
        Set(60, 10.0f);
        Set(24, 0.5f); // size
        Set(48, 0.5f);
        Set(28, 1.0f); // height
        Set(72, 0.2f); // depth
        Set(52, 1.0f); // fade
        Set(64, 0.8f); // opacity
        Set(68, 0.8f);
        // These reach the engine as the two numbers after the decal count, offset 20 first: "10 2
        // 3".
        Set(20, 2.0f); // group parameters
        Set(16, 3.0f);
        Array(32, kArgsSize, uint32_t(sets.size()));
        for (size_t i = 0; i < sets.size(); ++i) {
            const uint32_t at = kArgsSize + uint32_t(i) * kSetSize;
            Word(at) = stride;
            Word(at + 4) = 0x5E7;
            Word(at + 8) = 1;
            Word(at + 12) = sets[i].type;
            // Points at the place where the next hash is about to be appended; texturesAt must
            // stay equal to the record's length in bytes.
            Array(at + 16, texturesAt, uint32_t(sets[i].textures.size()));
            for (uint32_t texture : sets[i].textures) {
                mWords.push_back(texture);
                texturesAt += 4;
            }
        }
        // Written last, when the hashes are in and the total size is known.
        Word(0) = uint32_t(mWords.size() * 4);
    }

    void Set(uint32_t offset, float value) { std::memcpy(&Word(offset), &value, 4); }
    // Takes a byte offset that is a multiple of 4. The reference is good until mWords grows, so it
    // is fetched anew for each access.
    uint32_t& Word(uint32_t offset) { return mWords[offset / 4]; }
    // Points into mWords, so the DecalArgs must outlive the use of the result.
    const FXDecalArgs* Get() const { return reinterpret_cast<const FXDecalArgs*>(mWords.data()); }

private:
    // The low 16 bits hold the distance from this word to the first element, the high 16 bits the
    // count. One set at 76, referred to from 32, gives 44 | 1 << 16 = 0x1002C.
    void Array(uint32_t at, uint32_t first, uint32_t count) { Word(at) = (first - at) | count << 16; }

    std::vector<uint32_t> mWords;
};

// A request just above the floor at (x, z): the third row, the surface
// normal, points up.
BXMatrix4 Over(float x, float z)
{
    BXMatrix4 m;
    m.SetIdentity();
    m.SetRow(BUMatrix::kForwardRow, BUVector3(0.0f, 1.0f, 0.0f));
    // With the default height of 1 and depth of 0.2 the ray runs from y = 1.2 down to the floor at
    // y = 0.
    m.SetRow(BUMatrix::kTranslationRow, BUVector3(x, 0.2f, z));
    return m;
}

class FXDecalManagerTest : public UtilityObjFixture {
protected:
    // The table entries are plain function pointers without captures and find the running fixture
    // here.
    static FXDecalManagerTest*& Current()
    {
        static FXDecalManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSaved = {gpAPIGraphics, gpAPIPhysic, gpAPIResource};
        // Cleared before the manager is created below, so no handle from an earlier test is taken
        // for a living manager.
        FXDecalManager::smhFXDecalManager = kNoGameObjHandle;
        // A fixed seed makes any random choice repeat from run to run.
        MathUtil::smRandGen.SetSeed(1);

        // Has to come before the assignments, which overwrite the entries used here.
        mGraphics.FillNotInit();
        mGraphics.DecalGroupCreate = [](ResourceHandle texture, uint16_t count, float a, float b, bool flag) {
            auto* t = Current();
            t->Log("group " + std::to_string(texture) + " " + std::to_string(count) + " " + std::to_string(int(a)) +
                   " " + std::to_string(int(b)) + " " + std::to_string(flag));
            return kEngineGroupBase + t->muiGroups++;
        };
        mGraphics.DecalInstanceCreateWithUp = [](uint32_t group, const BUVector3& start, const BUVector3& end,
                                                 const BUVector3& up, float) {
            auto* t = Current();
            t->mStart = start;
            t->mEnd = end;
            t->mUp = up;
            t->Log("create " + std::to_string(group));
            // A refused request uses up no id, so the numbering continues without a gap.
            return t->mbRefuse ? GLAPIGraphics::kNoDecal : t->muiNextId++;
        };
        mGraphics.DecalInstanceSetOpacity = [](uint32_t group, uint32_t id, float opacity) {
            Current()->Log("opacity " + std::to_string(group) + " " + std::to_string(id) + " " +
                           std::to_string(int(opacity * 100.0f + 0.5f)));
        };
        mGraphics.DecalInstanceDestroy = [](uint32_t group, uint32_t id) {
            Current()->Log("destroy " + std::to_string(group) + " " + std::to_string(id));
        };
        mGraphics.DecalGroupDestroy = [](uint32_t group) { Current()->Log("group gone " + std::to_string(group)); };
        gpAPIGraphics = &mGraphics;

        // The floor y = 0 holds everything with x < 10; beyond lies empty space.
        mPhysic.FillNotInit();
        // A hit needs a start on or above the floor and an end on or below it. The environment 3
        // and material 4 returned here are what the material lookup below expects, which checks
        // that the manager passes them on.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            EXPECT_EQ(in.flags, PSRayIntersectionIn::kFlagFirstContact);
            EXPECT_EQ(in.environmentMask, 1u);
            const float end = in.start.y + in.rayVector.y;
            if (in.start.x >= 10.0f || in.start.y < kFloorHeight || end > kFloorHeight)
                return 0;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            out.environment = 3;
            out.materialIndex = 4;
            return 1;
        };
        mPhysic.ColMaterialGetParams = [](EnvironmentHandle env, unsigned int material, PSColMaterialParams& out) {
            EXPECT_EQ(env, 3u);
            EXPECT_EQ(material, 4u);
            out.surface = Current()->muiSurface;
        };
        gpAPIPhysic = &mPhysic;

        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            EXPECT_EQ(type, CM_RESOURCE_TEXTURE);
            return crc == kUnknownTexture ? kNoResourceHandle : crc + kTextureOffset;
        };
        gpAPIResource = &mResource;

        // Created last, when the replaced tables and the cleared handle are in place.
        mpObject = Game("FXDecalManager");
        mpManager = As<FXDecalManager>(mpObject);
    }

    void TearDown() override
    {
        // The tables go back before Current() is cleared, since a replaced graphics entry called
        // after that would dereference null.
        gpAPIGraphics = mSaved.graphics;
        gpAPIPhysic = mSaved.physic;
        gpAPIResource = mSaved.resource;
        FXDecalManager::smhFXDecalManager = kNoGameObjHandle;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    void Log(const std::string& line) { mCalls.push_back(line); }
    // Returns the log and empties it, so each check covers the calls made since the previous one.
    std::vector<std::string> TakeCalls() { return std::exchange(mCalls, {}); }

    uint32_t Request(const DecalArgs& args, BXMatrix4 transform)
    {
        // Kept in a member because the manager writes the projected position and the up row back
        // into it, and a test reads them there.
        mTransform = transform;
        FXCreateDecal_MsgData data{args.Get(), &mTransform};
        return Send(mpObject, FXDecalManager::kMsgCreateDecal, &data);
    }

    // Runs the manager's update alone, without timers or a message flush.
    void Step(float dt) { Frame(mpObject, dt); }

    struct Saved {
        APIGraphics* graphics;
        APIPhysic* physic;
        APIResource* resource;
    } mSaved{};
    APIGraphics mGraphics{};
    APIPhysic mPhysic{};
    APIResource mResource{};
    GOGameObj* mpObject = nullptr;
    FXDecalManager* mpManager = nullptr;
    std::vector<std::string> mCalls;
    uint32_t muiSurface = 0;
    uint32_t muiGroups = 0;
    // The first decal gets 500, so the nth decal the engine accepts in a test has the id 499 + n.
    uint32_t muiNextId = 500;
    // Makes the engine answer a creation with kNoDecal.
    bool mbRefuse = false;
    BXMatrix4 mTransform;
    BUVector3 mStart{}, mEnd{}, mUp{};
};

} // namespace

TEST_F(FXDecalManagerTest, ADecalIsProjectedDownOntoTheFloor)
{
    const DecalArgs args(Sets{{0, {7}}});
    EXPECT_EQ(Request(args, Over(1.0f, 2.0f)), 1u);
    // Handle 263 is hash 7 plus 0x100; the group has room for 10 decals and the opacity 0.8 is
    // logged as 80.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group 263 10 2 3 0", "create 70", "opacity 70 500 80"}));
    EXPECT_EQ(mStart, BUVector3(1.0f, 1.2f, 2.0f)) << "height above the position";
    EXPECT_EQ(mEnd, BUVector3(1.0f, 0.0f, 2.0f)) << "depth below it";
    EXPECT_EQ(mUp, BUVector3(0.0f, 0.0f, 1.0f)) << "straight down has no side: the fallback up";
    EXPECT_EQ(mTransform.GetTranslation(), BXVector3(1.0f, 0.0f, 2.0f)) << "the position becomes the end";
    EXPECT_EQ(mTransform.GetRow(BUMatrix::kUpRow), BXVector3(0.0f, 0.0f, 1.0f));
    const FXDecalGroup& group = mpManager->GetGroup(0);
    EXPECT_EQ(group.mhTexture, 7 + kTextureOffset);
    EXPECT_EQ(group.muiLiveCount, 1u);
    // The decal took slot 0, and the next one will go to slot 1.
    EXPECT_EQ(group.muiNext, 1u);
    EXPECT_EQ(group.maDecals[0].muiId, 500u);
    EXPECT_FLOAT_EQ(group.maDecals[0].mfLife, 10.0f);
}

TEST_F(FXDecalManagerTest, RequestsThatEndBeforeADecal)
{
    struct Case {
        const char* name;
        std::vector<SurfaceSet> sets;
        uint32_t surface;
        BXMatrix4 where;
    };
    // In all of these the message is handled and answers 1, yet the engine is not called, not even
    // to create a group.
    const Case cases[] = {
        {"empty space under the request", {{0, {7}}}, 0, Over(20.0f, 0.0f)},
        {"an unknown surface without a default set", {{2, {7}}}, 5, Over(0.0f, 0.0f)},
        {"an empty texture list", {{0, {}}}, 0, Over(0.0f, 0.0f)},
        {"a texture hash of -1", {{0, {0xFFFFFFFFu}}}, 0, Over(0.0f, 0.0f)},
        {"a texture without resource", {{0, {kUnknownTexture}}}, 0, Over(0.0f, 0.0f)},
        {"no surface sets", {}, 0, Over(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        muiSurface = c.surface;
        EXPECT_EQ(Request(DecalArgs(Sets(c.sets)), c.where), 1u) << c.name;
        EXPECT_TRUE(TakeCalls().empty()) << c.name;
    }
    DecalArgs flat(Sets{{0, {7}}});
    flat.Set(28, 0.0f);
    Request(flat, Over(0.0f, 0.0f));
    EXPECT_TRUE(TakeCalls().empty()) << "a height of 0 makes no decal";
    // A surface-set stride below the fields read, or sets past the record,
    // are treated as no sets.
    DecalArgs narrow(Sets{{0, {7}}}, 16);
    Request(narrow, Over(0.0f, 0.0f));
    EXPECT_TRUE(TakeCalls().empty()) << "a stride below the set's fields";
    DecalArgs past(Sets{{0, {7}}});
    // 40 sets of 20 bytes would need 800 bytes from offset 76, while the record is 100 bytes long.
    past.Word(32) = (DecalArgs::kArgsSize - 32) | 40u << 16;
    Request(past, Over(0.0f, 0.0f));
    EXPECT_TRUE(TakeCalls().empty()) << "more sets than the record holds";
    // A message without data, or with data that holds no arguments, answers 0 instead of 1.
    FXCreateDecal_MsgData none{nullptr, nullptr};
    EXPECT_EQ(Send(mpObject, FXDecalManager::kMsgCreateDecal, &none), 0u);
    EXPECT_EQ(Send(mpObject, FXDecalManager::kMsgCreateDecal, nullptr), 0u);
}

TEST_F(FXDecalManagerTest, TheSurfaceTypeChoosesTheSet)
{
    struct Case {
        uint32_t surface;
        uint32_t texture;
    };
    // Two sets share type 0 and two share type 3, each with its own texture, so the texture in the
    // log shows which set was taken.
    const DecalArgs args(Sets{{0, {1}}, {3, {33}}, {0, {2}}, {3, {34}}});
    const Case cases[] = {
        {3, 33}, // the first set of the type
        {5, 2},  // no set of the type: the last default set
        {0, 1},  // type 0 is a type like the others: its first set
        {40, 1}, // 16 and above count as the default surface
    };
    for (const Case& c : cases) {
        muiSurface = c.surface;
        Request(args, Over(0.0f, 0.0f));
        // Frees the group, so the next request has to create one and log its texture, and the
        // three groups do not run out. The creation was logged first, so it is still calls[0].
        Send(mpObject, FXDecalManager::kMsgClear, nullptr);
        const std::vector<std::string> calls = TakeCalls();
        ASSERT_FALSE(calls.empty()) << c.surface;
        // rfind from position 0 tests for a prefix; the space at its end keeps one handle from
        // matching a longer number.
        EXPECT_EQ(calls[0].rfind("group " + std::to_string(c.texture + kTextureOffset) + " ", 0), 0u)
            << c.surface << ": " << calls[0];
    }
}

TEST_F(FXDecalManagerTest, AFourthTextureFindsNoGroup)
{
    // Three textures take the three groups and the ids 500 to 502.
    for (uint32_t texture : {1u, 2u, 3u})
        Request(DecalArgs(Sets{{0, {texture}}}), Over(0.0f, 0.0f));
    TakeCalls();
    Request(DecalArgs(Sets{{0, {4}}}), Over(0.0f, 0.0f));
    EXPECT_TRUE(TakeCalls().empty());
    Request(DecalArgs(Sets{{0, {2}}}), Over(0.0f, 0.0f));
    // The id is 503, so the refused fourth texture never got as far as the engine. No group is
    // created either, as texture 2 already has engine group 71.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"create 71", "opacity 71 503 80"}))
        << "the second texture's group takes it";
    EXPECT_EQ(mpManager->GetGroup(1).muiLiveCount, 2u);
}

// The eleventh decal of a texture takes the oldest slot; the engine decal
// there is destroyed first, so none is left that nobody ages.
TEST_F(FXDecalManagerTest, TheEleventhDecalReplacesTheOldestAndDestroysItsEngineDecal)
{
    const DecalArgs args(Sets{{0, {7}}});
    // Fills slots 0 to 9 with the ids 500 to 509, after which the next slot wraps round from 10 to
    // 0.
    for (int i = 0; i < 10; ++i)
        Request(args, Over(0.0f, 0.0f));
    TakeCalls();
    const FXDecalGroup& group = mpManager->GetGroup(0);
    EXPECT_EQ(group.muiLiveCount, 10u);
    EXPECT_EQ(group.muiNext, 0u);
    Request(args, Over(0.0f, 0.0f));
    // The order matters: slot 0 holds the only record of id 500, so that decal is destroyed before
    // the slot is given to 510.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"destroy 70 500", "create 70", "opacity 70 510 80"}));
    EXPECT_EQ(group.muiLiveCount, 10u);
    EXPECT_EQ(group.maDecals[0].muiId, 510u);
    EXPECT_EQ(group.muiNext, 1u);

    // Slot 1 with id 501 is next. It is emptied before the engine refuses the new decal, so the
    // live count drops from 10 to 9 and the slot is marked free.
    mbRefuse = true;
    Request(args, Over(0.0f, 0.0f));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"destroy 70 501", "create 70"}));
    EXPECT_EQ(group.muiLiveCount, 9u) << "the replaced decal is gone even when the engine makes no new one";
    EXPECT_EQ(group.maDecals[1].muiId, FXDecalData::kFree);
}

TEST_F(FXDecalManagerTest, DecalsAgeFadeAndTheLastTakesItsGroup)
{
    DecalArgs args(Sets{{0, {7}}});
    args.Set(12, 1.0f);
    args.Set(60, 1.0f);
    args.Set(52, 0.5f);
    Request(args, Over(0.0f, 0.0f));
    TakeCalls();
    // Two steps of 0.5 use up the life of 1.0 exactly; a decal whose life has just reached 0 is
    // not faded yet.
    Step(0.5f);
    Step(0.5f);
    EXPECT_TRUE(TakeCalls().empty()) << "still living";
    // 0.25 into a fade of 0.5 leaves half of the opacity 0.8, which is 0.4.
    Step(0.25f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"opacity 70 500 40"})) << "half the fade left of 0.8";
    // This step goes past the end of the fade. The decal is destroyed first, then its now empty
    // group, whose entry is reset so that another texture can take it.
    Step(0.5f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"destroy 70 500", "group gone 70"}));
    EXPECT_EQ(mpManager->GetGroup(0).mhTexture, kNoResourceHandle);
    EXPECT_EQ(mpManager->GetGroup(0).muiEngineGroup, GLAPIGraphics::kNoDecal);
}

TEST_F(FXDecalManagerTest, AFadeOfZeroRemovesTheDecalOnTheUpdateAfterItsLife)
{
    DecalArgs args(Sets{{0, {7}}});
    args.Set(12, 0.5f);
    args.Set(60, 0.5f);
    args.Set(52, 0.0f);
    Request(args, Over(0.0f, 0.0f));
    TakeCalls();
    // Uses up the life exactly, without a call, as with a longer fade.
    Step(0.5f);
    EXPECT_TRUE(TakeCalls().empty());
    Step(0.1f);
    // No opacity call comes first: with a fade of 0 there is no fading step between living and
    // gone.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"destroy 70 500", "group gone 70"}));
}

TEST_F(FXDecalManagerTest, APermanentDecalNeverFadesAndGoesWithTheClear)
{
    DecalArgs args(Sets{{0, {7}}});
    // A zero at this offset alone makes the decal permanent; the other life value, at 12, is still
    // 10.
    args.Set(60, 0.0f);
    Request(args, Over(0.0f, 0.0f));
    TakeCalls();
    EXPECT_EQ(mpManager->GetGroup(0).maDecals[0].mfLife, FXDecalData::kPermanent);
    // 100 seconds are ten times the default life, so an ageing decal would have been gone long
    // before.
    for (int i = 0; i < 100; ++i)
        Step(1.0f);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Send(mpObject, FXDecalManager::kMsgClear, nullptr), 1u);
    // The clear destroys the engine group as a whole, without a destroy call for the decal in it.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group gone 70"}));
    EXPECT_EQ(mpManager->GetGroup(0).muiLiveCount, 0u);
}

// After its life a decal with the wait flag stays while the rig sees it,
// then goes at once without fading.
TEST_F(FXDecalManagerTest, AWaitingDecalGoesOnceUnseenWithoutFading)
{
    constexpr GameObjHandle kLens = 0x00700001;
    const PlayerData::PlayerInfo savedInfo = PlayerData::smPlayerInfo;
    APICamera* savedCamera = gpAPICamera;
    APICamera camera{};
    camera.FillNotInit();
    // Other lenses get an angle of 0, so the manager has to ask the default lens set below to see
    // anything.
    camera.GetFOVAngle = [](GameObjHandle lens, GetObjParams*) { return lens == kLens ? 1.0f : 0.0f; };
    camera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return 1.0f; };
    gpAPICamera = &camera;
    // The rig at the origin looks along +z.
    GOGameObj* rig = Built("rig");
    rig->worldMatrix.SetIdentity();
    PlayerData::smPlayerInfo.mhCameraHolder = rig->GetHandle();
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kLens;

    DecalArgs args(Sets{{0, {7}}});
    args.Set(12, 0.5f);
    args.Set(60, 0.5f);
    // Sets the flag that makes the decal wait until it is out of view.
    args.Word(56) = 1;
    // Five units ahead of the rig, in the middle of its view.
    Request(args, Over(0.0f, 5.0f));
    TakeCalls();
    // 1.5 seconds cover the life of 0.5 and the fade of 1.0, so a decal without the flag would
    // have logged opacity changes by now.
    Step(0.5f);
    Step(0.5f);
    Step(0.5f);
    EXPECT_TRUE(TakeCalls().empty()) << "seen: it stays, unfaded";
    // Moves the rig to z = 10, still looking along +z, so the decal at z = 5 is behind it.
    rig->worldMatrix.SetRow(BUMatrix::kTranslationRow, BUVector3(0.0f, 0.0f, 10.0f));
    Step(0.5f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"destroy 70 500", "group gone 70"}));

    // The fixture's own teardown does not restore the player data or the camera table, so this
    // test puts them back itself.
    PlayerData::smPlayerInfo = savedInfo;
    gpAPICamera = savedCamera;
}

} // namespace FXDecalManagerTest_cpp
