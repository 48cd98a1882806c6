// Keyframe decoding as every animated object runs it each frame: a 30-bone,
// 2-second animation sampled at 60 updates a second, its quantised stream
// read incrementally into keys and interpolated into a pose, against a plain
// linear interpolation of the same keys kept uncompressed. Reports bones per
// microsecond and the ratio to the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/ANBoneKF.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"

namespace {

// Builds one set of synthetic keys and plays it back two ways. KeyAt is the common source: Stream
// packs its values into records for the decoder, while the reference takes them through Quantised
// so that it blends the same rounded numbers. Both benchmarks write into an animation buffer owned
// by a PoseBlock, at the same sample times. The reference stores its time under the name "animkf"
// and the decoder reports its ratio under that name, so the two names must stay equal.
constexpr unsigned kBones = 30;
constexpr float kDuration = 2.0f;
constexpr float kFrameStep = 1.0f / 30.0f;
// One more than the 60 steps of 1/30 s in 2 s, since both ends need a key. Nothing derives it, so
// it must change along with kDuration or kFrameStep.
constexpr unsigned kFrames = 61;
constexpr unsigned kSamples = 120;
constexpr float kSampleStep = kDuration / kSamples;
// Maps -10 to 10 onto -32767 to 32767. A translation beyond that range would not fit the 16-bit
// cast; KeyAt stays within 1.
constexpr float kS16Translation = 3276.7f;
constexpr float kS16Rotation = 32767.0f;
constexpr uint16_t kTransStart = 0x1;
constexpr uint16_t kTransEnd = 0x2;
constexpr uint16_t kTransS16 = 0x8;
constexpr uint16_t kRotStart = 0x200;
constexpr uint16_t kRotEnd = 0x400;

// The same keys uncompressed: per frame, per bone, a translation and a rotation.
struct Key {
    float t[3];
    float q[4];
};

// The rotation is a unit quaternion about x, built from the half angle. Frame 0 of bone 0 gives
// translation (0, 0.5, 0) and rotation (0, 0, 0, 1); each frame adds 0.05 radians and each bone
// starts 0.1 further on.
Key KeyAt(unsigned frame, unsigned bone)
{
    const float angle = 0.05f * static_cast<float>(frame) + 0.1f * static_cast<float>(bone);
    Key key{{std::sin(angle), 0.5f * std::cos(angle), 0.01f * static_cast<float>(bone)},
            {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)}};
    return key;
}

// Quantised as the stream stores them, so both sides interpolate equal values.
Key Quantised(const Key& key)
{
    // The rounding must match PutS16. For example, 0.5 becomes lround(1638.35) = 1638, which reads
    // back as about 0.4999.
    Key q;
    for (int i = 0; i < 3; ++i)
        q.t[i] = static_cast<float>(static_cast<int16_t>(std::lround(key.t[i] * kS16Translation))) / kS16Translation;
    for (int i = 0; i < 4; ++i)
        q.q[i] = static_cast<float>(static_cast<int16_t>(std::lround(key.q[i] * kS16Rotation))) / kS16Rotation;
    return q;
}

// Appends the bytes in the machine's own order. The source must not lie inside the output vector,
// because resize may move its storage.
void Put(std::vector<uint8_t>& out, const void* v, size_t n)
{
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, v, n);
}

void PutS16(std::vector<uint8_t>& out, float v, float scale)
{
    const auto s = static_cast<int16_t>(std::lround(v * scale));
    Put(out, &s, 2);
}

