#include "SampleBossArenaRobotFigure.h"

#include <cmath>
#include <vector>

#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBossData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_LaserModule.h"
#include "Gamelogic/Sample/SampleBossArenaRobotLayout.h"
#include "SampleFigure.h"

namespace samplehero::robot {

namespace {

using namespace romwriter;
using Vec3 = std::array<float, 3>;
using PB = ProtoBossData;

constexpr uint16_t kNoParent = 0xFFFF;
constexpr uint32_t kRow = 4;
constexpr uint32_t kPositionRow = 3;
constexpr float kHalfPi = 1.5707964f;

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A turn of the angle about a unit axis.
Quat Turn(const Vec3& axis, float angle)
{
    const float s = std::sin(angle / 2);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

// b turns first, then a.
Quat Then(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The frame of the turn (rows x, y, z) at the position given.
Matrix Frame(const Quat& q, const Vec3& at)
{
    Matrix m = IdentityMatrix();
    m[0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    m[1] = 2 * (q.x * q.y + q.z * q.w);
    m[2] = 2 * (q.x * q.z - q.y * q.w);
    m[kRow + 0] = 2 * (q.x * q.y - q.z * q.w);
    m[kRow + 1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    m[kRow + 2] = 2 * (q.y * q.z + q.x * q.w);
    m[2 * kRow + 0] = 2 * (q.x * q.z + q.y * q.w);
    m[2 * kRow + 1] = 2 * (q.y * q.z - q.x * q.w);
    m[2 * kRow + 2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    for (uint32_t i = 0; i < 3; ++i)
        m[kPositionRow * kRow + i] = at[i];
    return m;
}

// a applies first, then b.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (uint32_t r = 0; r < kRow; ++r)
        for (uint32_t c = 0; c < kRow; ++c)
            for (uint32_t k = 0; k < kRow; ++k)
                out[r * kRow + c] += a[r * kRow + k] * b[k * kRow + c];
    return out;
}

// The inverse of a frame that only turns and moves.
Matrix RigidInverse(const Matrix& m)
{
    Matrix out = IdentityMatrix();
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            out[r * kRow + c] = m[c * kRow + r];
    for (uint32_t j = 0; j < 3; ++j) {
        float sum = 0.0f;
        for (uint32_t k = 0; k < 3; ++k)
            sum += m[kPositionRow * kRow + k] * m[j * kRow + k];
        out[kPositionRow * kRow + j] = -sum;
    }
    return out;
}

// The bones' rest pose. The body stands this high over the object, low
// enough for the legs' reach cones to meet the floor round it while the robot
// walks (its rest pose's feet hang below the floor; the legs' IK sets them on
// it); the neck leaves it at its front, the head ends it. The neck's bones
// run along their x axes, turned from the body's so that x points forward:
// the boss aims its head and its laser cone along them.
constexpr float kBodyHeight = 10.0f;
constexpr Vec3 kNeckBase = {0.0f, 2.0f, 5.0f};
constexpr Vec3 kNeckLink = {0.8f, 0.0f, 0.0f};
constexpr Vec3 kHeadLink = {1.0f, 0.0f, 0.0f};
// The hips: this far to each side, in three rows this far apart from the
// back; a leg's chain leaves its hip turned down and out, each further bone
// this far along the one before it and a little bent.
constexpr float kHipSide = 4.0f;
constexpr float kHipFirstRow = -6.0f;
constexpr float kHipRowSpacing = 6.0f;
constexpr float kChainSplay = 0.7f;
constexpr float kChainBend = 0.1f;
constexpr float kSegments[] = {0.0f, 8.4f, 7.0f, 5.6f};
constexpr uint32_t kChainLength = 4;
// The turbines' bones over the hips.
constexpr float kTurbineSide = 5.0f;
constexpr float kTurbineHeight = 3.0f;
// The cannon the beams leave from, at the head's front.
constexpr Vec3 kCannonLink = {3.0f, 0.0f, 0.0f};
constexpr Vec3 kUnitX = {1.0f, 0.0f, 0.0f}, kUnitY = {0.0f, 1.0f, 0.0f}, kUnitZ = {0.0f, 0.0f, 1.0f};

struct Bone {
    uint32_t name;
    uint16_t parent;
    Quat turn;
    Vec3 offset;
};

enum Colour_e : uint32_t { COLOUR_BODY, COLOUR_LEG, COLOUR_HEAD };

float Side(uint32_t leg)
{
    return leg % 2 == 0 ? -1.0f : 1.0f;
}

float Row(uint32_t leg)
{
    return kHipFirstRow + kHipRowSpacing * float(leg / 2);
}

// Bone indices: the body, the neck, the head, each leg's hip and chain,
// then the turbines' bones and the cannon.
constexpr uint16_t kBodyIndex = 0;
constexpr uint16_t kFirstLegIndex = 1 + PB::kHeadBoneCount + 1;
constexpr uint16_t kBonesPerLeg = 1 + kChainLength;

std::vector<Bone> Bones()
{
    std::vector<Bone> bones = {{PB::kBodyBoneName, kNoParent, {}, {0.0f, kBodyHeight, 0.0f}}};
    for (uint32_t i = 0; i < PB::kHeadBoneCount; ++i)
        bones.push_back({PB::skaHeadBoneNames[i], uint16_t(bones.size() - 1), i == 0 ? Turn(kUnitY, -kHalfPi) : Quat{},
                         i == 0 ? kNeckBase : kNeckLink});
    bones.push_back({PB::kHeadBoneName, uint16_t(bones.size() - 1), {}, kHeadLink});
    for (uint32_t leg = 0; leg < PB::kLegCount; ++leg) {
        const float side = Side(leg);
        const uint16_t hip = uint16_t(bones.size());
        bones.push_back({PB::skaLegBones[leg].muiHip, kBodyIndex, {}, {kHipSide * side, 0.0f, Row(leg)}});
        bones.push_back({PB::skaLegBones[leg].mauiChain[0],
                         hip,
                         Then(Turn(kUnitZ, kChainSplay * side), Turn(kUnitX, kHalfPi)),
                         {}});
        for (uint32_t j = 1; j < kChainLength; ++j)
            bones.push_back({PB::skaLegBones[leg].mauiChain[j],
                             uint16_t(bones.size() - 1),
                             Turn(kUnitY, kChainBend),
                             {0.0f, 0.0f, kSegments[j]}});
    }
    for (uint32_t leg = 0; leg < PB::kLegCount; ++leg)
        bones.push_back(
            {PB::skaTurbineParentBones[leg], kBodyIndex, {}, {kTurbineSide * Side(leg), kTurbineHeight, Row(leg)}});
    bones.push_back({ProtoBoss_LaserModule::kOriginBoneName, uint16_t(kFirstLegIndex - 1), {}, kCannonLink});
    return bones;
}

std::vector<Matrix> RestWorlds(const std::vector<Bone>& bones)
{
    std::vector<Matrix> worlds;
    for (const Bone& bone : bones) {
        const Matrix local = Frame(bone.turn, bone.offset);
        worlds.push_back(bone.parent == kNoParent ? local : Multiply(local, worlds[bone.parent]));
    }
    return worlds;
}

// The boxes each bone holds, in its own frame.
struct BoxDesc {
    Vec3 min;
    Vec3 max;
    Colour_e colour;
};
constexpr BoxDesc kBodyBox = {{-5.0f, -3.0f, -8.0f}, {5.0f, 3.0f, 8.0f}, COLOUR_BODY};
constexpr BoxDesc kNeckBox = {{-0.5f, -0.8f, -0.8f}, {0.5f, 0.8f, 0.8f}, COLOUR_LEG};
constexpr BoxDesc kHeadBox = {{-1.0f, -1.5f, -2.0f}, {3.0f, 1.5f, 2.0f}, COLOUR_HEAD};
constexpr BoxDesc kHipBox = {{-1.2f, -1.2f, -1.2f}, {1.2f, 1.2f, 1.2f}, COLOUR_LEG};
constexpr BoxDesc kFootBox = {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, COLOUR_BODY};
constexpr float kLimbHalf = 0.7f;
constexpr std::array<float, 4> kSphere = {0.0f, 12.0f, 0.0f, 40.0f};

BoxDesc BoxOf(uint32_t index)
{
    if (index == kBodyIndex)
        return kBodyBox;
    if (index < kFirstLegIndex - 1)
        return kNeckBox;
    if (index == kFirstLegIndex - 1)
        return kHeadBox;
    const uint32_t inLeg = (index - kFirstLegIndex) % kBonesPerLeg;
    if (inLeg == 0)
        return kHipBox;
    const uint32_t chain = inLeg - 1;
    if (chain + 1 == kChainLength)
        return kFootBox;
    return {{-kLimbHalf, -kLimbHalf, 0.0f}, {kLimbHalf, kLimbHalf, kSegments[chain + 1]}, COLOUR_LEG};
}

// The beam's skeleton: a root on the object's origin and the two ends the
// laser places, each a child of the root so that it can be set in the
// world. The model is a thin box the start holds, as long as the arena is
// wide, so that a beam set pointing at the hero reaches past him.
constexpr const char* kBeamRootName = "RobotArenaBeamRoot";
constexpr float kBeamHalfWidth = 0.25f;
constexpr float kBeamLength = 150.0f;
constexpr uint16_t kBeamStartIndex = 1;
constexpr uint32_t kBeamColour = 0xFF3020FFu; // 0xRRGGBBAA
constexpr std::array<float, 4> kBeamSphere = {0.0f, 0.0f, 0.0f, kBeamLength};

std::vector<Bone> BeamBones(NameCrcFn crc)
{
    return {{crc(kBeamRootName), kNoParent, {}, {}},
            {crc(kBeamStartBoneName), 0, {}, {}},
            {crc(kBeamEndBoneName), 0, {}, {0.0f, 0.0f, kBeamLength}}};
}

ResourceRecord Hierarchy(uint32_t name, const std::vector<Bone>& bones)
{
    constexpr float kNodeRadius = 0.5f;
    const std::vector<Matrix> worlds = RestWorlds(bones);
    std::vector<HierarchyNode> nodes(bones.size());
    std::vector<std::array<float, 10>> transforms;
    for (uint32_t i = 0; i < bones.size(); ++i) {
        const Bone& bone = bones[i];
        nodes[i].nameCRC = bone.name;
        nodes[i].parent = bone.parent;
        nodes[i].local = Frame(bone.turn, bone.offset);
        nodes[i].inverseBind = RigidInverse(worlds[i]);
        nodes[i].radius = kNodeRadius;
        const Quat& q = bone.turn;
        transforms.push_back({bone.offset[0], bone.offset[1], bone.offset[2], q.x, q.y, q.z, q.w, 1, 1, 1});
    }
    return HierarchyRecord(name, {HierarchyNodesChunk(nodes), HierarchyTransformsChunk(transforms)});
}

} // namespace

ChunkWriter RobotHierarchyLibrary(NameCrcFn crc)
{
    ResourceLibrary library;
    library.chunkType = kChunkHierarchyLibrary;
    library.records = {Hierarchy(crc(kRobotSkeleton), Bones()), Hierarchy(crc(kBeamSkeleton), BeamBones(crc))};
    return ResourceLibraryChunk(library);
}

Geometry BeamModel(NameCrcFn crc, ColourContextFn colour)
{
    const std::vector<Matrix> worlds = RestWorlds(BeamBones(crc));
    const samplefigure::BoneBox box = {{-kBeamHalfWidth, -kBeamHalfWidth, 0.0f},
                                       {kBeamHalfWidth, kBeamHalfWidth, kBeamLength},
                                       worlds[kBeamStartIndex],
                                       0,
                                       kBeamStartIndex};
    return samplefigure::BoneBoxes(crc, colour, crc(kBeamModel), {kBeamColour}, {box}, kBeamSphere);
}

Geometry RobotModel(NameCrcFn crc, ColourContextFn colour)
{
    const std::vector<Bone> bones = Bones();
    const std::vector<Matrix> worlds = RestWorlds(bones);
    std::vector<samplefigure::BoneBox> boxes;
    // The turbines' bones and the cannon hold nothing of the robot's own.
    const uint32_t held = kFirstLegIndex + PB::kLegCount * kBonesPerLeg;
    for (uint32_t i = 0; i < held; ++i) {
        const BoxDesc box = BoxOf(i);
        boxes.push_back({box.min, box.max, worlds[i], box.colour, i});
    }
    return samplefigure::BoneBoxes(crc, colour, crc(kBossModel), {kBodyColour, kLegColour, kHeadColour}, boxes,
                                   kSphere);
}

} // namespace samplehero::robot
