// A registered game object: its positions and listeners, environment sends,
// obstruction and occlusion per listener, dry level, distance scaling, the
// play history of switch containers on it, and the nodes that keep values
// of their own for it. Shared by reference: the registry holds one, and
// every playing instance or node using it holds another. Audio thread only.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeParameterNodeBase;

// Most listeners of the sound engine.
inline constexpr uint32_t SE_MAX_LISTENERS = 8;
// Most environment sends of one game object.
inline constexpr uint32_t SE_MAX_OBJECT_ENVIRONMENTS = 2;

enum MultiPositionType : uint8_t {
    MultiPositionType_SingleSource = 0,
    MultiPositionType_MultiSources = 1,
    MultiPositionType_MultiDirections = 2,
};

// Where an object is and who hears it.
struct SePositionKeeper {
    SeSoundPosition* m_aPos = nullptr;
    uint16_t m_uNumPos = 0;
    uint8_t m_uListenerMask = 1;
    uint8_t m_eMultiPositionType : 3 = MultiPositionType_SingleSource;
    int8_t m_iListenerIdx : 5 = -1;
};

// A level from 0 to 1 kept in one byte (x 255).
using SePackedZeroToOneValue = uint8_t;

struct SeSwitchHistItem {
    uint32_t LastSwitch;
    uint32_t NumPlayBack;
};

class CSeRegisteredObj {
public:
    explicit CSeRegisteredObj(SeGameObjectID id) : m_GameObjID(id) {}
    CSeRegisteredObj(const CSeRegisteredObj&) = delete;
    CSeRegisteredObj& operator=(const CSeRegisteredObj&) = delete;
    ~CSeRegisteredObj();

    SeGameObjectID ID() const { return m_GameObjID; }
    void AddRef() { ++m_refCount; }
    // Drops one reference; the last one destroys the object: its nodes and
    // the game parameters forget it.
    void Release();

    // Replaces the positions (a new array when the count changes; no
    // memory leaves none), then the type and listener index.
    void SetPosition(const SeSoundPosition* positions, uint16_t count, uint8_t type, int8_t listenerIndex);
    // SE_Fail for more than two values; usable values (an environment with a
    // level above 0) fill the slots in order, the rest are cleared.
    SERESULT SetGameObjectEnvironmentsValues(const SeEnvironmentValue* values, uint32_t count);
    // SE_Fail for a listener above 7; levels are held to [0, 1].
    SERESULT SetObjectObstructionAndOcclusion(uint32_t listener, float obstruction, float occlusion);
    // Remembers a node holding a value of its own for this object; SE_Fail
    // without memory.
    SERESULT SetNodeAsModified(const CSeParameterNodeBase* node);

    // The switch history of a container on this object.
    struct SwitchHistRecord {
        SeUniqueID containerID;
        SeSwitchHistItem item;
    };
    static constexpr uint32_t kSwitchHistGrowBy = 5;

    CSeArray<SeUniqueID>* m_pListModifiedNodes = nullptr;
    SePositionKeeper m_PosKeep;
    SeEnvironmentValue m_EnvironmentValues[SE_MAX_OBJECT_ENVIRONMENTS] = {};
    CSeArray<SwitchHistRecord, kSwitchHistGrowBy> m_SwitchHist;
    SePackedZeroToOneValue m_fObstructionValue[SE_MAX_LISTENERS] = {};
    SePackedZeroToOneValue m_fOcclusionValue[SE_MAX_LISTENERS] = {};
    float m_fDryLevelValue = 1.0f;
    float m_fScalingFactor = 1.0f;
    SeGameObjectID m_GameObjID;
    int32_t m_refCount = 1;

private:
    void FreePositions();
};
