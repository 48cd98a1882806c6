/*
 * Runs one JPEG encode or decode from state set beforehand. The SetInputData and SetOutputData
 * overloads store an argument and record its form in muiMode, and Encode and Decode use these to
 * find their pixels or file. Both remount the SD card first, then hand the work to the picture
 * database's saver or loader and map its result to the engine's codes. The arguments and the
 * quality persist between runs, so a caller sets the arguments anew before each run.
 */
#include "Engine/Graphics/Image/3ds/GRImageCodecImp.h"

#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Graphics/Image/GRImagePaths.h"
#include "imgdb.h"
#include "nn/os.h"
#include "nngx.h"

namespace {

// JPEG quality of each encoder quality.
constexpr int kJpegQuality[] = {20, 40, 80, 100};

uint8_t MapSaveResult(imgdb::Result result)
{
    switch (result) {
    case imgdb::kResultSuccess: return GR_IMAGE_RESULT_DONE;
    case imgdb::kResultAlbumFull: return GR_IMAGE_RESULT_ALBUM_FULL;
    case imgdb::kResultSdFull: return GR_IMAGE_RESULT_SD_FULL;
    case imgdb::kResultBroken: return GR_IMAGE_RESULT_BROKEN;
    case imgdb::kResultNoSdCard: return GR_IMAGE_RESULT_NO_SD_CARD;
    case imgdb::kResultNotFound: return GR_IMAGE_RESULT_NOT_FOUND;
    case imgdb::kResultWriteProtect: return GR_IMAGE_RESULT_WRITE_PROTECTED;
    default: return GR_IMAGE_RESULT_FAILED;
    }
}

// Names fewer causes than MapSaveResult: a missing card, which Decode can pass in from
// RemountSdmc, comes out as GR_IMAGE_RESULT_FAILED here but as GR_IMAGE_RESULT_NO_SD_CARD from an
// encode.
uint8_t MapLoadResult(imgdb::Result result)
{
    switch (result) {
    case imgdb::kResultSuccess: return GR_IMAGE_RESULT_DONE;
    case imgdb::kResultAlbumFull: return GR_IMAGE_RESULT_ALBUM_FULL;
    case imgdb::kResultNotFound: return GR_IMAGE_RESULT_NOT_FOUND;
    default: return GR_IMAGE_RESULT_FAILED;
    }
}

// The pixels an image-data record or a texture holds.
struct Pixels {
    void* data = nullptr;
    unsigned size = 0;
    unsigned width = 0;
    unsigned height = 0;
};

// The result only borrows the pixel memory. A file name form, an unset form or a null texture
// gives a null address and zero sizes.
Pixels PixelsOf(const GRImageCodecArg& arg, uint32_t form)
{
    if (form == GRImageCodecImp::kFormImageData)
        return {arg.mData.mpData, arg.mData.muiSize, arg.mData.muiWidth, arg.mData.muiHeight};
    if (form == GRImageCodecImp::kFormTexture && arg.mpTexture != nullptr)
        return {arg.mpTexture->GetTextureData(), arg.mpTexture->GetDataSize(), arg.mpTexture->GetHeader().muiWidth,
                arg.mpTexture->GetHeader().muiHeight};
    return {};
}

// The card is mounted afresh around every encode and decode; the reason
// it cannot be, otherwise success.
imgdb::Result RemountSdmc()
{
    // The result of the unmount is not looked at; the mount that follows decides the outcome.
    imgdb::mnt::UnmountSdmc();
    if (imgdb::mnt::MountSdmc() == imgdb::kResultSuccess)
        return imgdb::kResultSuccess;
    return imgdb::mnt::CheckSdmcState();
}

} // namespace

uint32_t GRImageCodecImp::TitleUniqueId()
{
    // Saving, the existence check and deletion all take the id from here, so a picture is looked
    // up under the same id it was saved with as long as the manager's presence and its id do not
    // change.
    return gpStreetPassMgrPtr != nullptr ? gpStreetPassMgrPtr->GetTitleUniqueId()
                                         : GEStreetPassMgr::kDefaultTitleUniqueId;
}

unsigned GRImageCodecImp::GetEncodeMaxSize(unsigned width, unsigned height) const
{
    // A picture of 320 by 240 gives 320 * 240 * 4 + 188 = 307388 bytes.
    return width * height * kEncodeBytesPerPixel + kEncodeHeaderBytes;
}

unsigned GRImageCodecImp::GetDecodeSize(const GRImageData& data) const
{
    // The cast keeps the product out of signed int, to which two 16-bit sizes would be promoted:
    // 50000 * 50000 does not fit there.
    return unsigned(data.muiWidth) * data.muiHeight * kEncodeBytesPerPixel;
}

