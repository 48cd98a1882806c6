// The frame dumper: with --dump-frames DIR, each presented frame chosen by
// --dump-from and --dump-every is written as one PNG per shown screen, turned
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

constexpr uint32_t kRgbBytes = 3;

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

// The screen picture (width = buffer height) in RGB, from a buffer whose
// pixels start with R, G, B.
std::vector<uint8_t> Landscape(const DisplayBuffer& b, uint32_t pixelBytes)
{
    const uint32_t width = b.height, height = b.width;
    std::vector<uint8_t> picture(size_t(width) * height * kRgbBytes);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* in = b.data + (size_t(x) * b.width + (b.width - 1 - y)) * pixelBytes;
            uint8_t* out = picture.data() + (size_t(y) * width + x) * kRgbBytes;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return picture;
}

void WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), int32_t(width * kRgbBytes), nullptr))
        std::fprintf(stderr, "host: cannot write frame %s: %s\n", path.c_str(), image.message);
}

} // namespace

void DumpShownDisplays(Library& lib, int64_t frame)
{
    if (!IsChosen(frame))
        return;
    // The folder is made on the first dump, as a user naming a new one expects.
    std::error_code error;
    std::filesystem::create_directories(host::Config().dumpFramesDir, error);
    for (const Screen& screen : kScreens) {
        if (screen.display == kDisplayIndexUpperRight && lib.displayMode != NNGX_DISPLAY_MODE_STEREO)
            continue;
        auto it = lib.displayBuffers.find(lib.shown[screen.display].buffer);
        if (it == lib.displayBuffers.end() || it->second.data == nullptr)
            continue;
        const DisplayBuffer& b = it->second;
        const uint32_t pixelBytes = b.format == NNGX_FORMAT_RGBA8 ? 4 : b.format == NNGX_FORMAT_RGB8 ? 3 : 0;
        if (pixelBytes == 0)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06lld_%s.png", static_cast<long long>(frame), screen.name);
        WritePng(host::Config().dumpFramesDir + name, b.height, b.width, Landscape(b, pixelBytes));
    }
}

} // namespace gpu::detail
