// The picture database: JPEG pictures in the system's picture album on the
// SD card. On the host the album is the folder "album" of the --sd folder;
// a picture is named by its path "sdmc:/album/<name>" and records the
// unique id of the title that saved it. --album-max bounds the number of
// pictures (0: no bound), --sd-capacity the bytes on the card (0: none).
//
// Faults (host/faults.h) make a call fail with the rule's number as its
// result: imgdb:mount, imgdb:save, imgdb:load, imgdb:delete.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgdb {

// Results of the library's calls.
using Result = int32_t;
constexpr Result kResultSuccess = 0;
constexpr Result kResultFailure = 1;     // anything else
constexpr Result kResultNoSdCard = 3;    // the card is out or cannot be mounted
constexpr Result kResultWriteProtect = 5; // the card refuses writes
constexpr Result kResultAlbumFull = 8;   // the album holds its largest number of pictures
constexpr Result kResultSdFull = 9;      // no room left on the card
constexpr Result kResultBroken = 10;     // the picture's data cannot be read
constexpr Result kResultNotFound = 14;   // no such picture

// Pixel format 6: four bytes a pixel (R, G, B, A), in the GPU's 8 x 8 tiled
// order of a texture, the first memory row at the top of the picture.
constexpr int kPixelFormatRGBA8Tiled = 6;
// Longest path, terminator included.
constexpr size_t kPathLength = 260;

namespace mnt {
Result UnmountSdmc();
Result MountSdmc();
// Why the card is not mounted: kResultSuccess while it is.
Result CheckSdmcState();
} // namespace mnt

// Saves a picture into the album as a new file.
class JpegSaver {
public:
    static constexpr int kDefaultQuality = 80;

    void SetRaw(const void* pixels, uint32_t width, uint32_t height, int pixelFormat);
    void SetTitleUniqueId(uint32_t id) { muiTitleUniqueId = id; }
    void SetScreenshotFlag(bool screenshot) { mbScreenshot = screenshot; }
    // 1..100; other values keep the current one.
    void SetQuality(int quality);
    Result Save();
    // The path of the picture the last Save wrote (empty before).
    const char16_t* GetSavedPath() const { return mSavedPath; }

private:
    const void* mpPixels = nullptr;
    uint32_t muiWidth = 0;
    uint32_t muiHeight = 0;
    int miPixelFormat = 0;
    uint32_t muiTitleUniqueId = 0;
    bool mbScreenshot = false;
    int miQuality = kDefaultQuality;
    char16_t mSavedPath[kPathLength] = {};
};

// Decodes a picture of the album (or JPEG data in memory) into a buffer
// of width x height x 4 bytes at most its size; the picture's top left
// lands at the buffer's top left, the rest of the buffer is left alone.
class JpegLoader {
public:
    void SetFilePath(const char16_t* path);
    void SetData(const void* data, size_t size);
    // The buffer describes a picture width pixels wide (8 x 8 tiled).
    void SetBuffer(void* buffer, size_t size, uint32_t width);
    void SetPixelFormat(int pixelFormat) { miPixelFormat = pixelFormat; }
    Result Load();

private:
    char16_t mPath[kPathLength] = {};
    const void* mpData = nullptr;
    size_t muiDataSize = 0;
    void* mpBuffer = nullptr;
    size_t muiBufferSize = 0;
    uint32_t muiBufferWidth = 0;
    int miPixelFormat = 0;
};

namespace util {
// Whether the picture exists and was saved by the title.
bool IsSamePictureTitleUniqueId(const char16_t* path, uint32_t titleUniqueId);
// Deletes a picture the title saved.
Result DeletePicture(const char16_t* path, uint32_t titleUniqueId);
} // namespace util

} // namespace imgdb
