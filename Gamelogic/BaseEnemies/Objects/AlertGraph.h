// The logic of a graph object that covers an area to be searched. Alerted
// enemies register with it as searchers, ask it for a search route and
// report each node they walk past. Visit weights spread several searchers
// over different nodes; the graph limits how many enemies search at once,
// tells the searchers when every node was searched, and tells the alert
// manager when the first searcher joins and the last one leaves.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
struct GOGraphLink;
struct GOGraphNode;

// Route request (0x35AC5211), answered synchronously; the sender owns it.
struct AlertPathRequest {
    static constexpr uint32_t kMaxNodeIds = 32;
    static constexpr uint32_t kMaxSpreadPoints = 32;
    enum Result_e : uint8_t {
        RESULT_NONE = 0,
        RESULT_SPREAD_PATH = 1,
        RESULT_NODE_ROUTE = 4,
    };

    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t mauiNodeIds[kMaxNodeIds] = {};
    uint32_t muiNodeIdCount = 0;
    float mfSpreadFactor = 0.0f;
    float mfUnused = 0.0f;
    float mfDuration = 0.0f;
    BXVector3 mvRequesterPos;
    BXVector3 mvFocusPoint;
    BXVector3 mvFirstStepPos;
    BXVector3 mavSpreadPoints[kMaxSpreadPoints];
    uint32_t muiSpreadPointCount = 0;
    uint8_t mucResult = RESULT_NONE;

    AlertPathRequest();
};

class AlertGraph : public BaseLogic {
public:
    static constexpr uint32_t kMaxLinksPerNode = 8;
    static constexpr uint32_t kMaxSearchers = 16;
    static constexpr uint32_t kMaxRouteSteps = 5;
    static constexpr float kfFirstStepWeight = 1000.0f;
    // Each further step of a route weighs this much of the one before.
    static constexpr float kfStepWeightFactor = 0.5f;
    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr size_t kArgMaxSearchers = 12;

    static constexpr uint32_t kMsgMaySearch = 0x3971D4CD;        // u8 out: 1 yes, 2 no
    static constexpr uint32_t kMsgRegisterSearcher = 0x7433345B; // GameObjHandle
    static constexpr uint32_t kMsgUnregisterSearcher = 0x26F61907;
    static constexpr uint32_t kMsgPathRequest = 0x35AC5211; // AlertPathRequest
    static constexpr uint32_t kMsgNodeLeft = 0x17960404;    // u32 node id
    static constexpr uint32_t kMsgAllSearched = 0xF2264A23; // to the searchers
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgWebRushReset = 0xB660EF3D;
    static constexpr uint8_t kSearchAllowed = 1;
    static constexpr uint8_t kSearchRefused = 2;

    struct AlertGraphNode;

    struct AlertGraphLink {
        float mfLength = 0.0f;
        AlertGraphNode* mpFrom = nullptr;
        AlertGraphNode* mpTo = nullptr;
        const GOGraphLink* mpEngineLink = nullptr;
    };

    struct AlertGraphNode {
        uint8_t mucFlags = 0;
        StaticArray<AlertGraphLink*, kMaxLinksPerNode> mInLinks;
        StaticArray<AlertGraphLink*, kMaxLinksPerNode> mOutLinks;
        float mfVisitWeight = 0.0f;
        bool mbSearched = false;
        const GOGraphNode* mpEngineNode = nullptr;
    };

    explicit AlertGraph(const BaseArgs* args);
    ~AlertGraph() override;

    void Init() override;
    void PostInit() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void GenerateSpreadPath(AlertPathRequest& request);

    uint32_t GetNodeCount() const { return muiNodeCount; }
    uint32_t GetLinkCount() const { return muiLinkCount; }
    const AlertGraphNode* GetNodes() const { return mpNodes; }
    const AlertGraphLink* GetLinks() const { return mpLinks; }
    const StaticArray<GameObjHandle, kMaxSearchers>& GetSearchers() const { return mSearchers; }

private:
    enum State_e : uint32_t {
        STATE_COUNT = 0,
    };

    void CreateGraph();
    void ComputeLinkLengths();
    void FreeGraph();
    void RegisterSearcher(GameObjHandle searcher);
    void UnregisterSearcher(GameObjHandle searcher);
    void NodeLeft(uint32_t nodeId);
    void ResetWeights();
    // The record of an engine node of this graph; null for any other.
    AlertGraphNode* RecordOf(const GOGraphNode* node) const;
    BXVector3 NodePosition(const AlertGraphNode& node) const;
    uint32_t MaxSearchers() const;

    AlertGraphLink* mpLinks = nullptr;
    AlertGraphNode* mpNodes = nullptr;
    uint32_t muiLinkCount = 0;
    uint32_t muiNodeCount = 0;
    const GOGraphNode* mpEngineNodes = nullptr;
    StaticArray<GameObjHandle, kMaxSearchers> mSearchers;
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateAlertGraph(const BaseArgs* args, uint32_t* first, uint32_t* second);
