/*
 * Keeps the photo subjects of the loaded levels and hands the list out on request. Records come
 * either from parameter blocks, scanned for a whole package when it loads or for one object on
 * request, or ready-made by message. Both ways end in Add, which keeps one record per object. A
 * record leaves when its package unloads, its object is unregistered, or the object is found
 * killed as the list is fetched. The static functions reach the manager by message through
 * shPhotoSubjectManager, so callers need no pointer to it.
 */
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"

#include <bit>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The object query of a loaded package: the seven object types.
constexpr uint32_t kAllObjectTypes = 0x7F;
// An unregistration from a destructor is sent at once.
constexpr bool kSendFromDestructor = false;

// Declares just the leading word of a frame element; the ratios and values behind it are read by
// offset through BaseArgs::ReadField.
struct FrameArgs {
    uint32_t muiSize;
};

// The value clamped to [minimum, maximum]; not a number gives the maximum.
float ClampRatio(float value, float maximum)
{
    // Negated on purpose: a comparison with not-a-number is false, so that value lands here too.
    // With a maximum of 0.8, 1.5 gives 0.8, 0.5 stays and 0.1 rises to 0.3.
    if (!(value <= maximum))
        return maximum;
    return value < PhotoSubjectManager::kMinRatio ? PhotoSubjectManager::kMinRatio : value;
}

const BaseArgs* DataOf(const GLParamBlock* block)
{
    return block != nullptr ? block->GetData() : nullptr;
}

} // namespace

BaseObject* GLInstanciatePhotoSubjectManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PhotoSubjectManager>(args, first, second);
}

PhotoSubjectManager::PhotoSubjectManager(const BaseArgs* args) : BaseLogic(0, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    shPhotoSubjectManager = mhSelf;
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

PhotoSubjectManager::~PhotoSubjectManager()
{
    SendToLevelManager(kMsgRemoveListener);
    mList.Clear();
    // Cleared only while it still names this manager; one constructed later has already stored its
    // own handle here, and that must stay.
    if (shPhotoSubjectManager == mhSelf)
        shPhotoSubjectManager = kNoGameObjHandle;
}

void PhotoSubjectManager::Init()
{
    mList.Clear();
}

void PhotoSubjectManager::PostInit()
{
    SendToLevelManager(kMsgAddListener);
}

void PhotoSubjectManager::SendToLevelManager(uint32_t id)
{
    if (gpAPILogic == nullptr || gpAPIGameObj == nullptr)
        return;
    GameObjHandle self = mhSelf;
    gpAPILogic->SendMessage(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kLevelManagerName), nullptr, id, &self);
}

// --- Static entry points --------------------------------------------------------------------

void PhotoSubjectManager::RegisterSubjectData(GameObjHandle* handle)
{
    if (handle == nullptr || gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(shPhotoSubjectManager, nullptr, kMsgRegisterObject, handle, sizeof(*handle),
                            ENGINE_STATE_CURRENT_PHASE);
}

void PhotoSubjectManager::UnregisterSubjectData(GameObjHandle* handle)
{
    if (handle == nullptr)
        return;
    // The handler passes only mhSubject on to Remove; kind 11 and the -1 values play no part in
    // the lookup.
    PhotoSubjectBaseData removal;
    removal.mhSubject = *handle;
    removal.mfRatioX = kRemovalValue;
    removal.mfRatioY = kRemovalValue;
    removal.muiValueA = std::bit_cast<uint32_t>(kRemovalValue);
    removal.muiValueB = std::bit_cast<uint32_t>(kRemovalValue);
    removal.muiKind = kRemovalKind;
    ManagerMessaging::SendOrPost(shPhotoSubjectManager, kMsgRemoveRecord, &removal, sizeof(removal),
                                 kSendFromDestructor);
}

PhotoSubjectManager::SubjectList* PhotoSubjectManager::GetSubjectList()
{
    // The handler writes through the address of this pointer before SendMessage returns, so it
    // stays null when nobody answers. The result is the manager's own array, not a copy: later
    // registrations and removals change it under the caller.
    SubjectList* list = nullptr;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(shPhotoSubjectManager, nullptr, kMsgGetSubjectList, &list);
    return list;
}

// --- The list ---------------------------------------------------------------------------------

// A record replaces the subject's earlier one and goes to the end.
void PhotoSubjectManager::Add(const PhotoSubjectBaseData& record)
{
    // Removing first also frees the subject's place: with 100 records held, an update goes down to
    // 99 and then fits. A new subject meeting a full list is dropped without notice.
    Remove(record.mhSubject);
    if (!mList.IsFull())
        mList.PushBack(record);
}

void PhotoSubjectManager::Remove(GameObjHandle subject)
{
    for (unsigned i = 0; i < mList.GetCount(); ++i) {
        if (mList[i].mhSubject == subject) {
            mList.Erase(i);
            return;
        }
    }
}

void PhotoSubjectManager::DeletePackage(uint32_t package)
{
    // Records keep 16 bits of the package id, so the argument is cut the same way: 0x10002
    // compares as 2.
    const uint32_t id = package & kPackageMask;
    // Going from the end, an erase does not move entries still to be checked. The test precedes
    // the decrement, so three records are visited as 2, 1, 0 and an empty list is not entered.
    for (unsigned i = mList.GetCount(); i-- > 0;)
        if (mList[i].muiPackage == id)
            mList.Erase(i);
}

void PhotoSubjectManager::DropKilled()
{
    for (unsigned i = mList.GetCount(); i-- > 0;)
        if (gpAPIGameObj->IsKilled(mList[i].mhSubject, nullptr))
            mList.Erase(i);
}

// Every object of the package, in the order the query gives them.
void PhotoSubjectManager::RegisterPackage(uint32_t package)
{
    GetObjParams query;
    query.muiFlags = kAllObjectTypes | GetObjParams::kFlagPackage;
    query.muiPackageIndex = package;
    GameObjHandle object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
    while (object != kNoGameObjHandle) {
        RegisterFromBlocks(object, package);
        object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query);
    }
}

