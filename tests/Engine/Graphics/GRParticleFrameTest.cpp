// A fixture scene of particles rendered in whole frames and dumped as the
// player sees it: an arching fountain (blended), an additive fire, sorted
// overlapping smoke and an instance of the fountain moved to the right,
// compared with the approved picture within a small tolerance. When they
// differ the dumped picture is kept beside the test output for review.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graphics/GRTransparencyList.h"
#include "ParticleDrawFixture.h"
#include "RenderPassFixture.h"

namespace GRParticleFrameTest_cpp {

namespace {

using R = GRRenderEmitter;

// A channel may differ by this much, and this many pixels by more.
constexpr int kChannelTolerance = 2;
// This counts pixels, not channels: a pixel with three channels out of tolerance adds one.
constexpr uint32_t kPixelTolerance = 40;
constexpr uint16_t kTextureSide = 8;
constexpr uint32_t kClearColour = 0x101828;
// A frame's picture is shown two flips after it was recorded.
constexpr int kFrames = 3;
// The value serves both as the z of the particles and as the sort key of every queued emitter.
constexpr float kDepth = 4.5f;

// Without the environment variable the path is relative to the working directory, so the test then
// has to run from the top of the source tree.
std::string ApprovedPath()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Engine/Graphics/golden/ParticleScene.png";
}

// A missing or unreadable file gives an empty vector, which callers must check before they
// compare.
std::vector<uint8_t> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The format is set between the two read calls because the buffer size depends on it. RGB
    // gives three bytes per pixel, and a row stride of 0 packs the rows without gaps, which the
    // comparison by steps of three relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

// One colour and size over the whole life.
ParticleTypeDesc Look(uint32_t flags, float r, float g, float b, float a)
{
    ParticleTypeDesc desc;
    desc.flags = flags | R::kTypeCameraRight | R::kTypeCameraUp;
    // All keys carry the same pair and colour, so a particle looks the same at any age and the key
    // times below have no effect on the picture.
    for (unsigned k = 0; k < ParticleTypeDesc::kKeys; ++k) {
        desc.keyPairs[k][0] = desc.keyPairs[k][1] = 1.0f;
        const float colour[4] = {r, g, b, a};
        std::memcpy(desc.keyColours[k], colour, sizeof colour);
    }
    desc.keyTimes[0] = 0.25f;
    desc.keyTimes[1] = 0.5f;
    desc.keyTimes[2] = 0.75f;
    return desc;
}

std::vector<APIParticleData> Particles(std::initializer_list<BUVector3> points, float size)
{
    std::vector<APIParticleData> particles;
    for (const BUVector3& p : points) {
        particles.push_back(ParticleEmitters::Particle(p));
        // The reference is used only within this round, since the next push_back may move the
        // particles.
        APIParticleData& q = particles.back();
        q.size = size;
        const float uv[APIParticleData::kUVCount] = {0, 0, 1, 0, 1, 1, 0, 1};
        std::memcpy(q.uv, uv, sizeof uv);
    }
    return particles;
}

class GRParticleFrameTest : public RenderPassTest {
protected:
    void TearDown() override
    {
        // The list is static and would outlive the test, so its pointers are dropped before the
        // emitters they lead to.
        smQueued.clear();
        mParticles.Clear();
        RenderPassTest::TearDown();
    }

    // Queued in list A by every camera render, as new draws each frame.
    static void Queue(GRCamera*, GRTransparencyList* a, GRTransparencyList*)
    {
        for (GOEmitter* emitter : smQueued) {
            // The draw keys are zeroed so that nothing from the frame before is taken up again and
            // each camera render builds its draws anew.
            std::fill(std::begin(emitter->idxKeys), std::end(emitter->idxKeys), 0);
            std::fill(std::begin(emitter->vtxKeys), std::end(emitter->vtxKeys), 0);
            TransSortEntry entry;
            entry.mucKind = TransSortEntry::kParticles;
            entry.mpObject = emitter;
            entry.mfKey = kDepth;
            a->Add(entry);
        }
    }

    // The queue hook is a plain function pointer without a context argument, so the emitters have
    // to reach it through a static member.
    static inline std::vector<GOEmitter*> smQueued;
    ParticleEmitters mParticles;
};

TEST_F(GRParticleFrameTest, TheDumpedFrameMatchesTheApprovedPicture)
{
    const std::string dir = Root() + "/frames";
    std::filesystem::create_directories(dir);
    {
        // Assigning the path may allocate, which is why it stands inside the scope, while the two
        // plain numbers below do not need it.
        host::SystemAllocationScope system;
        host::Config().dumpFramesDir = dir;
    }
    host::Config().dumpFrom = 0;
    host::Config().dumpEvery = 1;
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, kClearColour);
    AddCamera(SCREEN_TOP);

