// The light object with its pool: loading from its type record,
// registration with the clipping service and the light lists, copies.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/3ds/GOLightImp.h"

class GOLight : public GOLightImp {
    BU_DECLARE_POOL(GOLight, 16)

public:
    // Clip entry kinds of point, spot and projector lights.
    static constexpr GRClipObjType_e kClipKindPoint = static_cast<GRClipObjType_e>(7);
    static constexpr GRClipObjType_e kClipKindSpot = static_cast<GRClipObjType_e>(8);
    static constexpr GRClipObjType_e kClipKindProjector = static_cast<GRClipObjType_e>(9);

    explicit GOLight(unsigned nameCrc) : GOLightImp(nameCrc) {}
    ~GOLight() override;

    // Applies the light type record; the name is not used.
    void Load(const CMChunkGOLight& record, const char* name);
    void NotifyUpdateFrame() override;
    void Register() override;
    void Unregister(bool arg) override;
    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;

private:
    void LoadTextures(const CMChunkGOLight& record);
    void LoadSettings(const CMChunkGOLight& record);
    void CopySettingsTo(GOLight& copy) const;
    void AcquireTextureData();
    void ReleaseTextureData();
    void JoinLists();
    void LeaveLists();

    // The textures' discardable data is held while registered.
    bool mbTextureDataHeld = false;
};
