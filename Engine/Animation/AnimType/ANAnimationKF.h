// The keyframe slot (type 0): plays a skeletal animation by reading its
// stream of frame records up to the slot's time, keeping a start and an end
// key per bone and morph, and interpolating them into the cue's buffer. The
// stream's side channels (camera, bounding sphere) and the animation's root
// motion and events are finished here too.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/AnimType/ANAnimKFData.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/ANBoneKF.h"
#include "Engine/Animation/AnimType/ANCamera.h"

class BUQuaternion;
class RZAnimMap;
class RZHAnim;
class RZHierarchy;
struct ANJobReadKF_OUT;
struct ANRootMotion;

class ANAnimationKF : public ANAnimSlot {
    BU_DECLARE_POOL(ANAnimationKF, 16)

public:
    // Read-job results.
    static constexpr int kReadDone = 0;
    static constexpr int kReadState2 = 2;
    static constexpr int kReadRunning = 3;
    static constexpr int kReadChunkExhausted = 4;
    static constexpr int kReadStopped = 5;
    // Animation flags.
    static constexpr uint16_t kAnimAdditive = 0x1;
    static constexpr uint16_t kAnimRootMotion = 0x6;
    static constexpr uint16_t kAnimRootRotation = 0x4;

    ANAnimationKF() : ANAnimSlot(ANIMTYPE_KF) {}
    ~ANAnimationKF() override;

    void Play(ANAnimationHandler& handler, AnimPlayInfo& info) override;
    void Stop(ANAnimationHandler& handler) override;
    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    int UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere) override;
    float GetDuration() const override;

    // Sizes and resets the key arrays for the handler's skeleton (from the
    // work buffer when asked and it has room), and resets the sphere key.
    void InitializeKFData(ANAnimationHandler& handler, bool useWorkBuffer);
    // Reads the stream up to the node's new time and writes the buffer;
    // then sends the events reached and the root motion. Returns 1.
    int CreateJobs(ANAnimationHandler& handler, ANUpdateNode& node, ANAnimBuffer* buffer);
    // Finishes one read job: camera channels, retargeting, read position.
    int JobReadKFTerminate(ANJobReadKF_OUT& out, int state);
    // Going back in time restarts reading from the stream's start.
    void SetKFTime(ANAnimationHandler& handler, ANAnimBuffer* buffer, float newTime, float oldTime);
    // The animation the parameters name, at their time, into buffer,
    // without a cue. 0 for a handle that does not resolve.
    static int FillBuffer(ANAnimationHandler& handler, ANAnimBuffer* buffer, const AnimCueParams& params);
    // Keeps a root-motion record when the animation moves its object.
    void MoveByAnimInit(ANAnimationHandler& handler);
    static BUVector3 MoveByAnimGetAngularVelocity(const BUQuaternion& rotation, float dt);

    RZHAnim* GetAnim() const;
    const ANBoneKFArray& GetBoneKeys() const { return mBones; }
    const ANSphereKF& GetSphereKey() const { return mSphere; }
    ANRootMotion* GetRootMotion() const { return mpRootMotion; }
    const ANAnimKFData& GetReadPosition() const { return mKFData; }
    // A cutscene skip moves it to the object's skip block.
    ANAnimKFData& ReadPosition() { return mKFData; }

protected:
    // For the keyframe types that derive from it.
    explicit ANAnimationKF(AnimationType_e type) : ANAnimSlot(type) {}

private:
    void PrepareOut(ANAnimationHandler& handler, ANUpdateNode& node, ANAnimBuffer* buffer, ANJobReadKF_OUT& out);
    static void SetupRetargeting(ANAnimationHandler& handler, const RZHAnim& animation, ANJobReadKF_OUT& out);
    // False when the loop ends.
    bool NextChunk(const ANAnimationHandler& handler);
    // Camera off, resource and its data released, no bone map.
    void StopKF();
    void FreeKeys();
    // Seeds every mapped bone's translation keys with its rest translation.
    void KeepRestTranslations(const RZHierarchy& hierarchy);
    void ApplyRetargeting(ANJobReadKF_OUT& out) const;

    ANAnimKFData mKFData;
    ANBoneKFArray mBones;
    ANSphereKF mSphere{};
    ANCamera mCamera;
    RZAnimMap* mpBoneMap = nullptr;
    ANRootMotion* mpRootMotion = nullptr;
    // The key array came from the calling thread's work buffer.
    bool mbKeysInWork = false;
};