    RZTexture* white = MakeTexture(kTextureSide);
    const CMTextureHeader3DS& header = white->GetTexture(false)->GetHeader();
    // With every texel byte at 0xFF the texture adds no colour of its own, and the picture shows
    // the colours of the particle types.
    std::memset(reinterpret_cast<void*>(uintptr_t(TextureAddress(white))), 0xFF, header.DataBytes());
    TestParticleType fountain, fire, smoke;
    const ParticleTypeDesc looks[] = {Look(0, 0.2f, 0.35f, 0.5f, 0.8f),
                                      Look(R::kTypeAdditive, 0.5f, 0.25f, 0.05f, 0.8f),
                                      Look(R::kTypeSorted, 0.3f, 0.3f, 0.3f, 0.5f)};
    TestParticleType* types[] = {&fountain, &fire, &smoke};
    for (unsigned i = 0; i < 3; ++i) {
        types[i]->SetDesc(&looks[i]);
        types[i]->SetTexture(white);
    }

    std::vector<BUVector3> arc;
    // The nine points form a parabola that runs to the left: k = 0 gives (-1, -0.42), k = 4 the
    // top at (-2, 1.5) and k = 8 gives (-3, -0.42).
    for (int k = 0; k < 9; ++k) {
        const float x = -0.25f * float(k);
        arc.emplace_back(-1.0f + x, 1.5f - 0.12f * float((k - 4) * (k - 4)), kDepth);
    }
    GOEmitter& jet = mParticles.Emitter(
        fountain, Particles({arc[0], arc[1], arc[2], arc[3], arc[4], arc[5], arc[6], arc[7], arc[8]}, 0.25f));
    GOEmitter& flames = mParticles.Emitter(fire, Particles({{0.0f, -1.6f, kDepth},
                                                            {0.2f, -1.2f, kDepth},
                                                            {-0.2f, -1.2f, kDepth},
                                                            {0.0f, -0.8f, kDepth},
                                                            {0.0f, -1.3f, kDepth}},
                                                           0.5f));
    // The depths 5.5, 3.5 and 4.5 are in neither rising nor falling order, so the overlapping
    // smoke looks right only if the particles are really sorted.
    GOEmitter& plume = mParticles.Emitter(
        smoke, Particles({{0.0f, 0.2f, kDepth + 1}, {0.3f, 0.6f, kDepth - 1}, {-0.3f, 0.9f, kDepth}}, 0.9f));
    GOEmitter& copy = mParticles.Instance(jet);
    // The shift by 4.5 takes the arc from x between -3 and -1 to x between 1.5 and 3.5, clear of
    // the original.
    copy.worldMatrix.SetRow(BUMatrix::kTranslationRow, BUVector3(4.5f, 0.0f, 0.0f));
    // The list is filled before the hook is set and the first frame rendered, since the hook reads
    // it during each camera render.
    smQueued = {&jet, &flames, &plume, &copy};
    smpfnQueueHook = &Queue;

    for (int frame = 0; frame < kFrames; ++frame)
        gpGraphicsMgrPtr->Render();
    EXPECT_EQ(Issues(), std::vector<std::string>{});

    // Frames count from 0, so three renders end with frame_000002, whose picture is the one
    // recorded in frame 0. The fixed zeros leave room for a single digit.
    const std::string dumped = dir + "/frame_00000" + std::to_string(kFrames - 1) + "_upper.png";
    const std::vector<uint8_t> actual = ReadPng(dumped);
    ASSERT_FALSE(actual.empty());
    const std::vector<uint8_t> approved = ReadPng(ApprovedPath());
    uint32_t differing = 0;
    if (approved.size() == actual.size())
        for (size_t i = 0; i < actual.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(actual[i + c]) - int(approved[i + c])) > kChannelTolerance) {
                    // One channel beyond the tolerance is enough: 10 against 13 differs by 3, the
                    // pixel is counted and its other channels are skipped.
                    ++differing;
                    break;
                }
    // The size is tested here as well because pictures of different size are never compared and
    // would leave the count at 0.
    const bool same = !approved.empty() && approved.size() == actual.size() && differing <= kPixelTolerance;
    if (!same)
        std::filesystem::copy_file(dumped, "ParticleScene.actual.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(same) << (approved.empty() ? "no approved picture; " : "") << differing << " pixels differ from "
                      << ApprovedPath() << "; the dumped frame is kept as ParticleScene.actual.png";
}

} // namespace

} // namespace GRParticleFrameTest_cpp
