// The information record of a geometry: bounding sphere, LOD, material and
// morph counts, LOD start distances, and the counts its description block
// is sized by. 68 bytes on file; 64 at version 7, without the data bytes.
#pragma once

#include <cstdint>

class BUStream;

struct CMChunkGeomInfo {
    static constexpr unsigned int kFileSize = 68;
    static constexpr unsigned int kShortFileSize = 64;
    static constexpr unsigned short kShortVersion = 7;
    static constexpr unsigned int kMaxLODs = 4;

    // Reads the record of a sub-chunk of that version; false on a short read.
    bool Read(BUStream& stream, unsigned short version);
    static unsigned int FileSize(unsigned short version)
    {
        return version == kShortVersion ? kShortFileSize : kFileSize;
    }

    float mafSphere[4] = {};
    uint32_t muiWord4 = 0;
    uint32_t muiLODCount = 0;
    uint32_t muiMaterialCount = 0;
    uint32_t muiMorphCount = 0;
    float mafLODDistances[kMaxLODs] = {};
    uint32_t muiSecondMorphCount = 0;
    // Primitives over all LODs, the bytes of their palettes and material
    // lists, and their pointers.
    uint32_t muiPrimitiveCount = 0;
    uint32_t muiPrimitiveDataBytes = 0;
    uint32_t muiPrimitivePointerCount = 0;
    uint32_t muiWord16 = 0;
};
