// Blend jobs as a blender runs them for every animated object each frame:
// two poses of a 64-bone skeleton mixed at a middle weight, and an additive
// pose applied onto a base, against a plain loop that tests every bone of
// the range one at a time and does the same arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BaseUtils/Math/BUQuaternion.h"
#include "BenchRatio.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"

namespace {

// Times ANJobsBlend::Blend and ANJobsBlend::Add against hand-written loops over equal poses. Each
// benchmark function builds its Pose objects first and starts the timer last, so set-up stays out
// of the measured time. A reference stores its time under a key made of the job's name and the
// stride, and the matching benchmark looks up that same key. Both sides therefore need the same
// arguments and the same seeds, and the reference has to run first.
constexpr unsigned kBones = 64;
constexpr unsigned kMorphs = 4;
constexpr float kWeight = 0.35f;

// A pose in its own block; every bone whose index matches the stride is set.
class Pose {
public:
    // Stride 16 sets bones 0, 16, 32 and 48; a stride of kBones sets bone 0 alone, which is how
    // the destination poses are made.
    Pose(unsigned stride, float seed)
    {
        ANBufferSizes sizes;
        Buffer::ComputeSizes(kBones, kMorphs, sizes);
        // The division rounds down, so the extra word covers the remainder: 100 bytes give 12 + 1
        // words, or 104 bytes. Using uint64_t words also aligns the block for 8-byte access.
        mBlock.resize(sizes.muiTotalBytes / sizeof(uint64_t) + 1);
        ANAnimationHandler handler;
        mpBuffer = Buffer::InitFromData(handler, sizes, reinterpret_cast<unsigned char*>(mBlock.data()));
        for (unsigned bone = 0; bone < kBones; bone += stride) {
            CMTransforms& t = mpBuffer->mpTransforms[bone];
            const float angle = seed + 0.01f * static_cast<float>(bone);
            // The rotation (sin, 0, 0, cos) has length 1 for any angle, so the blends start from
            // unit quaternions.
            t = CMTransforms{{seed, angle, 1.0f}, {std::sin(angle), 0.0f, 0.0f, std::cos(angle)}, {1.0f, 1.0f, 1.0f}};
            mpBuffer->SetChanged(bone);
        }
        // The range spans the whole skeleton even when few bones are set, so a sparse pose still
        // presents all 64 bones as candidates.
        mpBuffer->muiFirstChanged = 0;
        mpBuffer->muiLastChanged = kBones - 1;
        mpBuffer->muiState = ANAnimBuffer::kStateWritten;
    }

