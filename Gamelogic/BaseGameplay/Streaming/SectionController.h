// Stands for a streamed section: registers with the level-streaming manager
// by its name, answers the section's player context and, when the section is
// ready, switches the sky dome, informs a few named objects, sets the player
// context and fires its action list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class SectionController : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kContextOffset = 12;   // u32 player context of the section
    static constexpr size_t kReadyListOffset = 16; // action list
    static constexpr size_t kPostFxObjectOffset = 20;
    static constexpr size_t kLensObjectOffset = 24;
    static constexpr size_t kSectionObjectOffset = 28;
    static constexpr size_t kDomeOffset = 32;
    static constexpr uint32_t kNoName = 0xFFFFFFFF;

    // Messages answered.
    static constexpr uint32_t kMsgGetContext = 0x96FDD9B8;          // u32 answer
    static constexpr uint32_t kMsgSectionReady = 0xD2D0808F;        // applies and fires the list
    static constexpr uint32_t kMsgSectionReadyRestart = 0xBFAA4D9F; // applies only
    // Messages sent to the named objects.
    static constexpr uint32_t kMsgInitAllPostFx = 0x6207B796;  // InitAllPostFx_MsgData
    static constexpr uint32_t kMsgLensCamera = 0x40E4E38B;     // GameObjHandle lens-0 camera
    static constexpr uint32_t kMsgSectionApplied = 0x87DA1BFF; // u8 0

    // The player context whose sections use resource-list group 0 (others 1).
    static constexpr uint32_t kContextOfGroup0 = 1;
    // The city context: it selects the city combat animations.
    static constexpr uint32_t kCityContext = 0;
    static constexpr uint32_t kCityCombatAnimSet = 1;
    static constexpr unsigned int kReverbCollisionFlags = 4;

    // Sky domes: the current one has this group id, the others are off.
    static constexpr uint32_t kDomeGroupId = 21;
    // In this package in the alternative city mode, the dome is this 3D object.
    static constexpr uint32_t kAlternativeCityPackage = 287;
    static constexpr uint32_t kAlternativeCityDome = 0x38F1ECDF;

    // The post effects of the camera; the second word is always -1.
    struct InitAllPostFx_MsgData {
        GameObjHandle mhCamera;
        uint32_t muiSecond;
    };
    static constexpr uint32_t kInitAllPostFxSecond = 0xFFFFFFFF;

    explicit SectionController(const BaseArgs* args);
    ~SectionController() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void ApplySection();
    void ApplyDome();

private:
    uint32_t Field(size_t offset, uint32_t fallback) const;
    uint32_t ResourceGroup() const;
    void FireReadyList();

    GameObjHandle mhDome = kNoGameObjHandle;
    GameObjHandle mhPostFxObject = kNoGameObjHandle;
    GameObjHandle mhLensObject = kNoGameObjHandle;
};

BaseObject* GLInstanciateSectionController(const BaseArgs* args, uint32_t* first, uint32_t* second);
