// Audio occlusion over a fixture room with a doorway: rays through the
// octree, listener visibility and graph distances, the factors and heard
// position of a sound in the open, behind the wall and out of range, and
// the trace of a sound walked around the room through the audio manager.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/AD2Listener.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Audio2/ADRayIntersection.h"
#include "Engine/Audio2/ADVisibleNodes.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Loading/LDChunk.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/AudioOcclusionMapWriter.h"

namespace ADAudioOcclusionMgrTest_cpp {

namespace {

namespace SE = SoundEngineRecorder;
using namespace romwriter;

constexpr float kWall = 0.1f;
constexpr float kDoor = 0.8f;
const BUVector3 kInside(4.0f, 1.5f, 4.0f);
const BUVector3 kBehind(6.0f, 1.5f, -4.0f);
const BUVector3 kDoorway(0.0f, 1.5f, 0.0f);
const BUVector3 kOutside(0.0f, 1.5f, -4.0f);
constexpr uint16_t kMoved = ADAudioObject::kRequestPosition | ADAudioObject::kRequestListener;
constexpr float kNoLimit = 1e18f;

bool LoadMap(ADOcclusionMap& map, const AudioOcclusionMap& data)
{
    Bytes bytes = AudioOcclusionMapChunk(data).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    return chunk.Read(stream) && map.Load(chunk, stream);
}

float Pow(float factor)
{
    return std::pow(factor, 1.660964f);
}

class ADAudioOcclusionMgrTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        SE::Reset();
        mOcclusion = std::make_unique<ADAudioOcclusionMgr>();
        gpAudioOcclusionMgrPtr = mOcclusion.get();
        ASSERT_TRUE(LoadMap(mRoom, AudioDoorwayRoom(kWall, kDoor)));
        mOcclusion->AddMap(&mRoom);
        mListeners[0].mhObject = 1;
        mListeners[0].mPosition = kInside;
    }

    void TearDown() override
    {
        if (mAudio != nullptr) {
            mAudio->Terminate();
            mAudio.reset();
        }
        gpAudio2MgrPtr = nullptr;
        mOcclusion->RemoveMap(&mRoom);
        gpAudioOcclusionMgrPtr = nullptr;
        mOcclusion.reset();
        SE::Reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
        GOGameObjTestFixture::TearDown();
    }

    // Listener 0's nodes, as its update leaves them.
    void SeeFrom(const BUVector3& position, bool moved = true)
    {
        mListeners[0].mPosition = position;
        mOcclusion->UpdateListenerNodes(0, moved, position);
    }

    uint32_t Cast(const BUVector3& from, const BUVector3& to, uint32_t flags = 0)
    {
        ADRayIntersectionIn ray;
        ray.mOrigin = from;
        ray.mVector = to - from;
        ray.muiFlags = flags;
        BUVector3 nearest;
        return mOcclusion->TestOcclusionMapsRayIntersection(ray, mHits, nearest);
    }

    struct Heard {
        bool audible;
        BUVector3 position;
        float path;
        float transmission;
        float nearness;
        uint16_t requests;
        uint32_t listener;
    };

    Heard Position(const BUVector3& sound, float maxDistance = kNoLimit, float radius = 1.0f,
                   uint16_t requests = kMoved, float path = 0.5f)
    {
        Heard heard{false, BUVector3(), path, 0.0f, 0.0f, requests, ADAudioOcclusionMgr::kNoListener};
        mOcclusion->ResetVisibleNodes(sound, mNodes, maxDistance, 0);
        heard.audible = mOcclusion->Calculate3DPositionning(mListeners, maxDistance, sound, radius, heard.listener,
                                                            mNodes, heard.position, heard.path, heard.transmission,
                                                            heard.nearness, heard.requests);
        return heard;
    }

    const ADPropagationNode& Node(uint32_t index) const { return *mRoom.GetGraph().GetNode(index); }

    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    std::unique_ptr<ADAudioOcclusionMgr> mOcclusion;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    ADOcclusionMap mRoom;
    AD2Listener mListeners[ADAudio2Mgr::kListenerCount];
    ADVisibleNodes mNodes;
    ADRayIntersectionOut mHits[ADAudioOcclusionMgr::kMaxHits];
};

