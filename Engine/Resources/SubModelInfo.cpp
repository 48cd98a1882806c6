/*
 * Reads a sub-model record word by word in file order.
 */
#include "Engine/Resources/SubModelInfo.h"

#include "Engine/Resources/RZChunkData.h"

bool SubModelInfo::Read(BUStream& stream)
{
    for (BUVector3& vector : maVectors) {
        const float x = RZReadFloat(stream);
        const float y = RZReadFloat(stream);
        const float z = RZReadFloat(stream);
        // A fourth word pads each vector to 16 bytes on file; it is dropped.
        stream.ReadInt32();
        vector = BUVector3(x, y, z);
    }
    muiGeometryCRC = stream.ReadInt32();
    mauiWords[0] = stream.ReadInt32();
    mauiWords[1] = stream.ReadInt32();
    muiWord = stream.ReadInt32();
    return !stream.Fail();
}
