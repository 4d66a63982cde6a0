#pragma once

// Small 3D arithmetic on doubles: vectors, lines and planes, polar coordinates,
// polygon tests, 4 x 4 transforms over general square-matrix routines, and the
// two-stage camera projection the 3D views draw through.
//
// All angles are in degrees. Nothing here allocates, throws or keeps state.

// Three doubles. Also holds polar coordinates in space as (radius, azimuth,
// elevation), and the three plane angles of a projection stage as (xy, yz, xz).
struct AVector3 {
  double x{0.0};
  double y{0.0};
  double z{0.0};
};

// A line as a point and a direction; a plane is held in the same record as a
// point on it and its normal. Operations that reflect or measure along the
// direction or normal expect it to be of length 1 unless they say they
// normalise it.
struct ALine3 {
  AVector3 point;
  AVector3 direction;
};

// ---------------------------------------------------------------------------
// Vectors, lines and planes

double VectorDot3(const AVector3& a, const AVector3& b);
AVector3 VectorCross3(const AVector3& a, const AVector3& b);

// Angle between two unit vectors. The cosine is clamped to [-1, 1], so rounding
// can never produce NaN: equal vectors give 0 and opposite vectors 180.
double AngleBetweenUnit(const AVector3& a, const AVector3& b);
// Angle between two vectors of any length. A zero-length vector is not
// normalised (its dot product is 0, so the answer is 90). Clamped like
// AngleBetweenUnit.
double AngleBetween(const AVector3& a, const AVector3& b);

// Mirror image of a point in a plane (unit normal expected).
AVector3 ReflectPoint(const ALine3& plane, const AVector3& point);
// Mirror image of a line: its point reflected, its direction reflected and
// normalised (left as it is when the reflected direction has length 0).
ALine3 ReflectLine(const ALine3& plane, const ALine3& line);

// Parameter t at which point + t * direction meets the plane. False (and *pT
// untouched) when the line is parallel to the plane. Every out pointer may be
// null.
bool LinePlaneParameter(const ALine3& line, const ALine3& plane, double* pT);
// The same, answering the meeting point.
bool LinePlaneIntersection(const ALine3& line, const ALine3& plane, AVector3* pPoint);
// The same; *pReflected is the line bounced off the plane at the meeting point,
// *pPassing the line going on through it, both with normalised directions.
bool LinePlaneHit(const ALine3& line, const ALine3& plane, double* pT, ALine3* pReflected,
                  ALine3* pPassing);

// Parameter t on line a where it meets line b, estimated in each coordinate
// plane in which the two lines' projections are not parallel and averaged
// (skew lines give a compromise). False when no plane gives an estimate.
bool LineLineParameter(const ALine3& a, const ALine3& b, double* pT);
// The meeting point of two lines: the mean of the nearest points found on each.
bool LineLineMeet(const ALine3& a, const ALine3& b, AVector3* pPoint);

// True when a point lying in the polygon's plane is inside the polygon: the
// angles the edges subtend at the point add up to 360 (within 1 degree). The
// plane is not used. False for no vertices.
bool PointInPolygon(const ALine3& plane, const AVector3& point, const AVector3* pVertices,
                    unsigned nCount);
// True when the line meets the plane inside the polygon (false when parallel).
bool LineHitsPolygon(const ALine3& plane, const ALine3& line, const AVector3* pVertices,
                     unsigned nCount);
// True when the point's foot on the plane lies inside the polygon. The normal
// need not be of length 1; a zero normal gives false.
bool PointOverPolygon(const ALine3& plane, const AVector3& point, const AVector3* pVertices,
                      unsigned nCount);

// ---------------------------------------------------------------------------
// Polar coordinates and movement
//
// (radius, azimuth, elevation): azimuth 0 points along +y and 90 along +x;
// elevation 90 points along +z.

AVector3 SphericalToCartesian(const AVector3& spherical);
// Writes the radius into out.x; for a zero vector stops there, leaving the
// azimuth and elevation as out held them. Answers out.
AVector3& CartesianToSpherical(AVector3& out, const AVector3& v);
// CartesianToSpherical into a zeroed triple.
AVector3 SphericalFromCartesian(const AVector3& v);

