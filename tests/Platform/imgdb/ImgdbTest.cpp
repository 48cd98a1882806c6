// The picture album over the SD folder: pictures saved and read back,
// album and card limits, the title check, deletion, refused paths and the
// injected results.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/HostTest.h"
#include "gpu/tiling.h"
#include "host/faults.h"
#include "host/host.h"
#include "imgdb.h"

namespace ImgdbTest_cpp {

namespace {

constexpr uint32_t kTitle = 0x12345;
constexpr uint32_t kOtherTitle = 0x54321;
constexpr uint32_t kBytes = 4;
// The most a colour channel may be off after a round trip, since JPEG compression is lossy.
constexpr int kTolerance = 24;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kRed{220, 30, 30}, kBlue{30, 40, 210};

// A tiled RGBA picture, its left half one colour and its right half another.
std::vector<uint8_t> TwoHalves(uint32_t width, uint32_t height, Rgb left, Rgb right)
{
    std::vector<uint8_t> pixels(size_t(width) * height * kBytes);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const Rgb c = x < width / 2 ? left : right;
            // The third argument is the bytes in one row of tiles: the width times the tile side
            // times 4 bytes a pixel. PixelAt must work it out the same way to find the same pixel.
            uint8_t* p = pixels.data() + gpu::TiledOffset(x, y, width * gpu::kTileSide * kBytes, kBytes);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // Half alpha on purpose: JPEG stores no alpha, so a loaded pixel must come back with
            // 255, which Near asks for.
            p[3] = 0x80;
        }
    return pixels;
}

// The width is that of the whole buffer, not of the picture in it; a wrong one would lead to
// another pixel.
std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& tiled, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = tiled.data() + gpu::TiledOffset(x, y, width * gpu::kTileSide * kBytes, kBytes);
    return {p[0], p[1], p[2], p[3]};
}

bool Near(const std::vector<uint8_t>& pixel, Rgb c)
{
    return std::abs(pixel[0] - c.r) <= kTolerance && std::abs(pixel[1] - c.g) <= kTolerance &&
           std::abs(pixel[2] - c.b) <= kTolerance && pixel[3] == 255;
}

// Widens char by char, which is right for plain ASCII paths such as the ones used here.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Gives each test a mounted card and no armed faults. Save, Load and AlbumFiles wrap the library
// calls and hand back results instead of asserting, so that tests can expect failures too.
class ImgdbTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Faults go before the mount, as an armed imgdb:mount rule would make it fail.
        host::Faults().Clear();
        ASSERT_EQ(imgdb::mnt::MountSdmc(), imgdb::kResultSuccess);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the host is still up.
        imgdb::mnt::UnmountSdmc();
        host::Faults().Clear();
        HostTest::TearDown();
    }

    // Saves a 64 x 32 red and blue picture; its path, or empty.
    std::u16string Save(uint32_t title = kTitle, imgdb::Result* result = nullptr)
    {
        const std::vector<uint8_t> pixels = TwoHalves(64, 32, kRed, kBlue);
        imgdb::JpegSaver saver;
        saver.SetRaw(pixels.data(), 64, 32, imgdb::kPixelFormatRGBA8Tiled);
        saver.SetTitleUniqueId(title);
        saver.SetScreenshotFlag(true);
        const imgdb::Result saved = saver.Save();
        if (result != nullptr)
            *result = saved;
        // The path is copied into a string, because the saver ends with this function.
        return saved == imgdb::kResultSuccess ? std::u16string(saver.GetSavedPath()) : std::u16string();
    }

    // Loads path into buffer, where width is the buffer's width in pixels. It may be larger than
    // the picture's, and the height follows from the buffer size.
    imgdb::Result Load(const std::u16string& path, std::vector<uint8_t>& buffer, uint32_t width)
    {
        imgdb::JpegLoader loader;
        loader.SetFilePath(path.c_str());
        loader.SetBuffer(buffer.data(), buffer.size(), width);
        loader.SetPixelFormat(imgdb::kPixelFormatRGBA8Tiled);
        return loader.Load();
    }

    std::vector<std::string> AlbumFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code given, a missing album folder yields an empty list instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(host::Config().sdDir + "/album", error))
            names.push_back(entry.path().filename().string());
        // A directory is walked in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ImgdbTest, ASavedPictureReadsBackIntoTheTopLeftOfALargerBuffer)
{
    const std::u16string path = Save();
    ASSERT_EQ(path, Wide("sdmc:/album/PIC_00001.JPG"));
    std::vector<uint8_t> buffer(128 * 64 * kBytes, 0);
    ASSERT_EQ(Load(path, buffer, 128), imgdb::kResultSuccess);
    // Both points are well inside their halves, away from the edge at x = 32 where compression
    // could mix the colours. (60, 28) is also close to the far corner of the 64 x 32 picture.
    EXPECT_TRUE(Near(PixelAt(buffer, 128, 4, 4), kRed));
    EXPECT_TRUE(Near(PixelAt(buffer, 128, 60, 28), kBlue));
    // Outside the picture the buffer is left as it was.
    EXPECT_EQ(PixelAt(buffer, 128, 100, 50), std::vector<uint8_t>(4, 0));
}

