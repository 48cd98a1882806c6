// The bone table of one user evaluation: for bones 0 to n - 1 their local,
// object-space, world and inverse world matrices, each computed when first
// asked for and kept until a bone set above it makes it stale. Bones set by
// the user go back into the pose at the end. The records live in the
// calling thread's work buffer for the one evaluation.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class ANAnimationHandler;
class BUMatrix3;
class BUVector3;
struct ANAnimBuffer;

class ANProcUserData {
public:
    // Bone flags.
    static constexpr uint32_t kLocalStale = 0x1;
    static constexpr uint32_t kObjStale = 0x2;
    static constexpr uint32_t kWorldStale = 0x4;
    static constexpr uint32_t kInvStale = 0x8;
    static constexpr uint32_t kUserSet = 0x10;
    static constexpr uint32_t kAllStale = kLocalStale | kObjStale | kWorldStale | kInvStale;
    static constexpr uint32_t kNoParent = 255;

    // Spaces a bone is set in.
    enum class Space { Local, Object, World };

    struct Bone {
        uint32_t muiFlags;
        uint32_t muiParent;
        BUMatrix mLocal;
        BUMatrix mObj;
        BUMatrix mWorld;
        BUMatrix mInv;
    };

    // Bones 0 to the list's last entry; false when the list is empty, its
    // last bone is past the skeleton or the records do not fit.
    bool Init(ANAnimationHandler& handler, const unsigned int* list, unsigned int length, ANAnimBuffer* buffer);
    bool Has(unsigned int bone) const { return bone < muiCount; }
    const BUMatrix& GetLocalMat(unsigned int bone);
    const BUMatrix& GetObjSpaceMat(unsigned int bone);
    const BUMatrix& GetWorldMat(unsigned int bone);
    const BUMatrix& GetWorldInvMat(unsigned int bone);
    // Only the given rows and position are written; the bone counts as set.
    void Set(unsigned int bone, Space space, const BUMatrix3* rotation, const BUVector3* position);
    // Bones below one that moved follow it, keeping their local matrices.
    void SetDirtyChildren(unsigned int bone);
    // With write, set bones go into the buffer and the others leave it.
    void Terminate(bool write);

    unsigned int GetCount() const { return muiCount; }

private:
    // Transposed rotation, negated rotated translation.
    static BUMatrix RigidInverse(const BUMatrix& m);

    ANAnimationHandler* mpHandler = nullptr;
    unsigned int muiCount = 0;
    Bone* mpBones = nullptr;
    ANAnimBuffer* mpBuffer = nullptr;
};
