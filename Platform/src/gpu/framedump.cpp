// The frame dumper: with --dump-frames DIR, each presented frame chosen by
// --dump-from and --dump-every is written as one PNG per shown screen (the
// right eye only while the upper screen shows in stereo), turned
// the way the player sees it. Display buffers hold the screen rotated: a
// buffer row is a screen column from the left, and a row's pixels run from
// the bottom of the screen to its top.
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gpu_internal.h"
#include "host/host.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kRgbBytes = host::ScreenPicture::kChannels;

struct Screen {
    uint32_t display;
    const char* name;
};

constexpr Screen kScreens[] = {
    {kDisplayIndexUpper, "upper"},
    {kDisplayIndexUpperRight, "upper_right"},
    {kDisplayIndexLower, "lower"},
};

bool IsChosen(int64_t frame)
{
    const host::HostConfig& config = host::Config();
    return !config.dumpFramesDir.empty() && frame >= config.dumpFrom &&
           (frame - config.dumpFrom) % config.dumpEvery == 0;
}

void WritePng(const std::string& path, const host::ScreenPicture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), int32_t(picture.width * kRgbBytes),
                                 nullptr))
        std::fprintf(stderr, "host: cannot write frame %s: %s\n", path.c_str(), image.message);
}

} // namespace

bool UpperShownInStereo(const Library& lib)
{
    return lib.displayMode == NNGX_DISPLAY_MODE_STEREO && nngxIsStereoVisionAllowed();
}

// The screen picture (width = buffer height) in RGB, from a buffer whose
// pixels start with R, G, B.
bool PictureOfShown(const Library& lib, uint32_t display, host::ScreenPicture& picture)
{
    picture.width = picture.height = 0;
    picture.rgb.clear();
    auto it = lib.displayBuffers.find(lib.shown[display].buffer);
    if (it == lib.displayBuffers.end() || it->second.data == nullptr)
        return false;
    const DisplayBuffer& b = it->second;
    const uint32_t pixelBytes = b.format == NNGX_FORMAT_RGBA8 ? 4 : b.format == NNGX_FORMAT_RGB8 ? 3 : 0;
    if (pixelBytes == 0)
        return false;
    picture.width = b.height;
    picture.height = b.width;
    picture.rgb.resize(size_t(picture.width) * picture.height * kRgbBytes);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* in = b.data + (size_t(x) * b.width + (b.width - 1 - y)) * pixelBytes;
            uint8_t* out = picture.rgb.data() + (size_t(y) * picture.width + x) * kRgbBytes;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return true;
}

void DumpShownDisplays(Library& lib, int64_t frame)
{
    if (!IsChosen(frame))
        return;
    // The folder is made on the first dump, as a user naming a new one expects.
    std::error_code error;
    std::filesystem::create_directories(host::Config().dumpFramesDir, error);
    host::ScreenPicture picture;
    for (const Screen& screen : kScreens) {
        if (screen.display == kDisplayIndexUpperRight && !UpperShownInStereo(lib))
            continue;
        if (!PictureOfShown(lib, screen.display, picture))
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06lld_%s.png", static_cast<long long>(frame), screen.name);
        WritePng(host::Config().dumpFramesDir + name, picture);
    }
}

} // namespace gpu::detail
