// The Saurian arena's camera, made by its own class name from level data: the
// frames it takes while the hero walks across the key space (lines and
// triangles), what it does with key data that breaks the format, and the
// hand-over traffic with and without a delegate camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../Common/Camera/BoneCameraRig.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/BossesEnemy/Saurian/CameraSaurian.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraSaurianTest_cpp {

namespace {

// These ids only have to differ from each other: the arguments carry them, and the pivot, the fake
// resource lookup and the delegate answer to them.
constexpr uint32_t kPivotName = 0x5EED0101;
constexpr uint32_t kKeyDataName = 0x5EED0102;
constexpr uint32_t kDelegateName = 0x5EED0103;

// One authored key: its key-space point, its offset from the hero in the
// target frame and its look, a turn about the up axis.
struct Key {
    // With the line direction (1, 0) used here, u is the hero's distance from the pivot along z
    // and v is his height.
    float u;
    float v;
    BXVector3 pos;
    float yawDegrees;
};
// The ends are indices into the key list and the length is their distance in key space, such as 4
// between u = 2 and u = 6.
struct Line {
    uint32_t first;
    uint32_t second;
    float length;
};
struct Triangle {
    uint32_t a, b, c;
};

// The key data as the level stores it.
class KeyData {
public:
    // Writes the count and then 14 floats, 56 bytes, for each key. Keys, Lines and Triangles
    // append to one stream, so they must be called in that order.
    KeyData& Keys(const std::vector<Key>& keys)
    {
        Word(static_cast<uint32_t>(keys.size()));
        for (const Key& k : keys) {
            // The yaw is stored as a 3x3 matrix, row by row: right, up, at. A yaw of 30 degrees
            // gives the at row (0.5, 0, 0.866).
            const float r = k.yawDegrees * skfDegToRad;
            const float words[] = {k.u,          k.v, k.pos.x, k.pos.y, k.pos.z,     std::cos(r), 0,
                                   -std::sin(r), 0,   1,       0,       std::sin(r), 0,           std::cos(r)};
            for (float f : words)
                Float(f);
        }
        return *this;
    }
    // One direction is stored for all lines, and it is written even when the list is empty. Each
    // line then takes 12 bytes.
    KeyData& Lines(float dirX, float dirY, const std::vector<Line>& lines)
    {
        Word(static_cast<uint32_t>(lines.size()));
        Float(dirX);
        Float(dirY);
        for (const Line& l : lines) {
            Word(l.first);
            Word(l.second);
            Float(l.length);
        }
        return *this;
    }
    // An empty list still writes its count of 0; data that ends before this word is refused.
    KeyData& Triangles(const std::vector<Triangle>& triangles)
    {
        Word(static_cast<uint32_t>(triangles.size()));
        for (const Triangle& t : triangles) {
            Word(t.a);
            Word(t.b);
            Word(t.c);
        }
        return *this;
    }
    KeyData& Word(uint32_t w)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&w);
        mBytes.insert(mBytes.end(), b, b + 4);
        return *this;
    }
    KeyData& Float(float f)
    {
        // Copies the bit pattern; a plain conversion to an integer would lose the fraction.
        uint32_t w = 0;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    KeyData& Cut(size_t bytes)
    {
        // Shortens the stream from its end. The caller must not cut more than is there, as the
        // unsigned subtraction would wrap.
        mBytes.resize(mBytes.size() - bytes);
        return *this;
    }
    std::vector<unsigned char> mBytes;
};

// Lines: three keys along the hero's distance, offset and look both linear in
// it between u = 2 and u = 10.
KeyData LineKeys()
{
    // Makes 212 bytes: 172 for the keys, 36 for the lines and 4 for the empty triangle list. The
    // case that cuts 20 bytes relies on this layout.
    KeyData data;
    data.Keys({{2, 0, BXVector3(0, 2, -4), 0}, {6, 0, BXVector3(0, 4, -6), 30}, {10, 0, BXVector3(0, 6, -8), 60}})
        .Lines(1, 0, {{0, 1, 4}, {1, 2, 4}})
        .Triangles({});
    return data;
}

