#pragma once
// The one tridiagonal sweep (the Thomas algorithm) under both layer solvers. Private to the solver
// library.
//
// The system, at the interior nodes j = 1..N-1 with x[0] and x[N] given by the caller:
//
//   -A_j x[j-1] + C_j x[j] - B_j x[j+1] = F_j.
//
// Forward elimination carries x[j-1] = Alpha[j] x[j] + Beta[j] from the left end on:
//
//   D_j        = C_j - A_j Alpha[j]
//   Alpha[j+1] = B_j / D_j
//   Beta[j+1]  = (Beta[j] A_j + F_j) / D_j,
//
// and back substitution walks from the right end: x[l] = Alpha[l+1] x[l+1] + Beta[l+1], l = N-1..1.
// Alpha and Beta use the entries 1..N; entry 1 of each is the caller's, the left end's relation
// x[0] = Alpha[1] x[1] + Beta[1]. No pivoting: the callers' rows are diagonally dominant (Picard's,
// C = A + B + 1 with A, B >= 0, so 0 <= Alpha < 1 and every D_j >= 1 + B_j), or guarded by a caller
// that treats a fault as a failed step (Newton's). Every operation is a checked one, in the order
// written above, so a fault stops the sweep before the offending value is stored.

#include <cstdint>

#include "platform/rtl/checked_math.h"

namespace solver::scheme {

// One row of the system: the coefficients of the left and right neighbours (A, B, entered with a
// minus sign), the diagonal C and the right-hand side F.
struct TridiagonalRow {
    double A, B, C, F;
};

// The arithmetic of a sweep. Checked: every operation checked (rtl's), so that a fault stops the
// sweep before the offending value is stored, with the window's fault; Picard's sweeps, whose
// values and faults are the window's. Plain: the same operations unchecked, the same values where
// every value is finite; a caller that takes any fault as a failed solve checks its result once
// (a non-finite value anywhere reaches the solution: the operations propagate it). Newton's sweep
// costs about half as much without a test and a branch behind each of its forty operations a row.
struct CheckedArithmetic {
    static double Add(double a, double b) { return rtl::CheckedAdd(a, b); }
    static double Sub(double a, double b) { return rtl::CheckedSub(a, b); }
    static double Mul(double a, double b) { return rtl::CheckedMul(a, b); }
    static double Divide(double a, double b) { return rtl::CheckedDivide(a, b); }
};
struct PlainArithmetic {
    static double Add(double a, double b) { return a + b; }
    static double Sub(double a, double b) { return a - b; }
    static double Mul(double a, double b) { return a * b; }
    static double Divide(double a, double b) { return a / b; }
};

// Whether the elimination may take an identity row (A = B = 0, C = 1) without its division: such a
// row's values are Alpha = 0 and Beta = F. Newton's rows ahead of a moving front are the
// identity's, often half the grid; Picard's elimination performs every row's operations, the
// window's, so that its values and faults stay the window's.
enum class IdentityRows { Eliminate, Skip };

// Forward elimination over j = 1..n-1; rowAt(j) forms row j when the elimination reaches it, so
// that a caller whose rows cost logarithms and exponentials overlaps them with the chain of
// divisions. alpha[1] and beta[1] must be set.
template <IdentityRows Identity = IdentityRows::Eliminate, class Arithmetic = CheckedArithmetic, class RowAt>
inline void EliminateForward(std::int32_t n, RowAt&& rowAt, double* alpha, double* beta) {
    using A = Arithmetic;
    for (std::int32_t j = 1; j < n; ++j) {
        const TridiagonalRow r = rowAt(j);
        if constexpr (Identity == IdentityRows::Skip) {
            if (r.A == 0.0 && r.B == 0.0 && r.C == 1.0) {
                alpha[j + 1] = 0.0;
                beta[j + 1] = r.F;
                continue;
            }
        }
        const double d = A::Sub(r.C, A::Mul(r.A, alpha[j]));
        alpha[j + 1] = A::Divide(r.B, d);
        beta[j + 1] = A::Divide(A::Add(A::Mul(beta[j], r.A), r.F), d);
    }
}

// Back substitution over l = n-1..1 into x, whose x[n] must be set; visit(l) is called once x[l]
// is stored (the callers take their largest change on the way).
template <class Arithmetic = CheckedArithmetic, class Visit>
inline void SubstituteBack(std::int32_t n, const double* alpha, const double* beta, double* x, Visit&& visit) {
    using A = Arithmetic;
    for (std::int32_t l = n - 1; l >= 1; --l) {
        x[l] = A::Add(A::Mul(alpha[l + 1], x[l + 1]), beta[l + 1]);
        visit(l);
    }
}

}  // namespace solver::scheme
