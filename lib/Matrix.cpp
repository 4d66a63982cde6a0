/*
 * Geometry for a two-stage camera and the matrix arithmetic beside it: vectors, lines and planes,
 * polar coordinates, eased movement, projection and its inverse, 4 x 4 transforms and general n x
 * n matrices. Angles go in and out in degrees. Matrices are stored row after row and act on column
 * vectors, and a product applies its first operand to a point first, so each new rotation or scale
 * follows what the matrix already does. A point passes the inner stage, the outer stage and the
 * screen mapping; the inverse undoes these backwards. The easing functions change their values in
 * place and report whether something moved, walking a camera as a numbered table of its fields.
 */
#include "lib/Matrix.h"

#include "lib/misc.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// The camera is exchanged and stored as 23 doubles in field order.
static_assert(std::is_standard_layout<AProjection3D>::value, "AProjection3D layout");
// Two stages of nine fields and five screen fields make 2 x 9 + 5 = 23. A field added to the class
// must also be added to FieldAddresses, or the last pointers of its table stay unset.
static_assert(sizeof(AProjection3D) == AProjection3D::nFieldCount * sizeof(double),
              "AProjection3D is 23 doubles");

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
// Every easing step of this module snaps onto its target within this distance.
constexpr double kSnap = 1e-7;
// Working space of the product and the rotation: 8 x 8 doubles, so n < 8.
constexpr unsigned kMaxOrder = 8;

double RadToDeg(double radians) {
  return radians * 180.0 / kPi;
}

