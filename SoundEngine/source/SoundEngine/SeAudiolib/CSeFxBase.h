// An effect definition: the plug-in it names, that plug-in's parameter
// object made from the bank's parameter block, the media the effect needs
// by slot, and the game-parameter curves that drive its parameters. Shared
// definitions and per-object ones differ only in their index, so reference
// counts are kept under the lock of the kind's index: the bank thread makes
// and releases definitions while the audio thread holds references.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/CSeKeyArray.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBodyReader;
class CSeRegisteredObj;
class ISeRTPCSubscriber;

// No plug-in named.
inline constexpr uint32_t SE_INVALID_PLUGIN_ID = UINT32_MAX;

class CSeFxBase : public CSeIndexable {
public:
    static constexpr uint32_t kMediaGrowBy = 8;
    static constexpr uint32_t kRTPCSubsGrowBy = 2;

    // One game parameter driving one plug-in parameter through a curve.
    struct RTPCSubs {
        SeUniqueID RTPCID;
        SeUniqueID RTPCCurveID;
        SeRTPC_ParameterID ParamID;
        // The curve: owned points, their count and scaling (a plain record,
        // as the array moves its entries as bytes).
        struct {
            SeRTPCGraphPoint* m_pArrayGraphPoints;
            uint32_t m_ulArraySize;
            SeCurveScaling m_eScaling;
        } ConversionTable;
    };
    using SeMediaMap = CSeKeyArray<uint32_t, SeUniqueID, kMediaGrowBy>;
    using RTPCSubsArray = CSeArray<RTPCSubs, kRTPCSubsGrowBy>;

    explicit CSeFxBase(SeUniqueID id) : CSeIndexable(id) {}
    // Frees the curves, the arrays and terminates the parameter object.
    ~CSeFxBase() override;

    // The item body: id, plug-in id, parameter block, media, curves. A
    // short body or a count that does not fit what is left fails with
    // SE_Fail; a failing parameter object's Init gives its result.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);
    // Replaces the plug-in and its parameter object (the old one terminated).
    void SetFX(uint32_t pluginID, SE::ISePluginParam* param);
    // Replaces any subscription of the parameter and curve; points copied
    // (none kept when they cannot be).
    void SetRTPC(SeUniqueID rtpcID, SeRTPC_ParameterID paramID, SeUniqueID curveID, SeCurveScaling scaling,
                 const SeRTPCGraphPoint* points, uint32_t count);
    void UnsetRTPC(SeRTPC_ParameterID paramID, SeUniqueID curveID);
    // Every curve subscribed for the subscriber and game object (null: all).
    void SubscribeRTPC(ISeRTPCSubscriber* subscriber, CSeRegisteredObj* gameObj) const;
    // The same for a clone of the parameter object, made for a voice or a
    // bus: game parameters then drive the plug-in's parameters.
    void SubscribeRTPC(SE::ISePluginParam* params, CSeRegisteredObj* gameObj) const;

    // The media id of a slot, 0 when none.
    SeUniqueID GetMediaID(uint32_t slot) const;

    uint32_t m_FXID = SE_INVALID_PLUGIN_ID;
    SE::ISePluginParam* m_pParam = nullptr;
    SeMediaMap m_media;
    RTPCSubsArray m_rtpcsubs;

private:
    SERESULT ReadRTPCs(CSeBodyReader& reader);
    void SubscribeAll(const void* subscriber, CSeRegisteredObj* gameObj, SubscriberType type) const;
};

// What a bus hands out for one effect slot: the definition with a
// reference the descriptor owns, and whether the slot is bypassed.
struct SeFXDesc {
    SeFXDesc() = default;
    SeFXDesc(const SeFXDesc&) = delete;
    SeFXDesc& operator=(const SeFXDesc&) = delete;
    ~SeFXDesc() { Set(nullptr); }
    // Takes over a reference already taken on fx; releases the previous one.
    void Set(CSeFxBase* fx)
    {
        if (pFx)
            pFx->Release();
        pFx = fx;
    }

    CSeFxBase* pFx = nullptr;
    bool bIsBypassed = false;
};
