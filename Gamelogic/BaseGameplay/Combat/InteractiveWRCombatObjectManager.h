// Lists the props the hero can web-rush to during a fight, and tells one
// listener when a listed prop leaves the list.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/Array.h"

struct BaseArgs;

struct WebRushCombatPropsData {
    GameObjHandle mhProp = kNoGameObjHandle;
    uint32_t muiValue = 0;
};
static_assert(sizeof(WebRushCombatPropsData) == 8);

// A caller's list, filled by the copy request.
struct WebRushCombatPropsList {
    uint32_t muiCapacity;
    uint32_t muiCount;
    WebRushCombatPropsData* mpItems;
};

class InteractiveWRCombatObjectManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxProps = 16;

    static constexpr uint32_t kMsgAddProp = 0x348DA1CD;     // WebRushCombatPropsData
    static constexpr uint32_t kMsgRemoveProp = 0x748D2047;  // WebRushCombatPropsData
    static constexpr uint32_t kMsgCopyProps = 0x89D09719;   // WebRushCombatPropsList
    static constexpr uint32_t kMsgSetListener = 0x7416BB10; // handle
    // To the listener, with the removed prop's record.
    static constexpr uint32_t kMsgPropRemoved = 0x8F122AEB;

    explicit InteractiveWRCombatObjectManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    unsigned int GetPropCount() const { return mProps.GetCount(); }
    const WebRushCombatPropsData& GetProp(unsigned int index) const { return mProps[index]; }
    GameObjHandle GetListener() const { return mhListener; }

    static inline GameObjHandle smhInteractiveWRCombatObjectManager = kNoGameObjHandle;

private:
    enum State_e : uint32_t {
        STATE_NONE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    int FindProp(GameObjHandle prop) const;
    void AddProp(const WebRushCombatPropsData& prop);
    void RemoveProp(const WebRushCombatPropsData& prop);
    void CopyProps(WebRushCombatPropsList& list) const;

    Array<WebRushCombatPropsData> mProps;
    GameObjHandle mhListener = kNoGameObjHandle;
};

BaseObject* GLInstanciateInteractiveWRCombatObjectManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
