/*
 * Turns a bone toward a target while holding it within a cone and a twist limit around its bind
 * axis. Init reads the limits from the skeleton or takes a ready cone; ComputeRotation then builds
 * the frame. With a look direction, the look row aims at the target and is limited in twist, and
 * the main axis is derived from it and limited by the cone; without one, the main axis itself
 * aims. The steps hand their state on through mLook and mMain of the update, so their order
 * matters.
 */
#include "Engine/Animation/AnimType/Procedural/ANConstraint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcMath.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Resources/RZConstraint.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// A twist this close to its limit is left alone.
constexpr float kTwistTolerance = 0.01f;
// A tilt this close to the inner half-angle is left alone.
constexpr float kConeTolerance = 0.001f;
// The no-look cone keeps a target at least this far in front of the bone.
constexpr float kMinHeight = 0.001f;
// Below this |cos| the polar angle is taken as a quarter turn.
constexpr float kQuarterCos = 1.1920929e-07f;
constexpr float kHalfPi = 1.5707964f;
// The entry words of a cone: full angle A, full angle B, twist.
constexpr unsigned int kValueAngleA = 0;
constexpr unsigned int kValueAngleB = 1;
constexpr unsigned int kValueTwist = 2;

float Word(uint32_t word)
{
    // Copies the bits, since the entry keeps its floats as raw 32-bit words.
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

bool InsideCone(float angle, float inner)
{
    // inner is the smaller half-angle, so a tilt below it lies inside the ellipse in whichever
    // direction it goes and needs no polar angle.
    return angle < inner || std::fabs(angle - inner) < kConeTolerance;
}

BUVector3 Along(const BUVector3& v, const BUVector3& axis)
{
    return axis * v.Dot(axis);
}

// The unit row of a matrix.
BUVector3 UnitRow(const BUMatrix& m, uint32_t row)
{
    BUVector3 v = m.GetRow(static_cast<int>(row));
    ANProcMath::Normalise(v);
    return v;
}

} // namespace

bool ANConstraintCone::Add(const ANConstraintCone& other)
{
    if (mfTwist == 0.0f && mfHalfA == 0.0f)
        muiAxis = other.muiAxis;
    else if (muiAxis != other.muiAxis)
        return false;
    mfTwist += other.mfTwist;
    mfHalfA += other.mfHalfA;
    mfHalfB += other.mfHalfB;
    // Taken from the sums, not summed itself: half-angles (0.2, 0.5) plus (0.6, 0.1) give (0.8,
    // 0.6) and so 0.6, not 0.3.
    mfInner = std::min(mfHalfA, mfHalfB);
    return true;
}

// The tilt r for the polar angle: A at a quarter turn, B at 0.
void ANConstraintCone::GetPointForAngle(float phi, BUVector3& out, float length) const
{
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    // Radius of an ellipse in polar form: with A 0.6 and B 0.3, an eighth turn gives 0.18 /
    // sqrt(0.225), about 0.38.
    float r = mfHalfA;
    if (std::fabs(c) > kQuarterCos) {
        const float den = s * s * mfHalfB * mfHalfB + c * c * mfHalfA * mfHalfA;
        r = den > 0.0f ? mfHalfA * mfHalfB / std::sqrt(den) : 0.0f;
    }
    const float cr = std::cos(r) * length;
    const float sr = std::sin(r) * length;
    if (muiAxis == kAxisX)
        out = BUVector3(cr, -s * sr, -c * sr);
    else
        out = BUVector3(s * sr, cr, -c * sr);
}

float ANConstraintCone::PolarAngle(const BUVector3& local) const
{
    // Undoes the signs of GetPointForAngle, so the two must change together: angle 0 points to -z,
    // a quarter turn to -y for main axis x and to +x for main axis y.
    if (muiAxis == kAxisX)
        return std::atan2(-local.y, -local.z);
    return std::atan2(local.x, -local.z);
}

BUVector3 ANConstraintCone::SectionPoint(const BUMatrix& bind, float x, float h) const
{
    BUVector3 local;
    GetPointForAngle(x, local, h);
    const BUVector3 a = UnitRow(bind, muiAxis);
    const BUVector3 offset = bind.RotateVector(local);
    // The edge point lies h from the bone, not h up the axis, so it is stretched along its ray:
    // with h 2 and a tilt of 60 degrees the height is 1 and the factor 2.
    const float height = a.Dot(offset);
    return bind.GetRow(3) + offset * (height != 0.0f ? h / height : 1.0f);
}