    ANAnimBuffer* operator->() { return mpBuffer; }
    ANAnimBuffer& operator*() { return *mpBuffer; }

private:
    std::vector<uint64_t> mBlock;
    ANAnimBuffer* mpBuffer = nullptr;
};

// Mixes translation and scale linearly, and the rotation linearly with a renormalisation
// afterwards. The result is written only after both rotations have been read into q.
void Nlerp(CMTransforms& out, const CMTransforms& a, const CMTransforms& b, float w)
{
    float q[4];
    const float dot = a.mafRotation[0] * b.mafRotation[0] + a.mafRotation[1] * b.mafRotation[1] +
                      a.mafRotation[2] * b.mafRotation[2] + a.mafRotation[3] * b.mafRotation[3];
    // A quaternion and its negative are the same rotation, so b is flipped when it points away
    // from a. With a = (0, 0, 0, 1), b = (0, 0, 0, -1) and w = 0.35 the sum is 0.65 + 0.35 = 1;
    // without the flip it would shrink to 0.3.
    const float wb = dot < 0.0f ? -w : w;
    float length = 0.0f;
    for (int i = 0; i < 4; ++i) {
        q[i] = a.mafRotation[i] * (1.0f - w) + b.mafRotation[i] * wb;
        length += q[i] * q[i];
    }
    // Cannot be zero for unit inputs: after the flip the dot product is not negative, so at weight
    // 0.35 the squared length is at least 0.4225 + 0.1225 = 0.545.
    length = std::sqrt(length);
    for (int i = 0; i < 4; ++i)
        out.mafRotation[i] = q[i] / length;
    for (int i = 0; i < 3; ++i) {
        out.mafTranslation[i] = a.mafTranslation[i] * (1.0f - w) + b.mafTranslation[i] * w;
        out.mafScale[i] = a.mafScale[i] * (1.0f - w) + b.mafScale[i] * w;
    }
}

// Reference: every bone of the range tested on its own.
void BM_BlendReference(benchmark::State& state)
{
    Pose a(static_cast<unsigned>(state.range(0)), 0.1f);
    // The stride differs by one so that the poses overlap only in part. For argument 4, a has
    // bones 0, 4, 8 and so on, b has 0, 5, 10 and so on, and they share only 0, 20, 40 and 60, so
    // the mix, copy and skip cases all occur.
    Pose b(static_cast<unsigned>(state.range(0)) + 1, 0.7f);
    Pose dst(kBones, 0.0f);
    BenchTimer timer;
    for (auto _ : state) {
        for (unsigned bone = 0; bone < kBones; ++bone) {
            const bool inA = a->IsPresent(bone);
            const bool inB = b->IsPresent(bone);
            // A bone set in one pose only is copied at full strength, not faded by the weight; a
            // bone set in neither leaves the destination as it was.
            if (inA && inB)
                Nlerp(dst->mpTransforms[bone], a->mpTransforms[bone], b->mpTransforms[bone], kWeight);
            else if (inA || inB)
                dst->mpTransforms[bone] = inA ? a->mpTransforms[bone] : b->mpTransforms[bone];
            if (inA || inB)
                dst->SetChanged(bone);
        }
        for (unsigned i = 0; i < kMorphs; ++i)
            dst->mpMorphs[i] = a->mpMorphs[i] * (1.0f - kWeight) + b->mpMorphs[i] * kWeight;
        benchmark::DoNotOptimize(dst->mpTransforms);
    }
    RecordReference(state, "animblend/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
}

void BM_Blend(benchmark::State& state)
{
    Pose a(static_cast<unsigned>(state.range(0)), 0.1f);
    Pose b(static_cast<unsigned>(state.range(0)) + 1, 0.7f);
    Pose dst(kBones, 0.0f);
    BenchTimer timer;
    for (auto _ : state) {
        // The arguments match the reference's loop: same strides, seeds and weight, with a as the
        // pose that gets 1 - kWeight.
        ANJobsBlend::Blend(*dst, *a, &*b, kWeight);
        benchmark::DoNotOptimize(dst->mpTransforms);
    }
    ReportRatio(state, "ratio", "animblend/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
}

// Reference: base then the additive at factor 1, every bone of the range
// tested on its own.
void BM_AddReference(benchmark::State& state)
{
    // Stride 1 sets every bone of the base, so the stride argument varies only how dense the
    // additive pose is.
    Pose base(1, 0.1f);
    Pose additive(static_cast<unsigned>(state.range(0)), 0.3f);
    Pose dst(kBones, 0.0f);
    BenchTimer timer;
    for (auto _ : state) {
        for (unsigned bone = 0; bone < kBones; ++bone) {
            if (!base->IsPresent(bone))
                continue;
            const CMTransforms& b = base->mpTransforms[bone];
            CMTransforms& out = dst->mpTransforms[bone];
            if (!additive->IsPresent(bone)) {
                out = b;
            } else {
                CMTransforms t;
                ANJobsBlend::AddGetTRS(t, additive->mpTransforms[bone], 1.0f);
                // Quaternion multiplication depends on order: the base stands on the left and the
                // additive on the right. Swapping them gives another rotation in general.
                const BUQuaternion q = BUQuaternion(b.mafRotation[0], b.mafRotation[1], b.mafRotation[2], b.mafRotation[3]) *
                                       BUQuaternion(t.mafRotation[0], t.mafRotation[1], t.mafRotation[2], t.mafRotation[3]);
                out.mafRotation[0] = q.x;
                out.mafRotation[1] = q.y;
                out.mafRotation[2] = q.z;
                out.mafRotation[3] = q.w;
                for (int i = 0; i < 3; ++i) {
                    // Scales multiply and translations add, so an additive of scale 1 and
                    // translation 0 would leave the base's values unchanged.
                    out.mafScale[i] = t.mafScale[i] * b.mafScale[i];
                    out.mafTranslation[i] = t.mafTranslation[i] + b.mafTranslation[i];
                }
            }
            dst->SetChanged(bone);
        }
        benchmark::DoNotOptimize(dst->mpTransforms);
    }
    RecordReference(state, "animadd/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
}

void BM_Add(benchmark::State& state)
{
    Pose base(1, 0.1f);
    Pose additive(static_cast<unsigned>(state.range(0)), 0.3f);
    // Marks the pose as additive for the job. The reference needs no such mark, as its loop never
    // looks at the state.
    additive->muiState |= ANAnimBuffer::kStateAdditive;
    Pose dst(kBones, 0.0f);
    BenchTimer timer;
    for (auto _ : state) {
        ANJobsBlend::Add(*dst, *base, &*additive);
        benchmark::DoNotOptimize(dst->mpTransforms);
    }
    ReportRatio(state, "ratio", "animadd/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
}

} // namespace

// Strides: every bone set, one in four, one in sixteen.
BENCHMARK(BM_BlendReference)->Arg(1)->Arg(4)->Arg(16);
// Needs the same argument list as its reference: a stride without a recorded reference gets no
// ratio.
BENCHMARK(BM_Blend)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_AddReference)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_Add)->Arg(1)->Arg(4)->Arg(16);
