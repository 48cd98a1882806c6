// Owns the off-screen texture that the photo mode borrows: lends it by
// kind and takes it back.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/DynamicTextureHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class DynamicTextureManager : public BaseLogic {
public:
    static constexpr uint32_t kCapacity = 1;
    static constexpr uint16_t kTextureWidth = 512;
    static constexpr uint16_t kTextureHeight = 256;
    static constexpr uint8_t kTextureKind = 0;
    static constexpr DynamicTextureHandle kNoTexture = kNoDynamicTexture;

    static constexpr uint32_t kMsgLend = 0x2E63D909;    // LendRequest
    static constexpr uint32_t kMsgRelease = 0x6F5888FE; // DynamicTextureHandle

    // Lend request: the texture handle and its size are written back when
    // a texture of the kind is free; otherwise the record is left as sent.
    struct LendRequest {
        DynamicTextureHandle mhTexture;
        uint8_t muiKind;
        uint16_t muiWidth;
        uint16_t muiHeight;
    };

    struct TextureRecord {
        DynamicTextureHandle mhTexture;
        uint8_t muiKind;
        uint8_t mbInUse;
        uint16_t muiWidth;
        uint16_t muiHeight;
    };

    static inline GameObjHandle smhDynamicTextureManager = kNoGameObjHandle;

    explicit DynamicTextureManager(const BaseArgs* args);
    ~DynamicTextureManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void ReleaseDynamicTextureHandle(DynamicTextureHandle texture);

    const StaticArray<TextureRecord, kCapacity>& GetTextures() const { return mTextures; }

private:
    void DestroyTextures();
    void Lend(LendRequest& request);
    void Release(DynamicTextureHandle texture);

    StaticArray<TextureRecord, kCapacity> mTextures;
};

BaseObject* GLInstanciateDynamicTextureManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