// Triangles: the square u in [2, 10], v in [0, 8], its outline and its two
// halves. Offset and look are linear in (u, v), so every blend of keys gives
// the same linear function.
BXVector3 SquareOffset(float u, float v)
{
    // At (4, 1) this gives (0, 2.5, -6), and the yaw below gives 12.5 degrees.
    return BXVector3(0, 2 + v / 2, -4 - u / 2);
}
float SquareYaw(float u, float v)
{
    return 5 * (u - 2) + 2.5f * v;
}
Key SquareKey(float u, float v)
{
    // Samples both functions at one corner, so a test can compute the expected blend at any point
    // without knowing which triangle served it.
    return {u, v, SquareOffset(u, v), SquareYaw(u, v)};
}
KeyData SquareKeys(const std::vector<Triangle>& triangles)
{
    KeyData data;
    // The corners run round the square and the last line leads from key 3 back to key 0, which
    // closes the outline.
    data.Keys({SquareKey(2, 0), SquareKey(10, 0), SquareKey(10, 8), SquareKey(2, 8)})
        .Lines(1, 0, {{0, 1, 8}, {1, 2, 8}, {2, 3, 8}, {3, 0, 8}})
        .Triangles(triangles);
    return data;
}

class CameraSaurianTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        // The resource hooks below capture nothing and reach the test through this static, so it
        // has to be set before a camera is built.
        sTest = this;
        // The hero's position is static and outlives the test; TearDown puts it back.
        mSavedHeroPos = PlayerData::smHeroPos;
        ClearArgs();
        U(BaseCameraController::kArgRegisterProbability, 0);
        U(CameraSaurian::kArgPivotObject, kPivotName);
        U(CameraSaurian::kArgKeyData, kKeyDataName);
        mPivot = Plain(GAMEOBJ_3DOBJ, kPivotName);
        // The pivot stands at the origin, which lets Expected use the hero's position directly as
        // the direction from the pivot.
        Place(mPivot, BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        // Saved before the hook is replaced. The other way round, the replacement would call
        // itself for every other resource type.
        mBaseFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Binary data is answered here alone: the key name serves as its own handle, and
            // another name or a cleared mbHasKeyData gives no resource.
            if (type == CM_RESOURCE_BINARY_DATA)
                return crc == kKeyDataName && sTest->mbHasKeyData ? crc : kNoResourceHandle;
            return sTest->mBaseFind(type, crc);
        };
        // Hands out the test's own buffer whatever the handle, so the pointer holds only until
        // Make replaces the bytes.
        mResource.GetBinaryData = [](ResourceHandle, uint32_t* size) -> const void* {
            *size = static_cast<uint32_t>(sTest->mKeyBytes.size());
            return sTest->mKeyBytes.data();
        };
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (data == nullptr)
                return 1;
            if (id == CameraMsg::kGetCameraSlot) {
                static_cast<CameraManager::SlotQuery*>(data)->muiPriority = sTest->muiSlotPriority;
                static_cast<CameraManager::SlotQuery*>(data)->muiLayer = sTest->muiSlotLayer;
            }
            if (id == CameraMsg::kRegisterDiffered) {
                const auto* r = static_cast<const RegisterDifferedCamData*>(data);
                sTest->mSent.push_back("manager " + Hex(id) + " " + sTest->Slot(r->mRegister) + " " +
                                       std::to_string(r->mfTimeLeft) + " " + std::to_string(r->mfDelay) + " " +
                                       std::to_string(r->muiKind));
            }
            return 1;
        };
        HeroAt(BXVector3(0, 0, 4));
    }

    void TearDown() override
    {
        // Restored first, while the saved matrix is still at hand; the static pointer is cleared
        // before the rig goes down.
        PlayerData::smHeroPos = mSavedHeroPos;
        sTest = nullptr;
        BoneCameraRig::TearDown();
    }

    static std::string Hex(uint32_t id)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", id);
        return text;
    }

    std::string Slot(const RegisterCamData& r) const
    {
        // A handle that is neither this camera nor the delegate also reads as -1. The text gives
        // priority, layer, camera and transition, as in "{9 2 self 3}", and needs Make to have set
        // mCamera.
        std::string camera = "-1";
        if (r.mhCamera == mCamera->GetHandle())
            camera = "self";
        else if (mDelegate != nullptr && r.mhCamera == mDelegate->GetHandle())
            camera = "delegate";
        return "{" + std::to_string(r.muiPriority) + " " + std::to_string(r.muiLayer) + " " + camera + " " +
               std::to_string(r.muiTransition) + "}";
    }

    static void HeroAt(const BXVector3& pos)
    {
        PlayerData::smHeroPos = BXMatrix4();
        // The rotation is reset on each call, so the hero differs from one position to the next by
        // translation alone.
        PlayerData::smHeroPos.SetIdentity();
        PlayerData::smHeroPos.SetTranslation(pos);
    }

    CameraSaurian* Make(const KeyData& data)
    {
        // The bytes must be in place before Build, because the camera has its keys loaded when
        // Build returns.
        mKeyBytes = data.mBytes;
        auto* camera = Build<CameraSaurian>("CameraSaurian");
        // Kept apart from mObject so that later messages still go to this camera.
        mCamera = mObject;
        return camera;
    }

    void Activate() { Send(mCamera, CameraMsg::kActivate, &mRecord); }
    void UpdateCamera(float dt) { Send(mCamera, CameraMsg::kUpdateActive, &dt); }

    // The frame the camera should take for a key offset and look: the offset
    // in the frame looking from the pivot to the hero, the look turned by the
    // key's yaw inside it.
    static void Expected(const BXVector3& hero, const BXVector3& offset, float yawDegrees, BXVector3& pos,
                         BXVector3& at)
    {
        // The hero must not stand on the pivot, where there is no direction to normalise, nor
        // straight above it, where the direction would run along the wanted up axis.
        BXVector3 n = hero;
        n.Normalize();
        BXMatrix3 frame;
        frame.FromAtAndWantedUp(n, BXVector3(0, 1, 0));
        // For a hero at (0, 0, 4) and an offset of (0, 3, -5), the frame matches the world axes
        // and the result is (0, 3, -1).
        pos = hero + frame.GetRight() * offset.x + frame.GetUp() * offset.y + frame.GetAt() * offset.z;
        const float r = yawDegrees * skfDegToRad;
        at = frame.GetRight() * std::sin(r) + frame.GetAt() * std::cos(r);
    }

    // Reads the queue without delivering it, so earlier posts stay in the list. Each message to
    // the manager is read as a RegisterCamData whatever its id, so nothing with another payload
    // may be posted there.
    std::vector<std::string> PostedToManager() const
    {
        std::vector<std::string> out;
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(ENGINE_STATE_FLUSH_PHASE_0);
        for (GLPostedMessage* m = list.GetHead(); m != nullptr; m = m->mpNext)
            if (m->mhTarget == mManagerStandIn->GetHandle())
                out.push_back("manager " + Hex(m->muiId) + " " +
                              Slot(*static_cast<const RegisterCamData*>(m->mpPayload)));
        return out;
    }

    static inline CameraSaurianTest* sTest = nullptr;
    decltype(APIResource::FindResourceFromCRC) mBaseFind = nullptr;
    std::vector<unsigned char> mKeyBytes;
    // Has to be cleared before Make, as the resource is looked up while the camera is built.
    bool mbHasKeyData = true;
    GOGameObj* mPivot = nullptr;
    GOGameObj* mCamera = nullptr;
    GOGameObj* mDelegate = nullptr;
    uint32_t muiSlotPriority = 9;
    uint32_t muiSlotLayer = 0;
    // What was sent directly to the manager or the delegate, in order; posted messages are not in
    // it.
    std::vector<std::string> mSent;
    BXMatrix4 mSavedHeroPos;
};