TEST_F(ImgdbTest, APictureLargerThanTheBufferIsRefused)
{
    const std::u16string path = Save();
    // The picture is 64 x 32, so the height fits and the width alone is too large.
    std::vector<uint8_t> buffer(32 * 32 * kBytes, 0);
    EXPECT_EQ(Load(path, buffer, 32), imgdb::kResultFailure);
}

TEST_F(ImgdbTest, PicturesAreNumberedInTheOrderTheyAreSaved)
{
    Save();
    Save();
    EXPECT_EQ(Save(), Wide("sdmc:/album/PIC_00003.JPG"));
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"PIC_00001.JPG", "PIC_00002.JPG", "PIC_00003.JPG"}));
}

TEST_F(ImgdbTest, TheTitleCheckAndDeletionKeepToTheTitlesOwnPictures)
{
    const std::u16string path = Save();
    // The order matters: the refused deletion must leave the picture for the right title to
    // delete, and once it is gone the check says false and a second deletion finds nothing.
    EXPECT_TRUE(imgdb::util::IsSamePictureTitleUniqueId(path.c_str(), kTitle));
    EXPECT_FALSE(imgdb::util::IsSamePictureTitleUniqueId(path.c_str(), kOtherTitle));
    EXPECT_EQ(imgdb::util::DeletePicture(path.c_str(), kOtherTitle), imgdb::kResultFailure);
    EXPECT_EQ(AlbumFiles().size(), 1u);
    EXPECT_EQ(imgdb::util::DeletePicture(path.c_str(), kTitle), imgdb::kResultSuccess);
    EXPECT_TRUE(AlbumFiles().empty());
    EXPECT_FALSE(imgdb::util::IsSamePictureTitleUniqueId(path.c_str(), kTitle));
    EXPECT_EQ(imgdb::util::DeletePicture(path.c_str(), kTitle), imgdb::kResultNotFound);
}

// Paths that do not name a plain file of the album reach nothing, however
// they are written.
TEST_F(ImgdbTest, PathsOutsideTheAlbumAreNotFound)
{
    Save();
    const std::string outside = host::Config().sdDir + "/outside.JPG";
    // The copy is a real picture that would load, so a NotFound below comes from the path and not
    // from missing or broken data.
    std::filesystem::copy_file(host::Config().sdDir + "/album/PIC_00001.JPG", outside);
    std::vector<uint8_t> buffer(64 * 32 * kBytes);
    // The paths try climbing out with .., the card's root, the folder itself, a subfolder, another
    // or no archive name, and backslashes as separators.
    for (const char* path : {"sdmc:/album/../outside.JPG", "sdmc:/outside.JPG", "sdmc:/album/", "sdmc:/album/.",
                             "sdmc:/album/sub/PIC_00001.JPG", "ROM:/album/PIC_00001.JPG", "/album/PIC_00001.JPG",
                             "sdmc:/album/PIC_00001.JPG\\..\\x"}) {
        EXPECT_EQ(Load(Wide(path), buffer, 64), imgdb::kResultNotFound) << path;
        // The title matches the copied picture, so the title check is not what stops the deletion.
        EXPECT_EQ(imgdb::util::DeletePicture(Wide(path).c_str(), kTitle), imgdb::kResultNotFound) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(ImgdbTest, AFullAlbumRefusesANewPictureAndKeepsTheOthers)
{
    // The limit is read when saving: two pictures fit and the third is refused.
    host::Config().albumMax = 2;
    Save();
    Save();
    imgdb::Result result = imgdb::kResultSuccess;
    EXPECT_EQ(Save(kTitle, &result), std::u16string());
    EXPECT_EQ(result, imgdb::kResultAlbumFull);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"PIC_00001.JPG", "PIC_00002.JPG"}));
    std::vector<uint8_t> buffer(64 * 32 * kBytes);
    // The refused save must also leave the last picture readable, not just listed.
    EXPECT_EQ(Load(Wide("sdmc:/album/PIC_00002.JPG"), buffer, 64), imgdb::kResultSuccess);
}

