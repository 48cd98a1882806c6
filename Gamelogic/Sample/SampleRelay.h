// A level object of the machinery fixture that stands in for the game
// objects its gameplay managers hear from but that are not written yet (a
// pickable, an area attack's source, the photo mode's judging): on its
// cue (one message it receives, or any action fired at it) it sends one
// message to the object it names, with a payload written in its record.
// Payload words listed as names are sent as the handles of those objects.
// It also counts every message of the game's own it receives, so a run
// can show what reached it.
//
// Its record: +12 u32 cue (a message id; kCueAction: any action; the
// after-set-up message kCueStart fires it once the package is set up),
// +16 u32 target name hash (-1: none), +20 u32 message id, +24 u32 array
// of payload words, +28 u32 array of indices of payload words that are
// object names (kSelfName: its own object), +32 u32 fire only once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleRelay : public BaseLogic {
public:
    static constexpr size_t kCueOffset = 12;
    static constexpr size_t kTargetOffset = 16;
    static constexpr size_t kMessageOffset = 20;
    static constexpr size_t kPayloadOffset = 24;
    static constexpr size_t kNamedWordsOffset = 28;
    static constexpr size_t kOnceOffset = 32;

    static constexpr uint32_t kCueAction = 0xFFFFFFFFu;
    static constexpr uint32_t kCueStart = 0x0FD4B3F6;
    static constexpr uint32_t kSelfName = 0x80000001u;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Room for the largest record a manager takes by pointer.
    static constexpr uint32_t kMaxPayloadWords = 256;

    explicit SampleRelay(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Fire();
    uint32_t GetFiredCount() const { return muiFired; }
    // Messages received that are the game's own (not the engine's small
    // numbered ones, nor its cue).
    uint32_t GetReceivedCount() const { return muiReceived; }
    uint32_t GetLastReceived() const { return muiLastReceived; }

private:
    uint32_t Arg(size_t offset, uint32_t fallback) const;

    uint32_t muiFired = 0;
    uint32_t muiReceived = 0;
    uint32_t muiLastReceived = 0;
};