TEST_F(ADAudioOcclusionMgrTest, RaysMeetThePanelsAndPassTheDoorway)
{
    struct Case {
        const char* what;
        BUVector3 from, to;
        uint32_t hits;
    };
    const Case cases[] = {
        {"through the right panel", kInside, kBehind, 1},
        {"through the left panel", BUVector3(-4, 1, 3), BUVector3(-6, 3, -3), 1},
        {"through the doorway", BUVector3(0.5f, 1, 3), BUVector3(-0.5f, 2, -3), 0},
        {"over the wall", BUVector3(4, 5, 3), BUVector3(4, 5, -3), 0},
        {"along the wall's side", kInside, BUVector3(-4, 1.5f, 4), 0},
        {"ending short of the wall", kBehind, BUVector3(6, 1.5f, -0.5f), 0},
        {"from the left half into the right panel", BUVector3(-3, 1, 3), BUVector3(7, 1, -3), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cast(c.from, c.to), c.hits) << c.what;
    ASSERT_EQ(Cast(kInside, kBehind), 1u);
    EXPECT_FLOAT_EQ(mHits[0].mfTransmission, kWall);
    EXPECT_NEAR(mHits[0].mfDistance, (kBehind - kInside).Length() / 2.0f, 1e-4f);
}

// Each panel lies in two leaves; one ray counts it once, also when the ray
// counter wraps around (F2: a stored number above the current one used to
// hide the triangle from every later ray).
TEST_F(ADAudioOcclusionMgrTest, ATriangleInTwoLeavesCountsOnceAndTheRayCounterMayWrap)
{
    mOcclusion->SetRayNumber(0xFFFFFFFDu);
    for (int ray = 0; ray < 4; ++ray)
        EXPECT_EQ(Cast(kInside, kBehind), 1u) << "ray " << mOcclusion->GetRayNumber();
    EXPECT_EQ(mOcclusion->GetRayNumber(), 2u) << "0, the number of untested triangles, is passed over";
    const BUVector3 low(5, 1.9f, 3), high(5, 2.1f, -3);
    EXPECT_EQ(Cast(low, high), 1u) << "crossing from one leaf of the panel to the other";
}

TEST_F(ADAudioOcclusionMgrTest, TheListenerSeesTheDoorwayAndReachesTheOutsideThroughIt)
{
    SeeFrom(kInside);
    const float toDoor = (kDoorway - kInside).Length();
    EXPECT_NE(Node(0).maFlags[0] & ADPropagationNode::kFlagVisible, 0);
    EXPECT_EQ(Node(1).maFlags[0] & ADPropagationNode::kFlagVisible, 0) << "behind the right panel";
    EXPECT_NEAR(Node(0).mafDistance[0], toDoor, 1e-4f);
    EXPECT_NEAR(Node(1).mafDistance[0], toDoor + 4.0f, 1e-4f);
    EXPECT_EQ(Node(1).mapNextTowardListener[0], &Node(0));
    EXPECT_EQ(Node(0).mapNextTowardListener[0], mRoom.GetGraph().GetListenerNode(0));
    const std::vector<ADPropagationNode*>& sorted = mRoom.GetGraph().GetSortedNodes(0);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0], &Node(0));
    EXPECT_EQ(Node(0).mafDistance[1], FLT_MAX) << "the other listener's side is untouched";
}

// Far nodes (7.5 units and more) are tested again only once the listener
// moved by a tenth of its distance to them; near ones at every move.
TEST_F(ADAudioOcclusionMgrTest, FarNodesWaitForALargerMove)
{
    SeeFrom(kInside);
    const BUVector3 step = kInside + BUVector3(0.5f, 0.0f, 0.0f);
    SeeFrom(step);
    EXPECT_EQ(Node(0).maCheckedFrom[0], step) << "5.7 units away";
    EXPECT_EQ(Node(1).maCheckedFrom[0], kInside) << "9.6 units away: 0.5 is below a tenth";
    const BUVector3 stride = kInside + BUVector3(1.0f, 0.0f, 0.0f);
    SeeFrom(stride);
    EXPECT_EQ(Node(1).maCheckedFrom[0], stride);
    SeeFrom(stride + BUVector3(0.0f, 0.0f, 0.2f), false);
    EXPECT_EQ(Node(0).maCheckedFrom[0], stride) << "a listener that did not move tests nothing";
}