TEST_F(ImgdbTest, AFullCardRefusesANewPictureAndLeavesNoPartOfIt)
{
    Save();
    std::error_code error;
    // Leaves room for just 16 bytes beyond the first picture, far less than a second one like it
    // needs.
    host::Config().sdCapacity = std::filesystem::file_size(host::Config().sdDir + "/album/PIC_00001.JPG", error) + 16;
    imgdb::Result result = imgdb::kResultSuccess;
    Save(kTitle, &result);
    EXPECT_EQ(result, imgdb::kResultSdFull);
    // A file cut short by the full card would show up here as a second name.
    EXPECT_EQ(AlbumFiles(), std::vector<std::string>{"PIC_00001.JPG"});
}

TEST_F(ImgdbTest, WithoutACardNothingMountsOrSaves)
{
    // SetUp has already mounted the card, so this acts as a card that goes away afterwards; the
    // state check and the save must notice it.
    host::Config().sdDir.clear();
    EXPECT_EQ(imgdb::mnt::MountSdmc(), imgdb::kResultNoSdCard);
    EXPECT_EQ(imgdb::mnt::CheckSdmcState(), imgdb::kResultNoSdCard);
    imgdb::Result result = imgdb::kResultSuccess;
    Save(kTitle, &result);
    EXPECT_EQ(result, imgdb::kResultNoSdCard);
}

TEST_F(ImgdbTest, DataThatIsNoJpegIsBroken)
{
    // Starts with the two bytes that open a JPEG, so looking at those alone is not enough to tell
    // that no picture follows.
    const uint8_t junk[64] = {0xFF, 0xD8, 1, 2, 3};
    std::vector<uint8_t> buffer(64 * 32 * kBytes);
    imgdb::JpegLoader loader;
    // The loader can take its data from memory in place of a file path.
    loader.SetData(junk, sizeof junk);
    loader.SetBuffer(buffer.data(), buffer.size(), 64);
    loader.SetPixelFormat(imgdb::kPixelFormatRGBA8Tiled);
    EXPECT_EQ(loader.Load(), imgdb::kResultBroken);
}

// An armed fault point makes its call fail with the rule's number; the
// album is untouched.
TEST_F(ImgdbTest, InjectedResultsComeBackAsTheCallsResults)
{
    // Saved before any rule is armed; the load and delete cases need a real picture, so that a
    // failure can come only from the rule.
    const std::u16string kept = Save();
    struct Case {
        const char* rule;
        imgdb::Result expected;
    };
    for (const Case& c : {Case{"imgdb:save:10", 10}, Case{"imgdb:mount:5", 5}, Case{"imgdb:load:14", 14},
                          Case{"imgdb:delete:9", 9}}) {
        // The rules give no times and so stay armed; without this the one from the round before
        // would still be in force.
        host::Faults().Clear();
        std::string error;
        ASSERT_TRUE(host::Faults().Add(c.rule, error)) << error;
        std::vector<uint8_t> buffer(64 * 32 * kBytes);
        imgdb::Result result = imgdb::kResultSuccess;
        const std::string rule = c.rule;
        // The start of the rule picks the call to make; for imgdb:save:10 that is a save, which
        // must then return 10.
        if (rule.rfind("imgdb:save", 0) == 0) {
            Save(kTitle, &result);
        } else if (rule.rfind("imgdb:mount", 0) == 0) {
            // SetUp left the card mounted, so it is unmounted first to make this a new mount.
            imgdb::mnt::UnmountSdmc();
            result = imgdb::mnt::MountSdmc();
            // The state check reports the injected 5 as well, and not just the mount call.
            EXPECT_EQ(imgdb::mnt::CheckSdmcState(), c.expected);
            // The rule is dropped and the card mounted again, because the load and delete rounds
            // that follow need it.
            host::Faults().Clear();
            EXPECT_EQ(imgdb::mnt::MountSdmc(), imgdb::kResultSuccess);
        } else if (rule.rfind("imgdb:load", 0) == 0) {
            result = Load(kept, buffer, 64);
        } else {
            result = imgdb::util::DeletePicture(kept.c_str(), kTitle);
        }
        EXPECT_EQ(result, c.expected) << c.rule;
        // Holds for each round: a failed save adds no file and a failed deletion removes none.
        EXPECT_EQ(AlbumFiles(), std::vector<std::string>{"PIC_00001.JPG"}) << c.rule;
    }
}

} // namespace

} // namespace ImgdbTest_cpp
