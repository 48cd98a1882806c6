/*
 * Turns a tentacle's skeleton into a chain of nodes held in one tagged buffer that the object
 * owns. Initialize walks the named bones in order, expresses each position in the frame of the
 * bone before it, then measures the segments and pins the ends. Free gives the buffer back and is
 * also what the destructor runs.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Tentacle.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr uint16_t kChainAllocTag = 1;
// Nodes pinned at each end of a chain.
constexpr uint32_t kPinnedAtEachEnd = 2;

BXMatrix4 FrameOf(const BUVector3& right, const BUVector3& up, const BUVector3& at, const BUVector3& position)
{
    return BXMatrix4::FromRows(right, up, at, position);
}

} // namespace

Destroyer02Tentacle::~Destroyer02Tentacle()
{
    Free();
}

void Destroyer02Tentacle::Free()
{
    if (mpNodes != nullptr)
        AllocUtil::MemFree(mpNodes, kChainAllocTag);
    // Clearing the pointer makes a second Free harmless and lets a later Initialize allocate
    // again.
    mpNodes = nullptr;
    muiNodeCount = 0;
    muiNodeCapacity = 0;
}

const Destroyer02ChainNode& Destroyer02Tentacle::GetNode(uint32_t i) const
{
    BU_ASSERT(i < muiNodeCount, "tentacle node index past the chain");
    return mpNodes[i];
}

void Destroyer02Tentacle::PinEnds(Destroyer02ChainNode* nodes, uint32_t count)
{
    // Below four nodes the two pairs would overlap, so nothing is pinned. With 13 nodes, 0, 1, 11
    // and 12 are pinned.
    if (nodes == nullptr || count < 2 * kPinnedAtEachEnd)
        return;
    nodes[0].mbPinned = 1;
    nodes[1].mbPinned = 1;
    nodes[count - 2].mbPinned = 1;
    nodes[count - 1].mbPinned = 1;
}

void Destroyer02Tentacle::Initialize(GameObjHandle tentacle)
{
    mhObject = tentacle;
    muiBoneCount = kBoneCount;
    // Restarting at 0 lets a rebuild construct new nodes over the same buffer. If the allocation
    // fails, the count stays 0.
    muiNodeCount = 0;
    if (mpNodes == nullptr) {
        mpNodes = static_cast<Destroyer02ChainNode*>(
            AllocUtil::MemAlloc(sizeof(Destroyer02ChainNode) * kBoneCount, kChainAllocTag, MEMALLOCTYPE_OBJECT));
        if (mpNodes == nullptr)
            return;
    }
    muiNodeCapacity = kBoneCount;

    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(tentacle, nullptr, &right, &up, &at, &position);
    BXMatrix4 frame = FrameOf(right, up, at, position);
    for (uint32_t name : kBoneNames) {
        Destroyer02ChainNode* node = new (&mpNodes[muiNodeCount++]) Destroyer02ChainNode();
        node->muiBone = gpAPI3dObj->FindBoneIndexFromCRC(tentacle, nullptr, name);
        gpAPI3dObj->BoneGetWorldPos(tentacle, nullptr, node->muiBone, &right, &up, &at, &position);
        node->mPosition = position;
        // The frame is still the previous bone's here and moves on afterwards. Unrotated bones at
        // y = 5 and y = 8 give the second an offset of (0, 3, 0).
        node->mLocalOffset = frame.GlobalToLocalPoint(node->mPosition);
        frame = FrameOf(right, up, at, position);
    }
    // The segments keep the lengths they were built with.
    for (uint32_t i = 0; i + 1 < muiNodeCount; ++i)
        mpNodes[i].mfRestLength = (mpNodes[i + 1].mPosition - mpNodes[i].mPosition).Length();
    PinEnds(mpNodes, muiNodeCount);
}
