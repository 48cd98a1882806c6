#include "Engine/Physic/PSRigidBodyGO.h"

#include <cstring>

#include "Engine/Physic/PSColModelStandIn.h"

uint32_t PSRigidBodyGO::GetCollisionFlagsObj() const
{
    return mpColModel != nullptr ? mpColModel->anyObjColMask : 0;
}

uint32_t PSRigidBodyGO::GetDisableCollisionFlags() const
{
    return mpColModel != nullptr ? mpColModel->commonExcludeBits : 0;
}

void PSRigidBodyGO::Copy(const PSRigidBodyGO& source)
{
    muiFlags = source.muiFlags;
    mfInverseMass = source.mfInverseMass;
    miKeyPrimIndex = source.miKeyPrimIndex;
    mKeyPrim.primFlags = source.mKeyPrim.primFlags;
    muiSubRecordCount = source.muiSubRecordCount;
    std::memcpy(mafDistances, source.mafDistances, sizeof mafDistances);
    std::memcpy(mafColModelOrigin, source.mafColModelOrigin, sizeof mafColModelOrigin);
    muiVolumeCount = source.muiVolumeCount;
    muiVolumeVersion = source.muiVolumeVersion;
    mVolumeData = source.mVolumeData;
    mVolumeNames = source.mVolumeNames;
}

unsigned int PSRigidBodyGO::InitCollisionVolumes(unsigned int count, const void* data, unsigned int size,
                                                 unsigned int version, const BUMatrix&, const NameEntry* names,
                                                 unsigned int nameCount)
{
    muiVolumeCount = count;
    muiVolumeVersion = version;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    mVolumeData.assign(bytes, bytes + size);
    mVolumeNames.assign(names, names + nameCount);
    return size;
}
