// Dense double-precision matrices and vectors: LU factorization with partial pivoting, the inverse and the
// decomposition of a 4x4 transform into translation, rotation, scale, shear and perspective.
#pragma once

#include <cstddef>
#include <vector>

namespace qellua::numeric {

class Matrix {
public:
    Matrix(size_t rows, size_t columns) : rows_(rows), columns_(columns), elements_(rows * columns, 0.0) {}
    static Matrix Identity(size_t size);

    size_t Rows() const { return rows_; }
    size_t Columns() const { return columns_; }
    double& operator()(size_t row, size_t column) { return elements_[row * columns_ + column]; }
    double operator()(size_t row, size_t column) const { return elements_[row * columns_ + column]; }
    void SwapRows(size_t a, size_t b);

private:
    size_t rows_;
    size_t columns_;
    std::vector<double> elements_;  // row-major
};

using Vector = std::vector<double>;
// Entry i: the row swapped with row i (i itself when none).
using Permutation = std::vector<size_t>;

double Length(const Vector& vector);

// In place, Doolittle form (unit lower triangle below the diagonal); 0 for a regular matrix, else the 1-based
// column of the first exactly zero pivot. The permutation is sized and reset here.
size_t LUFactorize(Matrix& matrix, Permutation& permutation);

// False, and inverse untouched, when the matrix is singular.
bool InvertMatrix(const Matrix& matrix, Matrix& inverse);

struct Decomposition {
    Vector translation = Vector(3);
    Vector rotation = Vector(3);  // radians
    Vector scale = Vector(3);
    Vector shear = Vector(3);     // xy, xz, yz
    Vector perspective = Vector(4);
};

// Translation in row 3, perspective in column 3. False, and result untouched, when M(3,3) is 0 or the matrix
// without its perspective is singular.
bool Unmatrix(const Matrix& matrix, Decomposition& result);

}
