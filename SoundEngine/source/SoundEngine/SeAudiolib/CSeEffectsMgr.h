// The registry that creates plug-ins by id, the allocators plug-ins take
// their memory from, and the contexts through which they reach the engine.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeEffectContextBase.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePBI;
class CSeVPLMixBusNode;

// Plug-in memory from one pool, 16-byte aligned.
class SeFXMemAlloc : public SE::ISePluginMemAlloc {
public:
    void* Malloc(uint32_t size) override;
    void Free(void* block) override;

    SeMemPoolId m_poolId = SE_INVALID_POOL_ID;

    // The default pool (parameter objects of effect nodes).
    static SeFXMemAlloc m_instanceUpper;
    // The lower engine's pool (plug-ins and parameter clones of voices and
    // buses).
    static SeFXMemAlloc m_instanceLower;
};

class CSeEffectsMgr {
public:
    // SE_Fail for an id already registered or no memory, SE_InvalidParameter
    // without a create function.
    static SERESULT RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                   SeCreatePluginCallback create, SeCreateParamCallback createParams);
    // out = a new plug-in of the registered id; SE_Fail (out null) when the
    // id is unknown or the plug-in is not made.
    static SERESULT Alloc(SE::ISePluginMemAlloc* allocator, uint32_t pluginID, SE::ISePlugin*& out);
    // out = new parameters of the id; success with null when the plug-in has
    // no parameters.
    static SERESULT AllocParams(SE::ISePluginMemAlloc* allocator, uint32_t pluginID, SE::ISePluginParam*& out);
    static void Term();
    // Plug-ins registered now.
    static uint32_t NumRegistered() { return m_uNumFX; }

    struct EffectTypeRecord {
        uint32_t uPluginID;
        SeCreatePluginCallback pCreateFunc;
        SeCreateParamCallback pCreateParamFunc;
    };

private:
    static const EffectTypeRecord* Find(uint32_t pluginID);

    static EffectTypeRecord* m_RegisteredFXList;
    static uint32_t m_uNumFX;
    static uint32_t m_uFXCapacity;
};

// What an effect plug-in on an environmental bus sees of it.
class CSeBusFXContext : public CSeEffectContextBase {
public:
    CSeBusFXContext(CSeVPLMixBusNode* busFX, uint32_t fxIndex, SeUniqueID envID, int8_t auxBusID)
        : CSeEffectContextBase(fxIndex), m_pBusFX(busFX), m_EnvID(envID), m_AuxBusID(auxBusID)
    {}

    CSeVPLMixBusNode* m_pBusFX;
    SeUniqueID m_EnvID;
    // The DSP auxiliary bus the effect attaches to.
    int8_t m_AuxBusID;
};

// What a source plug-in sees of the instance it plays for.
class CSeSourceFXContext : public SE::ISeSourcePluginContext {
public:
    explicit CSeSourceFXContext(CSePBI* pbi) : m_pContext(pbi) {}
    ~CSeSourceFXContext() override { m_pContext = nullptr; }

    uint16_t GetNumLoops() const override;
    SePlayingID GetPlayingID() const override;

    CSePBI* m_pContext;
};
