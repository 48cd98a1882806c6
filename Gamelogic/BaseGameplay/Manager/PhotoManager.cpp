/*
 * Keeps the list of photo records in memory and exchanges it with the save slot. Init makes the
 * object known to the save manager and PostInit takes over the saved records, if there is a slot.
 * Messages then add, delete and list photos, or copy the whole list from or into a save record.
 * The entries in use are the first muiCount of the array, without gaps.
 */
#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// A saved count past the entries the record holds reads as all of them.
uint32_t SavedCount(const PhotoManagerSaveData& saved)
{
    // Keeps a damaged or foreign count from leading the loops past the end of mPhotos.
    return saved.muiCount < PhotoManagerSaveData::kPhotoCount ? saved.muiCount : PhotoManagerSaveData::kPhotoCount;
}

} // namespace

BaseObject* GLInstanciatePhotoManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PhotoManager>(args, first, second);
}

PhotoManager::PhotoManager(const BaseArgs* args) : BaseLogic(0, args) {}

PhotoManager::~PhotoManager()
{
    // Pairs with the registration in Init, so the save manager does not keep the handle of a
    // destroyed object.
    SaveDataManager::UnregisterPhotoManager();
}

void PhotoManager::Init()
{
    SaveDataManager::RegisterPhotoManager(GLAPIGameObj::GetGameObj(kSelf, nullptr));
}

void PhotoManager::PostInit()
{
    const PhotoManagerSaveData* saved = SaveDataManager::GetPhotoManagerSaveData();
    if (saved == nullptr)
        return;
    muiCount = static_cast<uint8_t>(SavedCount(*saved));
    for (uint32_t i = 0; i < muiCount; ++i)
        maPhotos[i] = saved->mPhotos[i];
}

void PhotoManager::AddPhoto(const PhotoInfo& photo)
{
    if (muiCount >= kMaxPhotos)
        return;
    // While there is room, a photo whose picture number is already listed replaces that record in
    // place, so its position and the count stay the same.
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (maPhotos[i].muiPicture == photo.muiPicture) {
            maPhotos[i] = photo;
            return;
        }
    }
    maPhotos[muiCount++] = photo;
}

void PhotoManager::DeletePhoto(const PhotoInfo& photo)
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        // Picture and level must both match; a record that shares just one of them is kept.
        if (maPhotos[i].muiPicture != photo.muiPicture || maPhotos[i].muiLevel != photo.muiLevel)
            continue;
        // Moves the later records down by one, which keeps their order: deleting B from A, B, C, D
        // leaves A, C, D.
        for (uint32_t j = i + 1; j < muiCount; ++j)
            maPhotos[j - 1] = maPhotos[j];
        --muiCount;
        return;
    }
}

void PhotoManager::SetLoadedData(const PhotoManagerSaveData& saved)
{
    muiCount = 0;
    const uint32_t count = SavedCount(saved);
    for (uint32_t i = 0; i < count; ++i)
        AddPhoto(saved.mPhotos[i]);
}

// Entries past the count keep what the record held.
void PhotoManager::GetDataToSave(PhotoManagerSaveData& saved) const
{
    BU_ASSERT(muiCount <= kMaxPhotos, "photo count past the entries");
    for (uint32_t i = 0; i < muiCount; ++i)
        saved.mPhotos[i] = maPhotos[i];
    saved.muiCount = muiCount;
}

uint32_t PhotoManager::HandleMessage(uint32_t id, void* data)
{
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgAddPhoto: {
        PhotoInfo photo;
        // Copied bytewise, so the payload needs no alignment but must hold a whole PhotoInfo.
        std::memcpy(&photo, data, sizeof(photo));
        AddPhoto(photo);
        return 1;
    }
    case kMsgDeletePhoto: {
        PhotoInfo photo;
        std::memcpy(&photo, data, sizeof(photo));
        DeletePhoto(photo);
        return 1;
    }
    case kMsgGetPhotos: {
        auto& list = *static_cast<PhotoList_MsgData*>(data);
        // Points at the live array, while the count is a snapshot: after an add or delete the
        // asker has to ask again.
        list.mpEntries = maPhotos;
        list.muiCount = muiCount;
        return 1;
    }
    case kMsgGetDataToSave:
        GetDataToSave(*static_cast<PhotoManagerSaveData*>(data));
        return 1;
    case kMsgSetLoadedData:
        SetLoadedData(*static_cast<const PhotoManagerSaveData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
