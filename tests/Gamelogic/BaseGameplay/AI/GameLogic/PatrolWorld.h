// Fixture of the human patrol tests: the navigation world with a patroller
// (a logic that runs a HumanPatrol in its slot and notes the actions sent to
// it), patrol graphs built from node and link blocks, a listener that notes
// the actions of the graph's lists, and the enemies' interaction prop noting
// what it is asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../Helper/NavigationWorld.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameObj/GOGraph.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/Objects/PatrolInteractionObj.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/writer/ParamBlockWriter.h"

// The enemies' prop, noting what the patroller asks of it.
class NotingPatrolInteractionObj : public PatrolInteractionObj {
public:
    explicit NotingPatrolInteractionObj(const BaseArgs* args) : PatrolInteractionObj(args) {}

    // Lets the real prop handle the message first and notes the outcome afterwards, so its
    // behaviour and its return value stay unchanged.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        // Accepting a request raises the count, so comparing it before and after tells "prop
        // ready" from "prop refused" without relying on the return value.
        const uint32_t before = muiInteractionCount;
        const uint32_t handled = PatrolInteractionObj::HandleMessage(id, data);
        switch (id) {
        case kMsgRequest:
            NavigationWorld::World()->Note(muiInteractionCount > before ? "prop ready" : "prop refused");
            break;
        case kMsgEndInteraction:
            NavigationWorld::World()->Note("prop end");
            break;
        case kMsgPlayAnim:
            NavigationWorld::World()->Note("prop plays " +
                                           NavigationWorld::World()->Name(*static_cast<const uint32_t*>(data)));
            break;
        default:
            break;
        }
        return handled;
    }
};

// The patroller: its logic runs the patrol in slot 0.
class PatrolOwner : public BaseLogic {
public:
    explicit PatrolOwner(const BaseArgs* args) : BaseLogic(0, args) {}

    // Ties the patrol to this logic before MakePatroller initialises it with parameters.
    void Init() override { mPatrol.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic); }

    // Notes the action's type id as a "self" line, then passes the message on, because the patrol
    // must still react to actions such as the one that advances a step.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id == kMsgDoAction && data != nullptr) {
            const BaseArgs* action = static_cast<const ActionContext*>(data)->mpAction;
            NavigationWorld::World()->Note("self " + NavigationWorld::World()->Name(action->muiTypeId));
        }
        return BaseLogic::HandleMessage(id, data);
    }

    HumanPatrol mPatrol;
};

// Tests call the helpers in this order: graph and prop, MakePatroller, SetPatrolGraph inside
// InPatroller, Start, then Frame as often as needed. Parameter blocks are written as raw records
// and kept here until TearDown, since nodes and links hold bare pointers to them.
class PatrolWorld : public NavigationWorld {
public:
    // Stands for "none given" wherever an id is optional: prop, custom interaction, walk anim,
    // prop anim, anim tree.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Written into the list entries of nodes and links, and given to mpListener, so that the
    // graph's actions find the listener by name.
    static constexpr uint32_t kListenerName = 0x1157E;
    static constexpr uint32_t kTreeCue = 0x5E26D394;

    struct Action {
        uint32_t id;
        uint32_t argument;
    };

    // What a test says about a node; NodeBlock turns it into the node's record. The defaults
    // describe a plain node that is walked through: probability 0 and no interaction.
    struct Node {
        explicit Node(const BXVector3& at) : position(at) {}
        BXVector3 position;
        float probability = 0.0f;
        uint32_t prop = kNone;
        bool start = false;
        int32_t maxInteractions = -1;
        uint32_t custom = kNone;
        int32_t loops = 0;
        uint32_t type = PatrolGraphHelper::kInteractionNone;
        std::vector<uint32_t> arriveActions;
        std::vector<Action> selfArrive;
    };

    struct Link {
        Link(uint32_t a, uint32_t b, bool withBlock = false) : from(a), to(b), block(withBlock) {}
        uint32_t from;
        uint32_t to;
        // Without a block the link gets null parameters, and the walk anim, weight, teleport flag
        // and actions below are not written at all.
        bool block = false;
        uint32_t walkAnim = kNone;
        float weight = 1.0f;
        bool teleport = false;
        std::vector<uint32_t> arriveActions;
        std::vector<Action> selfArrive;
    };

