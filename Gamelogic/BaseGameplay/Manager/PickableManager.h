// Collectibles lying in the level: each update the registered objects are
// checked against the hero's aim point, and one within the pick-up radius
// with a clear line is told it was picked up and leaves the list. The
// manager also switches a golden halo on or off for all of them, and drops
// those of a package that unloads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

struct PickableObjectData {
    // flags: the object moves, its position is read again each update.
    static constexpr uint32_t kFlagMoves = 0x1;

    BXVector3 mPosition;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiFlags = 0;
};

class PickableManager : public BaseObject {
public:
    static constexpr uint32_t kMsgRegisterObject = 0x1FBFF9B5; // RegisterObject_MsgData
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPackageUnloaded = 0x9AF5DEA6; // u32 package
    static constexpr uint32_t kMsgHaloOn = 0xAE768DB0;
    static constexpr uint32_t kMsgHaloOff = 0xCE2FF3AD;
    // To a collected object, with the value argument.
    static constexpr uint32_t kMsgPickedUp = 0x30867869;

    static constexpr size_t kRadiusOffset = 12;
    static constexpr size_t kValueOffset = 16;
    static constexpr size_t kHaloOffset = 24;

    static constexpr uint32_t kMaxObjects = 64;
    // The hero's aim bone in the player record.
    static constexpr uint32_t kHeroAimBone = 3;
    // The line of sight starts this high above the object.
    static constexpr float kfRayRise = 0.3f;

    enum State_e : uint32_t { STATE_ASLEEP = 0, STATE_AWAKE, STATE_COUNT };

    struct RegisterObject_MsgData {
        GameObjHandle mhObject;
        uint32_t muiFlags;
    };

    explicit PickableManager(const BaseArgs* args);
    ~PickableManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Something lies on the line from the object up to the hero's point;
    // the hero's own body, around that point, does not count.
    static bool IsBlocked(const BXVector3& objectPos, const BXVector3& heroPoint,
                          GameObjHandle hero = kNoGameObjHandle);

    const PickableObjectData& GetSlot(uint32_t slot) const { return maObjects[slot]; }
    uint32_t GetObjectCount() const { return muiObjectCount; }

    static inline GameObjHandle smhMyID = kNoGameObjHandle;

private:
    void Register(const RegisterObject_MsgData& registration);
    void DropPackage(unsigned int package);
    void SetHaloOn();
    static void SetHaloOff(GameObjHandle object);
    void Collect(PickableObjectData& slot);
    void Wake();
    void Sleep();
    void Update(float dt);

    PickableObjectData maObjects[kMaxObjects];
    uint32_t muiObjectCount;
};

BaseObject* GLInstanciatePickableManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