// --- Registration from parameter blocks ------------------------------------------------------

// The geometry's blocks first, then the object's own: a block of the
// object's replaces what its geometry registered.
void PhotoSubjectManager::RegisterFromBlocks(GameObjHandle object, uint32_t package)
{
    // Only 3D objects are asked for geometry. The two scans are independent: each stops at its own
    // first subject or reference block, and when the object's block is refused, the record from
    // the geometry stays.
    if (gpAPIGameObj->GetType(object, nullptr) == GAMEOBJ_3DOBJ) {
        const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
        if (geometry != kNoResourceHandle) {
            const uint32_t count = gpAPIResource->GetParamBlockCount(geometry);
            for (uint32_t i = 0; i < count; ++i)
                if (TryBlock(DataOf(gpAPIResource->GetParamBlock(geometry, i)), object, package))
                    break;
        }
    }
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(object, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(gpAPIGameObj->GetParamBlock(object, nullptr, i));
        if (TryBlock(DataOf(block), object, package))
            break;
    }
}

bool PhotoSubjectManager::TryBlock(const BaseArgs* block, GameObjHandle object, uint32_t package)
{
    if (block == nullptr)
        return false;
    if (block->muiTypeId == kBlockSubject) {
        RegisterFromArgs(*block, object, package);
        return true;
    }
    if (block->muiTypeId != kBlockReference)
        return false;
    // A reference that leads nowhere still ends the scan, so a later subject block in the same set
    // is not tried.
    const uint32_t name = block->ReadField<uint32_t>(kRefResource, kNoName);
    if (name == kNoName)
        return true;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return true;
    if (const BaseArgs* shared = DataOf(gpAPIResource->GetParamBlock(resource, 0)))
        RegisterFromArgs(*shared, object, package);
    return true;
}