TEST_F(ADAudioOcclusionMgrTest, AClearLineIsHeardDirectlyAndSkipsOcclusion)
{
    SeeFrom(kInside);
    const BUVector3 open(2.0f, 1.5f, 2.0f);
    const Heard heard = Position(open, 60.0f, 6.0f);
    EXPECT_TRUE(heard.audible);
    EXPECT_EQ(heard.position, open);
    EXPECT_EQ(heard.path, 1.0f);
    EXPECT_EQ(heard.transmission, 1.0f);
    EXPECT_EQ(heard.nearness, 0.0f);
    EXPECT_EQ(heard.requests, ADAudioObject::kRequestNoOcclusion) << "moves cleared, skip set";
    EXPECT_EQ(heard.listener, 0u);
}

// Behind the right panel: the wall's transmission (0.1 raised to the
// power), the doorway's factor, and a heard position between the doorway
// node (pushed away by the path length) and the sound.
TEST_F(ADAudioOcclusionMgrTest, BehindTheWallTheSoundComesThroughTheDoorway)
{
    SeeFrom(kInside);
    const Heard heard = Position(kBehind, 60.0f, 6.0f);
    EXPECT_TRUE(heard.audible);
    ASSERT_EQ(mNodes.mNodes.size(), 2u);
    EXPECT_EQ(mNodes.mNodes[0].mpNode, &Node(0)) << "nearest the listener first";
    const float b = Pow(kWall);
    EXPECT_NEAR(heard.transmission, b, 1e-5f);
    EXPECT_NEAR(heard.path, Pow(kDoor), 1e-5f);
    // The wall is met at (5, 1.5, 0), 5 units from the doorway: within 6.
    EXPECT_NEAR(heard.nearness, 1.0f / 6.0f, 1e-5f);
    const float toDoor = (kDoorway - kInside).Length();
    const float path = (kBehind - kDoorway).Length() + toDoor;
    const BUVector3 pushed = kInside + (kDoorway - kInside) * ((toDoor + path) / toDoor);
    const float g = kDoor / (b + kDoor);
    const BUVector3 expected = pushed * g + kBehind * (1.0f - g);
    EXPECT_NEAR(heard.position.x, expected.x, 1e-3f);
    EXPECT_NEAR(heard.position.y, expected.y, 1e-3f);
    EXPECT_NEAR(heard.position.z, expected.z, 1e-3f);
    EXPECT_EQ(heard.requests, 0);

    // Without a move to account for, the factors stay as they were and the
    // transmission is the wall's own.
    const Heard still = Position(kBehind, 60.0f, 6.0f, 0, 0.5f);
    EXPECT_EQ(still.path, 0.5f);
    EXPECT_NEAR(still.transmission, kWall, 1e-6f);
    EXPECT_EQ(still.position, kBehind);
}

TEST_F(ADAudioOcclusionMgrTest, BeyondItsMaximumDistanceASoundIsNotHeard)
{
    SeeFrom(kInside);
    const Heard heard = Position(kBehind, 5.0f);
    EXPECT_FALSE(heard.audible);
    EXPECT_EQ(heard.path, 0.0f);
    EXPECT_EQ(heard.transmission, 0.0f);
    EXPECT_EQ(heard.position, kBehind);
    EXPECT_EQ(heard.requests, 0);
    // The nodes farther than the maximum distance from the sound are not
    // candidates either.
    mOcclusion->ResetVisibleNodes(kBehind, mNodes, 7.0f, 0);
    ASSERT_EQ(mNodes.mNodes.size(), 1u);
    EXPECT_EQ(mNodes.mNodes[0].mpNode, &Node(1));
}