// One easing step per component toward the target (snap 1e-7). Every component
// is moved on every call; true when any of them changed.
bool ApproachVector3(AVector3& values, const AVector3& target, double rate);
bool ApproachVector3Velocity(AVector3& values, AVector3& velocities, const AVector3& target,
                             double rate, double timeStep);
// The radius eases like a plain value; with bAngles set azimuth and elevation
// move the shorter way round the circle, otherwise like plain values.
bool ApproachSpherical(AVector3& values, const AVector3& target, double rate, bool bAngles);
bool ApproachSphericalVelocity(AVector3& values, AVector3& velocities, const AVector3& target,
                               double rate, double timeStep, bool bAngles);

// Each of the three angles into [-180, 180).
void WrapAngles3(AVector3& angles);
// Azimuth and elevation into [-180, 180); the radius is left alone.
void WrapSphericalAngles(AVector3& spherical);

// ---------------------------------------------------------------------------
// Projection

// One stage of a projection. A point is translated, rotated in the x-y, then
// y-z, then x-z plane, shifted along x, divided for perspective and scaled.
struct AProjectionStage {
  AVector3 translation;    // added to the point first
  AVector3 angles;         // x: xy angle, y: yz angle, z: xz angle
  double perspective{0.0}; // viewing distance; 0 for none
  double scale{1.0};
  double xOffset{0.0};
};

// The camera of a 3D view: 23 doubles, numbered 0 to 22 in declaration order.
// A model point goes through the inner stage, then the outer stage, then the
// screen mapping:
//   0-8   outer stage (translation x, y, z; xy, yz, xz angles; perspective;
//         scale; x offset)
//   9-17  inner stage, the same fields
//   18-22 screen centre x, y; screen scale x, y; zoom
struct AProjection3D {
  AProjectionStage outer;
  AProjectionStage inner;
  double screenX{0.0};
  double screenY{0.0};
  double screenScaleX{1.0};
  double screenScaleY{1.0};
  double zoom{1.0};

  static constexpr unsigned nFieldCount = 23;

  AProjection3D() = default;
  AProjection3D(const AProjection3D&) = default;
  AProjection3D& operator=(const AProjection3D&) = default;

  // Every field back to its initial value.
  void Init();
  void Copy(const AProjection3D& source) { *this = source; }
  static void Copy(AProjection3D& destination, const AProjection3D& source) {
    destination = source;
  }

  // Field n (0 to 22) by its number. A number out of range is a bug in the
  // caller and stops the program.
  double& Field(unsigned n);
  double Field(unsigned n) const;

  // Model point to (screen x, screen y, depth).
  AVector3 Project(const AVector3& point) const;
  // (screen x, screen y, depth) back to the model point: the exact inverse of
  // Project. A screen scale or zoom of 0 yields infinities.
  AVector3 Unproject(const AVector3& screen) const;
  static AVector3 Unproject(const AVector3& screen, const AProjection3D& camera) {
    return camera.Unproject(screen);
  }

  // One easing step of every field toward the target's (snap 1e-7); with
  // bAngles set the six angles move the shorter way round the circle. Every
  // field moves on every call; true when any changed.
  bool Approach(const AProjection3D& target, double rate, bool bAngles);
  // The same with a velocity per field, held in the fields of velocities.
  bool ApproachVelocity(AProjection3D& velocities, const AProjection3D& target, double rate,
                        double timeStep, bool bAngles);
};

// Rotation, x offset, perspective (when bPerspective) and scale of one stage,
// applied to point; the stage's translation is not used.
void ProjectStage(const AProjectionStage& stage, AVector3& point, bool bPerspective);
// The inverse of ProjectStage: scale, perspective (when bPerspective), x offset
// and rotation undone; the stage's translation is not used.
void UnprojectStage(const AProjectionStage& stage, AVector3& point, bool bPerspective);

