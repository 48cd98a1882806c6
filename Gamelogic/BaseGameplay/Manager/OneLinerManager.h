// Picks and schedules short voice-over lines: civilians' remarks chosen from
// designer-made graphs by who speaks and the hero's situation, specific
// lines asked for by id, and the hero's retorts to a civilian's line. Five
// graph slots each hold a voice-over graph, the line in play and a play
// budget per limited line; the manager relays the scheduler's cue start and
// end to the speaker, the slot's graph object and the listener. It works
// only through messages and actions, its own object switched off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

struct BaseArgs;
struct ParamGraphNode;
class ParamGraphView;

namespace Enums {
enum OneLinerManagerGraphType_e : uint32_t {
    ONELINERMANAGERGRAPHTYPE_0 = 0,
    ONELINERMANAGERGRAPHTYPE_1 = 1,
    ONELINERMANAGERGRAPHTYPE_2 = 2,
    ONELINERMANAGERGRAPHTYPE_3 = 3,
    ONELINERMANAGERGRAPHTYPE_4 = 4,
    ONELINERMANAGERGRAPHTYPE_COUNT = 5,
};
} // namespace Enums

class OneLinerManager : public BaseLogic {
public:
    static constexpr uint32_t kGraphCount = Enums::ONELINERMANAGERGRAPHTYPE_COUNT;
    static constexpr uint32_t kBudgetBuckets = 23;
    static constexpr uint32_t kBudgetEntries = 20;
    static constexpr uint32_t kNoVO = 0xFFFFFFFFu;
    // The bone the scheduler plays a line from when none is named.
    static constexpr uint32_t kDefaultBone = 255;

    // {graph resource hash, graph slot, graph object hash}.
    static constexpr uint32_t kActionSetGraph = 0x2D72A3FC;

    // Messages answered.
    static constexpr uint32_t kMsgSetGraph = 0x88375956;       // SetGraph_MsgData
    static constexpr uint32_t kMsgRemoveGraph = 0x77A8A5D5;    // u32 slot
    static constexpr uint32_t kMsgPlayCivilianVO = 0xBFFFF8DD; // PlayCivilianVOInfo
    static constexpr uint32_t kMsgPlaySpecificVO = 0xA2D09624; // PlaySpecificVOInfo
    static constexpr uint32_t kMsgPlaySpecificVO2 = 0xD1875947;
    static constexpr uint32_t kMsgCancelVO = 0xCE3A0810; // speaker handle
    // The scheduler's notices (u32 line id first), handled at the next flush.
    static constexpr uint32_t kMsgCueStarted = 0x17FFFAB8;
    static constexpr uint32_t kMsgCueEnded = 153;
    static constexpr uint32_t kMsgCueSkipped = 0xA3E29FA3;
    static constexpr uint32_t kMsgHandleCueStart = 0xE517C0A4;
    static constexpr uint32_t kMsgHandleCueEnd = 0xAF85AD2E;

    // Sent without payload when a line starts and ends.
    static constexpr uint32_t kMsgHeroSpeaks = 0xC3823805;
    static constexpr uint32_t kMsgOtherSpeaks = 0xE83D6723;
    static constexpr uint32_t kMsgHeroDone = 0xB544E336;
    static constexpr uint32_t kMsgOtherDone = 0x6B2F78F9;

    // Graph nodes by the type of their record. A civilian node's children
    // are its lines, a line's children the retorts to it.
    static constexpr uint32_t kCivilianNodeType = 0x0EC83A2D;
    static constexpr uint32_t kSpecificNodeType = 0xF0F0E44F;
    static constexpr size_t kCivilianKeyA = 12;
    static constexpr size_t kCivilianMood = 16;
    static constexpr size_t kCivilianKeyB = 20;
    static constexpr size_t kCivilianKeyC = 24;
    static constexpr size_t kCivilianKeyD = 28;
    static constexpr size_t kCivilianHeroBits = 32;
    static constexpr size_t kCivilianRequestBits = 36;
    static constexpr size_t kCivilianKeyF = 40;
    static constexpr size_t kCivilianKeyE = 44;
    static constexpr size_t kLineLimited = 12;
    static constexpr size_t kLineVO = 16;
    static constexpr size_t kRetortProbability = 12;
    static constexpr size_t kRetortDistance = 16;
    static constexpr size_t kRetortVO = 20;
    static constexpr size_t kSpecificLimited = 12;
    static constexpr size_t kSpecificVO = 16;