TEST_F(CameraSaurianTest, TheFactoryMakesTheCameraWithItsPivotAndKeys)
{
    // No delegate name is among the arguments here, hence the empty delegate handle below.
    auto* camera = Make(LineKeys());
    EXPECT_EQ(camera->GetPivot(), mPivot->GetHandle());
    EXPECT_EQ(camera->GetKeys().GetKeyCount(), 3u);
    EXPECT_EQ(camera->GetKeys().GetLineCount(), 2u);
    EXPECT_EQ(camera->GetDelegate(), kNoGameObjHandle);

    // 0x2945086D names another pivot.
    GOGameObj* other = Plain(GAMEOBJ_3DOBJ, 0);
    GameObjHandle handle = other->GetHandle();
    Send(mCamera, CameraSaurian::kMsgSetPivot, &handle);
    EXPECT_EQ(camera->GetPivot(), handle);
}

TEST_F(CameraSaurianTest, WalkingOutAlongTheLinesGivesTheGoldenFrames)
{
    Make(LineKeys());
    HeroAt(BXVector3(0, 0, 1));
    Activate();
    // Camera position and look per frame while the hero walks away from the
    // pivot: key 0 until the first key, blends along each line, the last key
    // past the end.
    struct Frame {
        float z;
        BXVector3 pos;
        float yawDegrees;
    };
    // At z = 7 the hero is a quarter along the second line: the offset is (0, 4.5, -6.5) and the
    // yaw 37.5, which puts the camera at z = 0.5. At z = 13 the last offset of -8 still applies
    // and gives 5.
    const Frame frames[] = {
        {1, BXVector3(0, 2, -3), 0},  {2, BXVector3(0, 2, -2), 0},          {4, BXVector3(0, 3, -1), 15},
        {6, BXVector3(0, 4, 0), 30},  {7, BXVector3(0, 4.5f, 0.5f), 37.5f}, {9.5f, BXVector3(0, 5.75f, 1.75f), 56.25f},
        {10, BXVector3(0, 6, 2), 60}, {13, BXVector3(0, 6, 5), 60},
    };
    for (const Frame& f : frames) {
        HeroAt(BXVector3(0, 0, f.z));
        // One update has to reach the golden frame in full, so smoothing over several frames would
        // fail here.
        UpdateCamera(kDt);
        SCOPED_TRACE(f.z);
        ExpectNear(PosOf(mCamera), f.pos, 1e-4f);
        const float r = f.yawDegrees * skfDegToRad;
        ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(std::sin(r), 0, std::cos(r)), 1e-4f);
        // A level right axis shows that the blended look has no roll.
        EXPECT_NEAR(AxesOf(mCamera).GetRight().y, 0.0f, 1e-5f);
    }
}

