// A node of a running sequence graph: how many links must still complete
// before it may start, and whether it has not run, is running or finished.
#pragma once

#include <cstddef>
#include <cstdint>

struct BaseArgs;
struct ParamGraphNode;

class SequenceGraphBaseNode {
public:
    static constexpr uint8_t kNotRun = 0;
    static constexpr uint8_t kFinished = 1;
    static constexpr uint8_t kRunning = 2;

    SequenceGraphBaseNode(const ParamGraphNode* graphNode, const char* name);
    virtual ~SequenceGraphBaseNode() = default;
    SequenceGraphBaseNode(const SequenceGraphBaseNode&) = delete;
    SequenceGraphBaseNode& operator=(const SequenceGraphBaseNode&) = delete;

    // One update of a running node: kFinished or kRunning.
    virtual uint8_t Execute(float dt) = 0;
    virtual void Reset();
    virtual void TriggerReceived() {}
    virtual void OnEnter() {}
    virtual void OnExit() {}

    const BaseArgs* GetArgs() const;
    const ParamGraphNode* GetGraphNode() const { return mpGraphNode; }
    const char* GetName() const { return mpcName; }
    uint8_t GetRunState() const { return muiRunState; }
    int32_t GetWaitCount() const { return miWaitCount; }
    void AddWait() { ++miWaitCount; }
    // One incoming link completed; the new wait count.
    int32_t CompleteWait() { return --miWaitCount; }

protected:
    // Fires the action list stored at offset in the node's arguments.
    void FireList(size_t offset) const;

    uint8_t muiRunState = kNotRun;

private:
    const ParamGraphNode* mpGraphNode;
    int32_t miWaitCount = 0;
    const char* mpcName;
};
