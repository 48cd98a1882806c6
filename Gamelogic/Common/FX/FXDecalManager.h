// The level's decal manager: turns CreateDecal requests into engine decals
// on whatever surface lies under the requested transform. The texture is
// chosen by the surface type found there; up to three groups (one per
// texture) keep the ten newest decals each, which age, then fade out or
// wait until unseen, and go. A group whose last decal goes is destroyed.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix4;

// The textures for one surface type (0: the default set).
struct FXDecalSurfaceArgs : BaseArgs {
    uint32_t muiSurfaceType;
    GLArgArray<uint32_t> maTextures;
};

struct FXDecalArgs : BaseArgs {
    float mfLifeMin;
    float mfGroupParamB;
    float mfGroupParamA;
    float mfSizeMin;
    // Above the transform's position where the projection starts; 0: no decal.
    float mfHeight;
    GLArgBlockArray<FXDecalSurfaceArgs> maSurfaces;
    uint32_t muiGroupFlag;
    float mfRotationMin;
    float mfRotationMax;
    float mfSizeMax;
    float mfFadeDuration;
    // When the life ends, wait until out of view, then go without fading.
    uint32_t muiWaitUntilUnseen;
    // 0: a permanent decal.
    float mfLifeMax;
    float mfOpacityMin;
    float mfOpacityMax;
    // Below the transform's position where the projection ends.
    float mfDepth;
};

struct FXDecalData {
    static constexpr uint32_t kFree = 0xFFFFFFFFu;
    static constexpr float kPermanent = -1.0f;

    uint32_t muiId;
    float mfLife;
    float mfFadeDuration;
    float mfFadeRemaining;
    float mfOpacity;
    BXVector3 mPosition;
    uint8_t mucWaitUntilUnseen;
};

struct FXDecalGroup {
    static constexpr uint32_t kSlots = 10;

    ResourceHandle mhTexture;
    uint32_t muiEngineGroup;
    uint32_t muiLiveCount;
    uint32_t muiNext;
    FXDecalData maDecals[kSlots];

    // Free: no texture, no engine group, every slot free.
    void Reset();
};

// Payload of CreateDecal: sent, never posted. The manager rewrites the
// transform's second row and position.
struct FXCreateDecal_MsgData {
    const FXDecalArgs* mpArgs;
    BXMatrix4* mpTransform;
};

class FXDecalManager : public BaseLogic {
public:
    static constexpr uint32_t kObjectName = 0x2657BB02;
    static constexpr uint32_t kMsgCreateDecal = 0x859C5CD7;
    static constexpr uint32_t kMsgClear = 0xF53A33FA;
    static constexpr uint32_t kGroups = 3;
    // GetSurfaceEnv when the ray meets nothing.
    static constexpr uint32_t kNoSurface = 16;

    explicit FXDecalManager(const BaseArgs* args);
    ~FXDecalManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void DecalCalculation(const FXDecalArgs* args, BXMatrix4* transform);
    // The surface type 0 to 15 under the transform, or kNoSurface.
    unsigned GetSurfaceEnv(BXMatrix4* transform);
    void UpdateDecals(float dt);

    const FXDecalGroup& GetGroup(uint32_t index) const { return maGroups[index]; }

    static GameObjHandle smhFXDecalManager;

private:
    enum State_e : uint32_t { STATE_UPDATE = 0, STATE_COUNT = 1 };

    // The texture hash for the surface, or 0 when the request ends.
    static bool PickTexture(const FXDecalArgs& args, unsigned surface, uint32_t& hash);
    // The group holding the texture, else a free one given it; null when
    // every group holds another texture.
    FXDecalGroup* GroupFor(const FXDecalArgs& args, ResourceHandle texture);
    void RemoveDecal(FXDecalGroup& group, FXDecalData& decal);
    void DestroyGroup(FXDecalGroup& group);
    void ClearAll();

    FXDecalGroup maGroups[kGroups];
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateFXDecalManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
