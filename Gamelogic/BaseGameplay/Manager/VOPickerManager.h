// Chooses one voice-over line from a designer-made condition graph and
// schedules it: the graph's inner nodes are conditions on the hero and the
// speaker, its leaves are lines; every leaf reached through conditions that
// hold is a candidate, one candidate is drawn and played with the request's
// probability. Requests come from the audio manager, which answers the
// play-from-graph action by sending this manager the action's arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct GLActionArgs;
struct ParamGraphNode;
class ParamGraphView;

namespace ParamDescBlocks {

struct PlayVOFromGraphActionArgs : BaseArgs {
    static constexpr size_t kBoneOffset = 12;
    static constexpr size_t kSpeakerOffset = 16;
    static constexpr size_t kNotifiedOffset = 20;
    static constexpr size_t kProbabilityOffset = 24;
    static constexpr size_t kStartActionsOffset = 28;
    static constexpr size_t kEndActionsOffset = 32;
    // Must hold -1, or the request does nothing.
    static constexpr size_t kReservedOffset = 36;
    static constexpr size_t kPickerBlockOffset = 44;

    // Name hashes, -1 for none: the speaker's bone, the speaker (none: the
    // object given with the request), the object the line notifies.
    uint32_t muiBone;
    uint32_t muiSpeaker;
    uint32_t muiNotified;
    float mfProbability;
    GLArgBlockArray<GLActionArgs> mStartActions;
    GLArgBlockArray<GLActionArgs> mEndActions;
    uint32_t muiReserved;
    uint32_t muiUnused;
    // The parameter block holding the picker graph's arguments.
    uint32_t muiPickerBlock;
};

struct VOConditionalPickerGraphArgs : BaseArgs {
    static constexpr size_t kGraphOffset = 12;
    static constexpr size_t kRootOffset = 16;

    uint32_t muiGraph;
    uint32_t muiRoot;
};

} // namespace ParamDescBlocks

class VOPickerManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgPlayVOFromGraph = 0x8F484095; // PlayVOFromGraph_MsgData
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultBone = 255;

    // Leaves: word 3 the line, or -1 to let the speaker choose from the
    // list at word 4.
    static constexpr uint32_t kLineLeafType = 0xC40B1576;
    static constexpr size_t kLeafVO = 12;
    static constexpr size_t kLeafVariations = 16;
    // Conditions: word 3 the value, word 4 a second value.
    static constexpr size_t kConditionValue = 12;
    static constexpr size_t kConditionSecond = 16;
    static constexpr uint32_t kConditionHeroStateBit = 0xE8B6D16F;
    static constexpr uint32_t kConditionSpeakerFlag = 0x9AF36FBE;
    static constexpr uint32_t kConditionSpeakerValue = 0xA9B9669B;
    static constexpr uint32_t kConditionHeroFlag = 0xB7BCD272;
    static constexpr uint32_t kConditionBackPackOn = 0x078DA159;
    static constexpr uint32_t kConditionSpeakerCount = 0x2C695A1F;
    static constexpr uint32_t kConditionIsOne = 0x77B8A9D9;

    // Questions the conditions ask.
    static constexpr uint32_t kMsgAskHeroMasksBit7 = 0x096AC752; // u8
    static constexpr uint32_t kMsgAskSpeakerFlag = 0x2DC23BA1;   // u8
    static constexpr uint32_t kMsgAskSpeakerValue = 0xA489085C;  // u32
    static constexpr uint32_t kMsgAskHeroFlag = 0x67EB8EAF;      // u8
    static constexpr uint32_t kMsgAskSpeakerCount = 0x9A18C26F;  // SpeakerCount_MsgData
    // The hero-state bit the hero may mask.
    static constexpr uint32_t kMaskableHeroStateBit = 7;

    // Comparisons of the value with the speaker's answer.
    enum Operator_e : uint32_t {
        OPERATOR_LESS = 0,
        OPERATOR_LESSEQUAL = 1,
        OPERATOR_GREATER = 2,
        OPERATOR_GREATEREQUAL = 3,
        OPERATOR_EQUAL = 4,
    };

    // The audio manager's request: the action's record and the speaker.
    using PlayVOFromGraph_MsgData = AudioManager::PickVO_MsgData;

    struct SpeakerCount_MsgData {
        uint32_t muiAnswer;
        uint32_t muiValue;
    };

    explicit VOPickerManager(const BaseArgs* args);
    ~VOPickerManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    void PlayVOFromGraph(const ParamDescBlocks::PlayVOFromGraphActionArgs* args, GameObjHandle speaker);

    GameObjHandle GetHandle() const { return mhMyHandle; }

private:
    // The lines found for one request; each node of the graph is visited
    // at most once.
    struct Candidates {
        uint32_t* mpIds;
        uint32_t muiCount;
        uint32_t muiCapacity;
        uint8_t* mpVisited;
    };

    static void RecursiveValidateAllNodes(const ParamGraphView& graph, const ParamGraphNode& node,
                                          GameObjHandle speaker, Candidates& candidates);
    static void AddCandidate(uint32_t id, Candidates& candidates);
    static bool EvaluateCondition(const ParamGraphNode& node, GameObjHandle speaker);
    static void Schedule(const ParamDescBlocks::PlayVOFromGraphActionArgs& args, uint32_t id, GameObjHandle speaker);

    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateVOPickerManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
