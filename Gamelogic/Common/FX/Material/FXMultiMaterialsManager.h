// Plays intro-loop-outro sequences of material animations that other
// objects hand over, on materials of any 3D object: at most
// kMaxSequences at once, each looping for a time or until asked to stop.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class FXMultiMaterialsManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxSequences = 15;
    static constexpr uint32_t kMsgAdd = 0xED5C9CE8;
    static constexpr uint32_t kMsgRemove = 0x976A6DFD;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // A loop time that never runs out.
    static constexpr float kEndless = -100.0f;
    static constexpr uint32_t kModeIntroOutro = 4;
    static constexpr uint32_t kModeLoop = 1;

    struct MultiMaterialsInfo {
        GameObjHandle mhObject;
        uint32_t muiMaterial;
        MaterialAnimHandle mhIntro;
        MaterialAnimHandle mhLoop;
        MaterialAnimHandle mhOutro;
        float mfLoopTime;
        uint32_t muiLooping;
    };
    struct MultiMaterialsRemoveInfo {
        GameObjHandle mhObject;
        uint32_t muiMaterial;
    };

    explicit FXMultiMaterialsManager(const BaseArgs* args);
    ~FXMultiMaterialsManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    static GameObjHandle GetHandle() { return smuiMyHandle; }
    uint32_t GetSequenceCount() const { return muiCount; }

    static GameObjHandle smuiMyHandle;

private:
    enum State_e : uint32_t { STATE_UPDATE = 0, STATE_COUNT = 1 };
    enum Phase_e : uint8_t { PHASE_INTRO, PHASE_LOOP, PHASE_OUTRO };

    struct Sequence {
        MultiMaterialsInfo mInfo;
        uint32_t muiIndex;
        uint8_t mucPhase;
    };

    void Add(const MultiMaterialsInfo& info);
    void Remove(const MultiMaterialsRemoveInfo& info);
    void OnAnimEnd(const ANMaterialAnimEnd_MsgData& end);
    void UpdateSequences(float dt);
    // Stops looping: the outro plays, or the sequence goes without one.
    // True when the sequence was removed.
    bool EndLoop(uint32_t i);
    void StartLoop(Sequence& sequence);
    void RemoveAt(uint32_t i);
    void Play(const Sequence& sequence, MaterialAnimHandle anim, uint32_t mode) const;

    Sequence maSequences[kMaxSequences];
    uint32_t muiCount = 0;
};

BaseObject* GLInstanciateFXMultiMaterialsManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
