/*
 * Breaks an object into loose chunks, one for each sub-model that is not marked to be skipped, and
 * works out the push a hit gives. Init must run first: it stores the two template objects in
 * static handles that later calls share. HandleCreateSubModelChunk asks the chunk manager for
 * slots, picks a template for each sub-model and passes it to MakeChunk. MakeChunk copies the
 * template, dresses and places it, then sends it its settings and finally its throw.
 */
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Below this length a vector is treated as having no direction, which avoids dividing by zero or
// nearly so.
constexpr float kfEpsilon = 1e-6f;
constexpr uint32_t kCopyFlags = 0;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kNoBoneName = 0xFFFFFFFFu;

// Where the sub-model record keeps what the chunk needs.
constexpr unsigned kOffsetVector = 3;
constexpr unsigned kHierarchyWord = 0;
constexpr unsigned kBoneWord = 1;

// The physics type of each material-kind bit, from bit 16 up.
constexpr uint32_t kKindOfBit[ChunkHelper::kSubModelKindBits] = {2, 1, 0, 3, 4, 5};

const BXVector3 kLiftUp(0.0f, 1.0f, 0.0f);
const BXVector3 kFallbackNormal(0.0f, 0.0f, 1.0f);

// Starts as the world axes at the origin, so the values are defined before the engine call fills
// them in.
struct Frame {
    BUVector3 right{1.0f, 0.0f, 0.0f};
    BUVector3 up{0.0f, 1.0f, 0.0f};
    BUVector3 at{0.0f, 0.0f, 1.0f};
    BUVector3 position{0.0f, 0.0f, 0.0f};
};

// The frame of the sub-model's bone, or of the object without a bone.
Frame FrameOf(GameObjHandle source, const SubModelInfo& info)
{
    Frame frame;
    const uint32_t boneName = info.mauiWords[kBoneWord];
    if (boneName != kNoBoneName) {
        // The record names the bone by hash, while the position query wants an index, so the name
        // is resolved on the source object first.
        const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(source, nullptr, boneName);
        gpAPI3dObj->BoneGetWorldPos(source, nullptr, bone, &frame.right, &frame.up, &frame.at, &frame.position);
        return frame;
    }
    gpAPIGameObj->GetPos(source, nullptr, &frame.right, &frame.up, &frame.at, &frame.position);
    return frame;
}

} // namespace

BaseObject* GLInstanciateChunkHelper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ChunkHelper>(args, first, second);
}

ChunkHelper::ChunkHelper(const BaseArgs* args) : BaseObject(0, args, false, 1) {}

void ChunkHelper::Init()
{
    smhDefaultChunk = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kDefaultChunkName);
    smhPermanentChunk = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kPermanentChunkName);
    // The object is needed just for these two lookups. The handles are static and outlive it.
    gpAPIGameObj->Kill(kSelf, nullptr);
}

BXVector3 ChunkHelper::CalculateHit(const HitData* hit, float scale)
{
    if (hit == nullptr)
        return BXVector3();
    // The push grows in step with the damage: damage 10 with scale 0.5 gives an amount of 5.
    const float amount = static_cast<float>(static_cast<uint32_t>(hit->damage)) * scale;
    // A valid direction wins over an origin. The lift is added without normalising, so the push is
    // longer than the amount: direction (1, 0, 0) with amount 5 gives (5, 5, 0).
    if (hit->flags & HitData::kFlagDirectionValid)
        return (hit->direction + kLiftUp) * amount;
    // With neither a direction nor an origin there is nothing to push away from, so the result is
    // a default vector, as for a null hit.
    if ((hit->flags & HitData::kFlagOriginValid) == 0)
        return BXVector3();
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetCenterOfMassLocal(kSelf, nullptr, centre);
    // Points from the hit's origin to the object's position plus its local centre of mass, so the
    // push leads away from the hit.
    const BXVector3 away = BXVector3(position) + BXVector3(centre) - hit->origin;
    const float length = away.Length();
    // Normalised so that distance does not change the strength. When the origin lies on the
    // centre, the fixed forward normal stands in.
    const BXVector3 normal = length > kfEpsilon ? away * (1.0f / length) : kFallbackNormal;
    return normal * amount;
}

uint32_t ChunkHelper::MaterialKind(uint32_t flags)
{
    // The lowest set bit decides when several are set. With bits 16 and 18 both set, the loop
    // stops at index 0 and returns 2, not the 0 that index 2 would give.
    for (uint32_t bit = 0; bit < kSubModelKindBits; ++bit)
        if (flags & (1u << (kSubModelKindShift + bit)))
            return kKindOfBit[bit];
    return kDefaultMaterialKind;
}

bool ChunkHelper::CreateSubModelChunk(BXVector3* impulse, float force, unsigned* createdCount, unsigned* templateHash,
                                      bool lightGrid, GameObjHandle* object, ResourceHandle geometry)
{
    return HandleCreateSubModelChunk(impulse, force, createdCount, templateHash, lightGrid, object, geometry);
}