TEST_F(CameraSaurianTest, WalkingAcrossTheTrianglesGivesTheGoldenFrames)
{
    Make(SquareKeys({{0, 1, 2}, {0, 2, 3}}));
    HeroAt(BXVector3(0, 0, 4));
    Activate();
    // (distance, height): inside either half, on the shared edge, and outside
    // on each side, served by the nearest outline line.
    struct Frame {
        float z;
        float y;
        float u; // the key-space point that serves the hero
        float v;
    };
    // The shared edge runs from (2, 0) to (10, 8), so (6, 4) lies on it. A hero at (12, 4) is
    // served by (10, 4) on the right side, and one at (14, 12) by the corner (10, 8).
    const Frame frames[] = {
        {4, 1, 4, 1},  {6, 4, 6, 4}, {3, 6, 3, 6},  {9.5f, 7.5f, 9.5f, 7.5f}, {12, 4, 10, 4}, {6, 10, 6, 8},
        {6, -3, 6, 0}, {1, 4, 2, 4}, {1, -1, 2, 0}, {14, 12, 10, 8},
    };
    for (const Frame& f : frames) {
        const BXVector3 hero(0, f.y, f.z);
        HeroAt(hero);
        UpdateCamera(kDt);
        SCOPED_TRACE(testing::Message() << f.z << ", " << f.y);
        BXVector3 pos, at;
        // The keys are read at the serving point, but the frame is built from the hero's real
        // position. For the hero at distance 12 and height 4 this means offset (0, 4, -9) and yaw
        // 50 in a frame tilted towards him.
        Expected(hero, SquareOffset(f.u, f.v), SquareYaw(f.u, f.v), pos, at);
        ExpectNear(PosOf(mCamera), pos, 1e-3f);
        ExpectNear(AxesOf(mCamera).GetAt(), at, 1e-3f);
    }
}

