/*
 * Fills a record's resource header, either from the package stream, field by field in file order,
 * or by copying one built in code. Both ways end by terminating the name.
 */
#include "Engine/Resources/RZResChunkHeader.h"

#include <cstring>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"

bool RZResChunkHeader::Load(LDChunk& chunk, BUStream& stream, PKPackage* package)
{
    if (chunk.GetSize() < kFileSize)
        return false;
    nameCRC = stream.ReadInt32();
    type = stream.ReadInt32();
    languageMask = stream.ReadInt32();
    discardableOffset = stream.ReadInt32();
    unused = stream.ReadInt32();
    discardableKey = stream.ReadInt32();
    if (stream.Read(name, kNameSize) != kNameSize || stream.Fail())
        return false;
    name[kNameSize - 1] = '\0';
    // Without a package the mask covers all languages; a header whose own mask is 0 is still
    // turned down.
    const uint32_t packageMask = package != nullptr ? package->GetLanguageMask() : kAllLanguages;
    return (languageMask & packageMask) != 0;
}

void RZResChunkHeader::Load(const CMChunkResourceHeader& header)
{
    static_cast<CMChunkResourceHeader&>(*this) = header;
    name[kNameSize - 1] = '\0';
}
