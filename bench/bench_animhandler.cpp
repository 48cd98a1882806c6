// The per-object animation update: a 40-bone object whose tree layers an
// additive pose over a base pose, walked by its handler (update stack, work
// buffers, cue and blender updates, the add job) and applied to its bone
// frames, against a plain loop that adds the same two poses bone by bone and
// composes the same frames. The poses come from slots that only copy them,
// so both sides do the same arithmetic and the ratio is the walk's cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "BenchRatio.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZHierarchy.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "support/writer/ModelWriter.h"

namespace {

// Times a full handler update, from UpdateBegin to UpdateEnd, against a loop that computes the
// same layered pose directly. PoseSlot stands in for real animation playback by copying a stored
// pose into the node's buffer, and Skeleton supplies the hierarchy and the frames that receive the
// result. The reference reads the slots' poses itself, while the measured side gets them through
// two cues of a tree. WorkBuffer lends the thread a scratch buffer of its own for as long as the
// handler runs.
constexpr unsigned kBones = 40;
constexpr float kStep = 1.0f / 60.0f;
constexpr unsigned kWorkBytes = 512 * 1024;
constexpr float kEndless = 3.1536e9f;

// Gives each bone a unit rotation and a small offset from the seed alone, so both benchmarks can
// rebuild identical poses. Bone 10 with seed 0.1 gets the angle 0.1 + 0.5 = 0.6 and the
// translation (0.1, 0.06, 1).
CMTransforms PoseAt(unsigned bone, float seed)
{
    const float angle = seed + 0.05f * static_cast<float>(bone);
    return CMTransforms{{seed, 0.1f * angle, 1.0f}, {std::sin(angle), 0.0f, 0.0f, std::cos(angle)}, {1.0f, 1.0f, 1.0f}};
}

// A slot that writes a fixed pose of every bone, additive or not.
class PoseSlot : public ANAnimSlot {
public:
    PoseSlot(bool additive, float seed) : ANAnimSlot(additive ? ANIMTYPE_KF_ADD : ANIMTYPE_KF), mPose(kBones)
    {
        for (unsigned bone = 0; bone < kBones; ++bone)
            mPose[bone] = PoseAt(bone, seed);
        // Set by hand because no real animation is ever started on this slot.
        mucState = kStatePlaying;
    }

    int Update(ANAnimationHandler&, ANUpdateNode& node) override
    {
        ANAnimBuffer& buffer = *node.mpBuffer;
        std::memcpy(buffer.mpTransforms, mPose.data(), kBones * sizeof(CMTransforms));
        // Marks every bone as present. Together with the full first-to-last range below, it makes
        // later steps treat the pose as complete.
        std::memset(buffer.mpChanged, 0xFF, buffer.GetBitSetBytes());
        buffer.muiFirstChanged = 0;
        buffer.muiLastChanged = kBones - 1;
        buffer.mfWeight = 1.0f;
        // Adds the written flag and keeps whatever other state bits the buffer already carries.
        buffer.muiState |= ANAnimBuffer::kStateWritten;
        return 1;
    }
    // Never ends, however many updates the benchmark runs.
    float GetDuration() const override { return kEndless; }

    // Public so that the reference can read the pose without going through Update.
    std::vector<CMTransforms> mPose;
};

// The skeleton: a chain.
class Skeleton {
public:
    Skeleton() : mHierarchy(RZResource::kUnnamed)
    {
        std::vector<romwriter::HierarchyNode> nodes(kBones);
        for (unsigned i = 0; i < kBones; ++i) {
            nodes[i].nameCRC = 0x100 + i;
            // The root has no parent, marked by 0xFFFF, and every other bone hangs from the one
            // before it. Parents therefore come before their children, which the reference's
            // single pass relies on.
            nodes[i].parent = i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1);
        }
        mBytes = romwriter::HierarchyClassData({romwriter::HierarchyNodesChunk(nodes)}).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        // A chunk that fails to read leaves the hierarchy unloaded without any report here;
        // BM_HandlerUpdate detects that through the handler's bone count.
        if (chunk.Read(stream))
            mHierarchy.Load(chunk, stream);
        mFrames.resize(kBones);
    }

    // Declared before mHierarchy, so the bytes it was loaded from are destroyed after it.
    romwriter::Bytes mBytes;
    RZHierarchy mHierarchy;
    std::vector<BUFrame> mFrames;
};

// Swaps the calling thread's work buffer for a fresh one of kWorkBytes and puts the earlier one
// back at the end. The thread must already have its thread data.
class WorkBuffer {
public:
    WorkBuffer() : mSaved(Work())
    {
        // Resets the thread's buffer to an empty one before Init; the earlier contents live on in
        // mSaved, so they must not be released here.
        Work() = MMWorkBuffer();
        Work().Init(kWorkBytes);
    }
    ~WorkBuffer()
    {
        // Releases the benchmark's own buffer first, as the assignment that follows overwrites the
        // only record of it.
        Work().Release();
        Work() = mSaved;
    }

