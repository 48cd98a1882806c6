/*
 * Keeps debris within fixed limits using static rings of chunk handles and a frame-based ration.
 * AddChunk measures a chunk and hands it to the big or small ring through AddChunkToList, which
 * deals with the old occupant before overwriting its slot. GetChunkSlots is separate: it only
 * counts grants, and adds nothing to a ring. The respawn message kills the stored chunks and
 * empties the rings.
 */
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

void Send(GameObjHandle chunk, uint32_t id)
{
    gpAPILogic->SendMessage(chunk, nullptr, id, nullptr);
}

void KillChunk(GameObjHandle chunk)
{
    Send(chunk, DestructibleChunkManager::kMsgKill);
    Send(chunk, DestructibleChunkManager::kMsgKilled);
}

// The empty-handle test comes first, so IsKilled is asked only about a slot that holds something.
// A stored chunk may have been killed since it was added.
bool IsLive(GameObjHandle chunk)
{
    return chunk != kNoGameObjHandle && !gpAPIGameObj->IsKilled(chunk, nullptr);
}

template <uint32_t N>
void ClearList(GameObjHandle (&list)[N])
{
    std::fill(list, list + N, kNoGameObjHandle);
}

} // namespace

BaseObject* GLInstanciateDestructibleChunkManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DestructibleChunkManager>(args, first, second);
}

DestructibleChunkManager::DestructibleChunkManager(const BaseArgs* args) : BaseLogic(0, args)
{
    ClearLists();
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
}

// The ration's frame and count are left alone, so chunks already granted in the current window
// still count after a respawn.
void DestructibleChunkManager::ClearLists()
{
    ClearList(smhBigChunkList);
    ClearList(smhSmallChunkList);
    ClearList(smhPhysicFreeChunkList);
    smuiBigCycleIndex = 0;
    smuiSmallCycleIndex = 0;
    smuiPhysicFreeCycleIndex = 0;
}

void DestructibleChunkManager::AddChunk(GameObjHandle chunk)
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(chunk, nullptr, &centre, &radius);
    // A radius of exactly 1.0 goes to the big ring.
    if (radius >= kfBigChunkRadius)
        AddChunkToList(chunk, true, smhBigChunkList, kBigChunkCount, smuiBigCycleIndex);
    else
        AddChunkToList(chunk, true, smhSmallChunkList, kSmallChunkCount, smuiSmallCycleIndex);
}

// The physics-free ring always kills what it evicts: moving a chunk on
// from there would come back to the same entry.
void DestructibleChunkManager::AddChunkToList(GameObjHandle chunk, bool killEvicted, GameObjHandle* list, uint32_t size,
                                              uint32_t& index)
{
    BU_ASSERT(list != nullptr && size != 0 && index < size, "chunk ring index outside its ring");
    const GameObjHandle evicted = list[index];
    if (IsLive(evicted)) {
        if (killEvicted || list == smhPhysicFreeChunkList) {
            KillChunk(evicted);
        } else {
            Send(evicted, kMsgDeactivatePhysic);
            // The nested call goes no deeper, because the physics-free ring kills its own
            // occupant.
            AddChunkToList(evicted, true, smhPhysicFreeChunkList, kPhysicFreeChunkCount, smuiPhysicFreeCycleIndex);
        }
    }
    list[index] = chunk;
    // Wraps to the oldest entry: in the big ring, index 9 is followed by 0.
    index = (index + 1) % size;
}

uint32_t DestructibleChunkManager::GetChunkSlots(uint32_t n)
{
    const uint32_t frame = gpAPIEngine->GetFrameCount();
    // Unsigned subtraction keeps the elapsed count right when the frame counter wraps.
    if (frame - smuiChunkAddFrame >= kWindowFrames) {
        smuiChunkAddFrame = frame;
        smuiRenderedChunkCount = 0;
    }
    BU_ASSERT(smuiRenderedChunkCount <= kChunksPerWindow, "more chunks granted than a window allows");
    // In a window opened at frame 100, two requests for 6 get 6 and then 4; later ones get 0 until
    // frame 120.
    const uint32_t granted = std::min(n, kChunksPerWindow - smuiRenderedChunkCount);
    smuiRenderedChunkCount += granted;
    return granted;
}

void DestructibleChunkManager::KillAllChunck()
{
    for (GameObjHandle chunk : smhBigChunkList)
        if (IsLive(chunk))
            KillChunk(chunk);
    for (GameObjHandle chunk : smhSmallChunkList)
        if (IsLive(chunk))
            KillChunk(chunk);
    for (GameObjHandle chunk : smhPhysicFreeChunkList)
        if (chunk != kNoGameObjHandle)
            KillChunk(chunk);
    // Clearing comes last, since the loops above need the handles.
    ClearLists();
}

uint32_t DestructibleChunkManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgLevelRespawn) {
        KillAllChunck();
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}
