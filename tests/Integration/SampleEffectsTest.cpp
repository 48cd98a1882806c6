// The sample game's effects as a player sees them: once the level shows,
// the smoke beside the machinery rises in soft grey puffs, the sparks on
// the other side of the hero's way glow warm over the dark street, and
// between them bursts of cold light come and go with the effect emitter's
// periods.
// A strand of web hangs from high up down to the street beside the
// civilian, drawn a silvery blue white. With those four objects (and the
// crates' impact sparks) taken out of the level the smoke, the sparks,
// the bursts and the web do not show
// (a spark is bright enough in green to tell it from the floor's hot
// strip and the lamp's pool, which are warm too). Once he walks, a ribbon
// trails from his right hand, white at the hand
// and cyan behind it; while he stands there is none.
// The program runs on the default ROM with the sample game's script; the
// hero stands still until after the effects' frames, then walks ahead.
// On his fifth course the hand trail follows him as he walks and runs; a
// frame of his run is compared with an approved picture
// (tests/Integration/golden/SampleHandTrail_000188_upper.png; a run that
// differs leaves <name>.actual.png and .diff.png in the test's working
// folder; a deliberate change is approved by copying the actual picture
// over the golden one, after looking at both). On the hero's fixture
// level, whose hero has no trail record, his hand leaves none.
// On the sample street, where the crates fall, each crate's first landing
// throws a burst of hot sparks from its foot that die away within the
// second; without the sparks' template the same frames show nothing
// there. The street's lamp flickers a warm pool onto the paving, lit in
// most frames and dark in a few; without the lamp the paving stays as it
// was. Its fog, set up by the level's post-effect object, hazes the far
// wall blue-grey; without that object the wall keeps its warm paving. The
// first crate leaves a dark mark on the paving where it lands (the second
// lands on it); without the street's decal manager there is none. The
// frame of the sparks (with the lamp's pool and the fog) and the frame of
// the mark are compared with approved pictures
// (tests/Integration/golden/SampleStreetEffects_*.png).
// The sample game's level holds the street's effects as well, on a slab
// of paving ahead of the hero: the crates' first landing throws sparks and
// leaves a mark, the lamp flickers a warm pool onto the slab, the level's
// post-effect set-up hazes the far end blue-grey and blooms: the bright
// parts glow while the rest keeps its brightness. Without the sparks'
// template, the decal manager, the lamp, the set-up, or with the set-up's
// bloom switched off, the same frames show none of it. A short post left
// of his spawn glows with a green halo: none with the set-up's halo
// switched off, nor with the post taken out.
// (An object is taken out of a copy of the street's ROM by clearing
// its language mask.)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/Common/Camera/PostFXInitializer.h"
#include "Gamelogic/Common/FX/FXDecalManager.h"
#include "Gamelogic/Sample/SampleEffectsLayout.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleEffectsTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/SampleGame.txt";
// Frames in the level, before he moves, over more than one burst and
// pause: the smoke and the sparks show in the first and the last (other
// particles by then), a burst in some and none in others.
constexpr uint32_t kFirstFrame = kSampleFrontEndFrames + 140;
constexpr uint32_t kFrameStep = 5;
constexpr uint32_t kLastFrame = kFirstFrame + 100;
// He walks from 820 on: the hand trail shows in these.
constexpr uint32_t kTrailFirstFrame = 830;
constexpr uint32_t kTrailLastFrame = 860;
constexpr uint32_t kFrames = kTrailLastFrame + 1;

// Where each effect stands on the upper screen in that view, in pixels.
struct Area {
    uint32_t minX, maxX, minY, maxY;
};
constexpr Area kSmokeArea = {235, 290, 50, 110};
constexpr Area kSparksArea = {115, 170, 70, 115};
constexpr Area kBurstArea = {172, 202, 60, 100};
// The web line's strand, from its top down to the street.
constexpr Area kWebArea = {210, 241, 55, 102};
// Around his right hand, seen from behind as he walks.
constexpr Area kHandArea = {195, 244, 170, 235};

