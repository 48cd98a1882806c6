/*
 * Answers file checks and deletions from the picture database, by wide path and title id, and
 * hands out the single JPEG codec. That codec is a member the manager owns, so its settings carry
 * over from one operation to the next.
 */
#include "Engine/Graphics/Image/3ds/GRImageCodecMgrImp.h"

#include "Engine/Graphics/Image/GRImagePaths.h"
#include "imgdb.h"

void GRImageCodecMgrImp::Init()
{
    StartThread();
}

bool GRImageCodecMgrImp::DynamicTextureFileExists(char* fileName)
{
    char16_t path[GRImagePaths::kPathLength];
    GRImagePaths::ToWide(fileName, path);
    return imgdb::util::IsSamePictureTitleUniqueId(path, GRImageCodecImp::TitleUniqueId());
}

uint8_t GRImageCodecMgrImp::DynamicTextureDeleteFile(char* fileName)
{
    char16_t path[GRImagePaths::kPathLength];
    GRImagePaths::ToWide(fileName, path);
    // A missing or write-protected card has no case here and becomes GR_IMAGE_RESULT_FAILED,
    // unlike in an encode.
    switch (imgdb::util::DeletePicture(path, GRImageCodecImp::TitleUniqueId())) {
    case imgdb::kResultSuccess: return GR_IMAGE_RESULT_DONE;
    case imgdb::kResultAlbumFull: return GR_IMAGE_RESULT_ALBUM_FULL;
    case imgdb::kResultSdFull: return GR_IMAGE_RESULT_SD_FULL;
    case imgdb::kResultNotFound: return GR_IMAGE_RESULT_NOT_FOUND;
    default: return GR_IMAGE_RESULT_FAILED;
    }
}

GRImageCodec* GRImageCodecMgrImp::GetCodec(GRImageFormat_e format)
{
    return format == GR_IMAGE_FORMAT_JPEG ? &mJpegCodec : nullptr;
}
