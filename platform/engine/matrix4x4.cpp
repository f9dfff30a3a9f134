/*
 * Builds, combines and applies 4x4 float matrices that multiply column vectors, so in a * b the
 * matrix b acts first. Element access goes through CellIndex and Cells, which view the sixteen
 * fields as one column-major array; the row, column, product and inverse code builds on it. The
 * builders mostly set named fields, starting from identity or from a default matrix that must be
 * all zero.
 */
#include "platform/engine/matrix4x4.h"

#include <cmath>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

float* Cells(Matrix4x4& m) {
    return &m.m00;
}
const float* Cells(const Matrix4x4& m) {
    return &m.m00;
}

// Row 1, column 3 gives 13, the place of m13. The range check is needed because row 4, column 0
// would otherwise give 4, a valid index of another cell.
int CellIndex(int row, int column) {
    if (row < 0 || row > 3 || column < 0 || column > 3) throw ArgumentError("Invalid matrix index!");
    return column * 4 + row;
}

}  // namespace

static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "cells must be contiguous");

float Matrix4x4::operator()(int row, int column) const {
    return Cells(*this)[CellIndex(row, column)];
}
float& Matrix4x4::operator()(int row, int column) {
    return Cells(*this)[CellIndex(row, column)];
}

Vector4 Matrix4x4::GetColumn(int i) const {
    return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)};
}
Vector4 Matrix4x4::GetRow(int i) const {
    return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)};
}

void Matrix4x4::SetColumn(int i, Vector4 v) {
    for (int r = 0; r < 4; ++r)
        (*this)(r, i) = v[r];
}
void Matrix4x4::SetRow(int i, Vector4 v) {
    for (int c = 0; c < 4; ++c)
        (*this)(i, c) = v[c];
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
    Matrix4x4 m = identity();
    m.m03 = v.x;
    m.m13 = v.y;
    m.m23 = v.z;
    return m;
}

// Expects a unit quaternion, as nothing is normalised here. For 90 degrees about z, q is about (0,
// 0, 0.7071, 0.7071), so zz and wz are 1, m00 is 0 and m10 is 1: the x axis turns onto y.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    Matrix4x4 m;
    m.m00 = 1.0f - (yy + zz);
    m.m10 = xy + wz;
    m.m20 = xz - wy;
    m.m01 = xy - wz;
    m.m11 = 1.0f - (xx + zz);
    m.m21 = yz + wx;
    m.m02 = xz + wy;
    m.m12 = yz - wx;
    m.m22 = 1.0f - (xx + yy);
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
    Matrix4x4 m;
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0f;
    return m;
}

// Equals Translate * Rotate * Scale without the two products, since scaling the rotation's columns
// is multiplying by Scale on the right. A point is scaled, then rotated, then moved.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 m = Rotate(rotation);
    for (int r = 0; r < 3; ++r) {
        m(r, 0) *= scale.x;
        m(r, 1) *= scale.y;
        m(r, 2) *= scale.z;
    }
    m.m03 = position.x;
    m.m13 = position.y;
    m.m23 = position.z;
    return m;
}

// Maps the box to [-1, 1] on each axis; z = -zNear lands on -1 and z = -zFar on 1. The two bounds
// of each pair must differ, or the divisors become zero.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m = identity();
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

// Takes the full vertical angle in degrees; 90 gives a cotangent of 1. The -1 in m32 puts -z into
// w for the later divide: with zNear 1 and zFar 3, z = -1 ends at -1 and z = -3 at 1.
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    const auto cotangent = static_cast<float>(1.0 / std::tan(fov * Mathf::Deg2Rad / 2.0));
    const float deltaZ = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    m.m22 = (zFar + zNear) / deltaZ;
    m.m23 = 2.0f * zNear * zFar / deltaZ;
    m.m32 = -1.0f;
    return m;
}

// Expands along row 0 with alternating signs; det3 gives the determinant of the rows and columns
// left over.
float Matrix4x4::determinant() const {
    const Matrix4x4& a = *this;
    auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return a(r0, c0) * (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) -
               a(r0, c1) * (a(r1, c0) * a(r2, c2) - a(r1, c2) * a(r2, c0)) +
               a(r0, c2) * (a(r1, c0) * a(r2, c1) - a(r1, c1) * a(r2, c0));
    };
    return a(0, 0) * det3(1, 2, 3, 1, 2, 3) - a(0, 1) * det3(1, 2, 3, 0, 2, 3) +
           a(0, 2) * det3(1, 2, 3, 0, 1, 3) - a(0, 3) * det3(1, 2, 3, 0, 1, 2);
}

Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double.
    double a[4][8];
    // The right half starts as the identity and holds the inverse once the left half has been
    // reduced to the identity.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // Without a usable pivot the matrix counts as singular and the result is the zero matrix.
        // The limit is absolute, so extremely small scales count as singular too.
        if (std::fabs(a[pivot][col]) < 1e-12) return zero();
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Copied first because the loop overwrites a[r][col].
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = (*this)(c, r);
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector3 v(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
              m20 * p.x + m21 * p.y + m22 * p.z + m23);
    // The divide completes a perspective projection. When the last row is (0, 0, 0, 1) it changes
    // nothing, and MultiplyPoint3x4 gives the same point without it.
    const float w = 1.0f / (m30 * p.x + m31 * p.y + m32 * p.z + m33);
    return v * w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

// Leaves out the translation column, so directions turn and scale but do not move.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
    return out;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// Relies on Vector4's tolerant ==, column by column, so nearly equal matrices match.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 4; ++i)
        if (!(a.GetColumn(i) == b.GetColumn(i))) return false;
    return true;
}

std::string Matrix4x4::ToString() const {
    std::string out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out += ToFixedText((*this)(r, c), 5);
            out += c < 3 ? "\t" : "\n";
        }
    }
    return out;
}

}  // namespace kavo
