// RGB pictures read from and written to PNG files, and their comparison
// with an approved picture within a tolerance per channel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct PngPicture {
    static constexpr uint32_t kChannels = 3;
    static constexpr int kTolerance = 8;   // per channel, out of 255
    static constexpr uint8_t kDiffDim = 4; // the approved picture's share of a diff pixel, 1 / kDiffDim
    // Pixels along the animated statue's edges that may differ: its pose
    // at a frame varies by a few milliseconds of animation time between
    // runs, as the loader thread's work decides when the first frame
    // starts.
    static constexpr uint32_t kMovingEdgePixels = 40;

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    bool Read(const std::string& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_RGB;
        width = image.width;
        height = image.height;
        rgb.assign(PNG_IMAGE_SIZE(image), 0);
        return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }

    void Write(const std::string& path) const
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    }

    // The pixels of this picture whose channels differ from the approved
    // one's by more than the tolerance, and a diff picture that shows them:
    // red where they differ, the approved picture dimmed elsewhere.
    uint32_t Compare(const PngPicture& golden, PngPicture& diff) const
    {
        diff = golden;
        uint32_t differing = 0;
        for (size_t p = 0; p < golden.rgb.size(); p += kChannels) {
            bool differs = false;
            for (uint32_t c = 0; c < kChannels; ++c)
                differs = differs || std::abs(int(rgb[p + c]) - int(golden.rgb[p + c])) > kTolerance;
            differing += differs ? 1 : 0;
            for (uint32_t c = 0; c < kChannels; ++c)
                diff.rgb[p + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(golden.rgb[p + c] / kDiffDim);
        }
        return differing;
    }
};
