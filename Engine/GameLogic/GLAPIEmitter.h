// The Emitter family of the engine API (36 slots): game code drives the
// particle emitters (flags, single particles, kills and resets, emission
// and force-field settings, update frequency, render cameras, sphere tests)
// and the particle types they share. Setters change every designated
// emitter; getters read the first. An emission index past the eight slots,
// or of an empty slot, reads as none.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BUBox;
class BUVector3;
struct APIEmitterField_Base;
struct EmissionParams;
struct EmitterCollideParams;
struct GetObjParams;
struct ParticleTypeDesc;
struct UpdateFrequencyParams;

// clang-format off
#define APIEmitter_SLOTS(S)                                                                                           \
    S(void, AddFlags, (GameObjHandle, GetObjParams*, uint32_t))                                                     \
    S(void, RemoveFlags, (GameObjHandle, GetObjParams*, uint32_t))                                                  \
    S(uint32_t, GetFlags, (GameObjHandle, GetObjParams*))                                                           \
    S(void, ParticleAddFlags, (ResourceHandle, uint32_t))                                                           \
    S(void, ParticleRemoveFlags, (ResourceHandle, uint32_t))                                                        \
    S(uint32_t, ParticleGetFlags, (ResourceHandle))                                                                 \
    S(void, SimulateUpdate, (GameObjHandle, GetObjParams*, uint32_t, float))                                        \
    S(void, KillParticles, (GameObjHandle, GetObjParams*))                                                          \
    S(void, GetParticleTypeDesc, (ResourceHandle, ParticleTypeDesc&))                                               \
    S(void, SetParticleTypeDesc, (ResourceHandle, const ParticleTypeDesc&))                                         \
    S(uint32_t, GetEmissionCount, (GameObjHandle, GetObjParams*))                                                   \
    S(ResourceHandle, GetEmissionParticleType, (GameObjHandle, GetObjParams*, uint32_t))                            \
    S(bool, GetEmissionParams, (GameObjHandle, GetObjParams*, uint32_t, EmissionParams&))                           \
    S(void, SetEmissionParams, (GameObjHandle, GetObjParams*, uint32_t, const EmissionParams&))                     \
    S(void, SetRenderCamMask, (GameObjHandle, GetObjParams*, uint32_t))                                             \
    S(uint32_t, GetRenderCamMask, (GameObjHandle, GetObjParams*))                                                   \
    S(void, AddParticle, (GameObjHandle, GetObjParams*, uint32_t, const BUVector3&))                                \
    S(void, SetUpdateFrequency, (GameObjHandle, GetObjParams*, const UpdateFrequencyParams&))                       \
    S(bool, SetFieldParams, (GameObjHandle, GetObjParams*, uint32_t, const APIEmitterField_Base*))                  \
    S(bool, GetFieldParams, (GameObjHandle, GetObjParams*, uint32_t, APIEmitterField_Base*))                        \
    S(void, SetUpdateFrequencyInitDelays, (GameObjHandle, GetObjParams*, float, float, float))                      \
    S(bool, IsCollidingWith, (GameObjHandle, GetObjParams*, const EmitterCollideParams&))                           \
    S(void, EnableField, (GameObjHandle, GetObjParams*, uint32_t, bool))                                            \
    S(bool, IsFieldEnabled, (GameObjHandle, GetObjParams*, uint32_t))                                               \
    S(uint32_t, GetFieldType, (GameObjHandle, GetObjParams*, uint32_t))                                             \
    S(void, Reset, (GameObjHandle, GetObjParams*, uint32_t))                                                        \
    S(void, ParticleSetCollisionParameters_Deprecated, (ResourceHandle, uint32_t, uint32_t, float, uint32_t))       \
    S(float, GetParticleTypeOpacity_Deprecated, (ResourceHandle))                                                   \
    S(void, SetParticleTypeOpacity, (ResourceHandle, float))                                                        \
    S(float, GetEmissionOpacity, (GameObjHandle, GetObjParams*, uint32_t))                                          \
    S(void, SetEmissionOpacity, (GameObjHandle, GetObjParams*, uint32_t, float))                                    \
    S(void, ParticleSetCollisionParameters, (ResourceHandle, uint32_t, uint32_t, float, float, uint32_t))           \
    S(void, GetEmissionBoundingBox, (GameObjHandle, GetObjParams*, uint32_t, BUBox&))                               \
    S(void, SetEmissionBoundingBox, (GameObjHandle, GetObjParams*, uint32_t, const BUBox&))                         \
    S(float, GetParticleTypeOpacity, (ResourceHandle, float))                                                       \
    S(uint32_t, GetEmissionIndex, (GameObjHandle, GetObjParams*, uint32_t))
// clang-format on
GLAPI_DECLARE_TABLE(APIEmitter, APIEmitter_SLOTS)

inline constexpr char APIEmitterName[] = "Emitter";

class GLAPIEmitter : public GLBaseAPI_t<APIEmitter, APIEmitterName> {
public:
    static constexpr unsigned kPlatformSlotCount = 36;
    static_assert(APIEmitter::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    void InitAPI() override;
};

extern APIEmitter* gpAPIEmitter;