// Smoke: light and grey, its channels close together (the street is
// darker, the suits coloured). Sparks: warm and bright, red well above blue
// and green well above the hot strip's and the lamp-lit paving's.
constexpr uint8_t kSmokeAtLeast = 110;
constexpr uint8_t kSmokeSpread = 30;
constexpr uint8_t kSparkRedAtLeast = 150;
constexpr uint8_t kSparkWarmth = 25;
constexpr uint8_t kSparkGreenAtLeast = 100;
// Bursts: cold, blue and green well above red, and brighter in green than
// the level's blue-grey fog.
constexpr uint8_t kBurstBlueAtLeast = 120;
constexpr uint8_t kBurstGreenAtLeast = 130;
constexpr uint8_t kBurstCold = 30;
constexpr uint32_t kEffectPixels = 30;
// The web line: silvery, blue highest.
constexpr uint8_t kWebBlueAtLeast = 225;
constexpr uint8_t kWebGreenAtLeast = 190;
constexpr uint8_t kWebRedAtLeast = 170;
// The hand trail: bright and cool, white to cyan.
constexpr uint8_t kTrailBlueAtLeast = 200;
constexpr uint8_t kTrailGreenAtLeast = 150;
constexpr uint32_t kTrailPixels = 40;

// The fifth course: frames of his first walk and of his run, one while he
// stands between them, and the frame compared with its approved picture.
constexpr const char* kCourse5Script = "/tests/Integration/input/HeroCourse5.txt";
constexpr uint32_t kCourseWalkFrame = 44;
constexpr uint32_t kCourseStillFrame = 100;
constexpr uint32_t kCourseRunFrame = 188;
constexpr uint32_t kCourseFrameStep = 4;
constexpr const char* kCourseGolden = "SampleHandTrail_000188_upper";
// The hero's own fixture level: the same hero walking the same way seen
// from behind, but without the trail record.
constexpr const char* kOnFootScript = "/tests/Integration/input/HeroOnFoot.txt";
constexpr uint32_t kOnFootWalkFrame = 140;
constexpr Area kCourseHandArea = {205, 250, 165, 239};

// The street: frames before the crates land, while their sparks fly and
// after they died away; where the crates land on the upper screen.
constexpr uint32_t kBeforeImpactFrame = 44;
constexpr uint32_t kSparksFrame = 54;
constexpr uint32_t kSparksGoneFrame = 90;
constexpr uint32_t kStreetFrames = kSparksGoneFrame + 1;
constexpr Area kImpactArea = {130, 230, 85, 128};
// Brighter red than the street shows there (its paving stops at 200; the
// lamp's pool lies below).
constexpr uint8_t kImpactRedAtLeast = 220;
// An object's header: its name hash, a word, then its language mask.
constexpr size_t kHeaderLanguageAt = 8;
constexpr uint32_t kAllLanguages = 0xFFFFFFFFu;
// The packages that hold the street's objects and the sample game's level.
constexpr const char* kStreetPackage = "Data/Main.pak";
constexpr const char* kLevelPackage = "Data/Level.pak";
// An argument record: its size, then its type hash.
constexpr size_t kRecordTypeAt = 4;

// The street's lamp: frames of its flicker, and the paving under it on
// the upper screen. A lit frame is warmer there than the street without
// the lamp by kLampWarmer in mean red; a dark one is the same.
constexpr uint32_t kLampFirstFrame = 60;
constexpr uint32_t kLampLastFrame = 80;
constexpr Area kLampArea = {150, 250, 142, 160};
constexpr double kLampWarmer = 10.0;
constexpr double kLampSame = 1.0;

// The first crate's mark on the street, seen from above on the lower
// screen: before the crates land and without the street's decal manager
// the paving there keeps its brightness; once the crate has landed the
// mark darkens it.
constexpr uint32_t kMarkFrame = 95;
constexpr Area kMarkArea = {112, 150, 30, 58};
constexpr double kMarkDarker = 25.0;
constexpr double kMarkSame = 2.0;

// The street's fog: the far wall, seen over the crates, turns blue-grey
// (its paving is warm, red above blue); a frame once it is set up.
constexpr uint32_t kFogFrame = 70;
constexpr Area kFarWallArea = {170, 230, 88, 100};
constexpr double kFogCold = 20.0;

