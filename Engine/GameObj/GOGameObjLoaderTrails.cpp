// The loader's part for the motion trails of 3D objects.
#include <algorithm>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Graphics/FX/GRMotionTrailLoadInfo.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// From version 3 on the record has a word at 4; before it the bytes from 8
// on follow the first word directly.
constexpr unsigned kFirstFullVersion = 3;
constexpr uint32_t kRecordSize = 116;
constexpr uint32_t kOldRecordSize = 112;
constexpr unsigned kOffFlags = 0, kOffWord36 = 36, kOffResource = 40, kOffPointCount = 44, kOffBones = 48;
constexpr unsigned kOffOffsets = 64, kOffValue = 112;
// An old record misses the four bytes at 4.
constexpr unsigned kOldShift = 4;
constexpr uint32_t kNone = 0xFFFFFFFFu;

ResourceHandle TrailResource(uint32_t nameCrc)
{
    if (nameCrc == 0 || nameCrc == kNone || gpResourceMgrPtr == nullptr)
        return kNoResourceHandle;
    RZResource* resource = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_MOTION_TRAIL, nameCrc, false);
    if (resource == nullptr)
        return kNoResourceHandle;
    const ResourceHandle handle = resource->GetHandle();
    resource->Release();
    return handle;
}

uint32_t TrailBone(const GOGameObj* object, uint32_t nameCrc)
{
    if (nameCrc == kNone || object->type != GAMEOBJ_3DOBJ)
        return 0;
    const unsigned bone = static_cast<const GO3dObj*>(object)->FindBoneIndexFromCRC(nameCrc);
    return bone == RZHierarchy::kNoBone ? 0 : bone;
}

} // namespace

bool GOGameObjLoader::LoadMotionTrailRecord(const LDChunk& sub, const GOGameObj* object, GRMotionTrailLoadInfo& out)
{
    const bool full = sub.GetVersion() >= kFirstFullVersion;
    // An old record is laid out as a full one: read 4 bytes on, its first
    // word then moved back to 0.
    uint8_t stored[kRecordSize] = {};
    uint8_t* at = full ? stored : stored + kOldShift;
    if (!ReadRecord(sub, at, full ? kRecordSize : kOldRecordSize))
        return false;
    if (!full)
        std::copy_n(at, sizeof(uint32_t), stored);
    out = GRMotionTrailLoadInfo{};
    out.muiFlags = GORecordU32(stored + kOffFlags);
    out.muiWord36 = full ? GORecordU32(stored + kOffWord36) : kNone;
    out.muiResource = TrailResource(GORecordU32(stored + kOffResource));
    out.muiValue = GORecordU32(stored + kOffValue);
    out.muiBoneCount = std::min<uint32_t>(GORecordU32(stored + kOffPointCount), GRMotionTrailLoadInfo::kMaxBones);
    for (unsigned i = 0; i < GRMotionTrailLoadInfo::kMaxBones; ++i) {
        out.mauiBones[i] = TrailBone(object, GORecordU32(stored + kOffBones + 4 * i));
        out.maOffsets[i] = GORecordVector3(stored + kOffOffsets + 12 * i);
    }
    return true;
}