bool ANConstraintCone::ComputeTwist(const BUVector3& a, const BUVector3& z, ANConstraintUpdate& update) const
{
    const BUVector3 along = Along(update.mLook, a);
    BUVector3 p = update.mLook - along;
    if (!ANProcMath::Normalise(p))
        return false;
    update.mfTwistAngle = std::acos(std::min(std::fabs(p.Dot(z)), 1.0f));
    if (update.mfTwistAngle <= mfTwist || std::fabs(update.mfTwistAngle - mfTwist) < kTwistTolerance)
        return false;
    // The triple product is negative when p is turned from z in the positive sense around a; s
    // then takes that sign, so the look goes back to the limit on its own side.
    const float s = a.Dot(p ^ z) < 0.0f ? mfTwist : -mfTwist;
    BUVector3 look = z * std::cos(s) + (a ^ z) * std::sin(s) + along;
    if (!ANProcMath::Normalise(look))
        return false;
    update.mLook = look;
    return true;
}

void ANConstraintCone::ComputeCone(const BUMatrix& bind, ANConstraintUpdate& update) const
{
    const BUVector3 a = UnitRow(bind, muiAxis);
    update.mfConeAngle = ANProcMath::AngleOf(a.Dot(update.mMain));
    if (InsideCone(update.mfConeAngle, mfInner))
        return;
    // The cone keeps the direction of the tilt and changes only its amount, so the part across the
    // axis gives the polar angle.
    BUVector3 p = update.mMain - Along(update.mMain, a);
    if (!ANProcMath::Normalise(p))
        return;
    const BUVector3 local(p.Dot(UnitRow(bind, 0)), p.Dot(UnitRow(bind, 1)), p.Dot(UnitRow(bind, 2)));
    BUVector3 edge;
    GetPointForAngle(PolarAngle(local), edge, 1.0f);
    BUVector3 main = bind.RotateVector(edge);
    if (!ANProcMath::Normalise(main))
        return;
    update.mMain = main;
    update.mfConeAngle = ANProcMath::AngleOf(a.Dot(main));
}

void ANConstraintCone::ComputeConeNoAt(const BUMatrix& bind, BUVector3 target, ANConstraintUpdate& update) const
{
    const BUVector3 a = UnitRow(bind, muiAxis);
    const BUVector3 origin = bind.GetRow(3);
    update.mfConeAngle = ANProcMath::AngleOf(a.Dot(update.mMain));
    if (InsideCone(update.mfConeAngle, mfInner))
        return;
    BUVector3 main;
    // Near a quarter turn the edge's height goes to 0 and SectionPoint's stretch grows without
    // bound, so wide cones lay the axis across a instead.
    if (mfHalfA >= kFlatHalfAngle || mfHalfB >= kFlatHalfAngle) {
        main = update.mMain - Along(update.mMain, a);
    } else {
        float h = a.Dot(target - origin);
        // A target beside or behind the bone is slid along a: a height of -2 becomes 0.001, the
        // sideways offset unchanged.
        if (h < kMinHeight) {
            target = target - a * h + a * kMinHeight;
            h = kMinHeight;
        }
        const BUVector3 centre = origin + a * h;
        BUVector3 u0 = SectionPoint(bind, 0.0f, h) - centre;
        BUVector3 u90 = SectionPoint(bind, kHalfPi, h) - centre;
        BUVector3 w = target - centre;
        if (!ANProcMath::Normalise(u0) || !ANProcMath::Normalise(u90) || !ANProcMath::Normalise(w))
            return;
        float x = ANProcMath::AngleOf(u0.Dot(w));
        // The arccosine covers only half a turn; the quarter-turn direction tells the side.
        if (!(u90.Dot(w) > 0.0f))
            x = -x;
        main = SectionPoint(bind, x, h) - origin;
    }
    if (!ANProcMath::Normalise(main))
        return;
    update.mMain = main;
    update.mfConeAngle = ANProcMath::AngleOf(a.Dot(main));
}

