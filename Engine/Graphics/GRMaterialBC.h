// The platform-independent part of a material: its animations with their
// name index, and the text style of a 3D-text material. Materials are
// shared through a table from their 64-bit key; loading and releasing are
// serialised by one lock.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUMTHash.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Resources/ResourceHandle.h"

class BUStream;
class GRMaterial;
class GRMaterialAnimation;
class LDChunk;
class RZResource;

class GRMaterialBC : public GRDelayedDeletion {
public:
    static constexpr unsigned kTableBuckets = 1021;
    static constexpr unsigned kTableEntryPage = 2048;
    using MaterialTable = BUMTHash<unsigned long long, GRMaterial*, kTableEntryPage>;
    // Index flags bit 0: the index array is the material's own.
    static constexpr uint32_t kIndexOwned = 0x1;

    struct MatAnimIndexEntry {
        uint32_t muiNameId;
        uint32_t muiAnimIndex;
    };

    // The table and its first entry page; StaticRelease gives them back.
    static void StaticInit();
    static void StaticRelease();

    // The animation index of the name id, or -1.
    int FindMatAnimIndexFromCRC(unsigned int nameId) const;
    // The text style of a 3D-text material; an invalid handle clears it.
    void SetTextStyle(ResourceHandle handle);
    RZResource* GetTextStyle() const { return mpTextStyle != nullptr ? mpTextStyle->mpStyle : nullptr; }
    // The text data (made by the first text style set) also carries the
    // text's vertical offset; without it the offset reads 0 and is not set.
    bool HasTextData() const { return mpTextStyle != nullptr; }
    float GetTextOffsetY() const { return mpTextStyle != nullptr ? mpTextStyle->mfOffsetY : 0.0f; }
    void SetTextOffsetY(float offset)
    {
        if (mpTextStyle != nullptr)
            mpTextStyle->mfOffsetY = offset;
    }

    uint32_t GetAnimationCount() const { return muiAnimationCount; }
    GRMaterialAnimation* GetAnimation(uint32_t index) const
    {
        return index < muiAnimationCount ? mapAnimations[index] : nullptr;
    }
    uint16_t GetIndexEntryCount() const { return musIndexEntries; }

    static MaterialTable* spMaterialList;
    // Serialises every load and release of a material; taken before a bucket's lock.
    static BUCriticalSection sMaterialListCritical;

protected:
    GRMaterialBC() = default;
    ~GRMaterialBC() override;

    // The animation index and the animations of a material chunk.
    bool LoadAnimationIndex(LDChunk& chunk, BUStream& stream);
    void LoadAnimations(LDChunk& chunk, BUStream& stream);
    void DeleteAnimations();

private:
    struct TextStyleHolder {
        int32_t miCounts[2] = {1, 1};
        RZResource* mpStyle = nullptr;
        float mfOffsetY = 0.0f;
    };

    GRMaterialAnimation** mapAnimations = nullptr;
    uint32_t muiAnimationCount = 0;
    MatAnimIndexEntry* mpAnimIndex = nullptr;
    uint16_t musIndexEntries = 0;
    uint16_t musIndexEntries2 = 0;
    uint32_t muiIndexFlags = kIndexOwned;
    TextStyleHolder* mpTextStyle = nullptr;
};
