// What the solver hands a joint to fill its rows: the positional error
// scale (frames per second times error reduction) and the joint's rows,
// cleared, with unbounded limits.
#pragma once

struct PSSolverConstraint;

struct PSConstraintInfo {
    static constexpr float kErrorReduction = 0.2f;

    float fps;
    float erp;
    // The joint's first row; the joint writes GetNbConstraintRows() rows:
    // axis (A's linear Jacobian), angular parts of A and B, rhs, cfm and
    // limits. B's linear Jacobian is the axis negated.
    PSSolverConstraint* rows;
};