// ---------------------------------------------------------------------------
// 4 x 4 transforms: 16 doubles, row r and column c at index 4r + c. The
// translation sits at indexes 3, 7 and 11, the homogeneous scale at 15.

void Matrix4Translate(double* pMatrix, const AVector3& v);
void Matrix4Untranslate(double* pMatrix, const AVector3& v);
// Index 14 = 1 / d, or 0 for d = 0.
void Matrix4SetPerspective(double* pMatrix, double d);
// Divides all 16 elements by index 15 unless it is 0 or 1.
void Matrix4Normalise(double* pMatrix);
// (x, y, z, 1) through the matrix, divided by the resulting w unless w is 0.
AVector3 Matrix4TransformPoint(const double* pMatrix, const AVector3& point);
AVector3 Matrix4TransformPoint(const AVector3& point, const double* pMatrix);
// MatrixMultiply(a, b) (that is, b x a), then normalised, into pOut. pOut may be
// a or b.
void Matrix4Product(double* pOut, const double* pA, const double* pB);
// m = MatrixMultiply(m, b) (that is, b x m), then normalised.
void Matrix4MultiplyBy(double* pMatrix, const double* pB);
// Three plane rotations in place, in the order chosen by nOrder:
//   1: yz, xy, xz   2: xz, yz, xy   3: xz, xy, yz   4: xy, yz, xz
//   5: xy, xz, yz   0 and any other: yz, xz, xy
void Matrix4Rotation(double* pMatrix, double yzAngle, double xzAngle, double xyAngle,
                     unsigned nOrder);
// m = S x m with S = diag(x, x, x, 0), then normalised; x = 1 does nothing.
// The 0 in the fourth place is deliberate (see Matrix.cpp).
void Matrix4ScaleBy(double* pMatrix, double x);
void Matrix4ScaleByInverse(double* pMatrix, double x);

// ---------------------------------------------------------------------------
// Vectors of n doubles and square matrices of n x n doubles (row r, column c
// at index r * n + c). Outputs may be the same array as an input unless a
// routine says otherwise.

void VectorAdd(double* pOut, const double* pA, const double* pB, unsigned n);
void VectorSubtract(double* pOut, const double* pA, const double* pB, unsigned n);
void VectorMultiply(double* pOut, const double* pA, const double* pB, unsigned n);
double VectorDot(const double* pA, const double* pB, unsigned n);
double VectorLength(const double* pV, unsigned n);
void VectorZero(double* pV, unsigned n);
// out = s * v; s = 0 writes zeros (even over infinities), s = 1 copies.
void VectorScale(double* pOut, const double* pV, double s, unsigned n);
// out = v * (1 / s); a reciprocal of 0 writes zeros, of 1 copies.
void VectorDivide(double* pOut, const double* pV, double s, unsigned n);

void MatrixZero(double* pM, unsigned n);
void MatrixCopy(double* pOut, const double* pM, unsigned n);
void MatrixScale(double* pOut, const double* pM, double s, unsigned n);
void MatrixDivide(double* pOut, const double* pM, double s, unsigned n);
void MatrixTranspose(double* pOut, const double* pM, unsigned n);
// m[i + j * n]: column i of row j.
double MatrixElement(const double* pM, unsigned i, unsigned j, unsigned n);
double* MatrixElementAddress(double* pM, unsigned i, unsigned j, unsigned n);
// out[r] = sum over c of m[r][c] * v[c]. pOut must not be pV.
void MatrixVectorMultiply(double* pOut, const double* pM, const double* pV, unsigned n);
// out = b x a (out[r][c] = sum over k of b[r][k] * a[k][c]). Needs n < 8; a
// larger n stops the program.
void MatrixMultiply(double* pOut, const double* pA, const double* pB, unsigned n);
// out = R x m, R the rotation by the angle in the plane of axes a and b: axis a
// turns toward axis b (a' = a cos - b sin, b' = b cos + a sin). An angle of 0
// copies m for any n; otherwise n must be below 8 or the program stops.
void MatrixRotation(double* pOut, const double* pM, unsigned nAxisA, unsigned nAxisB, double angle,
                    unsigned n);
