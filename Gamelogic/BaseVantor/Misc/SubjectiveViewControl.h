// A level object that plays, or stops, one animation cue on a layer of its
// own object's animation tree when other objects or scripts tell it to.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class SubjectiveViewControl : public BaseLogic {
public:
    static constexpr uint32_t kMsgPlay = 0xAAAA45B2;
    static constexpr uint32_t kMsgStop = 0xADD28151;
    // Taken and ignored.
    static constexpr uint32_t kMsgIgnored = 0xBA114622;
    static constexpr uint32_t kLayer = 0x89494C6B;
    static constexpr uint32_t kCueName = 0xE64D885E;

    explicit SubjectiveViewControl(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    ResourceHandle GetCue() const { return mhCue; }

private:
    void Play();
    void Stop();

    AnimTreeHelper mAnimTree;
    ResourceHandle mhCue = kNoResourceHandle;
};

BaseObject* GLInstanciateSubjectiveViewControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
