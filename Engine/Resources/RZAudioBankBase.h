// A sound bank of a package (types 10 and 38): the bank image goes to the
// sound engine when the resource loads and is freed at once; the bank's
// audio events are registered with the sound-bank manager and made into
// event resources; its extra headers and state sample lists go to the
// sound-bank manager too. Unloading undoes all of it.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResource.h"

struct ADSndAudioEvent;

class RZAudioBankBase : public RZResource {
public:
    static constexpr uint32_t kNoDopplerId = 0xFFFFFFFFu;
    static constexpr float kDefaultDopplerSetting = 1.0f;
    // Header version from which the second doppler setting is written.
    static constexpr unsigned short kDopplerSettingVersion = 6;
    // The bank's data lies this far after its package record's offset.
    static constexpr uint32_t kDataOffsetBias = 124;
    // A radius of 0 in the file stands for no limit.
    static constexpr float kNoRadius = 1.0e18f;
    static constexpr unsigned int kImageAlign = 32;

    RZAudioBankBase(unsigned int type, unsigned int nameCRC) : RZResource(type, nameCRC, false) {}
    ~RZAudioBankBase() override;

    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    uint32_t GetDataOffset() const { return muiDataOffset; }
    uint32_t GetImageSize() const { return muiImageSize; }
    // The package whose file holds the bank's data (all ones when none).
    uint32_t GetPackage() const { return muiPackage; }
    uint32_t GetEventCount() const { return muiEventCount; }
    const ADSndAudioEvent* GetEvent(uint32_t index) const;

    // Next bank of the sound-bank manager's bank hash (the manager's).
    RZAudioBankBase* mpNextBank = nullptr;

private:
    bool ReadHeader(LDChunk& header, BUStream& stream);
    bool ReadEvent(LDChunk& header, BUStream& stream, ADSndAudioEvent& event);
    void ReadSubChunk(LDChunk& sub, BUStream& stream);
    void ReadImage(const LDChunk& sub, BUStream& stream);
    void RememberExtraHeader(uint32_t id);
    void FreeEvents();

    uint32_t muiDataOffset = 0;
    uint32_t muiImageSize = 0;
    uint32_t muiPackage = 0xFFFFFFFFu;
    uint32_t muiEventCount = 0;
    ADSndAudioEvent* mpEvents = nullptr;
    // The extra headers this bank loaded, unloaded with it.
    uint32_t* mpExtraHeaderIds = nullptr;
    uint32_t muiExtraHeaderCount = 0;
    uint32_t muiExtraHeaderCapacity = 0;
    // Whether the sound engine and the manager hold this bank.
    bool mbRegistered = false;
};