// An opaque wall and a doorway of factor 0 (F3): the heard position used to
// be 0/0; the sound now stays where it is, and it is not heard.
TEST_F(ADAudioOcclusionMgrTest, AShutDoorwayInAnOpaqueWallLeavesTheSoundInPlace)
{
    mOcclusion->RemoveMap(&mRoom);
    ADOcclusionMap shut;
    ASSERT_TRUE(LoadMap(shut, AudioDoorwayRoom(0.0f, 0.0f)));
    mOcclusion->AddMap(&shut);
    SeeFrom(kInside);
    const Heard heard = Position(kBehind, 60.0f, 0.0f);
    EXPECT_FALSE(heard.audible);
    EXPECT_EQ(heard.position, kBehind);
    EXPECT_EQ(heard.nearness, 0.0f);
    EXPECT_EQ(heard.path, 0.0f);
    mOcclusion->RemoveMap(&shut);
    mOcclusion->AddMap(&mRoom);
}

TEST_F(ADAudioOcclusionMgrTest, TransmissionsMultiplyBeforeThePower)
{
    struct Case {
        float factor;
        float attenuated;
    };
    const Case cases[] = {{0.019f, 0.0f}, {0.02f, 0.001521f}, {0.5f, 0.316f}, {0.25f, 0.1f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ADAudioOcclusionMgr::Attenuate(c.factor), c.attenuated, 5e-4f) << c.factor;

    // A second wall of the same glass behind the first.
    AudioOcclusionMap glass = AudioDoorwayRoom(0.5f, kDoor);
    ADOcclusionMap twice;
    AudioOcclusionMap second = glass;
    for (AudioOcclusionTriangle& triangle : second.triangles)
        triangle.plane[3] = 1.0f;
    second.octree = AudioLeafOctree(4);
    mOcclusion->RemoveMap(&mRoom);
    ADOcclusionMap first;
    ASSERT_TRUE(LoadMap(first, glass));
    ASSERT_TRUE(LoadMap(twice, second));
    mOcclusion->AddMap(&first);
    mOcclusion->AddMap(&twice);
    float transmission = 0.0f;
    BUVector3 nearest;
    EXPECT_FALSE(mOcclusion->CheckDirectConnection(kInside, kBehind, transmission, nearest));
    EXPECT_NEAR(transmission, 0.25f, 1e-6f);
    EXPECT_NEAR(nearest.z, -1.0f, 1e-4f) << "the wall nearest the sound: z = -1";
    mOcclusion->RemoveMap(&twice);
    mOcclusion->RemoveMap(&first);
    mOcclusion->AddMap(&mRoom);
}

// A wall material switched to "ignored" lets rays through at once, and the
// changed mark has every node tested again although the listener stands
// still.
TEST_F(ADAudioOcclusionMgrTest, AnIgnoredMaterialOpensTheWallForEveryNode)
{
    mListeners[0].mhObject = kNoGameObjHandle;
    SeeFrom(kInside);
    ASSERT_EQ(Node(1).maFlags[0] & ADPropagationNode::kFlagVisible, 0);
    mRoom.AudioOcclusionMaterialSetFlags(0, ADOcclusionMaterial::kFlagIgnored);
    EXPECT_EQ(Cast(kInside, kBehind), 0u);
    EXPECT_TRUE(mOcclusion->IsChanged());
    SeeFrom(kInside, false);
    EXPECT_NE(Node(1).maFlags[0] & ADPropagationNode::kFlagVisible, 0);
    EXPECT_NEAR(Node(1).mafDistance[0], (kOutside - kInside).Length(), 1e-4f) << "straight from the listener";
    EXPECT_TRUE(mOcclusion->UpdateListeners(0.1f, mListeners)) << "the mark counts as a move";
    EXPECT_FALSE(mOcclusion->IsChanged());
    EXPECT_FALSE(mOcclusion->UpdateListeners(0.1f, mListeners));
}

TEST_F(ADAudioOcclusionMgrTest, WithoutAnActiveMapEveryLineIsDirect)
{
    mOcclusion->RemoveMap(&mRoom);
    float transmission = 0.0f;
    BUVector3 nearest;
    EXPECT_TRUE(mOcclusion->CheckDirectConnection(kInside, kBehind, transmission, nearest));
    EXPECT_EQ(transmission, 1.0f);
    const Heard heard = Position(kBehind);
    EXPECT_TRUE(heard.audible);
    EXPECT_EQ(heard.path, 1.0f);
    EXPECT_TRUE(mNodes.IsEmpty());
    mOcclusion->AddMap(&mRoom);
}

TEST_F(ADAudioOcclusionMgrTest, TheClosestListenerWinsAndTiesGoToTheFirst)
{
    AD2Listener listeners[ADAudio2Mgr::kListenerCount];
    uint32_t index = 0;
    float squared = 0.0f;
    BUVector3 at;
    ADAudioOcclusionMgr::GetDistanceFromClosestListener(listeners, kInside, index, squared, at);
    EXPECT_EQ(index, ADAudioOcclusionMgr::kNoListener) << "none bound";
    EXPECT_EQ(squared, FLT_MAX);
    listeners[0].mhObject = listeners[1].mhObject = 1;
    listeners[0].mPosition = BUVector3(2, 0, 0);
    listeners[1].mPosition = BUVector3(-2, 0, 0);
    ADAudioOcclusionMgr::GetDistanceFromClosestListener(listeners, BUVector3(), index, squared, at);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(squared, 4.0f);
    listeners[1].mPosition = BUVector3(-1, 0, 0);
    ADAudioOcclusionMgr::GetDistanceFromClosestListener(listeners, BUVector3(), index, squared, at);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(at, BUVector3(-1, 0, 0));
}

// A sound walked through the audio manager: in the room, behind the right
// panel, in front of the doorway outside, then out of the room's range.
// Every position and obstruction/occlusion the sound engine gets; the
// values follow from the factors above (smoothing: 2 a second, 0.2 s a
// frame).
TEST_F(ADAudioOcclusionMgrTest, GoldenTraceOfASoundWalkedAroundTheRoom)
{
    mAudio = std::make_unique<ADAudio2Mgr>();
    gpAudio2MgrPtr = mAudio.get();
    GOGameObj* camera = Listed();
    Place(camera, kInside.x, kInside.y, kInside.z);
    mAudio->SetListener(0, camera->GetHandle());
    ADAudioObject* sound = new ADAudioObject(true);
    sound->Register();
    constexpr float kStep = 0.2f;
    const BUVector3 front(0.0f, 0.0f, 1.0f);
    const BUVector3 walk[] = {BUVector3(2, 1.5f, 2), kBehind, kBehind, BUVector3(-4, 1.5f, -4),
                              BUVector3(-4, 1.5f, -4)};
    SE::TakeTrace();
    std::vector<std::string> trace;
    for (const BUVector3& at : walk) {
        sound->SetPlacement(at, front, true);
        mAudio->Update(kStep);
        for (const std::string& line : SE::TakeTrace()) {
            if (line.find("SetPosition") != std::string::npos || line.find("Obstruction") != std::string::npos)
                trace.push_back(line);
        }
    }
    // Behind the wall: obstruction 1 - 0.1^1.66 = 0.978 (the wall is met 5
    // units from the doorway, beyond the search radius of 1), occlusion
    // 1 - 0.8^1.66 = 0.310; both move 0.4 a frame.
    const std::vector<std::string> expected = {
        "f0 SetPosition obj=0x10001 pos=(2.00 1.50 2.00) ori=(0.00 0.00 1.00) listeners=0xFFFFFFFF",
        "f1 SetPosition obj=0x10001 pos=(-8.70 1.50 -8.96) ori=(0.00 0.00 1.00) listeners=0xFFFFFFFF",
        "f1 SetObjectObstructionAndOcclusion obj=0x10001 listener=0 obstruction=0.400 occlusion=0.310",
        "f2 SetObjectObstructionAndOcclusion obj=0x10001 listener=0 obstruction=0.800 occlusion=0.310",
        "f3 SetPosition obj=0x10001 pos=(-4.00 1.50 -4.00) ori=(0.00 0.00 1.00) listeners=0xFFFFFFFF",
        "f3 SetObjectObstructionAndOcclusion obj=0x10001 listener=0 obstruction=0.400 occlusion=0.000",
        "f4 SetObjectObstructionAndOcclusion obj=0x10001 listener=0 obstruction=0.000 occlusion=0.000",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_NEAR(sound->GetPathFactor(), 1.0f, 1e-6f);
    sound->Kill();
}

} // namespace

} // namespace ADAudioOcclusionMgrTest_cpp
