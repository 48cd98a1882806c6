// Makes a composite object say random lines: while active it tries, at a
// fixed interval and with a given chance, to schedule one voice-over drawn
// from its list, avoiding the last one unless repeats are allowed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Audio/VO/VO.h"

template <class T>
struct GLArgBlockArray;

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectVORandomArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xAC01BEBC;
};

// One cue: start and end action lists and the voice-over event id.
struct CompositeObjectVOCueParamsArgs : BaseArgs {
    static constexpr size_t kStartActions = 20;
    static constexpr size_t kEndActions = 24;
    static constexpr size_t kEventId = 32;
};

} // namespace ParamDescBlocks

class CompositeObjectVORandom : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectVORandomArgs;
    using Cue = ParamDescBlocks::CompositeObjectVOCueParamsArgs;
    using CueArray = GLArgBlockArray<Cue>;

    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kActionStart = 0x36CEEF95;
    static constexpr uint32_t kActionStop = 0xD8A41E15;
    static constexpr uint32_t kActionPlayIndex = 0xAA35B46B;
    static constexpr uint32_t kActionSetCues = 0xCDDA8429;
    // Where the play-index and set-cues actions keep their payload.
    static constexpr size_t kActionPayload = 12;

    static constexpr uint32_t kMaxVOs = 16;
    // Redraws of an index equal to the last before it is moved on by one.
    static constexpr uint32_t kMaxRedraws = 5;
    static constexpr uint32_t kNoBone = 255;
    static constexpr int32_t kNoIndex = -1;

    // Argument fields.
    static constexpr size_t kArgCues = 12;
    static constexpr size_t kArgBone = 16;
    static constexpr size_t kArgSpeaker = 20;
    static constexpr size_t kArgChance = 24;
    static constexpr size_t kArgInterval = 28;
    static constexpr size_t kArgActiveAtStart = 32;
    static constexpr size_t kArgAllowRepeats = 36;

    explicit CompositeObjectVORandom(const Args* args);
    ~CompositeObjectVORandom() override = default;

    void OnModuleRegistered() override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetVOCount() const { return muiVOCount; }
    const VO& GetVO(uint32_t i) const { return maVOs[i]; }
    int32_t GetLastIndex() const { return miLastIndex; }
    GameObjHandle GetSpeaker() const { return mhSpeaker; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    // Rebuilds the list from the cues of array, which lies inside record.
    void BuildVOs(const BaseArgs& record, const CueArray& array);
    static void Schedule(const VO& vo);
    float Float(size_t offset) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    VO maVOs[kMaxVOs] = {};
    uint32_t muiVOCount = 0;
    int32_t miLastIndex = kNoIndex;
    GameObjHandle mhSpeaker = kNoGameObjHandle;
    uint32_t muiBone = kNoBone;
    float mfTimer = 0.0f;
};

uint32_t CompositeObjectVORandomCreate(uint8_t* buffer, const BaseArgs* args);