void PhotoSubjectManager::RegisterFromArgs(const BaseArgs& args, GameObjHandle object, uint32_t package)
{
    if (mList.IsFull())
        return;
    // A block without a frame element describes nothing to frame.
    if (!args.Covers(kArgFrames, sizeof(GLArgBlockArray<FrameArgs>)))
        return;
    const auto* frames =
        reinterpret_cast<const GLArgBlockArray<FrameArgs>*>(reinterpret_cast<const uint8_t*>(&args) + kArgFrames);
    const auto* frame = reinterpret_cast<const BaseArgs*>(frames->Get(args, 0));
    if (frame == nullptr)
        return;

    PhotoSubjectBaseData record;
    record.mhSubject = object;
    // A missing ratio reads as its maximum. The clamp also keeps both at 0.3 or more, since frame
    // sizes are divided by them.
    record.mfRatioX = ClampRatio(frame->ReadField<float>(kFrameRatioX, kMaxRatioX), kMaxRatioX);
    record.mfRatioY = ClampRatio(frame->ReadField<float>(kFrameRatioY, kMaxRatioY), kMaxRatioY);
    record.muiValueA = frame->ReadField<uint32_t>(kFrameValueA, 0);
    record.muiValueB = frame->ReadField<uint32_t>(kFrameValueB, 0);
    record.muiPackage = static_cast<uint16_t>(package & kPackageMask);
    record.muiKind = static_cast<uint8_t>(args.ReadField<uint32_t>(kArgKind, 0));

    const uint32_t bone = args.ReadField<uint32_t>(kArgBone, kNoName);
    if (bone != kNoName) {
        const uint32_t index = gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, bone);
        // A larger index refuses the subject, because the cast to a byte would turn 256 into bone
        // 0.
        if (index > kMaxBoneIndex)
            return;
        record.muiBone = static_cast<uint8_t>(index);
    }
    // Kind 9 is outlined by zones, every other kind needs both boxes. Add is reached only with a
    // complete outline, so a refused block leaves an earlier record of the object untouched.
    const bool framed =
        record.muiKind == PhotoSubjectBaseData::kKindZone ? FindZones(args, record) : FindBoxes(object, record);
    if (framed)
        Add(record);
}

// One to four zone names, at least one of them an existing zone.
bool PhotoSubjectManager::FindZones(const BaseArgs& args, PhotoSubjectBaseData& record)
{
    if (!args.Covers(kArgZones, sizeof(GLArgArray<uint32_t>)))
        return false;
    const auto* names =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(&args) + kArgZones);
    // The limit equals the capacity of mZones, so each zone found has room. Four names of which
    // one exists give a subject with one zone; five names refuse the subject.
    const unsigned count = names->GetCount(args);
    if (count == 0 || count > kMaxZoneNames)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const GameObjHandle zone = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ZONE, names->Get(i));
        if (zone != kNoGameObjHandle)
            record.mZones.PushBack(zone);
    }
    return !record.mZones.IsEmpty();
}

// The last box primitive carrying each of the two flags; one may carry both.
bool PhotoSubjectManager::FindBoxes(GameObjHandle object, PhotoSubjectBaseData& record)
{
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(object, nullptr);
    // Stops short of index 255: box indices are stored in a byte, where 255 means that no box was
    // found.
    for (unsigned int i = 0; i < count && i < PhotoSubjectBaseData::kNoIndex; ++i) {
        if (gpAPIPhysic->ColPrimGetShape(object, nullptr, i) != COLPRIM_BOX)
            continue;
        const unsigned int flags = gpAPIPhysic->ColPrimCollisionFlagsObjGet(object, nullptr, i);
        if ((flags & kFlagBox1) != 0)
            record.muiBox1 = static_cast<uint8_t>(i);
        if ((flags & kFlagBox2) != 0)
            record.muiBox2 = static_cast<uint8_t>(i);
    }
    return record.muiBox1 != PhotoSubjectBaseData::kNoIndex && record.muiBox2 != PhotoSubjectBaseData::kNoIndex;
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t PhotoSubjectManager::HandleMessage(uint32_t id, void* data)
{
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgLevelLoaded: {
        uint32_t package;
        std::memcpy(&package, data, sizeof(package));
        // Add replaces only objects that register again; without this, one that no longer
        // describes a subject would keep its old record.
        DeletePackage(package);
        RegisterPackage(package);
        return 1;
    }
    case kMsgKillLevel: {
        uint32_t package;
        std::memcpy(&package, data, sizeof(package));
        DeletePackage(package);
        return 1;
    }
    case kMsgGetSubjectList:
        DropKilled();
        *static_cast<SubjectList**>(data) = &mList;
        return 1;
    case kMsgRegisterObject: {
        GameObjHandle object;
        std::memcpy(&object, data, sizeof(object));
        // The object's own package goes into the record, so a subject registered during play also
        // leaves when that package unloads.
        RegisterFromBlocks(object, gpAPIGameObj->GetPackage(object, nullptr));
        return 1;
    }
    case kMsgAddRecord: {
        PhotoSubjectBaseData record;
        std::memcpy(&record, data, sizeof(record));
        // The record arrives as raw bytes, so its zone count is brought within the array's
        // capacity before Add copies it.
        record.mZones.ClampCount();
        Add(record);
        return 1;
    }
    case kMsgRemoveRecord: {
        PhotoSubjectBaseData record;
        std::memcpy(&record, data, sizeof(record));
        Remove(record.mhSubject);
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
