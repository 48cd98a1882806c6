/*
 * Loads the world octree from its chunk: the header comes first because it sets the material and
 * object counts that later chunks rely on, then the sub-chunks follow.
 */
#include "Engine/Graphics/GROctree.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<GROctree, 16> GROctree::sPool;

namespace {

constexpr unsigned kChunkName = 217;
// From this header version on the header holds the info and cube-map chunks.
constexpr unsigned short kSplitHeaderVersion = 5;

} // namespace

bool GROctree::LoadHeader(LDChunk& chunk, BUStream& stream)
{
    LDChunk header;
    if (!chunk.ReadSub(header, stream))
        return false;
    if (header.GetType() == kChunkName && !chunk.ReadSub(header, stream))
        return false;
    if (header.GetVersion() < kSplitHeaderVersion)
        return LoadInfo(header, stream);
    LDChunk info, cubeMap;
    return header.ReadSub(info, stream) && LoadInfo(info, stream) && header.ReadSub(cubeMap, stream) &&
           LoadCubeMap(cubeMap, stream);
}

bool GROctree::Load(LDChunk& chunk, BUStream& stream)
{
    if (!LoadHeader(chunk, stream))
        return false;
    LDChunk sub;
    // A result of 0 passes over an unknown chunk; only a negative one stops the load. Leaving the
    // loop does not prove the list ended, so that is tested before Init.
    while (chunk.ReadSub(sub, stream))
        if (LoadChunk(sub, stream) < 0)
            return false;
    return chunk.IsListEnded() && !stream.Fail() && Init();
}