    // Moods of the hero by the emotion score, and the mood of nodes that
    // speak in any.
    static constexpr uint32_t kMoodCalm = 0;
    static constexpr uint32_t kMoodNeutral = 1;
    static constexpr uint32_t kMoodStressed = 2;
    static constexpr uint32_t kMoodAny = 3;
    static constexpr float kStressedScore = 0.33f;
    static constexpr float kNeutralScore = 0.66f;

    struct VOPlayData {
        GameObjHandle mhSpeaker = kNoGameObjHandle;
        GameObjHandle mhListener = kNoGameObjHandle;
        // The graph node the line came from.
        const ParamGraphNode* mpNode = nullptr;
        uint32_t muiVOId = kNoVO;
    };

    // Voice-over id -> plays left.
    using Budget = StaticHashMap<uint32_t, kBudgetBuckets, kBudgetEntries>;

    struct GraphInfo {
        ResourceHandle muiGraph = kNoResourceHandle;
        VOPlayData mPlayData;
        Budget mBudget;
        // Lines in play: 0 or 1.
        uint32_t muiPlayingCount = 0;
        GameObjHandle mhGraphObject = kNoGameObjHandle;
    };

    // A civilian line asked for; keys are only compared, key F 0 in a node
    // matches any request.
    struct PlayCivilianVOInfo {
        GameObjHandle mhSpeaker;
        uint32_t muiKeyA;
        int8_t miKeyB;
        uint32_t muiKeyC;
        uint8_t mbPlayed; // answer
        uint32_t muiKeyD;
        uint32_t muiKeyE;
        uint32_t muiKeyF;
        uint32_t muiRequiredBits;
        uint32_t muiGraphUsed; // answer
    };

    struct PlaySpecificVOInfo {
        GameObjHandle mhSpeaker;
        GameObjHandle mhListener;
        uint32_t muiVOId;
        uint8_t mbPlayed; // answer
    };

    struct SetGraph_MsgData {
        uint32_t muiSlot;
        ResourceHandle muiGraph;
        GameObjHandle mhObject;
    };

    explicit OneLinerManager(const BaseArgs* args);
    ~OneLinerManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Called by a speaker: its line, if one is in play, is dropped.
    static void CheckToCancelVO();

    // Tries the slot's graph; whether a matching node was found (a busy
    // slot plays nothing but still finds its node).
    bool TryPlayCivilianVOInGraph(uint32_t slot, PlayCivilianVOInfo& info);
    void PlaySpecificVOImp(PlaySpecificVOInfo& info);

    const GraphInfo& GetGraphInfo(uint32_t slot) const;

    static inline GameObjHandle smhOneLinerManager = kNoGameObjHandle;

private:
    static uint32_t CurrentMood();
    static bool Matches(const ParamGraphNode& node, const PlayCivilianVOInfo& info, uint32_t mood);
    static bool AllBitsIn(const ParamGraphNode& node, size_t offset, uint32_t bits);
    // Counts a limited line's play against the slot's budget; false when
    // the budget refuses it.
    bool SpendCivilianBudget(GraphInfo& graph, uint32_t id);

    void PlayLine(GraphInfo& graph, const VOPlayData& line);
    static void ClearLine(GraphInfo& graph);
    // The slot whose line in play has the id; kGraphCount when none.
    uint32_t FindPlayingSlot(uint32_t id) const;
    void HandleCueStart(uint32_t id);
    void HandleCueEnd(uint32_t id);
    // Whether a retort took over the slot.
    bool CheckToPlayRetort(GraphInfo& graph);
    void Notify(const GraphInfo& graph, uint32_t heroMessage, uint32_t otherMessage) const;
    void CancelVO(GameObjHandle speaker);
    void RepostCue(uint32_t id, const void* data);

    GraphInfo mGraphs[kGraphCount];
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateOneLinerManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
