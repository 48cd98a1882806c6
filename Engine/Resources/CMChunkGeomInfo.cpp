/*
 * Reads a geometry's information record in file order, so the order of the statements is the file
 * layout. Failure is tested once at the end, so a false result may leave fields partly filled.
 */
#include "Engine/Resources/CMChunkGeomInfo.h"

#include "Engine/Resources/RZChunkData.h"

// Version 7 has no data-bytes word: it is four bytes a primitive pointer.
bool CMChunkGeomInfo::Read(BUStream& stream, unsigned short version)
{
    for (float& value : mafSphere)
        value = RZReadFloat(stream);
    muiWord4 = stream.ReadInt32();
    muiLODCount = stream.ReadInt32();
    muiMaterialCount = stream.ReadInt32();
    muiMorphCount = stream.ReadInt32();
    for (float& value : mafLODDistances)
        value = RZReadFloat(stream);
    muiSecondMorphCount = stream.ReadInt32();
    muiPrimitiveCount = stream.ReadInt32();
    // Version 7 reads nothing here: 10 primitives give 40 bytes.
    muiPrimitiveDataBytes = version == kShortVersion ? 4 * muiPrimitiveCount : stream.ReadInt32();
    muiPrimitivePointerCount = stream.ReadInt32();
    muiWord16 = stream.ReadInt32();
    return !stream.Fail();
}
