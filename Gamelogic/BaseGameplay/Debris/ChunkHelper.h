// Breaks a 3D object into debris: one chunk object per sub-model of its
// geometry, copied from a chunk template, placed where the sub-model sits
// and thrown with an impulse computed from a hit. The level-placed object
// only finds the two templates and then kills itself.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct HitData;
class SubModelInfo;

class ChunkHelper : public BaseObject {
public:
    static constexpr uint32_t kDefaultChunkName = 0x4CEBEC5C;
    static constexpr uint32_t kPermanentChunkName = 0x28B9B5DE;

    // Sub-model flags.
    static constexpr uint32_t kSubModelSkip = 0x1;
    static constexpr uint32_t kSubModelPermanent = 0x4;
    static constexpr uint32_t kSubModelPassedOn = 0x8;
    static constexpr uint32_t kSubModelKindShift = 16;
    static constexpr uint32_t kSubModelKindBits = 6;
    // The chunk's physics type without a material-kind bit.
    static constexpr uint32_t kDefaultMaterialKind = 1;

    // Sent to every new chunk (the chunk object's messages).
    static constexpr uint32_t kMsgChunkPhysicType = 0x5966D5C0; // u32 kind
    static constexpr uint32_t kMsgChunkFlagA = 0x9281541A;      // u8
    static constexpr uint32_t kMsgChunkFlagB = 0x4A5A0117;      // u8
    static constexpr uint32_t kMsgChunkThrow = 0xD1A982E0;      // Throw_MsgData, posted

    struct Throw_MsgData {
        float mfForce;
        BXVector3 mvImpulse;
    };
    static_assert(sizeof(Throw_MsgData) == 16);

    explicit ChunkHelper(const BaseArgs* args);

    void Init() override;

    // The impulse a hit gives debris, scaled.
    static BXVector3 CalculateHit(const HitData* hit, float scale);
    // Chunks of the object's sub-models (the running object when none is
    // given; its own geometry for -1). The count made is written when
    // asked; the template named by the hash replaces the default ones.
    static bool CreateSubModelChunk(BXVector3* impulse, float force, unsigned* createdCount, unsigned* templateHash,
                                    bool lightGrid, GameObjHandle* object, ResourceHandle geometry);
    static bool CreateSubModelChunk(BXVector3* impulse, float force, bool lightGrid, GameObjHandle* object,
                                    ResourceHandle geometry);
    static bool HandleCreateSubModelChunk(BXVector3* impulse, float force, unsigned* createdCount,
                                          unsigned* templateHash, bool lightGrid, GameObjHandle* object,
                                          ResourceHandle geometry);
    // The chunk's physics type from the sub-model flags.
    static uint32_t MaterialKind(uint32_t flags);

    static inline GameObjHandle smhDefaultChunk = kNoGameObjHandle;
    static inline GameObjHandle smhPermanentChunk = kNoGameObjHandle;

private:
    static GameObjHandle Template(const SubModelInfo& info, const unsigned* templateHash);
    static void MakeChunk(GameObjHandle source, const SubModelInfo& info, GameObjHandle chunkTemplate,
                          const BXVector3* impulse, float force, bool lightGrid);
};

BaseObject* GLInstanciateChunkHelper(const BaseArgs* args, uint32_t* first, uint32_t* second);
