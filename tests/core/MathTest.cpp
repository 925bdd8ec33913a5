/*
 * Checks the matrix, reference and vector code by sending simple points through it and comparing
 * the results with values worked out by hand. Matrices are stored by columns: element 4 * c + r is
 * row r of column c, and the position sits in elements 12 to 14. The two local helpers build pure
 * translations and compare vectors within 1e-5, which absorbs the rounding of a float quarter
 * turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/M3tMath.h"

namespace {
constexpr float kHalfPi = 1.57079632679f;

void expectVector(const M3tVectorf& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Sets only the position, so it relies on a default-constructed matrix being the identity.
M3tMatrixf translation(float x, float y, float z) {
    M3tMatrixf t;
    t.m[12] = x, t.m[13] = y, t.m[14] = z;
    return t;
}
}  // namespace

TEST(Math, RotationsAreRightHanded) {
    expectVector(M3tRotationY<float>(kHalfPi).transformPoint({0, 0, 1}), 1, 0, 0);
    expectVector(M3tRotationX<float>(kHalfPi).transformPoint({0, 1, 0}), 0, 0, 1);
    expectVector(M3tRotationZ<float>(kHalfPi).transformPoint({1, 0, 0}), 0, 1, 0);
}

TEST(Math, SetProductAppliesFirstOperandFirst) {
    M3tMatrixf out;
    // The origin first moves to (1, 0, 0), then the quarter turn about Y carries +X to -Z. In the
    // opposite order below, the turn leaves the origin alone and only the move shows.
    out.setProduct(translation(1, 0, 0), M3tRotationY<float>(kHalfPi));
    expectVector(out.transformPoint({0, 0, 0}), 0, 0, -1);
    out.setProduct(M3tRotationY<float>(kHalfPi), translation(1, 0, 0));
    expectVector(out.transformPoint({0, 0, 0}), 1, 0, 0);
}

TEST(Math, ProductsAgainstHandComputedMatrices) {
    // a = rotation Z 90 at (1, 2, 3); b = rotation X 90 at (4, 5, 6).
    M3tMatrixf a = M3tRotationZ<float>(kHalfPi), b = M3tRotationX<float>(kHalfPi);
    a.m[12] = 1, a.m[13] = 2, a.m[14] = 3;
    b.m[12] = 4, b.m[13] = 5, b.m[14] = 6;
    // Z90 columns: (0,1,0), (-1,0,0), (0,0,1); X90 columns: (1,0,0), (0,0,1), (0,-1,0).
    M3tMatrixf ab;
    ab.multiplyRotation(a, b);  // a x b: columns a*(1,0,0)=(0,1,0), a*(0,0,1)=(0,0,1), a*(0,-1,0)=(1,0,0)
    const float expectAB[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    M3tMatrixf ba;
    ba.premultiplyRotation(a, b);  // b x a: b*(0,1,0)=(0,0,1), b*(-1,0,0)=(-1,0,0), b*(0,0,1)=(0,-1,0)
    const float expectBA[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(ab.m[4 * c + r], expectAB[3 * c + r], 1e-6f) << c << "," << r;
            EXPECT_NEAR(ba.m[4 * c + r], expectBA[3 * c + r], 1e-6f) << c << "," << r;
        }
    // Both keep a's position whatever b holds.
    expectVector(ab.position(), 1, 2, 3);
    expectVector(ba.position(), 1, 2, 3);
    // setProduct(a, b) = b x a: translation b.rot * (1,2,3) + (4,5,6) = (1,-3,2) + (4,5,6).
    M3tMatrixf p;
    p.setProduct(a, b);
    expectVector(p.position(), 5, 2, 8);
    // i / 3 is the column and i % 3 the row, which skips the fourth element of each column: i = 5
    // reads m[6].
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.m[4 * (i / 3) + i % 3], expectBA[i], 1e-6f);
    EXPECT_EQ(p.m[15], 1.0f);
}

TEST(Math, ProductsMayWriteIntoAnOperand) {
    M3tMatrixf a = M3tRotationZ<float>(kHalfPi);
    a.m[12] = 1;
    M3tMatrixf expected;
    // Must run before the next line, while a still holds the operand. With a as its own
    // destination, setProduct must not read elements it has already overwritten.
    expected.setProduct(a, M3tRotationY<float>(0.3f));
    a.setProduct(a, M3tRotationY<float>(0.3f));
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], expected.m[i]);
}

TEST(Math, RotateYKeepsPositionAndCycleAxesRotatesColumns) {
    M3tMatrixf m = translation(5, 0, 0);
    // The turn happens in the matrix's own frame. Turning about the world origin would bring x
    // from 5 to about 3.82.
    m.rotateY(0.7f);
    expectVector(m.position(), 5, 0, 0);
    M3tMatrixf c(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    c.cycleAxes();
    const float expected[16] = {4, 5, 6, 0, 7, 8, 9, 0, 1, 2, 3, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.m[i], expected[i]);
}

TEST(Math, ReferenceMovesAlongItsOwnX) {
    M3tReference<float> r;
    r.rotateY(kHalfPi);  // own X now points to -Z
    r.moveAlongX(2);
    expectVector(r.position(), 0, 0, -2);
}

TEST(Math, VectorNormalisationAndBasis) {
    M3tVectorf zero(0, 0, 0);
    // A zero vector has no direction, so both forms must return it unchanged instead of dividing
    // by its length.
    zero.normalize();
    expectVector(zero, 0, 0, 0);
    expectVector(M3tVectorf(0, 0, 0).normalized(), 0, 0, 0);
    expectVector(M3tVectorf(3, 0, 4).normalized(), 0.6f, 0, 0.8f);
    M3tVectorf u, v;
    M3tVectorf(1, 0, 0).orthonormalBasis(u, v);
    expectVector(u, 0, 0, 1);
    expectVector(v, 0, 1, 0);
    M3tVectorf n(1, 2, 3);
    // n has length sqrt(14), so u must come out with unit length even when the input is not
    // normalised.
    n.orthonormalBasis(u, v);
    EXPECT_NEAR(u.dot(n), 0, 1e-5f);
    EXPECT_NEAR(v.dot(n), 0, 1e-5f);
    EXPECT_NEAR(u.length(), 1, 1e-5f);
    float out[4];
    EXPECT_EQ(setFloat4(out, 1, 2, 3, 4), out);
    EXPECT_EQ(out[3], 4);
}
