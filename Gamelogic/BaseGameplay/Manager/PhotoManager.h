// The pictures the player has taken, each a picture number (the file index
// the file manager stored it under) with the level it was taken in, in the
// order they were added, for the photo gallery. The list is kept in the
// current save slot through the save data manager.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

struct BaseArgs;

class PhotoManager : public BaseLogic {
public:
    using PhotoInfo = PhotoManagerSaveData::PhotoInfo;
    static constexpr uint32_t kMaxPhotos = PhotoManagerSaveData::kPhotoCount;

    // The name hash others find the manager by.
    static constexpr uint32_t kName = 0x99E3DE43;

    static constexpr uint32_t kMsgAddPhoto = 0x8159B5BF;    // PhotoInfo
    static constexpr uint32_t kMsgDeletePhoto = 0x8190CC31; // PhotoInfo
    static constexpr uint32_t kMsgGetPhotos = 0xA351FDB1;   // PhotoList_MsgData out
    // Payload: the slot's record.
    static constexpr uint32_t kMsgGetDataToSave = 0xCD8E0157;
    static constexpr uint32_t kMsgSetLoadedData = 0x43896F07;

    struct PhotoList_MsgData {
        const PhotoInfo* mpEntries;
        uint32_t muiCount;
    };

    explicit PhotoManager(const BaseArgs* args);
    ~PhotoManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetCount() const { return muiCount; }
    const PhotoInfo& GetPhoto(uint32_t index) const { return maPhotos[index]; }

private:
    // While fewer than 30 are kept: the entry with the same number takes the
    // level, or the pair is appended.
    void AddPhoto(const PhotoInfo& photo);
    void DeletePhoto(const PhotoInfo& photo);
    void SetLoadedData(const PhotoManagerSaveData& saved);
    void GetDataToSave(PhotoManagerSaveData& saved) const;

    PhotoInfo maPhotos[kMaxPhotos];
    uint8_t muiCount = 0;
};

BaseObject* GLInstanciatePhotoManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
