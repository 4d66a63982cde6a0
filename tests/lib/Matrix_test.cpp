/*
 * Checks projection, vector, plane and matrix routines against results worked out by hand, against
 * round trips that must give back their input, and against repeated approach steps that must come
 * to rest on a target. Angles are in degrees. A camera runs a point through its inner stage, then
 * its outer stage, then the screen step, and AVector3 carries points, directions, angle triples
 * and spherical coordinates alike. Comparisons allow no tolerance where the arithmetic is exact
 * and a small one where sines, roots or divisions round. Each test builds its own data, so the
 * tests can run in any order.
 */
#include "lib/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// For hand-computed values that pass through a sine, a root or a division; round trips through
// several such steps use the looser 1e-9 instead.
constexpr double kTight = 1e-12;

// Serves both as failure text and as a trace label. std::to_string prints six decimals, so two
// vectors that differ by less than about 1e-6 can look the same in a failure message.
std::string Str(const AVector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Uses EXPECT rather than ASSERT, so one call reports every component that is off. A tolerance of
// 0 demands equality, and a NaN component fails because no comparison with NaN holds.
void ExpectNear(const AVector3& got, const AVector3& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol) << "got " << Str(got) << " want " << Str(want);
  EXPECT_NEAR(got.y, want.y, tol) << "got " << Str(got) << " want " << Str(want);
  EXPECT_NEAR(got.z, want.z, tol) << "got " << Str(got) << " want " << Str(want);
}

// A camera that exercises every field of both stages.
AProjection3D BusyCamera() {
  // The two stages get different values, so a mix-up of inner and outer shows in the results. Both
  // xOffset fields keep their initial value here; UnprojectInvertsProject sets them on its own
  // copy.
  AProjection3D cam;
  cam.inner.translation = {3, -2, 5};
  cam.inner.angles = {20, -35, 50};
  cam.inner.perspective = 400;
  cam.inner.scale = 1.5;
  cam.outer.translation = {-10, 4, 30};
  cam.outer.angles = {-60, 15, 110};
  cam.outer.perspective = 1000;
  cam.outer.scale = 0.75;
  cam.screenX = 320;
  cam.screenY = 240;
  cam.screenScaleX = 1.25;
  // A negative factor flips the y axis, so the round trips also cover a mirrored screen.
  cam.screenScaleY = -1;
  cam.zoom = 2;
  return cam;
}

} // namespace

// ---------------------------------------------------------------------------
// Projection

TEST(Projection, InitialValuesAndFieldNumbers) {
  // Starting from a camera full of other values proves that Init writes each field, which a
  // freshly constructed camera could not show.
  AProjection3D cam = BusyCamera();
  cam.Init();
  for (unsigned n = 0; n < AProjection3D::nFieldCount; n++) {
    SCOPED_TRACE(n);
    // The fields that start at 1 instead of 0. Number 22 is zoom, as checked below; 7 and 16 are
    // the same place in the two stages, nine apart like outer.angles.x at 3 and inner.angles.x at
    // 12.
    bool bIsScale = n == 7 || n == 16 || n == 20 || n == 21 || n == 22;
    EXPECT_EQ(cam.Field(n), bIsScale ? 1.0 : 0.0);
  }
  // The numbers are the ones settings and callers use.
  cam.outer.angles = {11, 12, 13};
  // The inner angles differ from the outer ones, so a numbering that swapped the stages would
  // return 21 where 11 is wanted.
  cam.inner.angles = {21, 22, 23};
  cam.screenX = 5;
  cam.zoom = 9;
  // The outer stage is numbered before the inner one, although a point passes through the inner
  // stage first. Changing this order would silently redirect code that addresses fields by number.
  EXPECT_EQ(cam.Field(3), 11);
  EXPECT_EQ(cam.Field(5), 13);
  EXPECT_EQ(cam.Field(12), 21);
  EXPECT_EQ(cam.Field(14), 23);
  EXPECT_EQ(cam.Field(18), 5);
  EXPECT_EQ(cam.Field(22), 9);

  // The member Copy takes the source, while the static Copy takes the destination first and the
  // source second.
  AProjection3D copy(BusyCamera());
  AProjection3D other;
  other.Copy(copy);
  AProjection3D third;
  AProjection3D::Copy(third, copy);
  for (unsigned n = 0; n < AProjection3D::nFieldCount; n++) {
    // Compares with a freshly built camera rather than with the source of the copy, so a copy that
    // altered its source would not go unnoticed.
    EXPECT_EQ(other.Field(n), BusyCamera().Field(n)) << n;
    EXPECT_EQ(third.Field(n), BusyCamera().Field(n)) << n;
  }
}

// A suite name ending in DeathTest makes googletest run it ahead of the ordinary tests, before
// they can start threads.
TEST(ProjectionDeathTest, FieldOutOfRange) {
  AProjection3D cam;
  // Valid numbers run from 0 to 22, so 23 is the first one outside. The text is a pattern that
  // must be found in what the dying process prints.
  EXPECT_DEATH(cam.Field(23), "nFieldCount");
}

