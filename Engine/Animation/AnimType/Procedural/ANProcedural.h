// A procedural animation: a cue's slot whose bones are computed each frame
// instead of read from keys. The kinds derive from it. It is evaluated in
// the tree, or before or after physics when its play flags put it in one
// of the handler's two phase lists; there it only runs when the tree
// reached its node in the same frame.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/Procedural/ANProcUpdate.h"

class ANAnimCue;
class BUQuaternion;
struct CMTransforms;

class ANProcedural : public ANAnimSlot {
public:
    // Play flags.
    static constexpr uint32_t kFlagPostPhysic = 0x400;
    static constexpr uint32_t kFlagPostPhysicBlend = 0x800;
    static constexpr uint32_t kFlagPrePhysic = 0x40000;
    static constexpr uint32_t kFlagPrePhysicBlend = 0x80000;

    explicit ANProcedural(AnimationType_e type) : ANAnimSlot(type) {}
    // Releases the procedural buffer; a kind in a phase list is stopped first.
    ~ANProcedural() override;

    // Builds, plays and registers the kind the first record names; null
    // (nothing made) for an unknown tag or a refused record.
    static ANProcedural* Create(ANAnimationHandler& handler, ANAnimCue& cue, const AnimCueParams* params,
                                unsigned int count);

    void Play(ANAnimationHandler& handler, AnimPlayInfo& info) override;
    // Leaves its phase list, releases the resource and the buffer.
    void Stop(ANAnimationHandler& handler) override;
    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    float GetDuration() const override { return FLT_MAX; }
    // New targets for a playing procedural; kinds without targets ignore them.
    virtual void UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count);

    // The phase evaluations: 1 when the tree's pose was changed.
    virtual int UpdatePrePhysic(ANAnimationHandler& handler, float step);
    virtual int UpdatePostPhysic(ANAnimationHandler& handler, float step);
    // Resets the output and runs the kind; non-zero when it wrote a pose.
    int UpdateAnim(ANAnimationHandler& handler, ANProcUpdate& update);
    // Leaves the phase lists, dropping the phase flags when asked.
    void UnlinkPhases(ANAnimationHandler& handler, bool dropFlags);
    ANAnimBuffer* GetBufferProc(ANAnimationHandler& handler);
    // 2 acos of the normalised dot product: 0 to 2 pi, no absolute value.
    static float GetAngle(const BUQuaternion& a, const BUQuaternion& b);

    // A bone's transform into a pose: its bit, the written state and the changed range.
    static void WriteBone(ANAnimBuffer& out, unsigned int bone, const CMTransforms& transforms);
    // Where a driven bone starts: the output's, else the input's, else the rest pose.
    static CMTransforms StartTransform(ANAnimationHandler& handler, const ANProcUpdate& update, unsigned int bone);

    ANProcedural* GetNextPrePhysic() const { return mpNextPre; }
    ANProcedural* GetNextPostPhysic() const { return mpNextPost; }

protected:
    // The common start: the kind's resource and the first record's flags.
    virtual void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count);
    virtual int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update);

    float mfProcWeight = 0.0f;
    uint32_t muiFrame = 0xFFFFFFFFu;
    ANAnimBuffer* mpProcBuffer = nullptr;

private:
    int UpdatePhase(ANAnimationHandler& handler, float step, bool post);
    void Register(ANAnimationHandler& handler, bool post);
    void Unlink(ANAnimationHandler& handler, bool post);
    void ReleaseProcResources();

    ANProcedural* mpNextPre = nullptr;
    ANProcedural* mpNextPost = nullptr;
};
