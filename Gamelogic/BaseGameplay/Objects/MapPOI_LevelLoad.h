// A map point that starts a mission: it sets the checkpoint and the level
// section and hands over to level streaming. A completed mission shows its
// completed icon and offers more information.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_AnimatedDescription.h"

class MapPOI_LevelLoad : public MapPOI_AnimatedDescription {
public:
    // Block array with one element {u32 level section, u32 checkpoint index}.
    static constexpr uint32_t kArgCheckpoint = kArgAnimatedKindFirst;
    static constexpr uint32_t kArgCompletionBit = kArgAnimatedKindFirst + 4; // u32
    static constexpr uint32_t kArgMoreInfoId = kArgAnimatedKindFirst + 8;    // u32
    static constexpr uint32_t kCheckpointSection = 12;
    static constexpr uint32_t kCheckpointIndex = 16;
    static constexpr uint32_t kLastTaskBit = 63;

    // The more-information page, opened with the point's MoreInfoId.
    static constexpr uint32_t kMoreInfoName = 0xFC441970u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    // The in-game menu sounds; the start sound is the fifth field.
    static constexpr uint32_t kSoundBlockName = 0xDF6560A4u;
    static constexpr uint32_t kSoundBlockType = 0xC02324E1u;
    static constexpr uint32_t kSoundStart = 28;
    static constexpr uint32_t kSoundKey = 255;
    static constexpr uint32_t kCompletedFlowType = 1;

    explicit MapPOI_LevelLoad(const BaseArgs* args);

    bool HasBeenCompleted() const override;
    bool HasMoreInfo() const override;
    void OnShowMoreInfo() override;
    bool OnActivate() override;

protected:
    uint32_t NormalTexture() const override;
    uint32_t HighlightTexture() const override;

private:
    void PlayStartSound() const;
};

BaseObject* GLInstanciateMapPOI_LevelLoad(const BaseArgs* args, uint32_t* first, uint32_t* second);
