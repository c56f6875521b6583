#pragma once
// In-place inverse of a real square matrix (Gauss-Jordan with full pivoting).

// matrix holds n x n doubles row by row and receives the inverse. Returns 1 on success, 0 when
// no pivot above eps is left (the matrix is then partly transformed). n <= 0 gives 1.
int GaussJordanInverse(int n, double* matrix, double eps);