// The sample game's street effects. How soon the level shows after the
// front end depends on its loading: the crates land within a span of
// frames while the camera settles behind him (their sparks fly in an area
// of the upper screen then), and the other effects are compared once it
// has settled, in a frame and over a span of frames before he walks.
constexpr uint32_t kGameImpactFirstFrame = kSampleFrontEndFrames + 60;
constexpr uint32_t kGameImpactLastFrame = kSampleFrontEndFrames + 200;
constexpr uint32_t kGameImpactStep = 4;
constexpr uint32_t kGameFrameStep = 2;
constexpr Area kGameImpactArea = {150, 205, 60, 105};
// Without the sparks, a stray spark of the fountain may stray there.
constexpr uint32_t kGameStraySparks = 5;
constexpr uint32_t kGameSettledFrame = kSampleFrontEndFrames + 240;
constexpr uint32_t kGameLampFirstFrame = kSampleFrontEndFrames + 234;
constexpr uint32_t kGameLampLastFrame = kSampleFrontEndFrames + 256;
constexpr Area kGameMarkArea = {160, 186, 83, 88};
constexpr double kGameMarkDarker = 12.0;
// The hazard marking right of his way, beyond the web's foot: its red
// stripes (no other red there is so free of green and blue).
constexpr Area kGameMarkingArea = {205, 270, 70, 105};
constexpr uint8_t kMarkingRedAtLeast = 150;
constexpr uint8_t kMarkingGreenBlueAtMost = 60;
// Some of it may stand behind the civilian, whose place the loading time sets.
constexpr uint32_t kMarkingPixels = 8;
// The lamp's pool: warmer on the whole than the paving without it and
// flickering, where the paving without it stays as it is.
constexpr Area kGameLampArea = {140, 200, 100, 125};
constexpr double kGameLampWarmer = 5.0;
constexpr double kGameLampFlicker = 10.0;
constexpr double kGameLampSteady = 3.0;
constexpr Area kGameFarArea = {0, 120, 62, 75};
// Bloom: the hot strip's bright orange left end, where nobody walks (the
// civilian's body, measured before, glows little and stands where the
// loading time puts it), brighter by its own glow, and plain floor far from
// anything bright, as bright as without bloom.
constexpr Area kGameGlowArea = {20, 120, 113, 123};
constexpr Area kGameFloorArea = {300, 399, 200, 239};
constexpr double kGlowRedder = 15.0;
constexpr double kFloorSame = 3.0;
// The halo post left of his spawn and the band of green round it; nothing
// else there is green.
constexpr Area kGameHaloArea = {60, 140, 130, 200};
constexpr uint8_t kHaloGreenAtLeast = 150;
constexpr uint8_t kHaloGreener = 80;
constexpr uint32_t kHaloPixels = 60;
// An impact spark: yellow white, brighter than anything else there.
constexpr uint8_t kHotSparkRedAtLeast = 240;
constexpr uint8_t kHotSparkGreenAtLeast = 200;
constexpr uint8_t kHotSparkBlueAtMost = 200;

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

bool IsSmoke(const uint8_t* c)
{
    const uint8_t low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= kSmokeAtLeast && high - low < kSmokeSpread;
}

bool IsSpark(const uint8_t* c)
{
    return c[0] >= kSparkRedAtLeast && c[0] - c[2] >= kSparkWarmth && c[1] >= kSparkGreenAtLeast;
}

bool IsBurst(const uint8_t* c)
{
    return c[2] >= kBurstBlueAtLeast && c[1] >= kBurstGreenAtLeast && c[2] - c[0] >= kBurstCold;
}

bool IsImpactSpark(const uint8_t* c) { return c[0] >= kImpactRedAtLeast; }

bool IsMarkingRed(const uint8_t* c)
{
    return c[0] >= kMarkingRedAtLeast && c[1] <= kMarkingGreenBlueAtMost && c[2] <= kMarkingGreenBlueAtMost;
}

bool IsHotSpark(const uint8_t* c)
{
    return c[0] >= kHotSparkRedAtLeast && c[1] >= kHotSparkGreenAtLeast && c[2] <= kHotSparkBlueAtMost;
}

bool IsHaloGreen(const uint8_t* c)
{
    return c[1] >= kHaloGreenAtLeast && c[1] - c[0] >= kHaloGreener && c[1] - c[2] >= kHaloGreener;
}

bool IsWeb(const uint8_t* c)
{
    return c[2] >= kWebBlueAtLeast && c[1] >= kWebGreenAtLeast && c[0] >= kWebRedAtLeast;
}

bool IsTrail(const uint8_t* c)
{
    return c[2] >= kTrailBlueAtLeast && c[1] >= kTrailGreenAtLeast;
}

double MeanOf(const PngPicture& picture, const Area& area, uint32_t channel)
{
    double sum = 0.0;
    uint32_t count = 0;
    for (uint32_t y = area.minY; y <= area.maxY && y < picture.height; ++y)
        for (uint32_t x = area.minX; x <= area.maxX && x < picture.width; ++x, ++count)
            sum += picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels + channel];
    return count != 0 ? sum / count : 0.0;
}

constexpr uint32_t kRed = 0, kBlue = 2;

template <typename Test>
uint32_t CountIn(const PngPicture& picture, const Area& area, Test test)
{
    uint32_t count = 0;
    for (uint32_t y = area.minY; y <= area.maxY && y < picture.height; ++y)
        for (uint32_t x = area.minX; x <= area.maxX && x < picture.width; ++x)
            count += test(&picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels]) ? 1 : 0;
    return count;
}