// The frame is kept right-handed for either cone axis: x, y, z follow
// each other whichever of x or y is the main row.
bool ANConstraintCone::ComputeRotation(ANAnimationHandler& handler, ANProcTargetInfo& info,
                                       ANConstraintUpdate& update, bool look)
{
    update.muiMainRow = muiAxis;
    update.muiOtherRow = muiAxis == kAxisX ? kAxisY : kAxisX;
    // The limits are measured from the bind frame; the posed matrix gives only the position in row
    // 3.
    const BUMatrix& world = info.GetBoneMatWS(handler);
    const BUMatrix& bind = info.GetBoneModelMatWS(handler);
    const BUVector3 a = UnitRow(bind, muiAxis);
    const BUVector3 z = UnitRow(bind, 2);
    const BUVector3 o = UnitRow(bind, update.muiOtherRow);
    BUVector3 d = info.mTarget - bind.GetRow(3);
    if (!ANProcMath::Normalise(d))
        return false;
    const bool mainIsX = muiAxis == kAxisX;
    if (look) {
        update.mLook = d;
        ComputeTwist(a, z, update);
        BUVector3 t = a ^ update.mLook;
        if (!ANProcMath::Normalise(t))
            return false;
        // This is a with its part along the look removed: the axis nearest to bind that is square
        // to the look.
        update.mMain = update.mLook ^ t;
        ANProcMath::Normalise(update.mMain);
        ComputeCone(bind, update);
        // t is square to the plane in which the cone tilts main, so it still serves as the side
        // axis; if main was left alone, the same look comes back.
        BUVector3 l = t ^ update.mMain;
        if (!ANProcMath::Normalise(l))
            return false;
        update.mLook = l;
    } else {
        update.mMain = d;
        ComputeConeNoAt(bind, info.mTarget, update);
        // Bind's other axis settles the roll. The operands swap with the main row so that the look
        // comes out as x ^ y.
        BUVector3 l = mainIsX ? update.mMain ^ o : o ^ update.mMain;
        if (!ANProcMath::Normalise(l))
            return false;
        update.mLook = l;
    }
    update.mFrame.SetIdentity();
    update.mFrame.SetRow(2, update.mLook);
    update.mFrame.SetRow(static_cast<int>(update.muiMainRow), update.mMain);
    update.mFrame.SetRow(static_cast<int>(update.muiOtherRow),
                         mainIsX ? update.mLook ^ update.mMain : update.mMain ^ update.mLook);
    update.mFrame.SetRow(3, world.GetRow(3));
    return true;
}

bool ANConstraint::Init(ANAnimationHandler& handler, unsigned int bone, int32_t set, bool findAxis)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (hierarchy == nullptr || set < 0 || static_cast<unsigned int>(set) >= hierarchy->GetGroupCount())
        return false;
    const RZHierarchy::Group& group = hierarchy->GetGroups()[set];
    const RZConstraint* entry = nullptr;
    for (uint32_t i = 0; i < group.muiCount && entry == nullptr; ++i) {
        if (group.mpFirst[i].muiNode == bone)
            entry = &group.mpFirst[i];
    }
    if (entry == nullptr)
        return false;
    if ((entry->muiFlags & RZConstraint::kKindCone) == 0) {
        if (entry->muiFlags & RZConstraint::kKindB)
            muiKind = kKindB;
        else if (entry->muiFlags & RZConstraint::kKindA)
            muiKind = kKindA;
        return true;
    }
    muiKind = kKindCone;
    mCone.muiAxis = ANConstraintCone::kAxisY;
    if (findAxis) {
        const unsigned int child = ANUtils::FindChild(handler, bone, ANUtils::kFromNextBone);
        if (child != ANUtils::kNoBone) {
            const unsigned int axis = ANUtils::FindAxisInChildDirection(handler, bone, child);
            // Row 2 is the look, so a child along z cannot give the main axis and y is used.
            mCone.muiAxis = axis == 2 ? ANConstraintCone::kAxisY : axis;
        }
    }
    mCone.mfTwist = Word(entry->mauiValues[kValueTwist]);
    // Stored cone angles are full openings: 1.2 becomes a limit of 0.6. The twist is used as
    // stored.
    mCone.mfHalfA = Word(entry->mauiValues[kValueAngleA]) * 0.5f;
    mCone.mfHalfB = Word(entry->mauiValues[kValueAngleB]) * 0.5f;
    mCone.mfInner = std::min(mCone.mfHalfA, mCone.mfHalfB);
    return true;
}

bool ANConstraint::Init(const ANConstraintCone& cone)
{
    // mfInner is taken over as it is, so the caller must have it match the smaller half-angle.
    mCone = cone;
    muiKind = kKindCone;
    return true;
}

bool ANConstraint::ComputeRotation(ANAnimationHandler& handler, ANProcTargetInfo& info, ANConstraintUpdate& update,
                                   bool look)
{
    return HasCone() && mCone.ComputeRotation(handler, info, update, look);
}
