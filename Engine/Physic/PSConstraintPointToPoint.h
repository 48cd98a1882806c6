// A ball joint: a point of A held on a point of B (or of the world).
#pragma once

#include "Engine/Physic/PSConstraint.h"

class PSConstraintPointToPoint : public PSConstraint {
public:
    static constexpr unsigned kRowCount = 3;

    // Pins that point of A to the world where it is now.
    PSConstraintPointToPoint(PSRigidBody* a, const BUVector3& pivotA);
    PSConstraintPointToPoint(PSRigidBody* a, PSRigidBody* b, const BUVector3& pivotA, const BUVector3& pivotB);

    unsigned GetNbConstraintRows() override { return kRowCount; }
    void GetConstraintInfo(PSConstraintInfo* info) override;
    BUVector3 GetPivotA() const override { return mPivotA; }
    BUVector3 GetPivotB() const override { return mPivotB; }

private:
    BUVector3 mPivotA;
    BUVector3 mPivotB;
};
