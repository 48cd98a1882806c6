// The additive procedural transition (slot type 18): cue 1 holds the
// difference between the pose as it stood and a reference pose, as an
// additive pose, and cue 0 plays the destination; the difference fades out
// with the blender's fade, through a curve when one is given.
#pragma once

#include <cstddef>
#include <new>

#include "Engine/Animation/AnimType/ANAnimationTrans.h"

class ANAnimStatic;
class RZCurve;
struct AnimCueParams;

class ANProceduralTransitionAdd : public ANAnimationTrans {
public:
    // One is made per request, never per frame: from the heap, not the
    // transitions' pool, whose entries are sized for the base class.
    static void* operator new(size_t size) noexcept { return ::operator new(size, std::nothrow); }
    static void operator delete(void* object) { ::operator delete(object); }

    // Holds the record's curve when its handle resolves to one.
    ANProceduralTransitionAdd(ANAnimationHandler& handler, const AnimCueParams& params);
    ~ANProceduralTransitionAdd() override;

    // The difference pose as a held additive pose, with the destination
    // chosen into request; null when refused.
    static ANAnimStatic* InitTransition(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params,
                                        AnimPlayInfo& request);
    // Sets the difference's factor from the fade, then updates the tree.
    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    const RZCurve* GetCurve() const { return mpCurve; }

private:
    RZCurve* mpCurve = nullptr;
};