bool GRImageCodecImp::GetEncodedImageSize(void*, unsigned, unsigned short& width, unsigned short& height)
{
    width = 0;
    height = 0;
    return true;
}

void GRImageCodecImp::SetInputData(GRImageData* data)
{
    // The record is copied but the pixels behind mpData are not, so that buffer must live until
    // the run has ended.
    mInput.mData = *data;
    // Only the low three bits change, so the input and output can be set in either order. Image
    // data in and a texture out give 1 | 2 << 3 = 17.
    muiMode = (muiMode & ~kFormMask) | kFormImageData;
}

void GRImageCodecImp::SetInputData(GRTexture* texture)
{
    mInput.mpTexture = texture;
    muiMode = (muiMode & ~kFormMask) | kFormTexture;
}

void GRImageCodecImp::SetInputData(char* fileName)
{
    GRImageCodecOperation::CopyName(mInput.mszName, fileName);
    muiMode = (muiMode & ~kFormMask) | kFormFileName;
}

void GRImageCodecImp::SetOutputData(GRImageData* data)
{
    mOutput.mData = *data;
    // Clears bits 3 to 5 and leaves the input form alone. The shift binds tighter than the or, so
    // only the new form is shifted.
    muiMode = (muiMode & ~(kFormMask << kOutputShift)) | kFormImageData << kOutputShift;
}

void GRImageCodecImp::SetOutputData(GRTexture* texture)
{
    mOutput.mpTexture = texture;
    muiMode = (muiMode & ~(kFormMask << kOutputShift)) | kFormTexture << kOutputShift;
}

void GRImageCodecImp::SetOutputData(char* fileName)
{
    GRImageCodecOperation::CopyName(mOutput.mszName, fileName);
    muiMode = (muiMode & ~(kFormMask << kOutputShift)) | kFormFileName << kOutputShift;
}

uint8_t GRImageCodecImp::Encode(unsigned& size, GameObjHandle notify)
{
    size = 0;
    const Pixels source = PixelsOf(mInput, InputForm());
    nn::os::Thread::Yield();
    imgdb::Result result = RemountSdmc();
    imgdb::JpegSaver saver;
    if (result == imgdb::kResultSuccess) {
        // The pixels go over without conversion, so a buffer or texture must already hold tiled
        // RGBA8. The saver gets no byte size, so the memory must cover width * height * 4 bytes.
        saver.SetRaw(source.data, source.width, source.height, imgdb::kPixelFormatRGBA8Tiled);
        saver.SetTitleUniqueId(TitleUniqueId());
        saver.SetScreenshotFlag(true);
        // A quality outside the table sets nothing, and the saver keeps the one it was constructed
        // with.
        if (mucQuality < sizeof kJpegQuality / sizeof kJpegQuality[0])
            saver.SetQuality(kJpegQuality[mucQuality]);
        result = saver.Save();
    }
    const uint8_t mapped = MapSaveResult(result);
    // The saved path is known only after Save, so this message is how the requester learns it. The
    // object may have gone in the meantime, hence the test of its handle.
    if (mapped == GR_IMAGE_RESULT_DONE && GRImageMessages::Resolve(notify) != kNoGameObjHandle) {
        char path[GRImageMessages::kPicturePathBytes];
        GRImagePaths::ToMultibyte(saver.GetSavedPath(), path);
        GRImageMessages::PostPictureSaved(notify, path);
    }
    return mapped;
}

uint8_t GRImageCodecImp::Decode()
{
    const imgdb::Result mounted = RemountSdmc();
    if (mounted != imgdb::kResultSuccess)
        return MapLoadResult(mounted);
    const Pixels target = PixelsOf(mOutput, OutputForm());
    imgdb::JpegLoader loader;
    if (InputForm() == kFormFileName) {
        char16_t path[imgdb::kPathLength];
        GRImagePaths::ToWide(mInput.mszName, path);
        loader.SetFilePath(path);
    } else if (InputForm() == kFormImageData) {
        // Here muiSize is the length of the JPEG data, whereas for the output record it is the
        // size of the pixel buffer.
        loader.SetData(mInput.mData.mpData, mInput.mData.muiSize);
    } else {
        // A texture cannot supply JPEG data, and a codec whose input was never set has form 0;
        // both end here.
        return GR_IMAGE_RESULT_UNSUPPORTED;
    }
    loader.SetBuffer(target.data, target.size, target.width);
    loader.SetPixelFormat(imgdb::kPixelFormatRGBA8Tiled);
    const uint8_t result = MapLoadResult(loader.Load());
    // The CPU wrote these pixels, so they must be flushed from its cache before the GPU samples
    // the texture. An image buffer needs no such step here.
    if (result == GR_IMAGE_RESULT_DONE && OutputForm() == kFormTexture)
        nngxUpdateBuffer(target.data, GLsizei(target.size));
    return result;
}