class SampleEffectsTest : public HostTest {
protected:
    std::string RunGame(const std::string& rom, const char* script, uint32_t frames, uint32_t first,
                        uint32_t step) const
    {
        // No script: nobody touches the pad.
        const std::string input = script != nullptr ? " --input " + SourceDir() + script : std::string();
        const std::string command =
            std::string(GAME_BINARY) + " --rom " + rom + " --save " + Root() + "/save --system " + Root() + "/system" +
            input + " --frames " + std::to_string(frames) + " --clock virtual --dump-frames " + Root() +
            "/frames --dump-from " + std::to_string(first) + " --dump-every " + std::to_string(step) + " 2>&1";
        return CommandOutput(command);
    }

    // A copy of the ROM in folder from, as folder copy of the test's, in
    // which the package at path holds none of the objects of the name
    // hashes: each header's language mask is cleared, so the loader leaves
    // the object out as it does any object of another language.
    std::string RomWithout(const std::string& from, const std::string& copy, const char* path,
                           const std::vector<uint32_t>& names) const
    {
        const std::string rom = Root() + "/" + copy;
        std::filesystem::copy(from, rom, std::filesystem::copy_options::recursive);
        const std::string package = rom + "/" + path;
        std::ifstream in(package, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const uint32_t allLanguages = kAllLanguages, none = 0;
        for (const uint32_t crc : names) {
            uint32_t removed = 0;
            for (size_t i = 0; i + kHeaderLanguageAt + sizeof none <= bytes.size(); ++i) {
                if (std::memcmp(&bytes[i], &crc, sizeof crc) != 0 ||
                    std::memcmp(&bytes[i + kHeaderLanguageAt], &allLanguages, sizeof allLanguages) != 0)
                    continue;
                std::memcpy(&bytes[i + kHeaderLanguageAt], &none, sizeof none);
                ++removed;
            }
            EXPECT_EQ(removed, 1u) << copy << ": " << crc;
        }
        std::ofstream(package, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return rom;
    }

    std::string StreetWithout(const char* name) const { return StreetWithout(BUCRCGenerate(name), name); }
    std::string StreetWithout(uint32_t crc, const std::string& name) const
    {
        return RomWithout(GAME_STREET_ROM_DIR, "street_without_" + name, kStreetPackage, {crc});
    }

    std::string GameWithout(const char* name) const
    {
        return RomWithout(GAME_SAMPLE_ROM_DIR, std::string("game_without_") + name, kLevelPackage,
                          {BUCRCGenerate(name)});
    }

    // A copy of the sample game's ROM whose post-effect set-up has the
    // switch at the offset given off (its record found by its type hash).
    std::string GameWithSetUpSwitchOff(uint32_t offset, const char* copy) const
    {
        const std::string rom = Root() + "/" + copy;
        std::filesystem::copy(GAME_SAMPLE_ROM_DIR, rom, std::filesystem::copy_options::recursive);
        const std::string package = rom + "/" + kLevelPackage;
        std::ifstream in(package, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const uint32_t type = BUCRCGenerate("PostFXInitializerArgs"), off = 0;
        uint32_t patched = 0;
        for (size_t i = kRecordTypeAt; i + sizeof type <= bytes.size(); ++i) {
            const size_t flag = i - kRecordTypeAt + offset;
            if (std::memcmp(&bytes[i], &type, sizeof type) != 0 || flag + sizeof off > bytes.size())
                continue;
            std::memcpy(&bytes[flag], &off, sizeof off);
            ++patched;
        }
        EXPECT_EQ(patched, 1u);
        std::ofstream(package, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return rom;
    }

    std::string GameWithoutBloom() const
    {
        return GameWithSetUpSwitchOff(PostFXInitializerArgs::kBloomEnabled, "game_without_bloom");
    }

    // A copy of the sample game's ROM whose hazard marking names a resource
    // that does not exist (its decal record found by the name hash followed
    // by the frame's first float): the decal loads but never draws.
    std::string GameWithoutMarkingResource() const
    {
        const std::string rom = Root() + "/game_without_marking";
        std::filesystem::copy(GAME_SAMPLE_ROM_DIR, rom, std::filesystem::copy_options::recursive);
        const std::string package = rom + "/" + kLevelPackage;
        std::ifstream in(package, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const uint32_t crc = BUCRCGenerate(sampleeffects::kStreetMarkingName), other = crc ^ 1u;
        const float side = sampleeffects::kStreetMarkingSide;
        uint32_t patched = 0;
        for (size_t i = 0; i + sizeof crc + sizeof side <= bytes.size(); ++i) {
            if (std::memcmp(&bytes[i], &crc, sizeof crc) != 0 ||
                std::memcmp(&bytes[i + sizeof crc], &side, sizeof side) != 0)
                continue;
            std::memcpy(&bytes[i], &other, sizeof other);
            ++patched;
        }
        EXPECT_EQ(patched, 1u);
        std::ofstream(package, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return rom;
    }

    // The upper screen's frames of the sample game's level from first to
    // last, each step, as the ROM given shows them.
    std::vector<PngPicture> GameFrames(const std::string& rom, uint32_t first, uint32_t last, uint32_t step) const
    {
        std::filesystem::remove_all(Root() + "/frames");
        const std::string output = RunGame(rom, kScript, last + 1, first, step);
        std::vector<PngPicture> frames;
        for (uint32_t frame = first; frame <= last; frame += step) {
            frames.emplace_back();
            EXPECT_TRUE(frames.back().Read(Frame(frame))) << output;
        }
        return frames;
    }

    // The picture in file against the approved one of the name given, within
    // the tolerance of a moving edge.
    void ExpectLikeApproved(const std::string& file, const std::string& name) const
    {
        PngPicture actual, golden, diff;
        ASSERT_TRUE(actual.Read(file)) << file;
        const std::string goldenPath = SourceDir() + "/tests/Integration/golden/" + name + ".png";
        const std::string base = std::filesystem::absolute(name);
        if (!golden.Read(goldenPath)) {
            actual.Write(base + ".actual.png");
            FAIL() << "no approved picture " << goldenPath << "; this run's is " << base << ".actual.png";
        }
        ASSERT_EQ(actual.width, golden.width);
        ASSERT_EQ(actual.height, golden.height);
        const uint32_t differing = actual.Compare(golden, diff);
        if (differing > PngPicture::kMovingEdgePixels) {
            actual.Write(base + ".actual.png");
            diff.Write(base + ".diff.png");
        }
        EXPECT_LE(differing, PngPicture::kMovingEdgePixels) << "see " << base << ".diff.png";
    }

    std::string Frame(uint32_t frame, const char* screen = "upper") const
    {
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06u_%s.png", frame, screen);
        return Root() + "/frames" + name;
    }
};

TEST_F(SampleEffectsTest, SmokeAndSparksShowBesideTheHerosWayAndBurstsComeAndGo)
{
    const std::string output = RunGame(GAME_SAMPLE_ROM_DIR, kScript, kFrames, kFirstFrame, kFrameStep);
    uint32_t withBurst = 0, withoutBurst = 0;
    for (uint32_t frame = kFirstFrame; frame <= kLastFrame; frame += kFrameStep) {
        SCOPED_TRACE(Frame(frame));
        PngPicture upper;
        ASSERT_TRUE(upper.Read(Frame(frame))) << output;
        // He stands: his hand leaves no trail.
        EXPECT_EQ(CountIn(upper, kHandArea, IsTrail), 0u);
        const uint32_t burst = CountIn(upper, kBurstArea, IsBurst);
        withBurst += burst >= kEffectPixels ? 1 : 0;
        withoutBurst += burst == 0 ? 1 : 0;
        if (frame != kFirstFrame && frame != kLastFrame)
            continue;
        // Each effect shows in its own place; the smoke has no warm light
        // (the sparks' cores, added up, are white).
        EXPECT_GE(CountIn(upper, kSmokeArea, IsSmoke), kEffectPixels);
        EXPECT_GE(CountIn(upper, kSparksArea, IsSpark), kEffectPixels);
        EXPECT_EQ(CountIn(upper, kSmokeArea, IsSpark), 0u);
        EXPECT_GE(CountIn(upper, kWebArea, IsWeb), kEffectPixels);
    }
    EXPECT_GT(withBurst, 0u);
    EXPECT_GT(withoutBurst, 0u);
    for (uint32_t frame = kTrailFirstFrame; frame <= kTrailLastFrame; frame += kFrameStep) {
        SCOPED_TRACE(Frame(frame));
        PngPicture upper;
        ASSERT_TRUE(upper.Read(Frame(frame))) << output;
        EXPECT_GE(CountIn(upper, kHandArea, IsTrail), kTrailPixels);
    }
}

TEST_F(SampleEffectsTest, WithoutTheirObjectsTheLevelShowsNoSmokeSparksBurstsOrWeb)
{
    const std::vector<uint32_t> effects = {
        BUCRCGenerate(sampleeffects::kSmokeEmitterName), BUCRCGenerate(sampleeffects::kSparksEmitterName),
        BUCRCGenerate(sampleeffects::kBurstEmitterName), BUCRCGenerate(sampleeffects::kWebLineName),
        BUCRCGenerate(samplephysics::kImpactSparksName)};
    const std::string rom = RomWithout(GAME_SAMPLE_ROM_DIR, "level_without_effects", kLevelPackage, effects);
    const std::string output = RunGame(rom, kScript, kLastFrame + 1, kFirstFrame, kFrameStep);
    for (uint32_t frame = kFirstFrame; frame <= kLastFrame; frame += kFrameStep) {
        SCOPED_TRACE(Frame(frame));
        PngPicture upper;
        ASSERT_TRUE(upper.Read(Frame(frame))) << output;
        EXPECT_LT(CountIn(upper, kSmokeArea, IsSmoke), kEffectPixels);
        EXPECT_EQ(CountIn(upper, kSparksArea, IsSpark), 0u);
        EXPECT_EQ(CountIn(upper, kBurstArea, IsBurst), 0u);
        EXPECT_EQ(CountIn(upper, kWebArea, IsWeb), 0u);
    }
}

TEST_F(SampleEffectsTest, TheHandTrailFollowsHimOnHisFifthCourseAndOnlyWhileHeMoves)
{
    const std::string output =
        RunGame(GAME_HERO_COURSE5_DIR, kCourse5Script, kCourseRunFrame + 1, kCourseWalkFrame, kCourseFrameStep);
    const struct Seen {
        uint32_t frame;
        bool trail;
    } seen[] = {{kCourseWalkFrame, true}, {kCourseStillFrame, false}, {kCourseRunFrame, true}};
    for (const Seen& s : seen) {
        SCOPED_TRACE(Frame(s.frame));
        PngPicture upper;
        ASSERT_TRUE(upper.Read(Frame(s.frame))) << output;
        const uint32_t trail = CountIn(upper, kCourseHandArea, IsTrail);
        if (s.trail)
            EXPECT_GE(trail, kTrailPixels);
        else
            EXPECT_EQ(trail, 0u);
    }
    ExpectLikeApproved(Frame(kCourseRunFrame), kCourseGolden);
}

TEST_F(SampleEffectsTest, WithoutItsTrailRecordHisHandLeavesNoTrail)
{
    const std::string output = RunGame(GAME_HERO_ROM_DIR, kOnFootScript, kOnFootWalkFrame + 1, kOnFootWalkFrame, 1);
    PngPicture upper;
    ASSERT_TRUE(upper.Read(Frame(kOnFootWalkFrame))) << output;
    EXPECT_EQ(CountIn(upper, kCourseHandArea, IsTrail), 0u);
}

TEST_F(SampleEffectsTest, ACratesFirstLandingThrowsSparksThatDieAwayAndNoneWithoutTheirTemplate)
{
    const struct Run {
        std::string rom;
        bool sparks;
    } runs[] = {{GAME_STREET_ROM_DIR, true}, {StreetWithout(samplephysics::kImpactSparksName), false}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.rom);
        std::filesystem::remove_all(Root() + "/frames");
        const std::string output = RunGame(run.rom, nullptr, kStreetFrames, kBeforeImpactFrame, 1);
        const struct Seen {
            uint32_t frame;
            bool sparks;
        } seen[] = {{kBeforeImpactFrame, false}, {kSparksFrame, run.sparks}, {kSparksGoneFrame, false}};
        for (const Seen& s : seen) {
            SCOPED_TRACE(Frame(s.frame));
            PngPicture upper;
            ASSERT_TRUE(upper.Read(Frame(s.frame))) << output;
            const uint32_t sparks = CountIn(upper, kImpactArea, IsImpactSpark);
            if (s.sparks)
                EXPECT_GE(sparks, kEffectPixels);
            else
                EXPECT_EQ(sparks, 0u);
        }
    }
}

TEST_F(SampleEffectsTest, TheStreetLampFlickersOverThePavingAndWithoutItThePavingStaysAsItWas)
{
    const auto reds = [this](const std::string& rom) {
        std::filesystem::remove_all(Root() + "/frames");
        const std::string output = RunGame(rom, nullptr, kLampLastFrame + 1, kLampFirstFrame, 1);
        std::vector<double> means;
        for (uint32_t frame = kLampFirstFrame; frame <= kLampLastFrame; ++frame) {
            PngPicture upper;
            EXPECT_TRUE(upper.Read(Frame(frame))) << output;
            means.push_back(MeanOf(upper, kLampArea, kRed));
        }
        return means;
    };
    const std::vector<double> lamp = reds(GAME_STREET_ROM_DIR);
    const std::vector<double> bare = reds(StreetWithout(sampleeffects::kStreetLightName));
    ASSERT_EQ(lamp.size(), bare.size());
    uint32_t lit = 0, dark = 0;
    for (size_t i = 0; i < lamp.size(); ++i) {
        SCOPED_TRACE(kLampFirstFrame + i);
        EXPECT_NEAR(bare[i], bare.front(), kLampSame);
        EXPECT_GE(lamp[i], bare[i] - kLampSame);
        lit += lamp[i] >= bare[i] + kLampWarmer ? 1 : 0;
        dark += lamp[i] <= bare[i] + kLampSame ? 1 : 0;
    }
    EXPECT_GT(lit, dark);
    EXPECT_GT(dark, 0u);
}

TEST_F(SampleEffectsTest, TheStreetsFogHazesItsFarWallAndWithoutItsSetUpTheWallKeepsItsColour)
{
    const struct Run {
        std::string rom;
        bool fog;
    } runs[] = {{GAME_STREET_ROM_DIR, true}, {StreetWithout(sampleeffects::kStreetPostFxName), false}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.rom);
        std::filesystem::remove_all(Root() + "/frames");
        const std::string output = RunGame(run.rom, nullptr, kFogFrame + 1, kFogFrame, 1);
        PngPicture upper;
        ASSERT_TRUE(upper.Read(Frame(kFogFrame))) << output;
        const double coldness = MeanOf(upper, kFarWallArea, kBlue) - MeanOf(upper, kFarWallArea, kRed);
        if (run.fog)
            EXPECT_GE(coldness, kFogCold);
        else
            EXPECT_LE(coldness, -kFogCold);
    }
}

TEST_F(SampleEffectsTest, TheFirstCrateMarksTheStreetWhereItLandsAndWithoutTheDecalManagerThereIsNoMark)
{
    const auto brightness = [this](const std::string& rom) {
        std::filesystem::remove_all(Root() + "/frames");
        const std::string output =
            RunGame(rom, nullptr, kMarkFrame + 1, kBeforeImpactFrame, kMarkFrame - kBeforeImpactFrame);
        std::vector<double> means;
        for (const uint32_t frame : {kBeforeImpactFrame, kMarkFrame}) {
            PngPicture lower;
            EXPECT_TRUE(lower.Read(Frame(frame, "lower"))) << output;
            means.push_back(MeanOf(lower, kMarkArea, kRed));
        }
        return means;
    };
    const std::vector<double> marked = brightness(GAME_STREET_ROM_DIR);
    const std::vector<double> bare = brightness(StreetWithout(FXDecalManager::kObjectName, "decal_manager"));
    ASSERT_EQ(marked.size(), 2u);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_NEAR(marked[0], bare[0], kMarkSame) << "before the landing";
    EXPECT_NEAR(bare[1], bare[0], kMarkSame) << "no manager, no mark";
    EXPECT_LE(marked[1], bare[1] - kMarkDarker) << "the mark";
}

TEST_F(SampleEffectsTest, TheStreetsEffectsLookAsApproved)
{
    // The sample game's particles draw on the process's shared random
    // numbers, so its frames differ from run to run; the street's do not.
    const struct Picture {
        uint32_t frame;
        const char* screen;
        const char* golden;
    } pictures[] = {
        {kSparksFrame, "upper", "SampleStreetEffects_000054_upper"}, // sparks, the lamp's pool, the fog
        {kMarkFrame, "lower", "SampleStreetEffects_000095_lower"},   // the crate's mark, the lamp's pool
    };
    std::filesystem::remove_all(Root() + "/frames");
    const std::string output = RunGame(GAME_STREET_ROM_DIR, nullptr, kMarkFrame + 1, kSparksFrame, 1);
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.golden);
        ExpectLikeApproved(Frame(p.frame, p.screen), p.golden);
    }
}

TEST_F(SampleEffectsTest, InTheSampleGameTheCratesLandingThrowsSparksAndNoneWithoutTheirTemplate)
{
    const auto sparks = [this](const std::string& rom) {
        uint32_t most = 0;
        for (const PngPicture& upper : GameFrames(rom, kGameImpactFirstFrame, kGameImpactLastFrame, kGameImpactStep))
            most = std::max(most, CountIn(upper, kGameImpactArea, IsHotSpark));
        return most;
    };
    EXPECT_GE(sparks(GAME_SAMPLE_ROM_DIR), kEffectPixels);
    EXPECT_LT(sparks(GameWithout(samplephysics::kImpactSparksName)), kGameStraySparks);
}

TEST_F(SampleEffectsTest, InTheSampleGameTheFirstCrateMarksThePavingAndWithoutTheDecalManagerThereIsNoMark)
{
    // The lamp's warm light falls there too: the blue shows the mark.
    const auto blue = [this](const std::string& rom) {
        const std::vector<PngPicture> frames = GameFrames(rom, kGameSettledFrame, kGameSettledFrame, 1);
        return MeanOf(frames.front(), kGameMarkArea, kBlue);
    };
    const double marked = blue(GAME_SAMPLE_ROM_DIR);
    const double bare = blue(RomWithout(GAME_SAMPLE_ROM_DIR, "game_without_decal_manager", kLevelPackage,
                                        {FXDecalManager::kObjectName}));
    EXPECT_LE(marked, bare - kGameMarkDarker);
}

TEST_F(SampleEffectsTest, InTheSampleGameAHazardMarkingIsPaintedOnThePavingAndWithoutItsResourceThereIsNone)
{
    const auto red = [this](const std::string& rom) {
        const std::vector<PngPicture> frames = GameFrames(rom, kGameSettledFrame, kGameSettledFrame, 1);
        return CountIn(frames.front(), kGameMarkingArea, IsMarkingRed);
    };
    EXPECT_GE(red(GAME_SAMPLE_ROM_DIR), kMarkingPixels);
    EXPECT_EQ(red(GameWithoutMarkingResource()), 0u);
}

TEST_F(SampleEffectsTest, InTheSampleGameTheLampFlickersOnThePavingAndWithoutItThePavingStaysAsItWas)
{
    const auto reds = [this](const std::string& rom) {
        std::vector<double> means;
        for (const PngPicture& upper : GameFrames(rom, kGameLampFirstFrame, kGameLampLastFrame, kGameFrameStep))
            means.push_back(MeanOf(upper, kGameLampArea, kRed));
        return means;
    };
    const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    const auto range = [](const std::vector<double>& v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return *high - *low;
    };
    const std::vector<double> lamp = reds(GAME_SAMPLE_ROM_DIR);
    const std::vector<double> bare = reds(GameWithout(sampleeffects::kStreetLightName));
    ASSERT_FALSE(lamp.empty());
    ASSERT_FALSE(bare.empty());
    EXPECT_GE(mean(lamp), mean(bare) + kGameLampWarmer);
    EXPECT_GE(range(lamp), kGameLampFlicker);
    EXPECT_LE(range(bare), kGameLampSteady);
}

TEST_F(SampleEffectsTest, InTheSampleGameTheFogHazesTheFarEndAndWithoutItsSetUpTheFarEndKeepsItsColour)
{
    const auto coldness = [this](const std::string& rom) {
        const std::vector<PngPicture> frames = GameFrames(rom, kGameSettledFrame, kGameSettledFrame, 1);
        return MeanOf(frames.front(), kGameFarArea, kBlue) - MeanOf(frames.front(), kGameFarArea, kRed);
    };
    EXPECT_GE(coldness(GAME_SAMPLE_ROM_DIR), coldness(GameWithout(sampleeffects::kStreetPostFxName)) + kFogCold);
}

TEST_F(SampleEffectsTest, InTheSampleGameBloomMakesTheBrightPartsGlowAndKeepsTheRestAsBright)
{
    const auto means = [this](const std::string& rom) {
        const std::vector<PngPicture> frames = GameFrames(rom, kGameSettledFrame, kGameSettledFrame, 1);
        double floor = 0.0;
        for (uint32_t channel = 0; channel < PngPicture::kChannels; ++channel)
            floor += MeanOf(frames.front(), kGameFloorArea, channel);
        return std::vector<double>{MeanOf(frames.front(), kGameGlowArea, kRed), floor};
    };
    const std::vector<double> bloom = means(GAME_SAMPLE_ROM_DIR);
    const std::vector<double> plain = means(GameWithoutBloom());
    EXPECT_GE(bloom[0], plain[0] + kGlowRedder) << "the glow";
    EXPECT_NEAR(bloom[1], plain[1], kFloorSame) << "the floor";
}

TEST_F(SampleEffectsTest, InTheSampleGameThePostGlowsWithItsHaloAndWithoutTheHaloOrThePostThereIsNoGlow)
{
    const auto glow = [this](const std::string& rom) {
        const std::vector<PngPicture> frames = GameFrames(rom, kGameSettledFrame, kGameSettledFrame, 1);
        return CountIn(frames.front(), kGameHaloArea, IsHaloGreen);
    };
    EXPECT_GE(glow(GAME_SAMPLE_ROM_DIR), kHaloPixels);
    EXPECT_EQ(glow(GameWithSetUpSwitchOff(PostFXInitializerArgs::kHaloEnabled, "game_without_halo")), 0u);
    EXPECT_EQ(glow(GameWithout(sampleeffects::kHaloBeaconName)), 0u);
}

} // namespace

} // namespace SampleEffectsTest_cpp
