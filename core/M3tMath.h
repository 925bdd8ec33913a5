// Vectors and 4 x 4 column-major matrices. Element (row r, column c) is m[4c + r];
// m[12..14] is the translation. The engine only builds affine matrices, so the
// products ignore m3, m7, m11 (0) and m15 (1).
#pragma once
#include <cmath>

#include "core/Void.h"

// Pi once for everything: M3tPi<double> where the sums are kept in double,
// kPi for the engine's float angles.
template <typename T>
constexpr T M3tPi = T(3.14159265358979323846);
constexpr float kPi = M3tPi<float>;

template <typename T>
class M3tVector {
public:
    T x, y, z;

    M3tVector() : x(0), y(0), z(0) {}
    M3tVector(T ax, T ay, T az) : x(ax), y(ay), z(az) {}

    M3tVector& set(T ax, T ay, T az) {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }
    void copy(const M3tVector& o) {
        x = o.x;
        y = o.y;
        z = o.z;
    }
    M3tVector operator+(const M3tVector& o) const { return M3tVector(x + o.x, y + o.y, z + o.z); }
    M3tVector operator-(const M3tVector& o) const { return M3tVector(x - o.x, y - o.y, z - o.z); }
    M3tVector operator*(T s) const { return M3tVector(x * s, y * s, z * s); }
    M3tVector& operator-=(const M3tVector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    M3tVector& operator+=(const M3tVector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    T dot(const M3tVector& o) const { return x * o.x + y * o.y + z * o.z; }
    M3tVector cross(const M3tVector& o) const {
        return M3tVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // The squares are formed in double, so float components near 1e20 don't overflow on the way.
    T length() const { return T(std::sqrt(double(x) * x + double(y) * y + double(z) * z)); }
    // A zero vector stays as it is. (0, 3, 4) has sq = 25 and inv = 0.2, giving (0, 0.6, 0.8).
    void normalize() {
        T sq = x * x + y * y + z * z;
        if (sq > 0) {
            T inv = T(1) / T(std::sqrt(double(sq)));
            x *= inv;
            y *= inv;
            z *= inv;
        }
    }
    M3tVector normalized() const {
        T len = length();
        if (len == 0) return *this;
        T inv = T(1) / len;
        return M3tVector(x * inv, y * inv, z * inv);
    }
    // Gives two unit vectors at right angles to this one and to each other. With z not 0, the dot
    // product with (1, 1, -(x + y) / z) is x + y - (x + y) = 0; with z = 0 the z axis serves. For
    // (0, 0, 2), u is (0.707, 0.707, 0) and v (0.707, -0.707, 0), so u x v points against this
    // vector. A zero vector gives v = 0. u must not be this vector itself, as it is written before
    // the cross product reads this.
    void orthonormalBasis(M3tVector& u, M3tVector& v) const {
        if (z == 0)
            u.set(0, 0, 1);
        else {
            u.set(1, 1, -(x + y) / z);
            u.normalize();
        }
        v = u.cross(*this);
        if (v.x * v.x + v.y * v.y + v.z * v.z > 0) v.normalize();
    }
};

template <typename T>
class M3tMatrix : public virtual Void {
public:
    T m[16];

    M3tMatrix() {
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    M3tMatrix(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12, T m13, T m14, T m15) {
        const T v[16] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
        for (int i = 0; i < 16; ++i) m[i] = v[i];
    }
    explicit M3tMatrix(const T* a) {
        for (int i = 0; i < 16; ++i) m[i] = a[i];
    }
    M3tMatrix(const M3tMatrix& o) : Void() {
        for (int i = 0; i < 16; ++i) m[i] = o.m[i];
    }
    M3tMatrix& operator=(const M3tMatrix& o) { return copyFrom(o); }

    M3tMatrix& copyFrom(const M3tMatrix& o) {
        for (int i = 0; i < 16; ++i) m[i] = o.m[i];
        return *this;
    }

    // this = a x b on the 3 x 3 part; a's position is kept. Turns a about its own axes.
    M3tMatrix& multiplyRotation(const M3tMatrix& a, const M3tMatrix& b) {
        // The product is built aside, so a or b may be this matrix. b's translation plays no part.
        T r[9];
        product3(a, b, r);
        T t0 = a.m[12], t1 = a.m[13], t2 = a.m[14];
        store3(r);
        m[3] = m[7] = m[11] = 0;
        m[12] = t0, m[13] = t1, m[14] = t2;
        m[15] = 1;
        return *this;
    }

    // this = b x a on the 3 x 3 part; a's position is kept. Turns a about its parent's axes.
    M3tMatrix& premultiplyRotation(const M3tMatrix& a, const M3tMatrix& b) {
        T r[9];
        product3(b, a, r);
        T t0 = a.m[12], t1 = a.m[13], t2 = a.m[14];
        store3(r);
        m[3] = m[7] = m[11] = 0;
        m[12] = t0, m[13] = t1, m[14] = t2;
        m[15] = 1;
        return *this;
    }

    // this = b x a as affine transforms: a point goes through a first, then b.
    M3tMatrix& setProduct(const M3tMatrix& a, const M3tMatrix& b) {
        T r[9];
        product3(b, a, r);
        // Worked out before store3, which would overwrite b's rotation when b is this matrix. With
        // a at (1, 0, 0) and b a quarter turn about y placed at (0, 0, 5), the offset turns to (0,
        // 0, -1) and the result is at (0, 0, 4).
        T t0 = b.m[0] * a.m[12] + b.m[4] * a.m[13] + b.m[8] * a.m[14] + b.m[12];
        T t1 = b.m[1] * a.m[12] + b.m[5] * a.m[13] + b.m[9] * a.m[14] + b.m[13];
        T t2 = b.m[2] * a.m[12] + b.m[6] * a.m[13] + b.m[10] * a.m[14] + b.m[14];
        store3(r);
        m[3] = m[7] = m[11] = 0;
        m[12] = t0, m[13] = t1, m[14] = t2;
        m[15] = 1;
        return *this;
    }

    void rotateY(T angle);

    // Old y becomes x, old z becomes y and old x becomes z. The shift is cyclic, so handedness is
    // kept and three calls restore the matrix; the position doesn't change.
    void cycleAxes() {
        T c0[3] = {m[0], m[1], m[2]};
        m[0] = m[4], m[1] = m[5], m[2] = m[6];
        m[4] = m[8], m[5] = m[9], m[6] = m[10];
        m[8] = c0[0], m[9] = c0[1], m[10] = c0[2];
    }

    // The matrix applied to a point and to a direction.
    M3tVector<T> transformPoint(const M3tVector<T>& p) const {
        return M3tVector<T>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    }
    // Leaves out the translation; any scale in the matrix remains, so a unit vector may not stay
    // one.
    M3tVector<T> transformDirection(const M3tVector<T>& d) const {
        return M3tVector<T>(m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                            m[2] * d.x + m[6] * d.y + m[10] * d.z);
    }
    M3tVector<T> position() const { return M3tVector<T>(m[12], m[13], m[14]); }

private:
    // r = p x q on the 3 x 3 parts (column-major, r[3c + r]).
    static void product3(const M3tMatrix& p, const M3tMatrix& q, T r[9]) {
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r[3 * c + row] = p.m[row] * q.m[4 * c] + p.m[4 + row] * q.m[4 * c + 1] + p.m[8 + row] * q.m[4 * c + 2];
    }
    void store3(const T r[9]) {
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) m[4 * c + row] = r[3 * c + row];
    }
};

template <typename T>
class M3tReference : public M3tMatrix<T> {
public:
    M3tReference() = default;
    // Column 0 is the object's own x axis in its parent's space. After a quarter turn about z it
    // is (0, 1, 0), so a distance of 2 adds 2 to m[13]. A scaled column scales the step.
    void moveAlongX(T distance) {
        this->m[12] += this->m[0] * distance;
        this->m[13] += this->m[1] * distance;
        this->m[14] += this->m[2] * distance;
    }
};

template <typename T>
class M3tRotationX : public M3tMatrix<T> {
public:
    // The base constructor has made the identity, so only four elements change. The angle is in
    // radians; a positive one turns y towards z.
    explicit M3tRotationX(T angle) {
        T c = T(std::cos(double(angle))), s = T(std::sin(double(angle)));
        this->m[5] = c, this->m[6] = s;
        this->m[9] = -s, this->m[10] = c;
    }
};

template <typename T>
class M3tRotationY : public M3tMatrix<T> {
public:
    // A positive angle turns z towards x, so the minus sign sits in column 0, not in the later
    // column as for x and z.
    explicit M3tRotationY(T angle) {
        T c = T(std::cos(double(angle))), s = T(std::sin(double(angle)));
        this->m[0] = c, this->m[2] = -s;
        this->m[8] = s, this->m[10] = c;
    }
};

template <typename T>
class M3tRotationZ : public M3tMatrix<T> {
public:
    explicit M3tRotationZ(T angle) {
        T c = T(std::cos(double(angle))), s = T(std::sin(double(angle)));
        this->m[0] = c, this->m[1] = s;
        this->m[4] = -s, this->m[5] = c;
    }
};

// Defined down here because it needs M3tRotationY. It turns the matrix about its parent's y axis
// and keeps the position, so an object turns on the spot. Passing *this as a works because
// premultiplyRotation builds its product aside.
template <typename T>
void M3tMatrix<T>::rotateY(T angle) {
    premultiplyRotation(*this, M3tRotationY<T>(angle));
}

// Returns d, so the call can itself be passed as an argument; d needs room for four values.
inline float* setFloat4(float* d, float a, float b, float c, float e) {
    d[0] = a, d[1] = b, d[2] = c, d[3] = e;
    return d;
}

using M3tVectorf = M3tVector<float>;
using M3tMatrixf = M3tMatrix<float>;
