#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/PositionOffsetType.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ParamDescBlocks {
struct PositionHelperArgs;
}

// A place in the world: a fixed point, or a point on an object or on one of
// its bones with an optional offset. Object and bone frames are read from the
// engine every time, so the helper follows them without being updated. A
// plain value without virtual functions: records holding helpers are copied
// byte for byte into posted messages.
class PositionHelper {
public:
    static constexpr uint32_t kuiNoBone = 255;
    // Flag bit: the offset is not zero.
    static constexpr uint8_t kuiFlagHasOffset = 0x1;

    PositionHelper();
    explicit PositionHelper(const BXVector3& point);
    PositionHelper(GameObjHandle object, const BXVector3* offset, Enums::PositionOffsetType_e type,
                   const BXMatrix3* orientation);
    PositionHelper(GameObjHandle object, unsigned int bone, const BXVector3* offset, Enums::PositionOffsetType_e type,
                   const BXMatrix3* orientation);
    explicit PositionHelper(const ParamDescBlocks::PositionHelperArgs* args);
    PositionHelper(const PositionHelper& other) = default;
    PositionHelper& operator=(const PositionHelper& other) = default;
    // From level data; the offset flag is ORed into the flags kept.
    PositionHelper& operator=(const ParamDescBlocks::PositionHelperArgs* args);

    void Init(const BXVector3& point);
    void Init(GameObjHandle object, unsigned int bone, const BXVector3* offset, Enums::PositionOffsetType_e type,
              const BXMatrix3* orientation);
    void Init(const PositionHelper& other);

    // Follows the object itself, without a bone.
    void SetObjHandle(GameObjHandle object);

    BXVector3 GetPos() const;
    void GetPos(BXVector3& out) const;
    // The bone's or the object's world axes; the identity for a fixed point.
    void GetOri(BXMatrix3& out) const;

    GameObjHandle GetObjHandle() const { return mhObject; }
    unsigned int GetBone() const { return muiBone; }
    const BXVector3& GetOffset() const { return mOffset; }
    Enums::PositionOffsetType_e GetOffsetType() const { return meOffsetType; }
    uint8_t GetFlags() const { return muiFlags; }

private:
    bool HasBone() const;
    void ReadArgs(const ParamDescBlocks::PositionHelperArgs* args);
    static uint8_t OffsetFlag(const BXVector3& offset);

    BXVector3 mOffset;
    BXMatrix3 mOrientation;
    GameObjHandle mhObject;
    Enums::PositionOffsetType_e meOffsetType;
    uint32_t muiBone;
    uint8_t muiFlags;
};