bool ChunkHelper::CreateSubModelChunk(BXVector3* impulse, float force, bool lightGrid, GameObjHandle* object,
                                      ResourceHandle geometry)
{
    // The short form asks for neither a count nor a template of its own, so the permanent flag
    // alone picks the template.
    return HandleCreateSubModelChunk(impulse, force, nullptr, nullptr, lightGrid, object, geometry);
}

GameObjHandle ChunkHelper::Template(const SubModelInfo& info, const unsigned* templateHash)
{
    // A named template takes precedence even over the permanent flag. If no object has that name,
    // the choice falls back to the flag.
    if (templateHash != nullptr) {
        const GameObjHandle named = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, *templateHash);
        if (named != kNoGameObjHandle)
            return named;
    }
    return (info.muiWord & kSubModelPermanent) ? smhPermanentChunk : smhDefaultChunk;
}

bool ChunkHelper::HandleCreateSubModelChunk(BXVector3* impulse, float force, unsigned* createdCount,
                                            unsigned* templateHash, bool lightGrid, GameObjHandle* object,
                                            ResourceHandle geometry)
{
    // A null object pointer means the object whose logic is running. Geometry left unset is then
    // taken from that same source.
    const GameObjHandle source = object != nullptr ? *object : kSelf;
    if (geometry == kNoResourceHandle)
        geometry = gpAPI3dObj->GeometryGet(source, nullptr);
    const uint32_t subModels = gpAPI3dObj->GetNbSubModel(geometry);
    // The grant also limits which sub-models are looked at: with 5 sub-models and 3 slots granted,
    // the loop visits 0 to 2. A skipped one is not replaced by a later one.
    const uint32_t granted = subModels != 0 ? DestructibleChunkManager::GetChunkSlots(subModels) : 0;
    unsigned count = 0;
    for (uint32_t i = 0; i < granted; ++i) {
        SubModelInfo info;
        if (!gpAPI3dObj->GetSubModelInfo(geometry, i, info) || (info.muiWord & kSubModelSkip))
            continue;
        // Counts the sub-models handed to MakeChunk, whether or not the copy succeeds there.
        ++count;
        MakeChunk(source, info, Template(info, templateHash), impulse, force, lightGrid);
    }
    if (createdCount != nullptr)
        *createdCount = count;
    // True as soon as one sub-model passed the filter; the caller gets false for geometry without
    // sub-models or when no slots were granted.
    return count != 0;
}

void ChunkHelper::MakeChunk(GameObjHandle source, const SubModelInfo& info, GameObjHandle chunkTemplate,
                            const BXVector3* impulse, float force, bool lightGrid)
{
    const ResourceHandle hierarchy =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_HIERARCHY, info.mauiWords[kHierarchyWord]);
    const GameObjHandle chunk = gpAPI3dObj->CopyAndSetHierarchy(chunkTemplate, nullptr, nullptr, hierarchy, kCopyFlags);
    // Nothing has been set up or registered yet, so a failed copy can simply be dropped.
    if (chunk == kNoGameObjHandle)
        return;
    // The copy is switched off before it is given its geometry, place and settings.
    gpAPIGameObj->Activate(chunk, nullptr, kActivateOff);
    gpAPI3dObj->SetGeometry(chunk, nullptr,
                            gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, info.muiGeometryCRC));
    // Permanent chunks stay out of the manager's list, although the slots were requested for all
    // sub-models alike.
    if ((info.muiWord & kSubModelPermanent) == 0)
        DestructibleChunkManager::AddChunk(chunk);
    gpAPI3dObj->SetObjectLightGridEnable(chunk, nullptr, lightGrid);

    const Frame frame = FrameOf(source, info);
    const BUVector3& offset = info.maVectors[kOffsetVector];
    // The offset is measured along the frame's own axes, not the world's. With right (0, 0, -1),
    // up (0, 1, 0), at (1, 0, 0), position (10, 0, 0) and offset (1, 2, 3), the chunk lands at
    // (13, 2, -1).
    const BUVector3 position = frame.position + frame.right * offset.x + frame.up * offset.y + frame.at * offset.z;
    gpAPIGameObj->SetPos(chunk, nullptr, &frame.up, &frame.at, &position);

    uint32_t kind = MaterialKind(info.muiWord);
    gpAPILogic->SendMessage(chunk, nullptr, kMsgChunkPhysicType, &kind);
    // One bit of the sub-model record feeds both flag messages, so the two flags agree when set
    // here.
    uint8_t passedOn = (info.muiWord & kSubModelPassedOn) ? 1 : 0;
    gpAPILogic->SendMessage(chunk, nullptr, kMsgChunkFlagA, &passedOn);
    gpAPILogic->SendMessage(chunk, nullptr, kMsgChunkFlagB, &passedOn);
    const Throw_MsgData thrown{force, impulse != nullptr ? *impulse : BXVector3()};
    // Posted for a later phase, whereas the type and flags above are sent directly, so the chunk
    // has its settings before it is thrown. A null impulse is replaced by a default vector, with
    // the force still passed on.
    gpAPILogic->PostMessage(chunk, nullptr, kMsgChunkThrow, &thrown, sizeof(thrown), ENGINE_STATE_FLUSH_PHASE_2);
}