TEST_F(CameraSaurianTest, InsideTheOutlineButInNoTriangleTheCameraStays)
{
    // Only the half below the diagonal has a triangle, while the outline still encloses the whole
    // square.
    Make(SquareKeys({{0, 1, 2}}));
    HeroAt(BXVector3(0, 1, 4));
    Activate();
    // The first update moves the camera to a frame from the triangle, so the position kept below
    // is one the keys produced.
    UpdateCamera(kDt);
    const BXVector3 before = PosOf(mCamera);
    HeroAt(BXVector3(0, 6, 3)); // upper-left half: no triangle there
    UpdateCamera(kDt);
    // Being inside the outline, the hero is not moved to the nearest line either; the camera keeps
    // its last position.
    ExpectNear(PosOf(mCamera), before);
}

TEST_F(CameraSaurianTest, OfOverlappingTrianglesTheLaterDecides)
{
    // Key 4 sits where key 1 is, with another offset; the third triangle
    // repeats the first with it.
    KeyData data;
    data.Keys({SquareKey(2, 0), SquareKey(10, 0), SquareKey(10, 8), SquareKey(2, 8), {10, 0, BXVector3(0, 2, 4), 0}})
        .Lines(1, 0, {{0, 1, 8}, {1, 2, 8}, {2, 3, 8}, {3, 0, 8}})
        .Triangles({{0, 1, 2}, {0, 2, 3}, {0, 4, 2}});
    Make(data);
    // The point (9, 0.5) lies in the first and in the third triangle, which differ only in the key
    // at (10, 0).
    const BXVector3 hero(0, 0.5f, 9);
    HeroAt(hero);
    Activate();
    UpdateCamera(kDt);
    // Barycentric weights of (9, 0.5) in (2,0), (10,0), (10,8).
    const float wA = 1.0f / 8, wB = 13.0f / 16, wC = 1.0f / 16;
    // This comes to (0, 2.25, 2.0625). The first triangle would give (0, 2.25, -8.5), so the z
    // offset shows clearly which one was used.
    const BXVector3 offset = SquareOffset(2, 0) * wA + BXVector3(0, 2, 4) * wB + SquareOffset(10, 8) * wC;
    BXVector3 pos, at;
    // The yaw is a filler, since only the position is compared.
    Expected(hero, offset, 0, pos, at);
    ExpectNear(PosOf(mCamera), pos, 1e-3f);
}

