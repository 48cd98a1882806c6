// JPEG encoding and decoding with libjpeg. libjpeg reports errors by
// calling error_exit, which jumps back to the call's setjmp; nothing with a
// destructor is created between a setjmp and the end of its libjpeg use.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>

#include "gpu/tiling.h"
#include "imgdb_internal.h"

namespace imgdb::detail {

namespace {

// Tiled pixels hold four bytes, of which the JPEG keeps the first three; the fourth is written as
// kOpaque when decoding.
constexpr uint32_t kTiledBytes = 4;
constexpr uint32_t kRgbBytes = 3;
constexpr uint8_t kOpaque = 255;
constexpr char kInfoTag[] = "imgdb title=";
constexpr unsigned kCommentMarker = JPEG_COM;
constexpr unsigned kMaxComment = 0xFFFF;

// manager must stay the first member: libjpeg hands back only a pointer to it, and JumpBack casts
// that pointer to the whole struct to reach jump.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info)
{
    // The value 1 makes setjmp return nonzero, which sends the interrupted function into its
    // failure return.
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

void UseJump(ErrorJump& error)
{
    // jpeg_std_error fills in the whole handler table, so the two overrides must come after it.
    // The library's own error_exit would end the process.
    jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.emit_message = Quiet;
}

uint32_t StripBytes(uint32_t width)
{
    // Bytes in one row of tiles: the full width, kTileSide pixel rows high.
    return width * gpu::kTileSide * kTiledBytes;
}

void TiledRowToRgb(const uint8_t* tiled, uint32_t width, uint32_t row, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = tiled + gpu::TiledOffset(x, row, StripBytes(width), kTiledBytes);
        std::memcpy(rgb + x * kRgbBytes, p, kRgbBytes);
    }
}

void RgbRowToTiled(const uint8_t* rgb, uint32_t width, uint32_t bufferWidth, uint32_t row, uint8_t* tiled)
{
    for (uint32_t x = 0; x < width; ++x) {
        // The strip size comes from the buffer's width, not the picture's, because the buffer's
        // width fixes where each tile lies. Pixels to the right of the picture keep their old
        // contents.
        uint8_t* p = tiled + gpu::TiledOffset(x, row, StripBytes(bufferWidth), kTiledBytes);
        std::memcpy(p, rgb + x * kRgbBytes, kRgbBytes);
        p[kRgbBytes] = kOpaque;
    }
}

std::string InfoComment(const PictureInfo& info)
{
    char text[64];
    // Title 0x1234 with the flag set gives "imgdb title=00001234 screenshot=1". ReadPictureInfo
    // parses this same layout, so the two formats must change together.
    std::snprintf(text, sizeof text, "%s%08X screenshot=%d", kInfoTag, unsigned(info.titleUniqueId),
                  info.screenshot ? 1 : 0);
    return text;
}

bool Compress(jpeg_compress_struct& c, ErrorJump& error, const uint8_t* tiled, uint32_t width, uint32_t height,
              int quality, const std::string& comment, uint8_t* row, unsigned char*& out, unsigned long& outSize)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_compress(&c);
    // Given a null pointer and a zero size, libjpeg allocates the output with malloc; EncodeJpeg
    // copies it and frees it.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = int(kRgbBytes);
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the
    // quantisation tables, so the quality has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts extra markers only between the start of compression and the first scanline.
    jpeg_write_marker(&c, int(kCommentMarker), reinterpret_cast<const JOCTET*>(comment.data()),
                      unsigned(comment.size()));
    while (c.next_scanline < c.image_height) {
        TiledRowToRgb(tiled, width, c.next_scanline, row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

Result Decompress(jpeg_decompress_struct& d, ErrorJump& error, const uint8_t* data, size_t size, uint8_t* tiled,
                  uint32_t bufferWidth, uint32_t bufferHeight, std::vector<uint8_t>& row)
{
    if (setjmp(error.jump) != 0)
        return kResultBroken;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header picks a default output colour space, so this choice must come after it.
    d.out_color_space = JCS_RGB;
    // Checked before decompression starts, so a picture that is too large leaves the buffer
    // untouched.
    if (d.image_width > bufferWidth || d.image_height > bufferHeight)
        return kResultFailure;
    jpeg_start_decompress(&d);
    if (row.size() < size_t(d.output_width) * kRgbBytes)
        return kResultFailure;
    while (d.output_scanline < d.output_height) {
        // Taken before the read, which advances output_scanline.
        const uint32_t y = d.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        RgbRowToTiled(row.data(), d.output_width, bufferWidth, y, tiled);
    }
    jpeg_finish_decompress(&d);
    return kResultSuccess;
}

bool ReadComment(jpeg_decompress_struct& d, ErrorJump& error, const uint8_t* data, size_t size, std::string& text)
{
    if (setjmp(error.jump) != 0)
        return false;
    jpeg_create_decompress(&d);
    // libjpeg drops comments unless told to save them before the header is read.
    jpeg_save_markers(&d, int(kCommentMarker), kMaxComment);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    for (jpeg_saved_marker_ptr marker = d.marker_list; marker != nullptr; marker = marker->next) {
        const char* bytes = reinterpret_cast<const char*>(marker->data);
        // sizeof counts the tag's terminating zero, 13 in all, while the comparison covers the 12
        // visible characters. Saved marker data has no terminator, so its length is tested first
        // and used for the copy.
        if (marker->data_length > sizeof kInfoTag && std::strncmp(bytes, kInfoTag, sizeof kInfoTag - 1) == 0) {
            text.assign(bytes, marker->data_length);
            return true;
        }
    }
    return false;
}

} // namespace

bool EncodeJpeg(const uint8_t* tiled, uint32_t width, uint32_t height, int quality, const PictureInfo& info,
                std::vector<uint8_t>& out)
{
    if (tiled == nullptr || width == 0 || height == 0 || width % gpu::kTileSide != 0 || height % gpu::kTileSide != 0)
        return false;
    const std::string comment = InfoComment(info);
    std::vector<uint8_t> row(size_t(width) * kRgbBytes);
    jpeg_compress_struct c{};
    ErrorJump error{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors. The zeroed struct lets the destroy call work even if creation failed early.
    c.err = &error.manager;
    UseJump(error);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool done = Compress(c, error, tiled, width, height, quality, comment, row.data(), bytes, size);
    jpeg_destroy_compress(&c);
    // On failure out keeps its previous contents.
    if (done)
        out.assign(bytes, bytes + size);
    std::free(bytes);
    return done;
}

Result DecodeJpeg(const uint8_t* data, size_t size, uint8_t* tiled, uint32_t bufferWidth, uint32_t bufferHeight)
{
    if (data == nullptr || size == 0)
        return kResultBroken;
    if (tiled == nullptr || bufferWidth % gpu::kTileSide != 0 || bufferHeight % gpu::kTileSide != 0)
        return kResultFailure;
    std::vector<uint8_t> row(size_t(bufferWidth) * kRgbBytes);
    jpeg_decompress_struct d{};
    ErrorJump error{};
    d.err = &error.manager;
    UseJump(error);
    const Result result = Decompress(d, error, data, size, tiled, bufferWidth, bufferHeight, row);
    jpeg_destroy_decompress(&d);
    return result;
}

bool ReadPictureInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    if (data == nullptr || size == 0)
        return false;
    std::string text;
    jpeg_decompress_struct d{};
    ErrorJump error{};
    d.err = &error.manager;
    UseJump(error);
    const bool found = ReadComment(d, error, data, size, text);
    jpeg_destroy_decompress(&d);
    unsigned title = 0;
    int screenshot = 0;
    // Skips the tag and needs both fields; otherwise info is left as it was.
    if (!found || std::sscanf(text.c_str() + sizeof kInfoTag - 1, "%8X screenshot=%d", &title, &screenshot) != 2)
        return false;
    info.titleUniqueId = title;
    info.screenshot = screenshot != 0;
    return true;
}

} // namespace imgdb::detail