// Frame 0 gives every bone a start and an end key; later frames only the
// next end key (the start carries over from the previous end).
std::vector<uint8_t> Stream()
{
    std::vector<uint8_t> out;
    for (unsigned frame = 0; frame + 1 < kFrames; ++frame) {
        const float time = static_cast<float>(frame) * kFrameStep;
        const uint16_t bones = kBones;
        const uint8_t zero = 0;
        // Each record opens with 12 bytes: time, bone count, two zero bytes and four more that
        // resize fills with zeros.
        Put(out, &time, 4);
        Put(out, &bones, 2);
        Put(out, &zero, 1);
        Put(out, &zero, 1);
        out.resize(out.size() + 4);
        // The flags must agree with the values written below: a start bit without its start key
        // would shift everything after it. Frame 0 gets 0x60B and later frames 0x40A.
        const uint16_t w = frame == 0 ? kTransStart | kTransEnd | kTransS16 | kRotStart | kRotEnd
                                      : kTransEnd | kTransS16 | kRotEnd;
        for (unsigned bone = 0; bone < kBones; ++bone) {
            const uint8_t head[2] = {0, static_cast<uint8_t>(bone)};
            Put(out, head, 2);
            Put(out, &w, 2);
            const Key start = KeyAt(frame, bone);
            const Key end = KeyAt(frame + 1, bone);
            // The frame test sits in the loop condition, so later frames write no start key. The
            // order is translation start, translation end, rotation start, rotation end.
            for (int i = 0; frame == 0 && i < 3; ++i)
                PutS16(out, start.t[i], kS16Translation);
            for (int i = 0; i < 3; ++i)
                PutS16(out, end.t[i], kS16Translation);
            for (int i = 0; frame == 0 && i < 4; ++i)
                PutS16(out, start.q[i], kS16Rotation);
            for (int i = 0; i < 4; ++i)
                PutS16(out, end.q[i], kS16Rotation);
        }
        // Rounds the size up to a multiple of 4. With 30 bones nothing is added (12 + 30 * 18 =
        // 552), but an odd bone count would leave a later record two bytes short of it.
        out.resize((out.size() + 3) & ~size_t{3});
    }
    // The closing record has the same 12-byte layout, with time 2.0, no bones, and 0xFF in the
    // byte that is zero in the frame records.
    const float end = kDuration;
    const uint8_t record[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0};
    Put(out, &end, 4);
    Put(out, record, 8);
    return out;
}

class PoseBlock {
public:
    PoseBlock()
    {
        ANBufferSizes sizes;
        Buffer::ComputeSizes(kBones, 0, sizes);
        // Storage in 64-bit words gives the buffer 8-byte alignment; the extra word covers the
        // remainder lost in the division. The block must not be resized once the buffer is set up
        // in it.
        mBlock.resize(sizes.muiTotalBytes / sizeof(uint64_t) + 1);
        ANAnimationHandler handler;
        mpBuffer = Buffer::InitFromData(handler, sizes, reinterpret_cast<unsigned char*>(mBlock.data()));
    }
    ANAnimBuffer* Get() { return mpBuffer; }

private:
    std::vector<uint64_t> mBlock;
    ANAnimBuffer* mpBuffer = nullptr;
};

void SetCounters(benchmark::State& state)
{
    // One iteration poses 30 * 121 = 3630 bones, as the sample loops include both ends. The rate
    // is per second, so dividing by 1e6 makes it per microsecond.
    state.counters["bones_per_us"] = benchmark::Counter(static_cast<double>(kBones * (kSamples + 1)) * state.iterations() / 1e6,
                                                        benchmark::Counter::kIsRate);
}

