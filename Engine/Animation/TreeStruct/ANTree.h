// An animation tree built from an animation-tree resource: cues (leaves)
// under blenders, all from their pools, in two arrays of one block. The
// root blender is the last one. Three kinds derive from it: the handler's
// own tree, the sub-tree a tree slot plays and the handler's wrapper trees.
#pragma once

#include <cstdint>

class ANAnimCue;
class ANAnimationHandler;
class ANBlender;
class RZAnimTree;
struct ANAnimBuffer;

class ANTree {
public:
    static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
    // Kinds.
    static constexpr int kTypeBlend = 0;
    static constexpr int kTypeAnim = 1;
    static constexpr int kTypeUtil = 2;

    ANTree() = default;
    // Releases the tree buffer.
    virtual ~ANTree();
    ANTree(const ANTree&) = delete;
    ANTree& operator=(const ANTree&) = delete;

    virtual int GetType() const = 0;
    // Releases the resource reference.
    virtual void ReleaseTreeResource();

    // (Re)builds the tree: false, leaving it empty, when a node array or a
    // node cannot be had.
    bool InitializeFromResource(ANAnimationHandler& handler, RZAnimTree* resource);
    // Stops and frees every node and releases the resource.
    void DeleteTree(ANAnimationHandler& handler);
    // Frees the handle and, with a resource, the nodes.
    void Terminate(ANAnimationHandler& handler);
    void Copy(ANAnimationHandler& handler, const ANTree& other);
    // The tree buffer, made on first use.
    ANAnimBuffer* GetBuffer(ANAnimationHandler& handler);

    // Null without resource or past the cues.
    ANAnimCue* AnimCueGet(unsigned int index) const;
    ANBlender* BlenderGet(unsigned int index) const;
    // The last blender, where every walk starts; null without one.
    ANBlender* GetRootBlender() const;
    unsigned int GetCueCount() const;
    unsigned int GetBlenderCount() const;
    const RZAnimTree* GetResource() const { return mpResource; }

    uint32_t muiHandle = kNoHandle;

protected:
    RZAnimTree* mpResource = nullptr;

private:
    bool CreateNodes(ANAnimationHandler& handler);
    void AttachCue(ANAnimationHandler& handler, unsigned int index);

    ANAnimCue** mapCues = nullptr;
    ANBlender** mapBlenders = nullptr;
    ANAnimBuffer* mpBuffer = nullptr;
};
