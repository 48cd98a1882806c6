// The objects enemies can see besides the hero: a short static list that the
// enemies' vision reads directly, filled through EnemyUtil and emptied on a
// level respawn.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

namespace Enums {

enum DetectableType_e : uint32_t {
    DETECTABLETYPE_DEADBODY = 0,
    DETECTABLETYPE_1 = 1,
    // An enemy in a synchronised fight with the hero counts as the hero.
    DETECTABLETYPE_SYNCFIGHT = 2,
};

} // namespace Enums

struct DetectableObject {
    GameObjHandle mhObject = kNoGameObjHandle;
    Enums::DetectableType_e meType = Enums::DETECTABLETYPE_DEADBODY;
    // The bone to look at (255: the object's position).
    uint8_t muiBone = 0;
};

class DetectionManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxDetectables = 8;
    static constexpr GameObjHandle kSelf = 0x80000001;

    static constexpr uint32_t kMsgRegisterDetectable = 0xA0D4F0AE;   // DetectableObject
    static constexpr uint32_t kMsgUnregisterDetectable = 0xEFDB85FC; // handle
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgClear = 0x7ED4BFB3;
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    explicit DetectionManager(const BaseArgs* args);
    ~DetectionManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Appends the record (nothing when the list is full; no duplicate check),
    // or posts it to the manager outside the single-threaded part.
    static void RegisterDetectable(const DetectableObject& record);
    // Removes the object's first record (the last one takes its place), or
    // posts the removal; kSelf stands for the caller's own object.
    static void UnregisterDetectableObj(GameObjHandle object);

    static inline StaticArray<DetectableObject, kMaxDetectables> smDetectableArray;
    static inline GameObjHandle smhDetectionManager = kNoGameObjHandle;

private:
    static void Append(const DetectableObject& record);
    static void Remove(GameObjHandle object);
};

BaseObject* GLInstanciateDetectionManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