AVector3 Add(const AVector3& a, const AVector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
AVector3 Sub(const AVector3& a, const AVector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
AVector3 Mul(const AVector3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Length(const AVector3& v) {
  return std::sqrt(VectorDot3(v, v));
}

// A zero vector has no direction and comes back unchanged, which also avoids dividing by zero.
AVector3 NormalisedOrSame(const AVector3& v) {
  double len = Length(v);
  return len > 0.0 ? Mul(v, 1.0 / len) : v;
}

// d - 2 (n . d) n: a direction bounced off a plane of unit normal n.
AVector3 ReflectDirection(const AVector3& n, const AVector3& d) {
  return Sub(d, Mul(n, 2.0 * VectorDot3(n, d)));
}

// acos in degrees of a cosine that rounding may have pushed just past +-1.
double AcosDegrees(double cosine) {
  if (cosine >= 1.0)
    return 0.0;
  if (cosine <= -1.0)
    return 180.0;
  return RadToDeg(std::acos(cosine));
}

// Rotation by angle (degrees) in the plane of u and v: u turns toward v.
// An angle of exactly 0 leaves the point untouched.
void RotatePlane(double& u, double& v, double angle) {
  if (angle == 0.0)
    return;
  double c = std::cos(angle * kDegToRad);
  double s = std::sin(angle * kDegToRad);
  // The old u is kept because the second formula needs it after u is overwritten. At 90 degrees
  // (1, 0) becomes (0, 1).
  double u0 = u;
  u = u0 * c - v * s;
  v = v * c + u0 * s;
}

// Adds up the angles under which p sees the edges. Inside a convex polygon they close a full
// circle: the centre of a square sees 4 x 90 = 360. From outside, or from well above the plane,
// the sum falls short. The tolerance of one degree absorbs rounding and also admits points very
// slightly off the plane or past an edge.
bool EdgeAnglesCircle(const AVector3& p, const AVector3* pVertices, unsigned nCount) {
  if (nCount == 0)
    return false;
  double sum = 0.0;
  for (unsigned i = 0; i < nCount; i++) {
    const AVector3& a = pVertices[i];
    // The modulo joins the last vertex back to the first, so callers don't repeat the first
    // vertex.
    const AVector3& b = pVertices[(i + 1) % nCount];
    sum += AngleBetween(Sub(a, p), Sub(b, p));
  }
  return std::fabs(sum - 360.0) <= 1.0;
}

// The fields of a projection by number, so that easing can walk them. Double
// is double or const double, following the constness of the projection.
template <typename Projection, typename Double>
void FieldAddresses(Projection& p, Double* apField[AProjection3D::nFieldCount]) {
  // The numbering is outer stage 0 to 8, inner stage 9 to 17, screen fields 18 to 22. IsAngleField
  // and the callers of Field depend on this order.
  unsigned n = 0;
  for (auto* pStage : {&p.outer, &p.inner}) {
    apField[n++] = &pStage->translation.x;
    apField[n++] = &pStage->translation.y;
    apField[n++] = &pStage->translation.z;
    apField[n++] = &pStage->angles.x;
    apField[n++] = &pStage->angles.y;
    apField[n++] = &pStage->angles.z;
    apField[n++] = &pStage->perspective;
    apField[n++] = &pStage->scale;
    apField[n++] = &pStage->xOffset;
  }
  apField[n++] = &p.screenX;
  apField[n++] = &p.screenY;
  apField[n++] = &p.screenScaleX;
  apField[n++] = &p.screenScaleY;
  apField[n++] = &p.zoom;
}

// Fields 3 to 5 are the angles of the outer stage; the inner stage starts nine fields later, hence
// 12 to 14.
bool IsAngleField(unsigned n) {
  return (n >= 3 && n <= 5) || (n >= 12 && n <= 14);
}

} // namespace

// ---------------------------------------------------------------------------
// Vectors, lines and planes

double VectorDot3(const AVector3& a, const AVector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The result is perpendicular to both, and swapping the operands flips its sign: (1, 0, 0) with
// (0, 1, 0) gives (0, 0, 1).
AVector3 VectorCross3(const AVector3& a, const AVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Both vectors must have length 1, since the dot product is taken as the cosine without dividing
// by the lengths.
double AngleBetweenUnit(const AVector3& a, const AVector3& b) {
  return AcosDegrees(VectorDot3(a, b));
}

// The vectors may have different lengths. If either is zero the dot product stays 0 and the answer
// is 90 degrees.
double AngleBetween(const AVector3& a, const AVector3& b) {
  double d = VectorDot3(a, b);
  double lenA = Length(a);
  double lenB = Length(b);
  if (lenA > 0.0)
    d /= lenA;
  if (lenB > 0.0)
    d /= lenB;
  return AcosDegrees(d);
}

// Moves the point back by twice its signed distance from the plane, so the normal must have length
// 1. With the plane z = 0 and normal (0, 0, 1), the point (1, 2, 3) has g = 6 and lands on (1, 2,
// -3).
AVector3 ReflectPoint(const ALine3& plane, const AVector3& point) {
  const AVector3& n = plane.direction;
  double g = 2.0 * VectorDot3(n, Sub(point, plane.point));
  return Sub(point, Mul(n, g));
}

// Mirrors the line's starting point, not its hit on the plane. The new direction has length 1 even
// when the old one had not.
ALine3 ReflectLine(const ALine3& plane, const ALine3& line) {
  return {ReflectPoint(plane, line.point),
          NormalisedOrSame(ReflectDirection(plane.direction, line.direction))};
}

// Solves n . (P + t d - Q) = 0 for t. The length of n cancels out, so it needn't be 1, and t
// counts multiples of the line's direction: from (0, 0, 5) along (0, 0, -2) the plane z = 0 is met
// at t = 2.5. A negative t lies behind the starting point. A line parallel to the plane, or lying
// in it, answers false and leaves pT untouched.
bool LinePlaneParameter(const ALine3& line, const ALine3& plane, double* pT) {
  const AVector3& n = plane.direction;
  double den = VectorDot3(n, line.direction);
  if (den == 0.0)
    return false;
  if (pT)
    *pT = -VectorDot3(n, Sub(line.point, plane.point)) / den;
  return true;
}

// With a null pPoint this only tests whether the line crosses the plane.
bool LinePlaneIntersection(const ALine3& line, const ALine3& plane, AVector3* pPoint) {
  double t = 0.0;
  if (!LinePlaneParameter(line, plane, &t))
    return false;
  if (pPoint)
    *pPoint = Add(line.point, Mul(line.direction, t));
  return true;
}

// Both outgoing lines start at the hit and have directions of length 1, while pT is measured in
// the incoming direction's own length. The reflection needs a unit plane normal. Each output may
// be null, and none is written when the answer is false.
bool LinePlaneHit(const ALine3& line, const ALine3& plane, double* pT, ALine3* pReflected,
                  ALine3* pPassing) {
  double t = 0.0;
  if (!LinePlaneParameter(line, plane, &t))
    return false;
  AVector3 hit = Add(line.point, Mul(line.direction, t));
  if (pT)
    *pT = t;
  if (pReflected)
    *pReflected = {hit, NormalisedOrSame(ReflectDirection(plane.direction, line.direction))};
  if (pPassing)
    *pPassing = {hit, NormalisedOrSame(line.direction)};
  return true;
}

bool LineLineParameter(const ALine3& a, const ALine3& b, double* pT) {
  const AVector3& P = a.point;
  const AVector3& u = a.direction;
  const AVector3& Q = b.point;
  const AVector3& v = b.direction;
  // Up to three coordinate planes each give an estimate of t, and the mean is answered. For lines
  // that meet, the estimates agree apart from rounding; for skew lines the mean is a compromise.
  // Example: P = (0, 0, 0), u = (1, 0, 0), Q = (2, -1, 0), v = (0, 1, 0) gives den = -1 and t = -2
  // / -1 = 2 in the x-y plane, and the other two planes are skipped.
  double sum = 0.0;
  unsigned nEstimates = 0;
  // Solve P + t u = Q + s v for t in one coordinate plane (components i, j).
  auto estimate = [&](double Pi, double Pj, double ui, double uj, double Qi, double Qj, double vi,
                      double vj) {
    double den = vi * uj - vj * ui;
    // Seen in this coordinate plane the two directions are parallel, or one has vanished, so it
    // can't tell where they cross.
    if (den == 0.0)
      return;
    sum += (vi * (Qj - Pj) - vj * (Qi - Pi)) / den;
    nEstimates++;
  };
  estimate(P.x, P.y, u.x, u.y, Q.x, Q.y, v.x, v.y);
  estimate(P.x, P.z, u.x, u.z, Q.x, Q.z, v.x, v.z);
  estimate(P.y, P.z, u.y, u.z, Q.y, Q.z, v.y, v.z);
  // No usable plane means that the lines are parallel or that a direction is zero.
  if (nEstimates == 0)
    return false;
  if (pT)
    *pT = sum / nEstimates;
  return true;
}

// Finds the crossing once along each line and answers the midpoint, which evens out rounding. True
// means that the lines aren't parallel, not that they touch: skew lines also get a point, lying
// between them.
bool LineLineMeet(const ALine3& a, const ALine3& b, AVector3* pPoint) {
  double t = 0.0;
  double s = 0.0;
  bool bOnA = LineLineParameter(a, b, &t);
  bool bOnB = LineLineParameter(b, a, &s);
  if (!bOnA && !bOnB)
    return false;
  AVector3 onA = Add(a.point, Mul(a.direction, t));
  AVector3 onB = Add(b.point, Mul(b.direction, s));
  if (pPoint) {
    if (bOnA && bOnB)
      *pPoint = Mul(Add(onA, onB), 0.5);
    else
      *pPoint = bOnA ? onA : onB;
  }
  return true;
}

// The plane is not consulted, so the point must already lie in the polygon's plane;
// PointOverPolygon drops it there first.
bool PointInPolygon(const ALine3& /*plane*/, const AVector3& point, const AVector3* pVertices,
                    unsigned nCount) {
  return EdgeAnglesCircle(point, pVertices, nCount);
}

bool LineHitsPolygon(const ALine3& plane, const ALine3& line, const AVector3* pVertices,
                     unsigned nCount) {
  if (nCount == 0)
    return false;
  AVector3 hit;
  // The line counts as endless both ways, so a hit behind its starting point is accepted too.
  if (!LinePlaneIntersection(line, plane, &hit))
    return false;
  return EdgeAnglesCircle(hit, pVertices, nCount);
}

bool PointOverPolygon(const ALine3& plane, const AVector3& point, const AVector3* pVertices,
                      unsigned nCount) {
  double len = Length(plane.direction);
  if (nCount == 0 || len <= 0.0)
    return false;
  // The normal is brought to length 1 here, so the plane may carry one of another length. With
  // plane z = 0 and normal (0, 0, 2), the point (1, 1, 5) has its foot at (1, 1, 0).
  AVector3 n = Mul(plane.direction, 1.0 / len);
  AVector3 foot = Sub(point, Mul(n, VectorDot3(n, Sub(point, plane.point))));
  return EdgeAnglesCircle(foot, pVertices, nCount);
}

// ---------------------------------------------------------------------------
// Polar coordinates and movement

AVector3 SphericalToCartesian(const AVector3& spherical) {
  // The components are radius, azimuth and elevation. Azimuth runs from the y axis toward the x
  // axis and elevation rises from the x-y plane, so (2, 90, 0) gives (2, 0, 0) up to rounding.
  double r = spherical.x;
  double az = spherical.y * kDegToRad;
  double el = spherical.z * kDegToRad;
  return {r * std::cos(el) * std::sin(az), r * std::cos(el) * std::cos(az), r * std::sin(el)};
}

// out must not be the same object as v, because out.x is written before v.x is read.
AVector3& CartesianToSpherical(AVector3& out, const AVector3& v) {
  double r = Length(v);
  out.x = r;
  // A zero vector has no direction: only the radius is written and out keeps the angles it had.
  // The negated test also stops here when the length is not a number.
  if (!(r > 0.0))
    return out;
  // Keep asin's argument in range should rounding put |z| a hair above r.
  double sinEl = std::fmax(-1.0, std::fmin(1.0, v.z / r));
  out.z = RadToDeg(std::asin(sinEl));
  // w is the length of the vector's shadow on the x-y plane; dividing both arguments by it leaves
  // the azimuth unchanged.
  double w = r * std::cos(out.z * kDegToRad);
  if (w != 0.0)
    out.y = RadToDeg(std::atan2(v.x / w, v.y / w));
  return out;
}

// The result is built in a separate vector, so its caller may assign it back to v.
AVector3 SphericalFromCartesian(const AVector3& v) {
  AVector3 out;
  CartesianToSpherical(out, v);
  return out;
}

// The helpers below use | rather than || so that every component is moved even
// after an earlier one reported a change.

bool ApproachVector3(AVector3& values, const AVector3& target, double rate) {
  return ApproachValue(values.x, target.x, rate, kSnap) |
         ApproachValue(values.y, target.y, rate, kSnap) |
         ApproachValue(values.z, target.z, rate, kSnap);
}

bool ApproachVector3Velocity(AVector3& values, AVector3& velocities, const AVector3& target,
                             double rate, double timeStep) {
  return ApproachValueVelocity(values.x, velocities.x, target.x, rate, timeStep, kSnap) |
         ApproachValueVelocity(values.y, velocities.y, target.y, rate, timeStep, kSnap) |
         ApproachValueVelocity(values.z, velocities.z, target.z, rate, timeStep, kSnap);
}

// The radius is eased as a plain value in both modes; bAngles chooses the angle helper for azimuth
// and elevation only.
bool ApproachSpherical(AVector3& values, const AVector3& target, double rate, bool bAngles) {
  bool bChanged = ApproachValue(values.x, target.x, rate, kSnap);
  if (bAngles)
    return ApproachAngle(values.y, target.y, rate, kSnap) |
           ApproachAngle(values.z, target.z, rate, kSnap) | bChanged;
  return ApproachValue(values.y, target.y, rate, kSnap) |
         ApproachValue(values.z, target.z, rate, kSnap) | bChanged;
}

bool ApproachSphericalVelocity(AVector3& values, AVector3& velocities, const AVector3& target,
                               double rate, double timeStep, bool bAngles) {
  bool bChanged = ApproachValueVelocity(values.x, velocities.x, target.x, rate, timeStep, kSnap);
  if (bAngles)
    return ApproachAngleVelocity(values.y, velocities.y, target.y, rate, timeStep, kSnap) |
           ApproachAngleVelocity(values.z, velocities.z, target.z, rate, timeStep, kSnap) |
           bChanged;
  return ApproachValueVelocity(values.y, velocities.y, target.y, rate, timeStep, kSnap) |
         ApproachValueVelocity(values.z, velocities.z, target.z, rate, timeStep, kSnap) | bChanged;
}

void WrapAngles3(AVector3& angles) {
  WrapAngle180(angles.x);
  WrapAngle180(angles.y);
  WrapAngle180(angles.z);
}

// x is a radius, not an angle, and must not be wrapped.
void WrapSphericalAngles(AVector3& spherical) {
  WrapAngle180(spherical.y);
  WrapAngle180(spherical.z);
}

// ---------------------------------------------------------------------------
// Projection

void ProjectStage(const AProjectionStage& stage, AVector3& point, bool bPerspective) {
  // Rotations in different planes don't commute, so this order is part of what a stage means, and
  // UnprojectStage must mirror it. Note the pairing: angles.x turns x-y, angles.y turns y-z and
  // angles.z turns x-z.
  RotatePlane(point.x, point.y, stage.angles.x);
  RotatePlane(point.y, point.z, stage.angles.y);
  RotatePlane(point.x, point.z, stage.angles.z);
  point.x += stage.xOffset;
  double d = stage.perspective;
  // A point at z = -d sits in the eye: it is left undivided.
  if (bPerspective && d != 0.0 && point.z != -d) {
    // With d = 100 a point at z = 100 gets s = 0.5, so x = 40 becomes 20. For z = -150, behind the
    // eye, s = -2 and the point comes out mirrored. z itself isn't divided, since the inverse
    // needs it to find the same factor.
    double s = d / (d + point.z);
    point.x *= s;
    point.y *= s;
  }
  point.x *= stage.scale;
  point.y *= stage.scale;
  point.z *= stage.scale;
}

// Undoes ProjectStage step by step in reverse order. The x offset is added
// before the perspective division, so it is taken off only after the
// perspective is undone; taking it off first would leave any camera with both
// an offset and a perspective distance unable to find its own points again.
void UnprojectStage(const AProjectionStage& stage, AVector3& point, bool bPerspective) {
  // A scale of 0 has collapsed the point and can't be undone, so the division is skipped. The
  // scale must go first, because the perspective step below needs the unscaled z.
  if (stage.scale != 0.0) {
    point.x /= stage.scale;
    point.y /= stage.scale;
    point.z /= stage.scale;
  }
  double d = stage.perspective;
  if (bPerspective && d != 0.0 && point.z != -d) {
    // The reciprocal of the factor in ProjectStage: d = 100 and z = 100 give c = 2, taking 20 back
    // to 40.
    double c = (d + point.z) / d;
    point.x *= c;
    point.y *= c;
  }
  point.x -= stage.xOffset;
  RotatePlane(point.x, point.z, -stage.angles.z);
  RotatePlane(point.y, point.z, -stage.angles.y);
  RotatePlane(point.x, point.y, -stage.angles.x);
}

void AProjection3D::Init() {
  *this = AProjection3D();
}

// The table of addresses lives only for the call, but the reference answered points into this
// object and lasts as long as it does.
double& AProjection3D::Field(unsigned n) {
  QM_ASSERT(n < nFieldCount);
  double* apField[nFieldCount];
  FieldAddresses(*this, apField);
  return *apField[n];
}

double AProjection3D::Field(unsigned n) const {
  QM_ASSERT(n < nFieldCount);
  const double* apField[nFieldCount];
  FieldAddresses(*this, apField);
  return *apField[n];
}

AVector3 AProjection3D::Project(const AVector3& point) const {
  // Each translation is added before its stage's rotations, so it moves the point about the
  // stage's centre of rotation.
  AVector3 p = Add(point, inner.translation);
  ProjectStage(inner, p, true);
  p = Add(p, outer.translation);
  ProjectStage(outer, p, true);
  // Screen scale and zoom act on x and y only. The z answered is the depth after both stages, and
  // Unproject needs it to recover the point. With p.x = 10, screenScaleX = 2, zoom = 3 and screenX
  // = 100, the result is 160.
  return {p.x * screenScaleX * zoom + screenX, p.y * screenScaleY * zoom + screenY, p.z};
}

// The screen scales and the zoom must not be 0. screen.z must be the depth that Project answered,
// as the perspective can't be undone from x and y alone.
AVector3 AProjection3D::Unproject(const AVector3& screen) const {
  AVector3 p{(screen.x - screenX) / (screenScaleX * zoom),
             (screen.y - screenY) / (screenScaleY * zoom), screen.z};
  UnprojectStage(outer, p, true);
  p = Sub(p, outer.translation);
  UnprojectStage(inner, p, true);
  return Sub(p, inner.translation);
}

bool AProjection3D::Approach(const AProjection3D& target, double rate, bool bAngles) {
  double* apField[nFieldCount];
  const double* apGoal[nFieldCount];
  FieldAddresses(*this, apField);
  FieldAddresses(target, apGoal);
  bool bChanged = false;
  // The |= operator evaluates its right side each time, so the fields after a changed one are
  // still moved.
  for (unsigned n = 0; n < nFieldCount; n++) {
    double goal = *apGoal[n];
    if (bAngles && IsAngleField(n))
      bChanged |= ApproachAngle(*apField[n], goal, rate, kSnap);
    else
      bChanged |= ApproachValue(*apField[n], goal, rate, kSnap);
  }
  return bChanged;
}

// velocities is a projection used as a table of speeds: its field n belongs to field n of this
// camera.
bool AProjection3D::ApproachVelocity(AProjection3D& velocities, const AProjection3D& target,
                                     double rate, double timeStep, bool bAngles) {
  double* apField[nFieldCount];
  double* apVelocity[nFieldCount];
  const double* apGoal[nFieldCount];
  FieldAddresses(*this, apField);
  FieldAddresses(velocities, apVelocity);
  FieldAddresses(target, apGoal);
  bool bChanged = false;
  for (unsigned n = 0; n < nFieldCount; n++) {
    double goal = *apGoal[n];
    if (bAngles && IsAngleField(n))
      bChanged |= ApproachAngleVelocity(*apField[n], *apVelocity[n], goal, rate, timeStep, kSnap);
    else
      bChanged |= ApproachValueVelocity(*apField[n], *apVelocity[n], goal, rate, timeStep, kSnap);
  }
  return bChanged;
}

// ---------------------------------------------------------------------------
// 4 x 4 transforms

void Matrix4Translate(double* pMatrix, const AVector3& v) {
  // Elements 3, 7 and 11 form the last column. Adding to them equals a translation applied after
  // the matrix as long as its bottom row is 0, 0, 0, 1.
  pMatrix[3] += v.x;
  pMatrix[7] += v.y;
  pMatrix[11] += v.z;
}

void Matrix4Untranslate(double* pMatrix, const AVector3& v) {
  pMatrix[3] -= v.x;
  pMatrix[7] -= v.y;
  pMatrix[11] -= v.z;
}

void Matrix4SetPerspective(double* pMatrix, double d) {
  // Element 14 adds z / d to w. With element 15 at 1 and the rest of the bottom row 0, w = (d + z)
  // / d, so the later division by w applies the same factor as ProjectStage. A d of 0 switches
  // perspective off.
  pMatrix[14] = d != 0.0 ? 1.0 / d : 0.0;
}

// Brings element 15 to 1 by dividing the whole matrix, which leaves the transformed points the
// same. A 0 there can't be divided out and is kept, which Matrix4ScaleBy depends on.
void Matrix4Normalise(double* pMatrix) {
  double w = pMatrix[15];
  if (w == 0.0 || w == 1.0)
    return;
  for (unsigned i = 0; i < 16; i++)
    pMatrix[i] /= w;
}

AVector3 Matrix4TransformPoint(const double* pMatrix, const AVector3& point) {
  const double in[4] = {point.x, point.y, point.z, 1.0};
  double out[4];
  MatrixVectorMultiply(out, pMatrix, in, 4);
  if (out[3] == 0.0)
    return {out[0], out[1], out[2]};
  double inv = 1.0 / out[3];
  return {out[0] * inv, out[1] * inv, out[2] * inv};
}

// Only the argument order differs; the point is still treated as a column vector.
AVector3 Matrix4TransformPoint(const AVector3& point, const double* pMatrix) {
  return Matrix4TransformPoint(pMatrix, point);
}

// pA acts on a point first and pB second.
void Matrix4Product(double* pOut, const double* pA, const double* pB) {
  MatrixMultiply(pOut, pA, pB, 4);
  Matrix4Normalise(pOut);
}

// Working in place is possible because MatrixMultiply finishes its result in a buffer before
// writing it.
void Matrix4MultiplyBy(double* pMatrix, const double* pB) {
  Matrix4Product(pMatrix, pMatrix, pB);
}

void Matrix4Rotation(double* pMatrix, double yzAngle, double xzAngle, double xyAngle,
                     unsigned nOrder) {
  enum Plane { YZ, XZ, XY };
  static const Plane aOrders[6][3] = {
      {YZ, XZ, XY}, // 0 and any unknown order
      {YZ, XY, XZ}, {XZ, YZ, XY}, {XZ, XY, YZ}, {XY, YZ, XZ}, {XY, XZ, YZ},
  };
  // A row lists the planes in the order they act on a point, after whatever the matrix already
  // does. Order 3, for example, turns x-z, then x-y, then y-z. The angles stay tied to their
  // planes. Order 4 matches the sequence in ProjectStage.
  const Plane* pOrder = aOrders[nOrder < 6 ? nOrder : 0];
  for (unsigned i = 0; i < 3; i++) {
    switch (pOrder[i]) {
    case YZ:
      MatrixRotation(pMatrix, pMatrix, 1, 2, yzAngle, 4);
      break;
    case XZ:
      MatrixRotation(pMatrix, pMatrix, 0, 2, xzAngle, 4);
      break;
    case XY:
      MatrixRotation(pMatrix, pMatrix, 0, 1, xyAngle, 4);
      break;
    }
  }
}

void Matrix4ScaleBy(double* pMatrix, double x) {
  // A factor of 1 leaves the matrix wholly alone, bottom row included, while other factors clear
  // that row.
  if (x == 1.0)
    return;
  // The fourth diagonal element is 0, not 1, and must stay so: scaling drops
  // the transform's homogeneous row, so Matrix4TransformPoint then meets w = 0
  // and answers the scaled coordinates without a perspective division. Stored
  // transforms were built with this behaviour and rely on it.
  double scale[16] = {};
  scale[0] = x;
  scale[5] = x;
  scale[10] = x;
  scale[15] = 0.0;
  // The scale acts after the existing transform, so translations grow as well: 5 in element 3
  // becomes 10 for x = 2.
  Matrix4MultiplyBy(pMatrix, scale);
}

// x must not be 0.
void Matrix4ScaleByInverse(double* pMatrix, double x) {
  Matrix4ScaleBy(pMatrix, 1.0 / x);
}

// ---------------------------------------------------------------------------
// Vectors of n and matrices of n x n doubles

void VectorAdd(double* pOut, const double* pA, const double* pB, unsigned n) {
  // pOut may be pA or pB, since each element is read before it is overwritten; the same holds for
  // the two functions below.
  for (unsigned i = 0; i < n; i++)
    pOut[i] = pA[i] + pB[i];
}

void VectorSubtract(double* pOut, const double* pA, const double* pB, unsigned n) {
  for (unsigned i = 0; i < n; i++)
    pOut[i] = pA[i] - pB[i];
}

void VectorMultiply(double* pOut, const double* pA, const double* pB, unsigned n) {
  for (unsigned i = 0; i < n; i++)
    pOut[i] = pA[i] * pB[i];
}

double VectorDot(const double* pA, const double* pB, unsigned n) {
  double sum = 0.0;
  for (unsigned i = 0; i < n; i++)
    sum += pA[i] * pB[i];
  return sum;
}

double VectorLength(const double* pV, unsigned n) {
  return std::sqrt(VectorDot(pV, pV, n));
}

void VectorZero(double* pV, unsigned n) {
  for (unsigned i = 0; i < n; i++)
    pV[i] = 0.0;
}

void VectorScale(double* pOut, const double* pV, double s, unsigned n) {
  // Writing zeros directly keeps infinities and not-a-number values in pV out of the result, which
  // multiplying by 0 would not.
  if (s == 0.0) {
    VectorZero(pOut, n);
    return;
  }
  if (s == 1.0) {
    // memmove allows the two ranges to overlap.
    if (pOut != pV)
      std::memmove(pOut, pV, n * sizeof(double));
    return;
  }
  for (unsigned i = 0; i < n; i++)
    pOut[i] = s * pV[i];
}

// Multiplies by the reciprocal, so s must not be 0 and the last digit may differ from a direct
// division.
void VectorDivide(double* pOut, const double* pV, double s, unsigned n) {
  VectorScale(pOut, pV, 1.0 / s, n);
}

void MatrixZero(double* pM, unsigned n) {
  VectorZero(pM, n * n);
}

void MatrixCopy(double* pOut, const double* pM, unsigned n) {
  if (pOut != pM)
    std::memmove(pOut, pM, n * n * sizeof(double));
}

void MatrixScale(double* pOut, const double* pM, double s, unsigned n) {
  VectorScale(pOut, pM, s, n * n);
}

void MatrixDivide(double* pOut, const double* pM, double s, unsigned n) {
  VectorDivide(pOut, pM, s, n * n);
}

void MatrixTranspose(double* pOut, const double* pM, unsigned n) {
  if (pOut == pM) {
    for (unsigned r = 0; r < n; r++) {
      // Starting right of the diagonal swaps each pair once; starting at 0 would swap it twice and
      // restore the old matrix.
      for (unsigned c = r + 1; c < n; c++) {
        double t = pOut[r * n + c];
        pOut[r * n + c] = pOut[c * n + r];
        pOut[c * n + r] = t;
      }
    }
    return;
  }
  for (unsigned r = 0; r < n; r++)
    for (unsigned c = 0; c < n; c++)
      pOut[r * n + c] = pM[c * n + r];
}

// i is the column and j the row: in a 4 x 4 matrix i = 3, j = 0 is element 3, the x translation.
double MatrixElement(const double* pM, unsigned i, unsigned j, unsigned n) {
  return pM[i + j * n];
}

double* MatrixElementAddress(double* pM, unsigned i, unsigned j, unsigned n) {
  return &pM[i + j * n];
}

// pOut must not overlap pV or pM, as later rows read them again after the first results are
// written.
void MatrixVectorMultiply(double* pOut, const double* pM, const double* pV, unsigned n) {
  for (unsigned r = 0; r < n; r++)
    pOut[r] = VectorDot(&pM[r * n], pV, n);
}

void MatrixMultiply(double* pOut, const double* pA, const double* pB, unsigned n) {
  QM_ASSERT(n < 8);
  double work[kMaxOrder * kMaxOrder];
  for (unsigned r = 0; r < n; r++) {
    for (unsigned c = 0; c < n; c++) {
      double sum = 0.0;
      for (unsigned k = 0; k < n; k++)
        sum += pB[r * n + k] * pA[k * n + c];
      // Rows of pB meet columns of pA, so the result is pB x pA, the reverse of the argument
      // order. The buffer lets pOut be either operand.
      work[r * n + c] = sum;
    }
  }
  std::memcpy(pOut, work, n * n * sizeof(double));
}

void MatrixRotation(double* pOut, const double* pM, unsigned nAxisA, unsigned nAxisB, double angle,
                    unsigned n) {
  // An angle of 0 only copies, which avoids needless rounding and needs no working space, so the
  // limit on n doesn't apply here.
  if (angle == 0.0) {
    MatrixCopy(pOut, pM, n);
    return;
  }
  QM_ASSERT(n < 8);
  QM_ASSERT(nAxisA < n && nAxisB < n);
  double rotation[kMaxOrder * kMaxOrder] = {};
  for (unsigned i = 0; i < n; i++)
    rotation[i * n + i] = 1.0;
  double c = std::cos(angle * kDegToRad);
  double s = std::sin(angle * kDegToRad);
  // The four entries turn axis A toward axis B, as RotatePlane does: 90 degrees takes (1, 0) to
  // (0, 1). The axes must differ, or the entries overwrite one another. The other axes keep their
  // identity rows.
  rotation[nAxisA * n + nAxisA] = c;
  rotation[nAxisA * n + nAxisB] = -s;
  rotation[nAxisB * n + nAxisA] = s;
  rotation[nAxisB * n + nAxisB] = c;
  // MatrixMultiply (m, R) is R x m.
  MatrixMultiply(pOut, pM, rotation, n);
}
