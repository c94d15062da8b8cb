// LU factorization, the inverse and the decomposition of a 4x4 transform.
#include "qellua/LinearAlgebra.h"

#include <cmath>
#include <utility>

namespace qellua::numeric {

namespace {

using Row = double[3];

// Factors and inverts dense matrices and takes 4x4 transforms apart. LUFactorize packs both
// triangles into one matrix and records its row swaps; InvertMatrix replays the swaps on an
// identity matrix and has Substitute solve each column. Unmatrix scales the transform, splits off
// perspective and translation, then makes the upper three rows orthogonal to read scale, shear and
// angles. InvertMatrix and Unmatrix work on copies and write their output only on success.
double Dot(const Row& a, const Row& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Subtracts: with a unit row as other and their dot product as factor, this removes the part of
// target that lies along other.
void Combine(Row& target, const Row& other, double factor)
{
    for (int i = 0; i < 3; ++i)
        target[i] -= factor * other[i];
}

// Returns the length from before the division, which Unmatrix takes as a scale: (3, 0, 4) gives 5
// and becomes (0.6, 0, 0.8).
double Normalize(Row& row)
{
    const double length = std::sqrt(Dot(row, row));
    for (double& element : row)
        element /= length;
    return length;
}

// Forward with the unit lower triangle, then back with the upper triangle, on every column of the right-hand side.
void Substitute(const Matrix& factor, Matrix& solution)
{
    const size_t n = factor.Rows();
    for (size_t column = 0; column < solution.Columns(); ++column) {
        for (size_t i = 0; i < n; ++i) {
            const double value = solution(i, column);
            if (value == 0.0)
                continue;
            for (size_t r = i + 1; r < n; ++r)
                solution(r, column) -= factor(r, i) * value;
        }
        // The test comes before the decrement, so the unsigned index runs from n - 1 down to 0 and
        // the loop ends without using a wrapped value.
        for (size_t i = n; i-- > 0;) {
            double value = solution(i, column);
            for (size_t c = i + 1; c < n; ++c)
                value -= factor(i, c) * solution(c, column);
            solution(i, column) = value / factor(i, i);
        }
    }
}

// The perspective of M (column 3), through the transposed inverse of P; false when P has no inverse.
bool Perspective(Matrix& m, const Matrix& p, Vector& perspective)
{
    if (m(0, 3) == 0.0 && m(1, 3) == 0.0 && m(2, 3) == 0.0) {
        perspective = {0, 0, 0, 1};
        return true;
    }
    Matrix inverse(4, 4);
    if (!InvertMatrix(p, inverse))
        return false;
    const double right[4] = {m(0, 3), m(1, 3), m(2, 3), m(3, 3)};
    for (size_t i = 0; i < 4; ++i) {
        perspective[i] = 0;
        for (size_t k = 0; k < 4; ++k)
            perspective[i] += inverse(k, i) * right[k];
    }
    m(0, 3) = m(1, 3) = m(2, 3) = 0;
    m(3, 3) = 1;
    return true;
}

}

Matrix Matrix::Identity(size_t size)
{
    Matrix identity(size, size);
    for (size_t i = 0; i < size; ++i)
        identity(i, i) = 1.0;
    return identity;
}

void Matrix::SwapRows(size_t a, size_t b)
{
    for (size_t c = 0; c < columns_; ++c)
        std::swap((*this)(a, c), (*this)(b, c));
}

double Length(const Vector& vector)
{
    double sum = 0;
    for (double element : vector)
        sum += element * element;
    return std::sqrt(sum);
}

// For rows (2, 4) and (4, 6) the pivot is 4, so the rows swap, the multiplier is 2 / 4 = 0.5 and
// the last element becomes 4 - 0.5 * 6 = 1. The result is (4, 6) and (0.5, 1) with permutation {1,
// 1}.
size_t LUFactorize(Matrix& matrix, Permutation& permutation)
{
    permutation.resize(matrix.Rows());
    for (size_t i = 0; i < permutation.size(); ++i)
        permutation[i] = i;
    const size_t n = std::min(matrix.Rows(), matrix.Columns());
    size_t singular = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t pivot = i;
        // Taking the largest absolute value keeps the multipliers at or below 1 in size; on a tie
        // the earlier row stays.
        for (size_t r = i + 1; r < matrix.Rows(); ++r)
            if (std::fabs(matrix(r, i)) > std::fabs(matrix(pivot, i)))
                pivot = r;
        if (matrix(pivot, i) != 0.0) {
            if (pivot != i) {
                // Whole rows move, including multipliers already stored to the left, so the lower
                // triangle matches the final row order and InvertMatrix can apply all swaps before
                // substituting.
                matrix.SwapRows(pivot, i);
                permutation[i] = pivot;
            }
            const double reciprocal = 1.0 / matrix(i, i);
            for (size_t r = i + 1; r < matrix.Rows(); ++r)
                matrix(r, i) *= reciprocal;
        } else if (singular == 0) {
            singular = i + 1;
        }
        for (size_t r = i + 1; r < matrix.Rows(); ++r)
            for (size_t c = i + 1; c < matrix.Columns(); ++c)
                matrix(r, c) -= matrix(r, i) * matrix(i, c);
    }
    return singular;
}

bool InvertMatrix(const Matrix& matrix, Matrix& inverse)
{
    Matrix factor = matrix;
    Permutation permutation;
    if (LUFactorize(factor, permutation) != 0)
        return false;
    Matrix solution = Matrix::Identity(matrix.Rows());
    // The swaps must be replayed in ascending order, as they were made. An entry names a swap
    // partner, not a final position: {1, 1} swaps rows 0 and 1 once.
    for (size_t i = 0; i < permutation.size(); ++i)
        if (permutation[i] != i)
            solution.SwapRows(i, permutation[i]);
    Substitute(factor, solution);
    inverse = std::move(solution);
    return true;
}

bool Unmatrix(const Matrix& matrix, Decomposition& result)
{
    Matrix m = matrix;
    const double w = m(3, 3);
    if (w == 0.0)
        return false;
    // Dividing by w makes M(3,3) equal to 1, which the shortcut in Perspective for an empty column
    // relies on.
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            m(r, c) /= w;
    Matrix p = m;
    p(0, 3) = p(1, 3) = p(2, 3) = 0;
    p(3, 3) = 1;
    Matrix factor = p;
    Permutation permutation;
    // Tested here because Perspective does not invert P when there is no perspective to solve for.
    if (LUFactorize(factor, permutation) != 0)
        return false;
    Decomposition d;
    if (!Perspective(m, p, d.perspective))
        return false;
    for (size_t i = 0; i < 3; ++i) {
        d.translation[i] = m(3, i);
        m(3, i) = 0;
    }
    Row rows[3];
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            rows[r][c] = m(r, c);
    // Gram-Schmidt on the rows. With rows (2, 0, 0) and (6, 3, 0) the first scale is 2, the raw
    // shear is 6, the second row shrinks to (0, 3, 0) with scale 3, and the xy shear ends as 6 / 3
    // = 2.
    d.scale[0] = Normalize(rows[0]);
    d.shear[0] = Dot(rows[0], rows[1]);
    Combine(rows[1], rows[0], d.shear[0]);
    d.scale[1] = Normalize(rows[1]);
    if (d.scale[1] != 0.0)
        d.shear[0] /= d.scale[1];
    d.shear[1] = Dot(rows[0], rows[2]);
    Combine(rows[2], rows[0], d.shear[1]);
    d.shear[2] = Dot(rows[1], rows[2]);
    Combine(rows[2], rows[1], d.shear[2]);
    d.scale[2] = Normalize(rows[2]);
    if (d.scale[2] != 0.0) {
        d.shear[1] /= d.scale[2];
        d.shear[2] /= d.scale[2];
    }
    const Row cross = {rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1], rows[1][2] * rows[2][0] - rows[1][0] * rows[2][2],
                       rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]};
    // A negative triple product means the rows form a mirrored system. Negating all three rows
    // makes it a pure rotation, and negating the scales too keeps each product of scale and row
    // unchanged.
    if (Dot(rows[0], cross) < 0) {
        for (size_t i = 0; i < 3; ++i) {
            d.scale[i] = -d.scale[i];
            for (double& element : rows[i])
                element = -element;
        }
    }
    d.rotation[1] = std::asin(-rows[0][2]);
    if (std::cos(d.rotation[1]) != 0.0) {
        // Both atan2 pairs share the factor cos(y), which is not negative because asin stays
        // within a quarter turn, so it cancels out.
        d.rotation[0] = std::atan2(rows[1][2], rows[2][2]);
        d.rotation[2] = std::atan2(rows[0][1], rows[0][0]);
    } else {
        d.rotation[0] = std::atan2(-rows[2][0], rows[1][1]);
        d.rotation[2] = 0;
    }
    result = d;
    return true;
}

}
