// A level zone into which the hero may not web rush: the web-rush selector
// and the web-rush target managers ask whether a landing point, or the hero
// himself, lies in an enabled zone and discard the candidate when it does.
// The zones' handles are kept in one list, in the order they were enabled.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;
struct ActionContext;
struct BaseArgs;

class AntiWebRushZone : public BaseLogic {
public:
    static constexpr unsigned int kMaxZones = 5;
    static constexpr uint32_t kActionEnable = BaseLogic::kActionActivate;
    static constexpr uint32_t kActionDisable = BaseLogic::kActionDeactivate;

    explicit AntiWebRushZone(const BaseArgs* args);
    ~AntiWebRushZone() override;

    void PostInit() override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Whether the point (the hero's position when null) lies in an enabled
    // zone; the zones are asked in list order.
    static bool IsInZone(const BXVector3* point);
    // Adds the zone unless it is listed or the list is full; a sixth zone
    // is never listed.
    static void Register(GameObjHandle zone);
    // Removes the zone, the last one taking its place.
    static void Unregister(GameObjHandle zone);

    static inline StaticArray<GameObjHandle, kMaxZones> smRegisteredZones;
};

BaseObject* GLInstanciateAntiWebRushZone(const BaseArgs* args, uint32_t* first, uint32_t* second);
