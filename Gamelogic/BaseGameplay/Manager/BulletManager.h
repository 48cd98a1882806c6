// Pools of bullet objects, one per bullet type, copied in advance from the
// type's template so that nothing is created when a shooter fires. Shooters
// register the type they use with the number of bullets they want; pools
// grow in the post-logic pass and go when their last user unregisters.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class BulletManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgRegisterBullet = 0x0D01622C;   // RegisterBullet_MsgData
    static constexpr uint32_t kMsgUnregisterBullet = 0xA58926C4; // u32 template name hash
    static constexpr uint32_t kMsgWake = 0x120284A1;
    // Asked of every new bullet; 1 means it is ready for the pool.
    static constexpr uint32_t kMsgBulletReady = 0xF8AC8996;
    static constexpr uint32_t kBulletReadyAnswer = 1;

    static constexpr uint32_t kTypeSlots = 32;
    static constexpr uint32_t kMaxBulletTypes = kTypeSlots - 1;
    static constexpr uint32_t kMaxBulletsPerType = 60;
    static constexpr uint32_t kNoTemplate = 0xFFFFFFFF;

    enum State_e : uint32_t { STATE_IDLE = 0, STATE_ACTIVE, STATE_COUNT };

    struct RegisterBullet_MsgData {
        uint32_t muiTemplateHash;
        uint32_t muiCount;
    };

    explicit BulletManager(const BaseArgs* args);
    ~BulletManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The type's slot, or -1 when it is not listed.
    static int FindType(uint32_t templateHash);

    // Parallel tables, one entry per listed bullet type.
    static inline uint32_t mpuiCRCList[kTypeSlots];
    static inline GameObjHandle* mppGameObjHandleList[kTypeSlots];
    static inline uint32_t mpuiBulletCount[kTypeSlots];
    static inline uint32_t mpuiWantedBulletCount[kTypeSlots];
    static inline int32_t mpiRefCount[kTypeSlots];
    // The next bullet to hand out, kept for the users of the pool.
    static inline uint32_t mpuiNextBulletIdx[kTypeSlots];
    static inline uint32_t muiBulletTypeCount = 0;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    static void ClearTables();
    static void ClearType(uint32_t type);
    void InternalRegisterBullet(uint32_t templateHash, uint32_t count);
    void UnregisterBullet(uint32_t templateHash);
    // Grows the type's pool to the wanted count; false when a new bullet
    // was refused, after killing the bullets made in this pass.
    static bool GrowPool(uint32_t type);
    static void DestroyPool(uint32_t type);
    void PostLogic(float dt);
    // One pass over every type; false when it ended early.
    static bool RunPass();
};

BaseObject* GLInstanciateBulletManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
