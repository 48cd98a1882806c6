#include "Engine/Graphics/GRTextureStandIn.h"

void GRTexture::SetTextureHeader(const CMTextureHeader3DS& header, unsigned int dataSize)
{
    mHeader = header;
    muiDataSize = dataSize;
}

void GRTexture::SetTextureData(void* data)
{
    mpData = data;
}
