// Dynamic textures loaded from and saved to pictures and buffers.
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRImageMessages.h"

// The texture is held before the operation is handed over, so it is already protected when the
// queue receives it. If the operation is not queued, the hold is undone here; otherwise it stays
// in force after the return.
uint8_t GRGraphicsMgr::QueueTextureOperation(GRImageCodecOperation& operation, GRDynamicTexture* texture)
{
    operation.mpHeld = texture;
    texture->HoldForOperation();
    const uint8_t result = mImageCodecMgr.AddOperation(operation);
    if (result != GR_IMAGE_RESULT_QUEUED)
        texture->ReleaseFromOperation();
    return result;
}

// Common path for loading from and saving to a file; kind decides the direction. A handle without
// a texture fails before anything is queued.
uint8_t GRGraphicsMgr::QueueFileOperation(uint8_t kind, GameObjHandle notify, GRImageFormat_e format,
                                          char* fileName, DynamicTextureHandle handle)
{
    GRDynamicTexture* texture = DynamicTextureGetObject(handle);
    if (texture == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    // A file operation needs a codec format. Raw pixels are handled only by the overloads that
    // take a GRImageData.
    if (format == GR_IMAGE_FORMAT_RAW)
        return GR_IMAGE_RESULT_UNSUPPORTED;
    GRImageCodecOperation operation;
    operation.mucKind = kind;
    operation.meFormat = format;
    // A load reads the named file into the texture, and a save does the reverse, so name and
    // texture swap between input and output.
    const bool load = kind == GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE;
    GRImageCodecOperation::CopyName(load ? operation.mInput.mszName : operation.mOutput.mszName, fileName);
    (load ? operation.mOutput : operation.mInput).mpTexture = &texture->GetTexture();
    operation.mhNotify = GRImageMessages::Resolve(notify);
    return QueueTextureOperation(operation, texture);
}

uint8_t GRGraphicsMgr::DynamicTextureLoadImage(GameObjHandle notify, GRImageFormat_e format, char* fileName,
                                               DynamicTextureHandle handle)
{
    return QueueFileOperation(GR_IMAGE_OP_DECODE_FILE_TO_TEXTURE, notify, format, fileName, handle);
}

uint8_t GRGraphicsMgr::DynamicTextureSaveImage(GameObjHandle notify, DynamicTextureHandle handle,
                                               GRImageFormat_e format, char* fileName)
{
    return QueueFileOperation(GR_IMAGE_OP_ENCODE_TEXTURE_TO_FILE, notify, format, fileName, handle);
}

// Raw data is copied before the return and yields GR_IMAGE_RESULT_DONE, while other formats go
// through the queue and yield GR_IMAGE_RESULT_QUEUED when accepted. Callers must expect either as
// success.
uint8_t GRGraphicsMgr::DynamicTextureLoadImage(GameObjHandle notify, GRImageData& data, DynamicTextureHandle handle)
{
    GRDynamicTexture* texture = DynamicTextureGetObject(handle);
    if (texture == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    GRTexture& target = texture->GetTexture();
    if (data.meFormat == GR_IMAGE_FORMAT_RAW) {
        // The caller's record must hold all the texture's pixels.
        if (data.mpData == nullptr || data.muiSize < target.GetDataSize())
            return GR_IMAGE_RESULT_FAILED;
        // The texture's size sets the amount copied. For a 4096-byte texture, a 5000-byte buffer
        // supplies 4096 bytes, and a 4000-byte one has already been refused.
        CopyBufferToTexture(data.mpData, target.GetDataSize(), &target);
        // No queued operation exists to report the end of a raw copy, so the message is posted
        // from here.
        GRImageMessages::PostOperationFinished(notify, GR_IMAGE_OP_DECODE_DATA_TO_TEXTURE, GR_IMAGE_RESULT_DONE);
        return GR_IMAGE_RESULT_DONE;
    }
    GRImageCodecOperation operation;
    operation.mucKind = GR_IMAGE_OP_DECODE_DATA_TO_TEXTURE;
    operation.meFormat = data.meFormat;
    operation.mInput.mData = data;
    operation.mOutput.mpTexture = &target;
    operation.mhNotify = GRImageMessages::Resolve(notify);
    return QueueTextureOperation(operation, texture);
}

uint8_t GRGraphicsMgr::DynamicTextureSaveImage(GameObjHandle notify, DynamicTextureHandle handle,
                                               const GRImageData& data)
{
    // The size rule is the opposite of loading: a buffer smaller than the texture is accepted and
    // gets a partial copy. For a 4096-byte texture, a size of 1024 copies 1024 bytes, while 5000
    // fails.
    GRDynamicTexture* texture = DynamicTextureGetObject(handle);
    if (texture == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    GRTexture& source = texture->GetTexture();
    if (data.meFormat == GR_IMAGE_FORMAT_RAW) {
        // No more than the texture holds is copied out of it.
        if (data.mpData == nullptr || data.muiSize > source.GetDataSize())
            return GR_IMAGE_RESULT_FAILED;
        CopyTextureToBuffer(&source, data.mpData, data.muiSize);
        GRImageMessages::PostOperationFinished(notify, GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA, GR_IMAGE_RESULT_DONE);
        return GR_IMAGE_RESULT_DONE;
    }
    // The encoding happens through the queue, so a result of GR_IMAGE_RESULT_QUEUED does not mean
    // that the output is ready.
    GRImageCodecOperation operation;
    operation.mucKind = GR_IMAGE_OP_ENCODE_TEXTURE_TO_DATA;
    operation.meFormat = data.meFormat;
    // Mirrors the load: here the texture is the input and the caller's record the output.
    operation.mInput.mpTexture = &source;
    operation.mOutput.mData = data;
    operation.mhNotify = GRImageMessages::Resolve(notify);
    return QueueTextureOperation(operation, texture);
}
