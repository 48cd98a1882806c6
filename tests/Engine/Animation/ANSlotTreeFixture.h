// Transitions, sub-trees, held poses and synchronised plays through the
// handler: the animation manager with its built-in trees, animations that
// hold or move bones, an own tree of one blender over a few cues, and
// frames run inside the manager's update bracket.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/AnimType/ANAnimationTrans.h"
#include "ANTreeFixture.h"
#include "KFStreamWriter.h"

class ANSlotTreeFixture : public ANTreeFixture {
protected:
    struct Key {
        uint8_t bone;
        float from;
        float to;
    };

    void SetUp() override
    {
        ANTreeFixture::SetUp();
        ANAnimationTree::StaticInit();
        ANAnimationTrans::StaticInit();
        mpMgr.reset(new ANAnimationMgr);
        ASSERT_TRUE(mpMgr->Init());
        gpAnimationMgrPtr = mpMgr.get();
    }

    void TearDown() override
    {
        mHandler.Terminate();
        for (RZAnimTree* tree : mSubTrees)
            tree->UnresolveCRC();
        gpAnimationMgrPtr = nullptr;
        mpMgr.reset();
        ANTreeFixture::TearDown();
    }

    // Bone x translations from `from` to `to` over duration, in 0.1 s steps.
    static std::vector<uint8_t> Keys(std::initializer_list<Key> keys, float duration)
    {
        const auto steps = static_cast<uint8_t>(duration / kStep + 0.5f);
        KFStreamWriter w;
        w.Frame(0.0f, static_cast<uint16_t>(keys.size()));
        for (const Key& key : keys)
            w.Bone0(key.bone, 0x1 | 0x2 | 0x4).F32x({key.from, 0, 0}).F32x({key.to, 0, 0}).U8(steps);
        w.Align(4).EndRecord(duration);
        return w.Bytes();
    }

    // An animation and a cue resource playing it; keys name the animation's
    // bones, which are the skeleton's unless tracks say otherwise.
    RZAnimationCue* LoadMotion(uint32_t nameCRC, std::initializer_list<Key> keys, float duration,
                               const std::vector<std::pair<uint32_t, uint32_t>>& tracks = {{0x100, 0}, {0x101, 0},
                                                                                            {0x102, 0}})
    {
        LoadAnim(nameCRC, Keys(keys, duration), duration, {}, 0, tracks);
        return LoadCue(nameCRC ^ kCueSalt, nameCRC);
    }

    // A tree resource, loaded and resolved, and a cue resource playing it.
    RZAnimationCue* LoadSubTree(uint32_t nameCRC, const romwriter::AnimTree& shape)
    {
        RZAnimTree* tree = LoadTree(shape, nameCRC);
        if (tree == nullptr)
            return nullptr;
        tree->Get();
        mHeld.push_back(tree);
        MarkLoaded(tree);
        tree->ResolveCRC(kPackage);
        mSubTrees.push_back(tree);
        RZAnimationCue* cue =
            ANKFSlotTest::LoadCue(nameCRC ^ kCueSalt, {{nameCRC, RZAnimationCue::kKindTree, 1.0f, 0}});
        if (cue != nullptr)
            mCues.push_back(cue);
        return cue;
    }

    // One blender over cues named kCueName + i, in the given mode and weight.
    static romwriter::AnimTree Shape(unsigned int cues, uint32_t mode, float weight,
                                     std::vector<uint32_t> cueResources = {}, std::vector<uint32_t> cueFlags = {})
    {
        romwriter::AnimTree tree;
        tree.blenderNames = {{RZAnimTree::kNone, RZAnimTree::kNone}};
        tree.blenders = {romwriter::AnimTree::Blender{0, cues, 0, mode, weight}};
        for (uint32_t i = 0; i < cues; ++i) {
            tree.cueNames.push_back({kCueName + i, i});
            const uint32_t resource = i < cueResources.size() ? cueResources[i] : RZAnimTree::kNone;
            const uint32_t flags = i < cueFlags.size() ? cueFlags[i] : 0;
            tree.cues.push_back({0, i, resource, flags});
            tree.links.push_back({i, RZAnimTree::kLinkCue});
        }
        return tree;
    }

    void BuildOwnTree(unsigned int cues, uint32_t mode = 0, float weight = 1.0f)
    {
        RZAnimTree* tree = LoadTree(Shape(cues, mode, weight), kOwnTree + mOwnTrees++);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
    }

    // Plays on own cue i (a plain or a synchronised play request).
    template <class Params>
    int PlayOn(unsigned int i, Params params)
    {
        AnimCueGetParams get;
        get.muiNameCRC = kCueName + i;
        ANOperationFastAccess access;
        if (mHandler.ValidateAnimCue(get, access, false, false) == nullptr)
            return -1;
        return mHandler.AnimCuePlay(&access, &params, 1);
    }

    static AnimCuePlayParams Request(const RZResource* cue, uint8_t transition = 0, float time = 0.0f,
                                     uint32_t flags = AnimCueParams::kLoop)
    {
        AnimCuePlayParams params;
        params.muiCue = cue->GetHandle();
        params.muiFlags = flags;
        params.mucTransition = transition;
        params.mfTransitionTime = time;
        return params;
    }

    // One frame as the game-object update runs it, inside the bracket.
    void UpdateFrame(float dt)
    {
        mpMgr->AnimUpdateStart(dt);
        Frame(dt);
        mpMgr->AnimUpdateEnd();
    }

    ANAnimCue* Cue(unsigned int i) const { return mHandler.AnimCueGet(i); }
    float X(unsigned int bone) const { return mFrames[bone].mLocal.m[3][0]; }

    static constexpr uint32_t kCueName = 0xA0;
    static constexpr uint32_t kCueSalt = 0xC000;
    static constexpr uint32_t kOwnTree = 0x70;

    std::unique_ptr<ANAnimationMgr> mpMgr;
    std::vector<RZAnimTree*> mSubTrees;
    uint32_t mOwnTrees = 0;
};