    static MMWorkBuffer& Work() { return MTThreadMgr::GetThreadData()->mWorkBuffer; }

private:
    MMWorkBuffer mSaved;
};

void BM_HandlerUpdateReference(benchmark::State& state)
{
    Skeleton skeleton;
    const PoseSlot base(false, 0.1f);
    const PoseSlot wave(true, 0.4f);
    std::vector<CMTransforms> pose(kBones);
    BenchTimer timer;
    for (auto _ : state) {
        for (unsigned bone = 0; bone < kBones; ++bone) {
            CMTransforms add;
            ANJobsBlend::AddGetTRS(add, wave.mPose[bone], 1.0f);
            const CMTransforms& b = base.mPose[bone];
            // Base on the left, additive on the right: the order matters, as quaternion products
            // do not commute.
            const BUQuaternion q = BUQuaternion(b.mafRotation[0], b.mafRotation[1], b.mafRotation[2], b.mafRotation[3]) *
                                   BUQuaternion(add.mafRotation[0], add.mafRotation[1], add.mafRotation[2],
                                                add.mafRotation[3]);
            CMTransforms& out = pose[bone];
            out.mafRotation[0] = q.x;
            out.mafRotation[1] = q.y;
            out.mafRotation[2] = q.z;
            out.mafRotation[3] = q.w;
            for (int i = 0; i < 3; ++i) {
                out.mafScale[i] = add.mafScale[i] * b.mafScale[i];
                out.mafTranslation[i] = add.mafTranslation[i] + b.mafTranslation[i];
            }
            BUFrame& frame = skeleton.mFrames[bone];
            ANUtils::MatrixFromTransforms(out, frame.mLocal);
            // The root has no parent, so its world matrix is its local one. Each later bone
            // combines its local matrix with the world matrix of bone - 1, already updated in this
            // same pass.
            if (bone == 0)
                frame.mWorld = frame.mLocal;
            else
                frame.mLocal.Multiply(frame.mWorld, skeleton.mFrames[bone - 1].mWorld);
        }
        benchmark::DoNotOptimize(skeleton.mFrames.data());
    }
    RecordReference(state, "animhandler", timer.NsPerIteration(state));
}

void BM_HandlerUpdate(benchmark::State& state)
{
    ANAnimationHandler::StaticsInit();
    // Declared first so that it is destroyed last, after the handler and the skeleton are gone.
    WorkBuffer work;
    Skeleton skeleton;
    // Holds a handle, so the slots count as playing something.
    RZAnimTree resource(RZResource::kUnnamed, true);
    resource.InitializeFromBuilder({{1, 2, 2}});
    ANAnimationHandler handler;
    handler.Bind(skeleton.mFrames.data(), &skeleton.mHierarchy);
    handler.InitializeFromResource(handler, &resource);
    // Replaces only the mode bits of the root blender and leaves its other bits alone.
    handler.GetRootBlender()->muiMode = (handler.GetRootBlender()->muiMode & ~ANBlender::kModeMask) | ANBlender::kMode4;
    // Cue 0 gets the base pose with seed 0.1 and cue 1 the additive with seed 0.4, the same pair
    // that the reference adds.
    for (unsigned int i = 0; i < 2; ++i) {
        auto* slot = new PoseSlot(i == 1, i == 0 ? 0.1f : 0.4f);
        slot->SetResource(&resource);
        handler.AnimCueGet(i)->mpSlot = slot;
    }
    handler.muiFlags |= ANAnimationHandler::kFlagAnimationEnabled;
    // Without this check a skeleton that failed to load would leave the handler with fewer bones
    // to update, and the ratio would look far too good.
    if (handler.GetBoneCount() != kBones) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    BenchTimer timer;
    for (auto _ : state) {
        ANUpdateInfo info;
        info.mFinalize.mfFrameTime = kStep;
        info.mFinalize.mfSubStepTime = kStep;
        // The three calls form one frame and share the same info, which is built anew for every
        // iteration.
        handler.UpdateBegin(info);
        handler.Update(info);
        handler.UpdateEnd(info);
        benchmark::DoNotOptimize(skeleton.mFrames.data());
    }
    // Every update brings the pose to the last bone: the walk did its work.
    skeleton.mFrames[kBones - 1].mWorld.m[3][1] = 0.0f;
    ANUpdateInfo info;
    info.mFinalize.mfSubStepTime = kStep;
    handler.UpdateBegin(info);
    handler.Update(info);
    handler.UpdateEnd(info);
    // The value was set to exactly zero before this update, so finding zero again means that the
    // last bone's world matrix was not written.
    if (skeleton.mFrames[kBones - 1].mWorld.m[3][1] == 0.0f)
        state.SkipWithError("the pose did not reach the frames");
    ReportRatio(state, "ratio", "animhandler", timer.NsPerIteration(state));
    // Called while the skeleton, the resource and the work buffer still exist, since they are
    // destroyed only when the function returns.
    handler.Terminate();
}

} // namespace

// Registered first, so that its time is already recorded when BM_HandlerUpdate looks it up.
BENCHMARK(BM_HandlerUpdateReference);
BENCHMARK(BM_HandlerUpdate);
