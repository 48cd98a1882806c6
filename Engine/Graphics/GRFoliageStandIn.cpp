// Stand-in: see GRFoliageStandIn.h.
#include "Engine/Graphics/GRFoliageStandIn.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

GRFoliageMgrBC* gpFoliageMgrPtr = nullptr;

namespace {

// LDChunk::Close when the stream cannot reach the chunk's end.
constexpr int kCloseFailed = 3;

} // namespace

bool GRFoliageInfo::Load(LDChunk& chunk, BUStream& stream, unsigned int package)
{
    muiPackage = package;
    // Package and size are stored before the close, so they are set even when the load fails.
    muiDataSize = chunk.GetSize();
    return chunk.Close(stream) != kCloseFailed && !stream.Fail();
}

bool GRFoliageMgrBC::Register(GRFoliageInfo* foliage)
{
    if (foliage == nullptr || foliage->IsRegistered())
        return false;
    // The lowest free slot wins: with slots 0 and 2 taken, the next foliage gets 1.
    for (unsigned int slot = 0; slot < kSlots; ++slot) {
        if (mapSlots[slot] == nullptr) {
            mapSlots[slot] = foliage;
            foliage->miSlot = static_cast<int>(slot);
            return true;
        }
    }
    return false;
}

void GRFoliageMgrBC::Unregister(GRFoliageInfo* foliage)
{
    if (foliage == nullptr || !foliage->IsRegistered())
        return;
    const auto slot = static_cast<unsigned int>(foliage->miSlot);
    // The slot is cleared only if it still holds this foliage, so a stale index cannot evict
    // another one.
    if (slot < kSlots && mapSlots[slot] == foliage)
        mapSlots[slot] = nullptr;
    foliage->miSlot = GRFoliageInfo::kNoSlot;
}

void GRFoliageMgrBC::Update(float)
{
    // The step is ignored; only the number of calls is kept.
    ++muiUpdates;
}
