#include "Engine/Graphics/FX/3ds/GRFoliageImp.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

namespace {

// LDChunk::Close when the stream cannot reach the chunk's end.
constexpr int kCloseFailed = 3;

} // namespace

// The package index is kept, so the sway stops with the object's own package.
bool GRFoliageImp::Load(LDChunk& chunk, BUStream& stream, bool, unsigned int package)
{
    muiPackage = package;
    return chunk.Close(stream) != kCloseFailed && !stream.Fail();
}
