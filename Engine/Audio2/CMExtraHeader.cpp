/*
 * Reads the extra header's fields in stream order.
 */
#include "Engine/Audio2/CMExtraHeader.h"

#include "BaseUtils/Stream/BUStream.h"

bool CMExtraHeader::Read(BUStream& stream, unsigned short version)
{
    muiId = stream.ReadInt32();
    // Reading a word that version 2 lacks would shift the three fields after it.
    muiWord = version == kShortVersion ? kNoWord : stream.ReadInt32();
    muiDataSize = stream.ReadInt32();
    muiSecondTableOffset = stream.ReadInt32();
    muiSecondTable = stream.ReadInt32();
    return !stream.Fail();
}
