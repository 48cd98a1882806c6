// The picture album: JPEG files in the folder "album" of the SD card's
// folder, named PIC_nnnnn.JPG in the order they were saved. A file is
// written beside its final name and renamed, so a failed save never leaves
// a partial picture, and a new picture never replaces an existing one.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/faults.h"
#include "host/host.h"
#include "imgdb_internal.h"
#include "nn/fs.h"

namespace imgdb {

namespace detail {

namespace {

constexpr char kAlbumPrefix[] = "sdmc:/album/";
constexpr char kAlbumFolderName[] = "/album";
constexpr char kPictureStem[] = "PIC_";
constexpr char kPictureExtension[] = ".JPG";
constexpr size_t kMaxNameLength = 64;
constexpr unsigned kQualityMin = 1, kQualityMax = 100;
constexpr uint32_t kPixelBytes = 4;

// The mount state the codec thread and the main thread share.
struct MountState {
    std::mutex mutex;
    bool mounted = false;
    // What CheckSdmcState() returns while mounted is false; before the first mount that is
    // kResultNoSdCard.
    Result reason = kResultNoSdCard;
};

MountState& Mount()
{
    static MountState state;
    return state;
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The injected result of an armed fault point, or success.
Result Injected(const char* point)
{
    host::Fault fault;
    if (!host::Faults().Check(point, &fault))
        return kResultSuccess;
    // A fault with a number yields that number as the result; the other kinds yield
    // kResultFailure.
    return fault.kind == host::Fault::Value::Number ? Result(fault.value) : kResultFailure;
}

bool ReadFile(const std::string& file, std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    bytes.resize(error ? 0 : size_t(size));
    // Succeeds only if the whole file was read. An empty file counts as read, with no bytes, so
    // callers must cope with size 0.
    const bool read = !error && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return read;
}

bool IsMounted()
{
    std::lock_guard<std::mutex> lock(Mount().mutex);
    // The flag alone is not enough: a card taken out after mounting leaves it set, so the card is
    // asked for again.
    return Mount().mounted && nn::fs::IsSdmcInserted();
}

std::vector<std::string> PictureNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets error and gives an empty list. The extension must match in case, so
    // "a.jpg" is not counted.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().extension() == kPictureExtension)
            names.push_back(it->path().filename().string());
    return names;
}

// Sums the files of the whole card folder, not just the album, since the capacity it is compared
// with belongs to the card.
uint64_t BytesOnCard()
{
    uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(host::Config().sdDir, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            total += it->file_size(error);
    return total;
}

// The number after the stem of the newest picture, 0 for none.
unsigned LastPictureNumber(const std::vector<std::string>& names)
{
    unsigned last = 0;
    for (const std::string& name : names) {
        unsigned number = 0;
        // Reads up to five digits after the stem, so "PIC_00012.JPG" gives 12; names that do not
        // fit the pattern are skipped.
        if (std::sscanf(name.c_str(), "PIC_%5u", &number) == 1 && number > last)
            last = number;
    }
    return last;
}

void ToWide(const std::string& text, char16_t* out)
{
    size_t i = 0;
    // Stops one short of kPathLength to leave room for the terminator, so out must hold
    // kPathLength units.
    for (; i < text.size() && i + 1 < kPathLength; ++i)
        out[i] = char16_t(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// Writes the picture under a new name; its album path in path.
Result StorePicture(const std::vector<uint8_t>& jpeg, char16_t* path)
{
    const std::string folder = AlbumFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<std::string> names = PictureNames(folder);
    const int max = host::Config().albumMax;
    // A limit of 0 or less means none. With a limit of 3, the third picture is stored and the
    // fourth refused.
    if (max > 0 && names.size() >= size_t(max))
        return kResultAlbumFull;
    const uint64_t capacity = host::Config().sdCapacity;
    // Filling the card exactly is allowed: with capacity 1000 and 900 bytes used, a 100-byte
    // picture fits and one of 101 does not.
    if (capacity > 0 && BytesOnCard() + jpeg.size() > capacity)
        return kResultSdFull;
    char name[kMaxNameLength];
    // Gaps are not filled: with pictures 1 and 7 in the folder the next is PIC_00008.JPG.
    std::snprintf(name, sizeof name, "%s%05u%s", kPictureStem, LastPictureNumber(names) + 1, kPictureExtension);
    // The ".part" ending keeps the unfinished file out of PictureNames(), which looks at the last
    // extension.
    const std::string file = folder + "/" + name, temporary = file + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        return kResultWriteProtect;
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as that of
    // the write.
    const bool closed = std::fclose(f) == 0;
    // The existence test must come before rename, which would replace a file of that name. The
    // checks stop at the first failure, so rename runs only on a complete file.
    if (!written || !closed || std::filesystem::exists(file, error) || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temporary, error);
        return kResultSdFull;
    }
    ToWide(std::string(kAlbumPrefix) + name, path);
    return kResultSuccess;
}

} // namespace

std::string AlbumFolder()
{
    if (!nn::fs::IsSdmcInserted())
        return {};
    return host::Config().sdDir + kAlbumFolderName;
}

// Maps an album path to the host file: "sdmc:/album/PIC_00001.JPG" becomes the SD folder plus
// "/album/PIC_00001.JPG". An empty result means that the path was refused or no card is inserted;
// the file itself need not exist.
std::string AlbumFile(const char16_t* path)
{
    if (path == nullptr)
        return {};
    std::string text;
    for (size_t i = 0; i < kPathLength && path[i] != 0; ++i) {
        // Tested before narrowing, since a cut-down U+0141 would pass as 'A' (0x41).
        if (path[i] > 0x7F)
            return {};
        text.push_back(char(path[i]));
    }
    const size_t prefix = sizeof kAlbumPrefix - 1;
    // Text shorter than the prefix compares unequal too, so substr below cannot start past the
    // end.
    if (text.compare(0, prefix, kAlbumPrefix) != 0)
        return {};
    const std::string name = text.substr(prefix);
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
        return {};
    // '/' is not a name character, so "sdmc:/album/a/b.JPG" is refused and a name stays directly
    // in the album folder.
    for (char c : name)
        if (!IsNameChar(c))
            return {};
    const std::string folder = AlbumFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace detail

namespace mnt {

Result UnmountSdmc()
{
    detail::MountState& state = detail::Mount();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.mounted = false;
    state.reason = kResultNoSdCard;
    return kResultSuccess;
}

Result MountSdmc()
{
    detail::MountState& state = detail::Mount();
    Result result = nn::fs::IsSdmcInserted() ? detail::Injected("imgdb:mount") : kResultNoSdCard;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.mounted = result == kResultSuccess;
    // Keeps a failure, injected ones included, for CheckSdmcState() to report later.
    state.reason = result;
    return result;
}

Result CheckSdmcState()
{
    detail::MountState& state = detail::Mount();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Reports the outcome of the last mount or unmount without asking for the card again, unlike
    // IsMounted().
    return state.mounted ? kResultSuccess : state.reason;
}

} // namespace mnt

void JpegSaver::SetRaw(const void* pixels, uint32_t width, uint32_t height, int pixelFormat)
{
    // Only the pointer is kept; the pixels must stay valid until Save() has encoded them.
    mpPixels = pixels;
    muiWidth = width;
    muiHeight = height;
    miPixelFormat = pixelFormat;
}

void JpegSaver::SetQuality(int quality)
{
    // A value outside 1 to 100, such as 0 or 101, is ignored and the previous quality stays.
    if (quality >= int(detail::kQualityMin) && quality <= int(detail::kQualityMax))
        miQuality = quality;
}

Result JpegSaver::Save()
{
    // Cleared first, so after a failed save the path is empty and not that of the previous
    // picture.
    mSavedPath[0] = 0;
    if (!detail::IsMounted())
        return kResultNoSdCard;
    if (const Result injected = detail::Injected("imgdb:save"); injected != kResultSuccess)
        return injected;
    if (miPixelFormat != kPixelFormatRGBA8Tiled)
        return kResultFailure;
    std::vector<uint8_t> jpeg;
    const detail::PictureInfo info{muiTitleUniqueId, mbScreenshot};
    // Encoded in memory first, so a failure here leaves nothing on the card and StorePicture()
    // knows the size to check.
    if (!detail::EncodeJpeg(static_cast<const uint8_t*>(mpPixels), muiWidth, muiHeight, miQuality, info, jpeg))
        return kResultFailure;
    return detail::StorePicture(jpeg, mSavedPath);
}

void JpegLoader::SetFilePath(const char16_t* path)
{
    mPath[0] = 0;
    // Ends the text after each unit copied, so a path that is too long is cut but still
    // terminated; null leaves it empty.
    for (size_t i = 0; path != nullptr && i + 1 < kPathLength && path[i] != 0; ++i) {
        mPath[i] = path[i];
        mPath[i + 1] = 0;
    }
    // Path and data exclude each other: the later of SetFilePath() and SetData() decides what
    // Load() reads.
    mpData = nullptr;
    muiDataSize = 0;
}

void JpegLoader::SetData(const void* data, size_t size)
{
    mPath[0] = 0;
    mpData = data;
    muiDataSize = size;
}

void JpegLoader::SetBuffer(void* buffer, size_t size, uint32_t width)
{
    mpBuffer = buffer;
    muiBufferSize = size;
    muiBufferWidth = width;
}

Result JpegLoader::Load()
{
    // Data given in memory needs no card, so the mount matters only when loading from a path.
    if (mpData == nullptr && !detail::IsMounted())
        return kResultNoSdCard;
    if (const Result injected = detail::Injected("imgdb:load"); injected != kResultSuccess)
        return injected;
    // Refusing width 0 here also protects the division that gives the height.
    if (miPixelFormat != kPixelFormatRGBA8Tiled || mpBuffer == nullptr || muiBufferWidth == 0)
        return kResultFailure;
    // Declared outside the branch because data points into it until the decoding is done.
    std::vector<uint8_t> file;
    const uint8_t* data = static_cast<const uint8_t*>(mpData);
    size_t size = muiDataSize;
    if (data == nullptr) {
        const std::string path = detail::AlbumFile(mPath);
        if (path.empty() || !detail::ReadFile(path, file))
            return kResultNotFound;
        data = file.data();
        size = file.size();
    }
    // The rows that fit at 4 bytes a pixel: 384000 bytes at width 400 give 240. A partial last row
    // is dropped.
    const auto height = uint32_t(muiBufferSize / (size_t(muiBufferWidth) * detail::kPixelBytes));
    return detail::DecodeJpeg(data, size, static_cast<uint8_t*>(mpBuffer), muiBufferWidth, height);
}

namespace util {

bool IsSamePictureTitleUniqueId(const char16_t* path, uint32_t titleUniqueId)
{
    const std::string file = detail::AlbumFile(path);
    std::vector<uint8_t> bytes;
    detail::PictureInfo info;
    // An unusable path, an unreadable file and a picture without readable info all give false, the
    // same as another title's picture.
    return !file.empty() && detail::ReadFile(file, bytes) && detail::ReadPictureInfo(bytes.data(), bytes.size(), info) &&
           info.titleUniqueId == titleUniqueId;
}

Result DeletePicture(const char16_t* path, uint32_t titleUniqueId)
{
    if (!nn::fs::IsSdmcInserted())
        return kResultNoSdCard;
    if (const Result injected = detail::Injected("imgdb:delete"); injected != kResultSuccess)
        return injected;
    const std::string file = detail::AlbumFile(path);
    std::vector<uint8_t> bytes;
    if (file.empty() || !detail::ReadFile(file, bytes))
        return kResultNotFound;
    detail::PictureInfo info;
    // The id stored in the picture must match before anything is removed, so a title cannot delete
    // another title's picture through this call.
    if (!detail::ReadPictureInfo(bytes.data(), bytes.size(), info) || info.titleUniqueId != titleUniqueId)
        return kResultFailure;
    std::error_code error;
    return std::filesystem::remove(file, error) ? kResultSuccess : kResultWriteProtect;
}

} // namespace util

} // namespace imgdb