TEST_F(CameraSaurianTest, KeyDataThatBreaksTheFormatLoadsNothing)
{
    struct Case {
        const char* name;
        KeyData data;
        // The expected key count. The two well-formed cases at the top show that the loader
        // accepts such data; 0 means that the whole set is dropped, including keys that were read
        // intact.
        uint32_t keys;
    };
    const Case cases[] = {
        {"one key only", KeyData().Keys({{0, 0, BXVector3(0, 0, -5), 0}}).Lines(0, 0, {}).Triangles({}), 1},
        {"lines and triangles", SquareKeys({{0, 1, 2}}), 4},
        {"empty", KeyData(), 0},
        {"a key cut short", KeyData().Keys({{0, 0, BXVector3(0, 0, -5), 0}}).Cut(8), 0},
        {"no line count", KeyData().Keys({{0, 0, BXVector3(0, 0, -5), 0}}), 0},
        {"no triangle count", KeyData().Keys({{0, 0, BXVector3(0, 0, -5), 0}}).Lines(1, 0, {}), 0},
        {"a line cut short", LineKeys().Cut(20), 0},
        {"a triangle cut short", SquareKeys({{0, 1, 2}}).Cut(4), 0},
        // 56 × 0x4924925 wraps 32 bits to a small size.
        {"a key count that wraps", KeyData().Word(0x4924925).Word(0).Float(0).Float(0).Word(0), 0},
        {"a line past the keys", KeyData().Keys({SquareKey(2, 0)}).Lines(1, 0, {{0, 1, 4}}).Triangles({}), 0},
        {"a triangle past the keys", SquareKeys({{0, 1, 4}}), 0},
        {"triangles without lines",
         KeyData().Keys({SquareKey(2, 0), SquareKey(10, 0), SquareKey(10, 8)}).Lines(1, 0, {}).Triangles({{0, 1, 2}}),
         0},
        {"triangles with an outline of two lines",
         KeyData()
             .Keys({SquareKey(2, 0), SquareKey(10, 0), SquareKey(10, 8)})
             .Lines(1, 0, {{0, 1, 8}, {1, 2, 8}})
             .Triangles({{0, 1, 2}}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* camera = Make(c.data);
        EXPECT_EQ(camera->GetKeys().GetKeyCount(), c.keys);
        // The rest applies to refused data, where lines and triangles must be gone as well and not
        // just the keys.
        if (c.keys != 0)
            continue;
        EXPECT_EQ(camera->GetKeys().GetLineCount(), 0u);
        EXPECT_EQ(camera->GetKeys().GetTriangleCount(), 0u);
        // Without keys the camera never moves itself.
        Place(mCamera, BXVector3(7, 7, 7), BXVector3(0, 0, 1));
        Activate();
        UpdateCamera(kDt);
        ExpectNear(PosOf(mCamera), BXVector3(7, 7, 7));
    }
}

TEST_F(CameraSaurianTest, AMissingKeyResourceLeavesTheCameraWhereItIs)
{
    mbHasKeyData = false;
    // The bytes are well formed, so the empty key list comes from the failed lookup alone.
    auto* camera = Make(LineKeys());
    EXPECT_EQ(camera->GetKeys().GetKeyCount(), 0u);
    // Placed away from the origin and from the frames the keys would give, so any movement would
    // show.
    Place(mCamera, BXVector3(7, 7, 7), BXVector3(0, 0, 1));
    Activate();
    UpdateCamera(kDt);
    ExpectNear(PosOf(mCamera), BXVector3(7, 7, 7));
}

TEST_F(CameraSaurianTest, HandOverTraces)
{
    struct Case {
        const char* name;
        bool delegate;
        uint8_t answer; // to "may it register"
        uint32_t priority;
        uint32_t layer;
        float time;
        // Sent directly, to the manager or the delegate, and compared with mSent.
        std::vector<std::string> sent;
        // Posted to the manager and still waiting in the queue.
        std::vector<std::string> posted;
    };
    // Without a delegate the camera gives up its slot, and with a time of 2.5 it first books its
    // own delayed return. With one, the delegate goes to layer 2: from that layer at 9 + 1 = 10,
    // from layer 0 at an unchanged 9, and from 13 it stays at 13. A refusal stops the registration
    // but not the time to live.
    const Case cases[] = {
        {"steps aside for good", false, 0, 9, 0, 0.0f, {}, {"manager 43F8A0B6 {9 0 -1 3}"}},
        {"steps aside and comes back",
         false,
         0,
         9,
         2,
         2.5f,
         {"manager E2FC6A93 {9 2 self 3} 2.500000 2.500000 1"},
         {"manager 43F8A0B6 {9 2 -1 3}"}},
        {"hands over on the level layer one priority up",
         true,
         1,
         9,
         2,
         0.0f,
         {"delegate C0724323"},
         {"manager 1029BC5E {10 2 delegate 3}"}},
        {"hands over from another layer at its priority",
         true,
         1,
         9,
         0,
         2.5f,
         {"delegate C0724323", "delegate 3B1F7B4A 2.500000", "delegate 24A44C8C 1"},
         {"manager 1029BC5E {9 2 delegate 3}"}},
        {"a declining delegate still gets its time to live",
         true,
         0,
         9,
         0,
         2.5f,
         {"delegate C0724323", "delegate 3B1F7B4A 2.500000", "delegate 24A44C8C 1"},
         {}},
        {"the top level-layer slot stays in the table",
         true,
         1,
         13,
         2,
         0.0f,
         {"delegate C0724323"},
         {"manager 1029BC5E {13 2 delegate 3}"}},
    };
    mDelegate = Traced("Delegate", GAMEOBJ_BASE, kDelegateName);
    // Captured by reference, so each case can change the delegate's reply without a new handler.
    uint8_t answer = 0;
    Logic(mDelegate)->mOnMessage = [this, &answer](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister) {
            *static_cast<uint8_t*>(data) = answer;
            mSent.push_back("delegate " + Hex(id));
        }
        if (id == CameraMsg::kCreateTimeToLive)
            mSent.push_back("delegate " + Hex(id) + " " + std::to_string(*static_cast<const float*>(data)));
        if (id == CameraMsg::kRestartTimeToLiveOnInput)
            mSent.push_back("delegate " + Hex(id) + " " + std::to_string(*static_cast<const uint8_t*>(data)));
        return 1;
    };
    // Differs from the delegate's own starting point, so finding the delegate here shows that the
    // hand-over moved it to the holder.
    const BXVector3 holderPos(3, 4, 5);
    Place(mHolder, holderPos, BXVector3(1, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue is not emptied between cases, so only the entries after this count belong to
        // the current one.
        const size_t postedBefore = PostedToManager().size();
        // Emptied before the camera is built, so a message sent during building or activation
        // would also fail the comparison.
        mSent.clear();
        answer = c.answer;
        muiSlotPriority = c.priority;
        muiSlotLayer = c.layer;
        // The arguments of the case before are dropped, so all of them have to be given again,
        // including those from SetUp.
        ClearArgs();
        U(BaseCameraController::kArgRegisterProbability, 0);
        U(CameraSaurian::kArgPivotObject, kPivotName);
        U(CameraSaurian::kArgKeyData, kKeyDataName);
        F(CameraSaurian::kArgStickThreshold, 0.5f);
        F(CameraSaurian::kArgHandOverTime, c.time);
        U(CameraSaurian::kArgDelegate, c.delegate ? kDelegateName : 0);
        // Put back to the origin, or the position left by an earlier case would satisfy the check
        // below.
        Place(mDelegate, BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        auto* camera = Make(LineKeys());
        Activate();
        // 0.2 s of stick in total, with a release in between: the hand-over
        // happens at the third check and only once.
        mafDelta[0] = 0.1f;
        // With a threshold of 0.5, -0.6 counts too, so the direction does not matter. The checks
        // add 0.1, nothing and 0.1; the release keeps the time gathered so far, and the last push
        // finds the hand-over done.
        const float sticks[] = {1.0f, 0.0f, -0.6f, 0.0f, 1.0f};
        for (float x : sticks) {
            Stick(x, 0.0f);
            Send(mCamera, CameraSaurian::kMsgCheckDelegate, nullptr);
        }
        EXPECT_EQ(mSent, c.sent);
        const std::vector<std::string> posted = PostedToManager();
        EXPECT_EQ(std::vector<std::string>(posted.begin() + static_cast<long>(postedBefore), posted.end()), c.posted);
        if (c.delegate) {
            ExpectNear(PosOf(mDelegate), holderPos);
            // The timer ends on a marker value in place of a time, which records that the delegate
            // has taken over.
            EXPECT_EQ(camera->GetDelegateTimer(), CameraSaurian::kHandedOver);
        }
    }
}

TEST_F(CameraSaurianTest, UnregisteredAfterAHandOverReleasesTheDelegateSlot)
{
    mDelegate = Traced("Delegate", GAMEOBJ_BASE, kDelegateName);
    Logic(mDelegate)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    // At 13 on layer 2 the delegate gets the camera's own priority, so the release below has to
    // name priority 13 as well.
    muiSlotPriority = 13;
    muiSlotLayer = 2;
    F(CameraSaurian::kArgStickThreshold, 0.5f);
    U(CameraSaurian::kArgDelegate, kDelegateName);
    auto* camera = Make(LineKeys());
    // With no hand-over behind it, being unregistered must not release a slot.
    camera->OnUnregistered();
    EXPECT_TRUE(PostedToManager().empty()) << "nothing handed over yet";
    Activate();
    Stick(0.0f, 1.0f);
    // The full 0.2 s is passed in one step, so a single call is enough; the stick is pushed along
    // its other axis this time.
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.2f));
    camera->OnUnregistered();
    const std::vector<std::string> posted = PostedToManager();
    // The first entry is the delegate's registration from the hand-over, the second the release.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1], "manager 43F8A0B6 {13 2 -1 3}");
    // Back at 0 instead of the hand-over marker, so the camera can gather stick time afresh.
    EXPECT_EQ(camera->GetDelegateTimer(), 0.0f);
}

} // namespace

} // namespace CameraSaurianTest_cpp