// Each case changes only the fields it is about on a fresh camera, so a failure points at a single
// step of the projection.
TEST(Projection, ProjectHandComputed) {
  struct Case {
    const char* pszName;
    // Lambdas without captures convert to this plain function pointer, so the setups can stand
    // inside the table.
    void (*pSetup)(AProjection3D&);
    AVector3 model;
    // The z of a result is the depth after both stages and is not divided by the perspective. With
    // d = 100, the point (10, 20, 100) gets the factor 100 / (100 + 100) and gives (5, 10, 100).
    // At z = -100 the divisor is 0, and the point must come back unchanged.
    AVector3 want;
  } const aCases[] = {
      {"initial camera is the identity", [](AProjection3D&) {}, {3, -4, 7}, {3, -4, 7}},
      {"outer xy 90 turns x into y",
       [](AProjection3D& c) { c.outer.angles.x = 90; },
       {1, 0, 0},
       {0, 1, 0}},
      {"outer yz 90 turns y into z",
       [](AProjection3D& c) { c.outer.angles.y = 90; },
       {0, 1, 0},
       {0, 0, 1}},
      {"outer xz 90 turns x into z",
       [](AProjection3D& c) { c.outer.angles.z = 90; },
       {1, 0, 0},
       {0, 0, 1}},
      {"perspective halves at z = d",
       [](AProjection3D& c) { c.outer.perspective = 100; },
       {10, 20, 100},
       {5, 10, 100}},
      {"a point in the eye is not divided",
       [](AProjection3D& c) { c.outer.perspective = 100; },
       {10, 20, -100},
       {10, 20, -100}},
      {"screen centre and zoom",
       [](AProjection3D& c) {
         // Zoom acts about the screen centre and the centre is added last: X = 10 * 2 + 320 = 340
         // and Y = -10 * 2 + 240 = 220.
         c.screenX = 320;
         c.screenY = 240;
         c.zoom = 2;
       },
       {10, -10, 0},
       {340, 220, 0}},
      // x offset is added before the perspective division: (0 + 4) * 4 / (4 + 4).
      {"x offset precedes perspective",
       [](AProjection3D& c) {
         c.inner.xOffset = 4;
         c.inner.perspective = 4;
       },
       {0, 0, 4},
       {2, 0, 4}},
      // Inner: (0,0,0) + (1,0,0), xy 90 -> (0,1,0), scale 2 -> (0,2,0).
      // Outer: + (0,0,10), perspective 10 halves x and y -> (0,1,10).
      // Screen: X = 0 + 100, Y = 1 * -1 * 3 + 50.
      {"both stages then the screen",
       [](AProjection3D& c) {
         // Pins translation before rotation. Turning first would leave the origin in place, and
         // the point would end at (103, 50, 10) instead of (100, 47, 10).
         c.inner.translation = {1, 0, 0};
         c.inner.angles.x = 90;
         c.inner.scale = 2;
         c.outer.translation = {0, 0, 10};
         c.outer.perspective = 10;
         c.screenX = 100;
         c.screenY = 50;
         c.screenScaleY = -1;
         c.zoom = 3;
       },
       {0, 0, 0},
       {100, 47, 10}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AProjection3D cam;
    c.pSetup(cam);
    ExpectNear(cam.Project(c.model), c.want, kTight);
  }
}

// Project keeps the depth in z, and that is what lets Unproject undo both perspective divisions;
// screen x and y alone would fix only a line of possible points.
TEST(Projection, UnprojectInvertsProject) {
  struct Case {
    const char* pszName;
    AProjection3D cam;
  };
  Case aCases[] = {
      {"initial", AProjection3D()}, {"busy", BusyCamera()}, {"busy with x offsets", BusyCamera()}};
  // Set in this array rather than in BusyCamera, so the second case shows the same camera without
  // offsets. This is why the array is not const.
  aCases[2].cam.inner.xOffset = 7;
  aCases[2].cam.outer.xOffset = -12;
  // None of these points reaches a depth of minus 400 in the inner stage or minus 1000 in the
  // outer one, where the divisor would be 0.
  const AVector3 aPoints[] = {{0, 0, 0}, {1, 2, 3}, {-50, 80, -20}, {123.5, -7.25, 64}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    for (const AVector3& p : aPoints) {
      SCOPED_TRACE(Str(p));
      AVector3 screen = c.cam.Project(p);
      // The trip goes through six rotations each way, so rounding builds up beyond kTight.
      ExpectNear(c.cam.Unproject(screen), p, 1e-9);
      // The static form takes the camera as its second argument and must agree with the member.
      ExpectNear(AProjection3D::Unproject(screen, c.cam), p, 1e-9);
    }
  }
}

TEST(Projection, StagesInvert) {
  // Takes one stage alone, without the translation and screen steps that Project adds.
  // ProjectStage and UnprojectStage both change the point in place.
  AProjectionStage stage;
  stage.angles = {33, -71, 145};
  stage.perspective = 250;
  stage.scale = 3;
  stage.xOffset = 9;
  stage.translation = {1000, 1000, 1000}; // not part of a stage's steps
  for (bool bPerspective : {false, true}) {
    SCOPED_TRACE(bPerspective);
    AVector3 p{4, -6, 20};
    ProjectStage(stage, p, bPerspective);
    // Must get the same flag as the call before it; with a different one the division would stay
    // in the point or be undone without having happened.
    UnprojectStage(stage, p, bPerspective);
    ExpectNear(p, {4, -6, 20}, 1e-9);
  }
  // The perspective flag really switches the division.
  AVector3 flat{10, 10, 250};
  AVector3 deep = flat;
  // Resets angles, scale and offset, so that only the perspective can change the point: 10 * 250 /
  // (250 + 250) = 5, while z stays at 250.
  stage = AProjectionStage();
  stage.perspective = 250;
  ProjectStage(stage, flat, false);
  ProjectStage(stage, deep, true);
  ExpectNear(flat, {10, 10, 250}, kTight);
  ExpectNear(deep, {5, 5, 250}, kTight);
}

TEST(Projection, UnprojectWithZeroZoomGivesInfinity) {
  AProjection3D cam;
  cam.zoom = 0;
  // Undoing the zoom divides by 0, which gives plus infinity for x and minus infinity for y. The
  // angles are all 0 here; a turn computed with sin 0 would add infinity * 0 = NaN and fail both
  // checks, so zero turns must leave the point alone.
  AVector3 p = cam.Unproject({5, -5, 1});
  EXPECT_TRUE(std::isinf(p.x));
  EXPECT_TRUE(std::isinf(p.y));
}

TEST(Projection, ApproachReachesTarget) {
  AProjection3D cam;
  AProjection3D target = BusyCamera();
  // Rate 1 covers the whole distance in one call. The call returns true because something changed,
  // and the repeat below returns false because the camera already stands on the target.
  EXPECT_TRUE(cam.Approach(target, 1.0, false));
  for (unsigned n = 0; n < AProjection3D::nFieldCount; n++)
    EXPECT_EQ(cam.Field(n), target.Field(n)) << n;
  EXPECT_FALSE(cam.Approach(target, 1.0, false));

  // With a gentle rate every field lands exactly, and then it reports no change.
  cam.Init();
  unsigned nSteps = 0;
  // Ends when Approach reports no change. The cap turns an approach that never settles into a
  // failure instead of an endless loop.
  while (cam.Approach(target, 0.25, true) && nSteps < 1000)
    nSteps++;
  EXPECT_LT(nSteps, 1000u);
  // Rules out jumping to the target: at rate 0.25, ten steps still leave 0.75 to the tenth power,
  // about 6 percent, of each distance.
  EXPECT_GT(nSteps, 10u);
  for (unsigned n = 0; n < AProjection3D::nFieldCount; n++)
    EXPECT_EQ(cam.Field(n), target.Field(n)) << n;
}

TEST(Projection, ApproachAnglesShortWayOnlyWhenAsked) {
  AProjection3D target;
  // One angle is taken from each stage, and the two cross the seam in opposite directions.
  target.outer.angles.x = -170;
  target.inner.angles.z = 170;
  target.screenX = -170; // not an angle: never wraps

  AProjection3D wrapped;
  wrapped.outer.angles.x = 170;
  wrapped.inner.angles.z = -170;
  wrapped.screenX = 170;
  // Copied after the start values are set, so the two cameras differ only in the flag passed to
  // Approach.
  AProjection3D plain = wrapped;

  EXPECT_TRUE(wrapped.Approach(target, 0.5, true));
  // From 170 to -170 the short way is +20, and half of that gives 180. The step leaves 180 as it
  // is and does not fold it to -180.
  EXPECT_DOUBLE_EQ(wrapped.outer.angles.x, 180);  // +10, across the seam
  EXPECT_DOUBLE_EQ(wrapped.inner.angles.z, -180); // -10, across the seam
  // Goes the long way even with wrapping on: 170 + 0.5 * (-340) = 0.
  EXPECT_DOUBLE_EQ(wrapped.screenX, 0);

  EXPECT_TRUE(plain.Approach(target, 0.5, false));
  EXPECT_DOUBLE_EQ(plain.outer.angles.x, 0);
  EXPECT_DOUBLE_EQ(plain.inner.angles.z, 0);

  // Keeps stepping the wrapped camera until it reports no change; 200 bounds the loop.
  for (unsigned i = 0; i < 200 && wrapped.Approach(target, 0.5, true); i++) {
    // The wrapped angle stays near the seam rather than sweeping through 0.
    EXPECT_GT(std::fabs(wrapped.outer.angles.x), 160);
  }
  // The value must end as the target's own number, -170, not as the equal angle 190 that a climb
  // past 180 would reach.
  EXPECT_EQ(wrapped.outer.angles.x, -170);
  EXPECT_EQ(wrapped.inner.angles.z, 170);
}

TEST(Projection, ApproachVelocityReachesTarget) {
  AProjection3D target = BusyCamera();
  // A time step of 0 and a positive one must both come to rest exactly on the target.
  for (double timeStep : {0.0, 0.05}) {
    SCOPED_TRACE(timeStep);
    AProjection3D cam;
    AProjection3D velocities;
    // The velocities are kept in a second camera, one per field. A new camera has 1 in its scale
    // fields, which here would mean a starting speed, so all fields are cleared first.
    for (unsigned n = 0; n < AProjection3D::nFieldCount; n++)
      velocities.Field(n) = 0;
    unsigned nSteps = 0;
    // The same velocities object goes into each call, because it carries the speeds from one step
    // to the next.
    while (cam.ApproachVelocity(velocities, target, 0.3, timeStep, true) && nSteps < 5000)
      nSteps++;
    EXPECT_LT(nSteps, 5000u);
    for (unsigned n = 0; n < AProjection3D::nFieldCount; n++)
      EXPECT_EQ(cam.Field(n), target.Field(n)) << n;
  }
}

// ---------------------------------------------------------------------------
// Polar coordinates and movement

TEST(Spherical, ToAndFromCartesian) {
  struct Case {
    // Order is radius, azimuth, elevation. For (2, 45, 30) the horizontal part is 2 * cos 30 =
    // sqrt(3), and sin 45 of that gives x = sqrt(1.5), while z = 2 * sin 30 = 1.
    AVector3 spherical;
    AVector3 cartesian;
  } const aCases[] = {
      {{10, 0, 0}, {0, 10, 0}},  // azimuth 0 along +y
      {{10, 90, 0}, {10, 0, 0}}, // azimuth 90 along +x
      {{10, -90, 0}, {-10, 0, 0}},
      {{10, 0, 90}, {0, 0, 10}}, // elevation 90 along +z
      {{2, 45, 30}, {std::sqrt(1.5), std::sqrt(1.5), 1}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(Str(c.spherical));
    ExpectNear(SphericalToCartesian(c.spherical), c.cartesian, kTight);
    // Straight up there is no horizontal part and so no azimuth to recover; that case is checked
    // in one direction only.
    if (c.spherical.z != 90)
      ExpectNear(SphericalFromCartesian(c.cartesian), c.spherical, 1e-9);
  }
}

TEST(Spherical, DegenerateVectorsKeepAngles) {
  // The output is also an input: angles that the vector does not define keep the values they had.
  // The zero vector sets only the radius, so 33 and 44 survive.
  AVector3 out{99, 33, 44};
  CartesianToSpherical(out, {0, 0, 0});
  ExpectNear(out, {0, 33, 44}, 0);

  out = {99, 33, 44};
  // The function returns its output argument by reference, so calls can be chained.
  EXPECT_EQ(&CartesianToSpherical(out, {0, 0, -5}), &out);
  EXPECT_EQ(out.x, 5);
  EXPECT_NEAR(out.z, -90, kTight);
}

TEST(Spherical, ApproachMovesEveryComponent) {
  // Each component must move even when an earlier one already changed.
  AVector3 v{0, 0, 0};
  // A result built with || over the three component calls would stop at the first one that moved
  // and leave y and z at 0.
  EXPECT_TRUE(ApproachVector3(v, {10, 20, 30}, 0.5));
  ExpectNear(v, {5, 10, 15}, 0);
  // x and y already stand on the target, so the true comes from z alone: 15 + 0.5 * 25 = 27.5.
  EXPECT_TRUE(ApproachVector3(v, {5, 10, 40}, 0.5)); // only z left to move
  ExpectNear(v, {5, 10, 27.5}, 0);

  AVector3 s{1, 170, -170};
  EXPECT_TRUE(ApproachSpherical(s, {3, -170, 170}, 0.5, true));
  ExpectNear(s, {2, 180, -180}, 1e-12); // both angles the short way
  AVector3 p{1, 170, -170};
  EXPECT_TRUE(ApproachSpherical(p, {3, -170, 170}, 0.5, false));
  // Without the flag both angles take half of the long way and meet at 0, while the radius moves
  // from 1 to 2 as before.
  ExpectNear(p, {2, 0, 0}, 1e-12);

  AVector3 vel{};
  AVector3 w{0, 0, 0};
  // Rate 1 with time step 0 lands in a single call, and the next call with the same velocity finds
  // nothing to do.
  EXPECT_TRUE(ApproachVector3Velocity(w, vel, {1, 2, 3}, 1.0, 0.0));
  ExpectNear(w, {1, 2, 3}, 0);
  EXPECT_FALSE(ApproachVector3Velocity(w, vel, {1, 2, 3}, 1.0, 0.0));
}

TEST(Spherical, ApproachReachesTarget) {
  // Across the seam: the short way between 150 and -150 (and -160 and 160)
  // crosses 180, never 0.
  const AVector3 seamFrom{10, 150, -160};
  const AVector3 seamTo{50, -150, 160};
  // Away from the seam, for the velocity forms, which may overshoot while
  // they brake.
  const AVector3 from{10, 20, -30};
  const AVector3 to{50, 80, 40};
  struct Case {
    const char* pszName;
    AVector3 start, target;
    bool bAngles;
    // Also selects the routine: 0 runs ApproachSpherical, any other value runs the velocity form.
    double timeStep;
  } const aCases[] = {
      {"plain", seamFrom, seamTo, false, 0},
      {"angles across the seam", seamFrom, seamTo, true, 0},
      {"plain with velocity", from, to, false, 0.05},
      {"angles with velocity", from, to, true, 0.05},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AVector3 v = c.start;
    // Starts at rest and has to live outside the loop, since the velocity form updates it at each
    // step.
    AVector3 vel{};
    unsigned nSteps = 0;
    for (; nSteps < 5000; nSteps++) {
      bool bMoved = c.timeStep == 0
                        ? ApproachSpherical(v, c.target, 0.2, c.bAngles)
                        : ApproachSphericalVelocity(v, vel, c.target, 0.2, c.timeStep, c.bAngles);
      if (!bMoved)
        break;
      if (c.bAngles && c.timeStep == 0) {
        // std::remainder folds the angle into -180 to 180, so 210 and -150 both count as 150. The
        // limits lie 10 degrees inside the ends: y never comes nearer to 0 than 150, and z never
        // nearer than 160.
        EXPECT_GT(std::fabs(std::remainder(v.y, 360.0)), 140) << v.y;
        EXPECT_GT(std::fabs(std::remainder(v.z, 360.0)), 150) << v.z;
      }
    }
    EXPECT_LT(nSteps, 5000u);
    // With tolerance 0 the angles must finish as the target's own numbers, -150 rather than 210.
    ExpectNear(v, c.target, 0);
  }
}

TEST(Spherical, WrapAngles) {
  // The range is -180 up to but not including 180, so both 540 and 180 become -180.
  AVector3 a{540, -180, 180};
  WrapAngles3(a);
  ExpectNear(a, {-180, -180, -180}, 0);
  // The first component is a radius: 720 must stay, while 190 becomes -170 and -190 becomes 170.
  AVector3 s{720, 190, -190};
  WrapSphericalAngles(s);
  ExpectNear(s, {720, -170, 170}, 0);
}

// ---------------------------------------------------------------------------
// Vectors, lines and planes

TEST(Vectors, DotCrossAndAngles) {
  EXPECT_EQ(VectorDot3({1, 2, 3}, {4, -5, 6}), 12);
  ExpectNear(VectorCross3({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0);
  // Fixes the right-handed order: x = 2 * 6 - 3 * 5 = -3, y = 3 * 4 - 1 * 6 = 6, z = 1 * 5 - 2 * 4
  // = -3. Swapped operands would flip all the signs.
  ExpectNear(VectorCross3({1, 2, 3}, {4, 5, 6}), {-3, 6, -3}, 0);

  struct Case {
    const char* pszName;
    AVector3 a, b;
    // A zero vector has no direction; the answer settled for it is 90, not NaN.
    double want;
  } const aCases[] = {
      {"equal", {0.1, 0.7, 0.3}, {0.1, 0.7, 0.3}, 0},
      {"perpendicular, lengths differ", {3, 0, 0}, {0, 0, 0.5}, 90},
      {"45 degrees", {1, 0, 0}, {2, 2, 0}, 45},
      {"opposite", {0.1, 0.7, 0.3}, {-0.2, -1.4, -0.6}, 180},
      {"zero vector", {0, 0, 0}, {1, 0, 0}, 90},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    double got = AngleBetween(c.a, c.b);
    EXPECT_FALSE(std::isnan(got));
    // The arc cosine is steep near 1: a cosine too small by a single rounding step, about 1.1e-16,
    // already gives some 8.5e-7 degrees. kTight would be too strict here.
    EXPECT_NEAR(got, c.want, 1e-6);
  }

  // Unit vectors whose dot product rounds past +-1 must not give NaN.
  const double h = std::sqrt(0.5);
  const AVector3 u{h, h, 0};
  // Secures the premise: sqrt(0.5) rounds up, so the dot product exceeds 1. Without that the next
  // checks would prove nothing, hence ASSERT.
  ASSERT_GT(VectorDot3(u, u), 1.0);
  // The arc cosine of a value above 1 is NaN, so an exact 0 shows that the cosine is held within
  // -1 to 1 first.
  EXPECT_EQ(AngleBetweenUnit(u, u), 0);
  EXPECT_EQ(AngleBetween(u, u), 0);
  const AVector3 minusU{-h, -h, 0};
  EXPECT_EQ(AngleBetweenUnit(u, minusU), 180);
  EXPECT_EQ(AngleBetween(u, minusU), 180);
  EXPECT_NEAR(AngleBetweenUnit({1, 0, 0}, {0, 1, 0}), 90, kTight);
}

TEST(Planes, Reflection) {
  // A plane is an ALine3 too: a point on it and its normal.
  const ALine3 floor{{0, 0, 2}, {0, 0, 1}}; // the plane z = 2
  // The point lies 3 above the plane and must land 3 below it, at 2 - 3 = -1.
  ExpectNear(ReflectPoint(floor, {1, 1, 5}), {1, 1, -1}, 0);
  ExpectNear(ReflectPoint(floor, {4, 4, 2}), {4, 4, 2}, 0);

  // The direction (3, 0, -4) has length 5; reflected and divided by it, it becomes (0.6, 0, 0.8).
  ALine3 r = ReflectLine(floor, {{0, 0, 3}, {3, 0, -4}});
  ExpectNear(r.point, {0, 0, 1}, 0);
  ExpectNear(r.direction, {0.6, 0, 0.8}, kTight); // reflected and normalised
}

TEST(Planes, LineMeetsPlane) {
  const ALine3 plane{{0, 0, 2}, {0, 0, 1}};
  const ALine3 line{{1, 0, 6}, {0, 0, -2}};

  double t = -1;
  EXPECT_TRUE(LinePlaneParameter(line, plane, &t));
  // The parameter counts lengths of the direction vector, not distance: z = 6 - 2t reaches 2 at t
  // = 2, although the line travels 4 units.
  EXPECT_EQ(t, 2);
  AVector3 at;
  EXPECT_TRUE(LinePlaneIntersection(line, plane, &at));
  ExpectNear(at, {1, 0, 2}, 0);
  // With a null output the call only answers whether the line meets the plane.
  EXPECT_TRUE(LinePlaneParameter(line, plane, nullptr));

  ALine3 bounced, passing;
  t = -1;
  // The hit is (0, 0, 4) + 2 * (1, 0, -1) = (2, 0, 2), where both result lines begin. One leaves
  // on the mirrored side, the other goes on through the plane, and both directions come out with
  // length 1.
  EXPECT_TRUE(LinePlaneHit({{0, 0, 4}, {1, 0, -1}}, plane, &t, &bounced, &passing));
  EXPECT_EQ(t, 2);
  ExpectNear(bounced.point, {2, 0, 2}, 0);
  ExpectNear(bounced.direction, {std::sqrt(0.5), 0, std::sqrt(0.5)}, kTight);
  ExpectNear(passing.point, {2, 0, 2}, 0);
  ExpectNear(passing.direction, {std::sqrt(0.5), 0, -std::sqrt(0.5)}, kTight);
  EXPECT_TRUE(LinePlaneHit(line, plane, nullptr, nullptr, nullptr));

  // Parallel: false, and the outputs stay as they were.
  const ALine3 parallel{{0, 0, 5}, {1, 1, 0}};
  // Recognisable values that none of the calls would produce, so a write made before the parallel
  // test shows up.
  t = 77;
  at = {7, 7, 7};
  bounced.point = {8, 8, 8};
  EXPECT_FALSE(LinePlaneParameter(parallel, plane, &t));
  EXPECT_FALSE(LinePlaneIntersection(parallel, plane, &at));
  EXPECT_FALSE(LinePlaneHit(parallel, plane, &t, &bounced, nullptr));
  EXPECT_EQ(t, 77);
  ExpectNear(at, {7, 7, 7}, 0);
  ExpectNear(bounced.point, {8, 8, 8}, 0);
}

TEST(Lines, LineMeetsLine) {
  struct Case {
    const char* pszName;
    ALine3 a, b;
    // False only for the parallel pair. Skew lines never touch, yet they count as meeting, so a
    // caller that needs a true crossing has to compare the points itself.
    bool bMeet;
    // Measured along line a, in lengths of its direction: (1, 1, 1) + 2 * (1, 1, 1) = (3, 3, 3)
    // gives t = 2.
    double t;
    AVector3 point;
  } const aCases[] = {
      {"crossing in the x-y plane",
       {{0, 0, 0}, {1, 0, 0}},
       {{3, -2, 0}, {0, 1, 0}},
       true,
       3,
       {3, 0, 0}},
      {"crossing in space", {{1, 1, 1}, {1, 1, 1}}, {{3, 0, 3}, {0, 1, 0}}, true, 2, {3, 3, 3}},
      // Skew: a runs along x at z = 0, b along y at z = 2; the meeting point is
      // halfway between the nearest points.
      {"skew", {{0, 0, 0}, {1, 0, 0}}, {{5, 0, 2}, {0, 1, 0}}, true, 5, {5, 0, 1}},
      {"parallel", {{0, 0, 0}, {1, 2, 3}}, {{1, 0, 0}, {2, 4, 6}}, false, 0, {}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    double t = -99;
    AVector3 p{-99, -99, -99};
    EXPECT_EQ(LineLineParameter(c.a, c.b, &t), c.bMeet);
    EXPECT_EQ(LineLineMeet(c.a, c.b, &p), c.bMeet);
    if (c.bMeet) {
      EXPECT_NEAR(t, c.t, kTight);
      ExpectNear(p, c.point, kTight);
    } else {
      // For parallel lines the outputs must still hold the start values set above.
      EXPECT_EQ(t, -99);
      EXPECT_EQ(p.x, -99);
    }
  }
}

TEST(Polygons, Containment) {
  const AVector3 aSquare[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const ALine3 plane{{0, 0, 0}, {0, 0, 1}};
  // The normal still points along z; only its length is 5. Dropping a point from height 3 needs a
  // division by the squared length: 15 * 5 / 25 = 3, where leaving it out would move the point by
  // 75.
  const ALine3 tilted{{0, 0, 0}, {0, 0, 5}}; // normal not of length 1

  struct Case {
    const char* pszName;
    AVector3 point;
    bool bIn;   // PointInPolygon (the point lies in the plane)
    bool bOver; // PointOverPolygon of the point lifted by 3 along z
  } const aCases[] = {
      {"centre", {0.5, 0.5, 0}, true, true},
      {"near a corner", {0.9, 0.1, 0}, true, true},
      {"outside", {2, 2, 0}, false, false},
      {"just outside an edge", {1.1, 0.5, 0}, false, false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(PointInPolygon(plane, c.point, aSquare, 4), c.bIn);
    AVector3 above{c.point.x, c.point.y, 3};
    EXPECT_EQ(PointOverPolygon(tilted, above, aSquare, 4), c.bOver);
    // The ray goes straight down and meets the plane at the case's own point, so it must agree
    // with the direct test of that point.
    EXPECT_EQ(LineHitsPolygon(plane, {above, {0, 0, -1}}, aSquare, 4), c.bIn);
  }

  // Without vertices nothing is inside. The same holds below for a zero normal, which defines no
  // plane, and for a line parallel to the plane.
  EXPECT_FALSE(PointInPolygon(plane, {0.5, 0.5, 0}, aSquare, 0));
  EXPECT_FALSE(PointOverPolygon(plane, {0.5, 0.5, 1}, aSquare, 0));
  EXPECT_FALSE(PointOverPolygon({{0, 0, 0}, {0, 0, 0}}, {0.5, 0.5, 1}, aSquare, 4));
  EXPECT_FALSE(LineHitsPolygon(plane, {{0.5, 0.5, 1}, {0, 0, -1}}, aSquare, 0));
  EXPECT_FALSE(LineHitsPolygon(plane, {{0.5, 0.5, 1}, {1, 0, 0}}, aSquare, 4));
}

// ---------------------------------------------------------------------------
// 4 x 4 transforms

namespace {

// Clears the matrix first because callers pass uninitialised arrays. Steps of 5 walk the diagonal
// of a 4 x 4 matrix.
void Identity4(double* m) {
  MatrixZero(m, 4);
  m[0] = m[5] = m[10] = m[15] = 1;
}

} // namespace

TEST(Matrix4, TranslateAndPerspective) {
  double m[16];
  Identity4(m);
  Matrix4Translate(m, {1, 2, 3});
  ExpectNear(Matrix4TransformPoint(m, {10, 20, 30}), {11, 22, 33}, 0);
  // The overload with the point first is the same product, not one with the transposed matrix.
  ExpectNear(Matrix4TransformPoint(AVector3{10, 20, 30}, m), {11, 22, 33}, 0);
  Matrix4Untranslate(m, {1, 2, 3});
  ExpectNear(Matrix4TransformPoint(m, {10, 20, 30}), {10, 20, 30}, 0);

  // w = z / d + 1: the point at z = d comes out halved.
  Matrix4SetPerspective(m, 30);
  EXPECT_DOUBLE_EQ(m[14], 1.0 / 30);
  // Here z is divided as well, 30 / 2 = 15, unlike Project, which keeps the depth.
  ExpectNear(Matrix4TransformPoint(m, {10, 20, 30}), {5, 10, 15}, kTight);
  // Distance 0 stands for no perspective, so the entry becomes 0 rather than 1 / 0.
  Matrix4SetPerspective(m, 0);
  EXPECT_EQ(m[14], 0);

  // w = 0 leaves the point undivided.
  m[15] = 0;
  ExpectNear(Matrix4TransformPoint(m, {10, 20, 0}), {10, 20, 0}, 0);
}

TEST(Matrix4, NormaliseProductAndScale) {
  double m[16];
  Identity4(m);
  m[15] = 4;
  m[3] = 8;
  // Divides the whole matrix by m[15], which leaves the transformed points the same: 4 / 4 = 1, 8
  // / 4 = 2, 1 / 4 = 0.25.
  Matrix4Normalise(m);
  EXPECT_EQ(m[15], 1);
  EXPECT_EQ(m[3], 2);
  EXPECT_EQ(m[0], 0.25);

  // Product of two translations is their sum; the operand order is b x a.
  double a[16], b[16], out[16];
  Identity4(a);
  Identity4(b);
  Matrix4Translate(a, {1, 0, 0});
  Matrix4Rotation(b, 0, 0, 90, 0); // xy quarter turn
  Matrix4Product(out, a, b);       // b x a: translate, then turn
  // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). In the opposite order it would end
  // at (1, 0, 0).
  ExpectNear(Matrix4TransformPoint(out, {0, 0, 0}), {0, 1, 0}, kTight);
  // The in-place form must give the same b x a, with the result in a.
  Matrix4MultiplyBy(a, b);
  for (unsigned i = 0; i < 16; i++)
    EXPECT_EQ(a[i], out[i]) << i;

  // Scaling: S x m with S = diag(x, x, x, 0) drops the homogeneous row, so
  // transformed points come out scaled and undivided.
  Identity4(m);
  Matrix4Translate(m, {1, 1, 1});
  Matrix4SetPerspective(m, 10);
  Matrix4ScaleBy(m, 2);
  for (unsigned i = 12; i < 16; i++)
    EXPECT_EQ(m[i], 0) << i;
  // (1, 2, 3) shifted by 1 is (2, 3, 4), doubled (4, 6, 8). The perspective set above has no
  // effect, since its row is now 0.
  ExpectNear(Matrix4TransformPoint(m, {1, 2, 3}), {4, 6, 8}, 0);
  // Halves the coordinates again but cannot bring back the fourth row, so the perspective stays
  // lost.
  Matrix4ScaleByInverse(m, 2);
  ExpectNear(Matrix4TransformPoint(m, {1, 2, 3}), {2, 3, 4}, 0);

  Identity4(m);
  Matrix4ScaleBy(m, 1); // 1 does nothing at all, the fourth row included
  EXPECT_EQ(m[15], 1);
}

TEST(Matrix4, RotationOrders) {
  // Quarter turns about all three planes; each order applies its planes to
  // the point first-to-last.
  struct Case {
    unsigned nOrder;
    AVector3 fromX; // image of (1, 0, 0)
    // Order 0 traced for y: the yz turn gives (0, 0, 1), the xz turn takes z to -x and gives (-1,
    // 0, 0), and the xy turn gives (0, -1, 0).
    AVector3 fromY; // image of (0, 1, 0)
  } const aCases[] = {
      {0, {0, 0, 1}, {0, -1, 0}},  // yz, xz, xy
      {1, {0, 1, 0}, {-1, 0, 0}},  // yz, xy, xz
      {2, {1, 0, 0}, {0, 0, 1}},   // xz, yz, xy
      {3, {0, -1, 0}, {-1, 0, 0}}, // xz, xy, yz
      {4, {-1, 0, 0}, {0, 0, -1}}, // xy, yz, xz
      {5, {0, 0, 1}, {0, 1, 0}},   // xy, xz, yz
      {9, {0, 0, 1}, {0, -1, 0}},  // unknown: as 0
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.nOrder);
    double m[16];
    Identity4(m);
    // The angles come in the order yz, xz, xy whatever nOrder is. All are equal here, so only the
    // order of application can change the result.
    Matrix4Rotation(m, 90, 90, 90, c.nOrder);
    ExpectNear(Matrix4TransformPoint(m, {1, 0, 0}), c.fromX, kTight);
    ExpectNear(Matrix4TransformPoint(m, {0, 1, 0}), c.fromY, kTight);
  }

  double m[16];
  for (unsigned i = 0; i < 16; i++)
    m[i] = i * 1.5 - 4;
  double before[16];
  MatrixCopy(before, m, 4);
  // Zero angles must leave the matrix exactly as it was, not merely close to it, for any contents.
  Matrix4Rotation(m, 0, 0, 0, 3);
  for (unsigned i = 0; i < 16; i++)
    EXPECT_EQ(m[i], before[i]) << i;
}

// ---------------------------------------------------------------------------
// Vectors and matrices of any size

TEST(MatrixModule, VectorRoutines) {
  const double a[3] = {1, 2, 3};
  const double b[3] = {4, -5, 6};
  double out[3];
  VectorAdd(out, a, b, 3);
  EXPECT_EQ(out[1], -3);
  VectorSubtract(out, a, b, 3);
  EXPECT_EQ(out[2], -3);
  VectorMultiply(out, a, b, 3);
  EXPECT_EQ(out[1], -10);
  EXPECT_EQ(VectorDot(a, b, 3), 12);
  const double v345[2] = {3, 4};
  EXPECT_EQ(VectorLength(v345, 2), 5);

  const double inf = std::numeric_limits<double>::infinity();
  // By the floating-point rules infinity * 0 is NaN, so a plain multiplication would spoil out[0];
  // the factor 0 has to be handled apart.
  const double withInf[3] = {inf, -2, 8};
  VectorScale(out, withInf, 0, 3); // 0 writes zeros, not NaN
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  VectorScale(out, withInf, 1, 3);
  EXPECT_EQ(out[0], inf);
  VectorScale(out, withInf, -0.5, 3);
  EXPECT_EQ(out[1], 1);
  VectorDivide(out, withInf, 4, 3);
  EXPECT_EQ(out[2], 2);
  // Division goes through the reciprocal: 1 / infinity is 0 and then counts as a factor of 0,
  // where infinity / infinity would be NaN.
  VectorDivide(out, withInf, inf, 3); // reciprocal 0 writes zeros
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);

  double inPlace[3] = {1, 2, 3};
  VectorScale(inPlace, inPlace, 2, 3);
  EXPECT_EQ(inPlace[2], 6);
  VectorZero(inPlace, 3);
  EXPECT_EQ(inPlace[0] + inPlace[1] + inPlace[2], 0);
}

TEST(MatrixModule, MatrixRoutines) {
  // a = [1 2; 3 4], b = [5 6; 7 8]: MatrixMultiply gives b x a = [23 34; 31 46].
  double a[4] = {1, 2, 3, 4};
  const double b[4] = {5, 6, 7, 8};
  double out[4];
  // Element 0 is row 0 of b times column 0 of a: 5 * 1 + 6 * 3 = 23.
  MatrixMultiply(out, a, b, 2);
  const double ba[4] = {23, 34, 31, 46};
  for (unsigned i = 0; i < 4; i++)
    EXPECT_EQ(out[i], ba[i]) << i;
  // Writing straight into a would put 23 into a[0] before the second row needs the old 1, so the
  // product has to be built aside and copied.
  MatrixMultiply(a, a, b, 2); // the output may be an operand
  for (unsigned i = 0; i < 4; i++)
    EXPECT_EQ(a[i], ba[i]) << i;

  // Element (i, j) is column i of row j.
  const double m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(MatrixElement(m3, 2, 0, 3), 3);
  EXPECT_EQ(MatrixElement(m3, 0, 2, 3), 7);
  double t[9];
  MatrixCopy(t, m3, 3);
  // The address is row * n + column: 2 * 3 + 1 = 7.
  EXPECT_EQ(MatrixElementAddress(t, 1, 2, 3), &t[7]);
  // Works in place as well as into a separate matrix, which is tried below.
  MatrixTranspose(t, t, 3);
  const double t3[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (unsigned i = 0; i < 9; i++)
    EXPECT_EQ(t[i], t3[i]) << i;
  double t2[9];
  MatrixTranspose(t2, m3, 3);
  for (unsigned i = 0; i < 9; i++)
    EXPECT_EQ(t2[i], t3[i]) << i;

  const double v[3] = {1, 0, -1};
  double mv[3];
  // Each output is a row times the vector: 1 - 3 = -2 for the first row and 7 - 9 = -2 for the
  // last.
  MatrixVectorMultiply(mv, m3, v, 3);
  EXPECT_EQ(mv[0], -2);
  EXPECT_EQ(mv[2], -2);

  MatrixScale(t, m3, 2, 3);
  EXPECT_EQ(t[8], 18);
  MatrixDivide(t, t, 4, 3);
  EXPECT_EQ(t[8], 4.5);
  MatrixZero(t, 3);
  EXPECT_EQ(t[4], 0);
}

TEST(MatrixModule, Rotation) {
  // A quarter turn in the plane of axes 0 and 1 of a 3 x 3 identity: axis 0
  // turns toward axis 1, axis 2 stays.
  double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double r[9];
  // The image of axis 0 is the first column, so the 1 at index 3 shows axis 0 going to axis 1.
  MatrixRotation(r, id, 0, 1, 90, 3);
  const double want[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (unsigned i = 0; i < 9; i++)
    EXPECT_NEAR(r[i], want[i], kTight) << i;

  // R x m: rotating a non-identity matrix rotates each of its columns.
  const double m[4] = {1, 2, 3, 4};
  double out[4];
  // A quarter turn makes the new first row the negated second row, (-3, -4), and the new second
  // row the old first row, (1, 2).
  MatrixRotation(out, m, 0, 1, 90, 2);
  const double rm[4] = {-3, -4, 1, 2};
  for (unsigned i = 0; i < 4; i++)
    EXPECT_NEAR(out[i], rm[i], kTight) << i;

  // Angle 0 is a plain copy, even for a size the working space can't hold.
  double big[81], copy[81];
  for (unsigned i = 0; i < 81; i++)
    big[i] = i;
  // Size 9 is above the limit tested below, so this passes only if angle 0 skips the working
  // space.
  MatrixRotation(copy, big, 0, 1, 0, 9);
  for (unsigned i = 0; i < 81; i++)
    EXPECT_EQ(copy[i], big[i]) << i;
}

TEST(MatrixModuleDeathTest, WorkingSpaceLimit) {
  double m[64] = {};
  double out[64];
  EXPECT_DEATH(MatrixMultiply(out, m, m, 8), "n < 8");
  // The angle must not be 0 here, since that takes the copying path and would not meet the limit.
  EXPECT_DEATH(MatrixRotation(out, m, 0, 1, 30, 8), "n < 8");
  MatrixMultiply(out, m, m, 7); // the largest size that fits
}
