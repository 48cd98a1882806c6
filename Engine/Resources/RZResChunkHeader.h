// The resource header of a record in memory, read from a package or copied
// from a header built in code.
#pragma once

#include "Engine/Resources/CMChunkResourceHeader.h"

class BUStream;
class LDChunk;
class PKPackage;

class RZResChunkHeader : public CMChunkResourceHeader {
public:
    static constexpr uint32_t kFileSize = sizeof(CMChunkResourceHeader);

    RZResChunkHeader() = default;

    // Reads the header from the sub-chunk the stream stands in. True when
    // it is whole and its language mask shares a bit with the package's
    // (every language without a package). The name is always terminated.
    bool Load(LDChunk& chunk, BUStream& stream, PKPackage* package);
    void Load(const CMChunkResourceHeader& header);
};
