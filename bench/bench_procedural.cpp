// A head-and-eyes style bone track on a 40-bone chain: four bones at the
// end of the chain each turned toward a target every frame (world matrices
// from the pose, the aim in bone space, the shortest arc, the written
// pose), against a plain loop that does the same matrix and quaternion
// math bone by bone. The ratio is the cost of the procedural's records,
// target resolution and cached matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralBoneTrack.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZHierarchy.h"
#include "support/writer/ModelWriter.h"

namespace {

constexpr unsigned kBones = 40;
constexpr unsigned kTracked = 4;
constexpr float kStep = 1.0f / 60.0f;

// A chain along x, each bone turned a little about y.
class Skeleton {
public:
    // The chain goes through the real loader: a hierarchy chunk is built in memory and read back.
    // A failed read is not reported here; BM_BoneTrack notices it by the handler's bone count.
    Skeleton() : mHierarchy(RZResource::kUnnamed)
    {
        std::vector<romwriter::HierarchyNode> nodes(kBones);
        for (unsigned i = 0; i < kBones; ++i) {
            nodes[i].nameCRC = 0x100 + i;
            // 0xFFFF marks the root. Each other bone's parent is the bone just before it, so the
            // reference can reach the ancestors by counting down.
            nodes[i].parent = i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
            nodes[i].local = romwriter::TranslationMatrix(i == 0 ? 0.0f : 0.25f, 0.0f, 0.0f);
        }
        mBytes = romwriter::HierarchyClassData({romwriter::HierarchyNodesChunk(nodes)}).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        if (chunk.Read(stream))
            mHierarchy.Load(chunk, stream);
        mFrames.resize(kBones);
        mPose.resize(kBones);
        for (unsigned i = 0; i < kBones; ++i) {
            // A quaternion (x, y, z, w) holds the sine and cosine of half the angle: bone 39 has
            // half = 0.39 and so turns 0.78 radians against its parent, while bone 0 does not
            // turn.
            const float half = 0.01f * static_cast<float>(i);
            mPose[i] = CMTransforms{{i == 0 ? 0.0f : 0.25f, 0.0f, 0.0f},
                                    {0.0f, std::sin(half), 0.0f, std::cos(half)},
                                    {1.0f, 1.0f, 1.0f}};
            ANUtils::MatrixFromTransforms(mPose[i], mFrames[i].mLocal);
        }
    }

    romwriter::Bytes mBytes;
    RZHierarchy mHierarchy;
    std::vector<BUFrame> mFrames;
    std::vector<CMTransforms> mPose;
};

const BUVector3 kTarget(3.0f, 2.0f, 4.0f);

void BM_BoneTrackReference(benchmark::State& state)
{
    Skeleton skeleton;
    std::vector<CMTransforms> out(kBones);
    BenchTimer timer;
    for (auto _ : state) {
        for (unsigned t = 0; t < kTracked; ++t) {
            const unsigned bone = kBones - kTracked + t;
            BUMatrix world;
            ANUtils::MatrixFromTransforms(skeleton.mPose[bone], world);
            // The test comes before the decrement, so a runs from bone - 1 down to 0 without
            // wrapping. Nothing is shared between tracked bones: bones 36 to 39 take 36 + 37 + 38
            // + 39 = 150 multiplications a frame.
            for (unsigned a = bone; a-- > 0;) {
                BUMatrix local;
                ANUtils::MatrixFromTransforms(skeleton.mPose[a], local);
                world.Multiply(world, local);
            }
            BUMatrix inverse;
            world.Invert(inverse);
            // Row 3 is the bone's world position. The chain bends only about y, so it stays at y =
            // 0 while the target is at y = 2; the length divided by below therefore cannot be
            // zero.
            BUVector3 d = inverse.RotateVector(kTarget - world.GetRow(3));
            d *= 1.0f / d.Length();
            // Row 0 is the bone's x axis in world space; the inverse brings it back to bone space,
            // where d already is.
            BUVector3 aimed = inverse.RotateVector(world.GetRow(0));
            aimed *= 1.0f / aimed.Length();
            const float* r = skeleton.mPose[bone].mafRotation;
            const BUQuaternion q = BUQuaternion(r[0], r[1], r[2], r[3]) * BUQuaternion::ShortestArcQuat(aimed, d);
            // Translation and scale are kept and only the rotation is replaced. mPose itself is
            // not changed, so each iteration starts from the same pose.
            out[bone] = skeleton.mPose[bone];
            out[bone].mafRotation[0] = q.x;
            out[bone].mafRotation[1] = q.y;
            out[bone].mafRotation[2] = q.z;
            out[bone].mafRotation[3] = q.w;
        }
        benchmark::DoNotOptimize(out.data());
    }
    RecordReference(state, "bonetrack", timer.NsPerIteration(state));
}

// The using-declaration makes PlayProc public here, so the benchmark can start the track directly.
class BoneTrack : public ANProceduralBoneTrack {
public:
    using ANProceduralBoneTrack::PlayProc;
};

void BM_BoneTrack(benchmark::State& state)
{
    Skeleton skeleton;
    ANAnimationHandler handler;
    handler.Bind(skeleton.mFrames.data(), &skeleton.mHierarchy);
    if (handler.GetBoneCount() != kBones) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    ANAnimBuffer* input = Buffer::GetBufferFromMemory(handler, false);
    ANAnimBuffer* output = Buffer::GetBufferFromMemory(handler, false);
    for (unsigned bone = 0; bone < kBones; ++bone)
        ANProcedural::WriteBone(*input, bone, skeleton.mPose[bone]);
    AnimCueProcBoneTrack records[kTracked];
    for (unsigned t = 0; t < kTracked; ++t) {
        // Bones 36 to 39, as in the reference; the ratio holds only while both sides track the
        // same bones.
        records[t].muiTrackBone = kBones - kTracked + t;
        records[t].mTarget.mucMode = ProceduralTarget::kModeWorldOffset;
        records[t].mTarget.mafOffset[0] = kTarget.x;
        records[t].mTarget.mafOffset[1] = kTarget.y;
        records[t].mTarget.mafOffset[2] = kTarget.z;
    }
    BoneTrack track;
    track.PlayProc(handler, records, kTracked);
    BenchTimer timer;
    for (auto _ : state) {
        ANProcUpdate update{ANProcUpdate::kPhaseTree, kStep, 1.0f, input, output};
        benchmark::DoNotOptimize(track.UpdateAnim(handler, update));
    }
    ReportRatio(state, "ratio", "bonetrack", timer.NsPerIteration(state));
    // Checked after the time is taken, so it does not count; bone 39 is the last one tracked.
    if (!output->IsPresent(kBones - 1))
        state.SkipWithError("the bones were not written");
    Buffer::ReleaseBuffer(input);
    Buffer::ReleaseBuffer(output);
}

} // namespace

// Registered first because it records the time that BM_BoneTrack reports its ratio against.
BENCHMARK(BM_BoneTrackReference);
BENCHMARK(BM_BoneTrack);