// Reference: find the frame pair of each sample and blend the uncompressed keys.
void BM_KeyframeLerpReference(benchmark::State& state)
{
    std::vector<Key> keys(kFrames * kBones);
    for (unsigned frame = 0; frame < kFrames; ++frame)
        for (unsigned bone = 0; bone < kBones; ++bone)
            keys[frame * kBones + bone] = Quantised(KeyAt(frame, bone));
    PoseBlock pose;
    ANAnimBuffer& buffer = *pose.Get();
    BenchTimer timer;
    for (auto _ : state) {
        for (unsigned sample = 0; sample <= kSamples; ++sample) {
            const float time = static_cast<float>(sample) * kSampleStep;
            unsigned frame = static_cast<unsigned>(time / kFrameStep);
            // The last sample, at 2.0 s, would start at frame 60, which has no successor; it uses
            // frame 59 with u at 1 instead. Sample 119 falls in frame 59 with u about 0.5.
            frame = frame + 1 < kFrames ? frame : kFrames - 2;
            const float u = std::fmin((time - static_cast<float>(frame) * kFrameStep) / kFrameStep, 1.0f);
            for (unsigned bone = 0; bone < kBones; ++bone) {
                const Key& a = keys[frame * kBones + bone];
                const Key& b = keys[(frame + 1) * kBones + bone];
                CMTransforms& out = buffer.mpTransforms[bone];
                for (int i = 0; i < 3; ++i)
                    out.mafTranslation[i] = a.t[i] + (b.t[i] - a.t[i]) * u;
                const float dot = a.q[0] * b.q[0] + a.q[1] * b.q[1] + a.q[2] * b.q[2] + a.q[3] * b.q[3];
                // A quaternion and its negative are the same rotation, so a negative dot product
                // flips the second weight to blend along the shorter way.
                const float ub = dot < 0.0f ? -u : u;
                float length = 0.0f;
                for (int i = 0; i < 4; ++i) {
                    out.mafRotation[i] = a.q[i] * (1.0f - u) + b.q[i] * ub;
                    length += out.mafRotation[i] * out.mafRotation[i];
                }
                // Until here length holds the squared length. Blending shortens a quaternion, so
                // it is scaled back to unit length.
                const float inverse = 1.0f / std::sqrt(length);
                for (int i = 0; i < 4; ++i)
                    out.mafRotation[i] *= inverse;
                buffer.SetChanged(bone);
            }
            benchmark::DoNotOptimize(buffer.mpTransforms);
        }
    }
    SetCounters(state);
    RecordReference(state, "animkf", timer.NsPerIteration(state));
}

// The stream read as a slot reads it: each update reads the records reached
// since the last one, then writes the pose from the keys.
void BM_KeyframeDecode(benchmark::State& state)
{
    const std::vector<uint8_t> stream = Stream();
    std::vector<ANBoneKF> keys(kBones);
    std::vector<uint8_t> map(kBones);
    for (unsigned bone = 0; bone < kBones; ++bone)
        map[bone] = static_cast<uint8_t>(bone);
    ANBoneKFArray array{keys.data(), kBones};
    ANSphereKF sphere{};
    PoseBlock pose;
    BenchTimer timer;
    for (auto _ : state) {
        // Each iteration plays from the start of the stream, so the keys left by the previous pass
        // are cleared together with the offset.
        array.ResetBonesValues();
        uint32_t offset = 0;
        for (unsigned sample = 0; sample <= kSamples; ++sample) {
            ANJobReadKF_OUT out;
            out.mfTime = static_cast<float>(sample) * kSampleStep;
            out.muiBoneCount = kBones;
            out.mpBones = keys.data();
            out.mpBoneMap = map.data();
            out.mpSphere = &sphere;
            out.mpBuffer = pose.Get();
            // The remaining size and the data pointer both move by the same offset, so the job
            // sees just the unread part of the stream.
            const ANJobReadKF_IN in{out.mfTime, kFrameStep, 0, static_cast<uint32_t>(stream.size()) - offset,
                                    stream.data() + offset, nullptr};
            ANJobsKF::JobReadKF(&in, out);
            // A result of zero or less leaves the offset alone, so the next sample reads from the
            // same place.
            offset += out.miConsumed > 0 ? static_cast<uint32_t>(out.miConsumed) : 0;
            benchmark::DoNotOptimize(pose.Get()->mpTransforms);
        }
    }
    SetCounters(state);
    ReportRatio(state, "ratio", "animkf", timer.NsPerIteration(state));
}

// Registered first so that, in the default order, the reference time exists before the decoder
// reports against it.
BENCHMARK(BM_KeyframeLerpReference);
BENCHMARK(BM_KeyframeDecode);

} // namespace
