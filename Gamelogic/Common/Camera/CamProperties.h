// The property record of one lens: fourteen priority entries for each of
// field of view, near and far clip distance. Priority 0 holds the lens
// defaults; the highest set entry wins, and the lens moves toward it at the
// rate that makes the change last the request's blend-in time. A withdrawn
// request hands over to the next lower one over its blend-out time; a
// request with a duration withdraws itself.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"

struct CamPropertySet;
struct CamPropertySetData;

class CamProperties {
public:
    static constexpr uint32_t kPriorityCount = Enums::CAMERA_PRIORITY_COUNT;
    // The defaults' entry: never set or cleared by a request.
    static constexpr uint32_t kDefaultPriority = 0;
    // A property this close to its target has arrived.
    static constexpr float kReachedEpsilon = 1e-6f;

    CamProperties(GameObjHandle lens, float fov, float nearClip, float farClip);
    ~CamProperties();
    CamProperties(const CamProperties&) = delete;
    CamProperties& operator=(const CamProperties&) = delete;

    // Requests naming a property or priority outside the tables are refused.
    static bool IsInTable(uint32_t property, uint32_t priority);

    // True when applied.
    bool SetProperty(const CamPropertySetData& request);
    bool ClearProperty(const CamPropertySet& entry);
    const CamPropertyData& GetActivePropertySettings(CamProperties_e property) const;
    // Every property blends to its active value over t seconds (0: jumps).
    void RestoreSettings(float t);
    // True when the lens object no longer exists: the record must go.
    bool IsLensGone() const;
    // Moves the lens and counts timed requests down; true while busy.
    bool Update(float dt);

    GameObjHandle GetLens() const { return mhLens; }
    const CamPropertyData& GetEntry(CamProperties_e property, uint32_t priority) const
    {
        return maEntries[property][priority];
    }
    bool IsChanged(CamProperties_e property) const { return mabChanged[property] != 0; }
    int32_t GetTimedCount() const { return miTimedCount; }

    // The engine's current value of a property of a lens.
    static float GetValue(GameObjHandle lens, CamProperties_e property);

private:
    static void SetValue(GameObjHandle lens, CamProperties_e property, float value);
    CamPropertyData& Active(CamProperties_e property);
    void UpdateProperty(CamProperties_e property, float dt);
    void CountDown(float dt);

    CamPropertyData maEntries[CAMPROPERTY_COUNT][kPriorityCount];
    uint8_t mabChanged[CAMPROPERTY_COUNT];
    // Entries with a duration.
    int32_t miTimedCount = 0;
    GameObjHandle mhLens;
};