    // One step of a custom interaction. Tests fill it by position, as in Step{kSit, -1}, so the
    // order of the fields is part of its use.
    struct Step {
        uint32_t anim;
        int32_t repeat = 1;
        float duration = 0.0f;
        uint32_t propAnim = kNone;
        bool place = false;
        bool face = false;
        bool advance = false;
    };

protected:
    void SetUp() override
    {
        NavigationWorld::SetUp();
        // Registered by name before any object is made, because Game builds the patroller and the
        // prop from these names.
        TestLogicClasses::Add("PatrolOwner", &GLInstanciate<PatrolOwner>);
        TestLogicClasses::Add("NotingPatrolInteractionObj", &GLInstanciate<NotingPatrolInteractionObj>);
        mpListener = Built("listener");
        Name(mpListener, kListenerName, GAMEOBJ_BASE);
        // Stands in for the receiver of the graph's lists and writes a "list" line per action.
        Logic(mpListener)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseLogic::kMsgDoAction)
                World()->Note("list " + World()->Name(static_cast<const ActionContext*>(data)->mpAction->muiTypeId));
            return 1;
        };
        Named(HumanPatrol::kMainLayer, "main");
        Named(HumanPatrol::kSecondLayer, "second");
        Named(kTreeCue, "tree");
        AddAnim(HumanPatrol::kBaseCue, "base", 1.0f);
    }

    // The graphs still live when the blocks go, so their pointers are cleared first; the base
    // TearDown, which runs last, then finds no pointer into freed memory.
    void TearDown() override
    {
        for (GOGraph* graph : mGraphsWithBlocks)
            static_cast<GOGameObj*>(graph)->paramBlocks = nullptr;
        mGraphsWithBlocks.clear();
        mGraphBlocks.clear();
        mGraphArrays.clear();
        mBytes.clear();
        NavigationWorld::TearDown();
    }

    // Sets the name on the object and enters its handle under type and name; without the second
    // part a lookup by name would not find it.
    void Name(GOGameObj* object, uint32_t name, GameObjectTypes_e type)
    {
        object->nameCrc = name;
        mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
    }

    // Takes over the bytes and returns them as a record. The pointer stays valid while mBytes
    // grows, because growth moves the owning pointers and not the bytes.
    const BaseArgs* Keep(std::vector<uint8_t> bytes)
    {
        mBytes.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
        return reinterpret_cast<const BaseArgs*>(mBytes.back()->data());
    }

    // Appends the two action lists to a record and patches their headers at listAt and selfAt. A
    // header is a 16-bit offset, counted from the header itself, and a 16-bit count; an empty list
    // keeps the zeros. For a node with one action of each kind the fields end at 68, so the first
    // offset is 68 - 36 = 32; entry and action take 20 + 12 bytes, and the second offset is 100 -
    // 56 = 44.
    static void Lists(romwriter::ArgsRecordWriter& w, uint32_t listAt, const std::vector<uint32_t>& actions,
                      uint32_t selfAt, const std::vector<Action>& self)
    {
        if (!actions.empty()) {
            w.PatchU16(listAt, static_cast<uint16_t>(w.Pos() - listAt));
            w.PatchU16(listAt + 2, static_cast<uint16_t>(actions.size()));
            std::vector<uint32_t> links;
            // The entries must lie side by side like an array, so the actions they point to are
            // written in a second pass and the offsets patched then.
            for (size_t i = 0; i < actions.size(); ++i) {
                w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
                links.push_back(w.Pos());
                w.U16(0).U16(0);
            }
            for (size_t i = 0; i < actions.size(); ++i) {
                w.PatchU16(links[i], static_cast<uint16_t>(w.Pos() - links[i]));
                w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(actions[i]).U32(1);
            }
        }
        if (!self.empty()) {
            w.PatchU16(selfAt, static_cast<uint16_t>(w.Pos() - selfAt));
            w.PatchU16(selfAt + 2, static_cast<uint16_t>(self.size()));
            for (const Action& action : self)
                w.U32(16).U32(action.id).U32(1).U32(action.argument);
        }
    }

    // The fields follow the record's layout after its 12-byte header, so 36 and 56 are the places
    // of the two list headers. Adding or moving a field means changing these offsets as well.
    const BaseArgs* NodeBlock(const Node& n)
    {
        romwriter::ArgsRecordWriter w(PatrolGraphHelper::kPatrolNodeArgsId);
        w.F32(n.probability).U32(n.prop).U32(n.start ? 1 : 0).U32(static_cast<uint32_t>(n.maxInteractions));
        w.U32(n.custom).U32(static_cast<uint32_t>(n.loops)).U32(0).U32(0).U32(n.type).F32(0.0f).U32(kNone);
        w.U32(0).U32(0).U32(0);
        Lists(w, 36, n.arriveActions, 56, n.selfArrive);
        return Keep(w.Build());
    }

    const BaseArgs* EdgeBlock(const Link& l)
    {
        romwriter::ArgsRecordWriter w(PatrolGraphHelper::kPatrolEdgeArgsId);
        w.U32(0).F32(0.0f).U32(kNone).F32(l.weight).U32(0).U32(0).U32(l.teleport ? 1 : 0).U32(0).U32(0);
        // The walk anim is a list of one entry whose header sits at 12 (offset) and 14 (count).
        // The fixed part ends at 48, so the offset is 48 - 12 = 36. This comes before Lists, which
        // appends behind it.
        if (l.walkAnim != kNone) {
            w.PatchU16(12, static_cast<uint16_t>(w.Pos() - 12));
            w.PatchU16(14, 1);
            w.U32(20).U32(0xA11).U32(1).U32(l.walkAnim).F32(1.0f);
        }
        Lists(w, 32, l.arriveActions, 44, l.selfArrive);
        return Keep(w.Build());
    }

    // Stores a custom interaction under its name. The steps start right behind the 4-byte header,
    // hence the offset 4, and take ten words, 40 bytes, apiece.
    void AddCustom(uint32_t name, const std::vector<Step>& steps)
    {
        romwriter::ArgsRecordWriter w(0xC057);
        w.U16(4).U16(static_cast<uint16_t>(steps.size()));
        for (const Step& s : steps) {
            w.U32(40).U32(0x57E9).U32(1).U32(s.anim).U32(static_cast<uint32_t>(s.repeat)).F32(s.duration);
            w.U32(s.propAnim).U32(s.place ? 1 : 0).U32(s.face ? 1 : 0).U32(s.advance ? 1 : 0);
        }
        AddBlock(name, w.Build());
    }

    // A listed graph object named name with the nodes and links.
    GOGraph* MakeGraph(uint32_t name, const std::vector<Node>& nodes, std::vector<Link> links)
    {
        auto* graph = new GOGraph(name);
        graph->GetHandle();
        graph->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(graph);
        Name(graph, name, GAMEOBJ_GRAPH);
        // Sized once and not again: the links keep pointers to these elements, which a resize
        // would leave dangling.
        graph->nodes.assign(nodes.size(), GOGraphNode{});
        for (size_t i = 0; i < nodes.size(); ++i) {
            GOGraphNode& node = graph->nodes[i];
            // Built from the index, so node i has the same name in different graphs.
            node.nameCrc = 0x40DE0000u + static_cast<uint32_t>(i);
            node.params = NodeBlock(nodes[i]);
            node.position = nodes[i].position;
            node.directions[0] = BUVector3(1.0f, 0.0f, 0.0f);
            node.directions[1] = BUVector3(0.0f, 1.0f, 0.0f);
            node.directions[2] = BUVector3(0.0f, 0.0f, 1.0f);
        }
        // A node stores its first link and a count, so its links have to be neighbours. The stable
        // sort keeps links of the same node in the order the test gave them.
        std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.from < b.from; });
        graph->links.assign(links.size(), GOGraphLink{});
        for (size_t i = 0; i < links.size(); ++i) {
            GOGraphLink& link = graph->links[i];
            link.params = links[i].block ? EdgeBlock(links[i]) : nullptr;
            // firstNode is where the link leads and secondNode where it starts, the reverse of
            // what the order of the names suggests.
            link.firstNode = &graph->nodes[links[i].to];
            link.secondNode = &graph->nodes[links[i].from];
            GOGraphNode& from = graph->nodes[links[i].from];
            // storedWord counts the outgoing links, and the first one found becomes the node's
            // link. In the five-node graph, node 1 ends with a count of 2 and the link at index 1.
            if (from.storedWord++ == 0)
                from.link = &link;
        }
        return graph;
    }

    // The graph's own block, naming its default walk anim.
    void GiveDefaultWalk(GOGraph* graph, uint32_t walk)
    {
        romwriter::ArgsRecordWriter w(PatrolGraphHelper::kPatrolGraphArgsId);
        w.U32(walk).U16(0).U16(0);
        mGraphBlocks.push_back(std::make_unique<GLParamBlock>());
        mGraphBlocks.back()->SetParamBlock(Keep(w.Build()));
        mGraphArrays.push_back(std::make_unique<GLParamBlockArray>());
        mGraphArrays.back()->mpBlock = mGraphBlocks.back().get();
        mGraphArrays.back()->muiCount = 1;
        static_cast<GOGameObj*>(graph)->paramBlocks = mGraphArrays.back().get();
        // Remembered so that TearDown can clear the pointer before the block is freed.
        mGraphsWithBlocks.push_back(graph);
    }

    // maxUsers limits how many users the prop takes at a time; 0 makes it refuse.
    GOGameObj* MakeProp(uint32_t name, const BXVector3& position, uint32_t maxUsers)
    {
        GOGameObj* prop = Game("NotingPatrolInteractionObj");
        Name(prop, name, GAMEOBJ_BASE);
        Place(prop, position);
        As<PatrolInteractionObj>(prop)->muiMaxInteractions = maxUsers;
        return prop;
    }

    // The patroller, its patrol initialised with the parameters: with an
    // anim tree (main cue kTreeCue) unless asked not to.
    GOGameObj* MakePatroller(const BXVector3& position, bool tree,
                             const std::vector<std::pair<uint32_t, uint32_t>>& anims, PathfindingModule* path = nullptr,
                             VelocityObstacleAvoidance* agent = nullptr)
    {
        mpPatroller = Game("PatrolOwner");
        Place(mpPatroller, position);
        // Init runs with the patroller as the current logic, as it would when called from the
        // game's own logic code.
        InPatroller([&] {
            HumanPatrol::HumanPatrolParams params;
            params.muiAnimTree = tree ? kTreeCue : kNone;
            for (const auto& [slot, anim] : anims)
                params.mauiAnims[slot] = anim;
            Patrol().Init(params, path, agent);
        });
        return mpPatroller;
    }

    // The patrol of the latest patroller, so calling MakePatroller again redirects it. Next to
    // this method the test's alias Patrol still works before "::", where lookup ignores functions.
    HumanPatrol& Patrol() { return As<PatrolOwner>(mpPatroller)->mPatrol; }

    template <class Fn>
    void InPatroller(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpPatroller));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    // Puts the patrol into slot 0, the one State reads.
    void Start()
    {
        InPatroller([&] { As<PatrolOwner>(mpPatroller)->SetNextModule(&Patrol(), 0); });
    }

    // One frame of the patroller's logic, the flushes, the pathfinding
    // manager's frame, physics and anims.
    void Frame(float dt = kStep)
    {
        // Qualified because this Frame hides the base's function of the same name.
        UtilityObjFixture::Frame(mpPatroller, dt);
        FlushAll();
        mpManager->PostUpdateActive(dt);
        ++muiFrame;
        Physics(dt);
        Animate(dt);
        FlushAll();
        // Advanced last, so what a test reads after the call carries the time at the frame's end.
        mfClock += dt;
    }

    uint32_t State() { return Patrol().GetCurrentState(0); }

    GOGameObj* mpListener = nullptr;
    GOGameObj* mpPatroller = nullptr;
    float mfClock = 0.0f;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mBytes;
    std::vector<std::unique_ptr<GLParamBlock>> mGraphBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mGraphArrays;
    // Graphs given a block by GiveDefaultWalk; others have nothing to clear.
    std::vector<GOGraph*> mGraphsWithBlocks;
};
