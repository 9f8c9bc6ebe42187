#include "solver/problem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "expression/number_text.h"
#include "platform/rtl/checked_math.h"
#include "solver/newton.h"
#include "solver/scheme.h"
#include "solver/tridiagonal.h"

namespace solver {
namespace {

using expression::Dual;
using rtl::CheckedAdd;
using rtl::CheckedDivide;
using rtl::CheckedMul;
using rtl::CheckedSub;
using scheme::TridiagonalRow;

std::string Text(double v) {
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    return expression::NumberText(v);
}

// The fault of a value that the scheme cannot use: an infinity is an overflow, anything else (a
// NaN, a conductivity that is not positive) an invalid operation; where tells the place.
[[noreturn]] void RaiseAt(double value, const std::string& where) {
    const std::string kind = std::isinf(value) ? "Floating point overflow" : "Invalid floating point operation";
    throw EProblemFault(kind + "\n" + where);
}

std::string At(const std::string& name, double value, double x, double t, double u) {
    return name + " = " + Text(value) + " at x = " + Text(x) + ", t = " + Text(t) + " (u = " + Text(u) + ")";
}

// One end's data at the layer's time: the value g, or the flux Q = Flux - Cooling U (flux: Flux = q,
// Cooling = 0; cooling: Flux = h u_env, Cooling = h), the heat flowing in through that end.
struct EndData {
    BoundaryKind Kind = BoundaryKind::Value;
    double Value = 0.0;
    double Flux = 0.0;
    double Cooling = 0.0;
};

// The problem's expressions, evaluated where the scheme needs them, each result checked.
class Evaluator {
public:
    explicit Evaluator(const Problem& p) : p_(p) {
        const auto& code = p.Source.Code();
        sourceZero_ = code.size() == 1 && code[0].Code == expression::Op::Constant && code[0].Number == 0.0;
        sourceUsesU_ = p.Source.Uses(2);
    }

    // k and dk/du at (x, u), k not negative and both finite. k = 0 is allowed: degenerate diffusion
    // (k = u^sigma where u = 0, the porous-medium equation, the exercise itself) keeps every row of
    // the scheme diagonally dominant; a negative k would make the problem ill-posed.
    Dual<double> Conductivity(double x, double u, double t) const {
        const std::array<double, 2> at{x, u};
        const Dual<double> k = p_.K.ValueAndDerivative(at, 1);
        if (!(k.Value >= 0.0) || !std::isfinite(k.Value))
            RaiseAt(k.Value, At("k", k.Value, x, t, u));
        if (!std::isfinite(k.Derivative))
            RaiseAt(k.Derivative, At("dk/du", k.Derivative, x, t, u));
        return k;
    }
    double ConductivityValue(double x, double u, double t) const {
        const std::array<double, 2> at{x, u};
        const double k = p_.K.Value(at);
        if (!(k >= 0.0) || !std::isfinite(k))
            RaiseAt(k, At("k", k, x, t, u));
        return k;
    }

    // f(x, t, u) + manufactured and df/du.
    Dual<double> Source(double x, double t, double u, double manufactured) const {
        if (sourceZero_)
            return {manufactured, 0.0};
        const std::array<double, 3> at{x, t, u};
        Dual<double> f = sourceUsesU_ ? p_.Source.ValueAndDerivative(at, 2) : Dual<double>(SourceAt(t).Value(at), 0.0);
        f.Value += manufactured;
        if (!std::isfinite(f.Value))
            RaiseAt(f.Value, At("source", f.Value, x, t, u));
        if (!std::isfinite(f.Derivative))
            RaiseAt(f.Derivative, At("df/du", f.Derivative, x, t, u));
        return f;
    }

    // The exact solution at (x, t).
    double Exact(double x, double t) const {
        const std::array<double, 2> at{x, t};
        const double u = (exactHeld_ && t == heldTime_ ? *exactHeld_ : *p_.Exact).Value(at);
        if (!std::isfinite(u))
            RaiseAt(u, "exact = " + Text(u) + " at x = " + Text(x) + ", t = " + Text(t));
        return u;
    }

    // The start at x.
    double Initial(double x) const {
        if (!p_.Initial)
            return Exact(x, p_.StartTime);
        const std::array<double, 1> at{x};
        const double u = p_.Initial->Value(at);
        if (!std::isfinite(u))
            RaiseAt(u, "initial = " + Text(u) + " at x = " + Text(x));
        return u;
    }

    // s = u*_t - (k(x, u*) u*_x)_x - f(x, t, u*): the source that makes the exact solution solve
    // the problem. (k u_x)_x = k_x u_x + k u_xx with k_x the total derivative k_x + k_u u_x, which one
    // dual pass seeded along (1, u_x) gives.
    double Manufactured(double x, double t) const {
        const std::array<double, 2> at{x, t};
        const auto ux = p_.Exact->ValueAndTwoDerivatives(at, 0);
        const double ut = p_.Exact->ValueAndDerivative(at, 1).Derivative;
        const std::array<Dual<double>, 2> along{Dual<double>(x, 1.0), Dual<double>(ux.Value, ux.First)};
        const Dual<double> k = p_.K.Evaluate<Dual<double>>(along);
        const std::array<double, 3> fat{x, t, ux.Value};
        const double f = SourceAt(t).Value(fat);
        const double s = ut - (k.Derivative * ux.First + k.Value * ux.Second) - f;
        if (!std::isfinite(s))
            RaiseAt(s, "manufactured source = " + Text(s) + " at x = " + Text(x) + ", t = " + Text(t));
        return s;
    }

    // k du*/dn at the end x (outward normal sign: -1 at A, +1 at B).
    double ExactFlux(double x, double t, double normal) const {
        const std::array<double, 2> at{x, t};
        const Dual<double> u = p_.Exact->ValueAndDerivative(at, 0);
        const double k = ConductivityValue(x, u.Value, t);
        return normal * k * u.Derivative;
    }

    EndData End(const Boundary& b, const char* name, double x, double normal, double t) const {
        EndData e;
        e.Kind = b.Kind;
        const std::array<double, 1> at{t};
        const auto data = [&](std::size_t k) {
            const double v = b.Data[k].Value(at);
            if (!std::isfinite(v))
                RaiseAt(v, std::string(name) + " = " + Text(v) + " at t = " + Text(t));
            return v;
        };
        const bool exact = Manufacturing();
        switch (b.Kind) {
        case BoundaryKind::Value:
            e.Value = exact ? Exact(x, t) : data(0);
            break;
        case BoundaryKind::Flux:
            e.Flux = exact ? ExactFlux(x, t, normal) : data(0);
            break;
        case BoundaryKind::Cooling: {
            e.Cooling = data(0);
            const double env = exact ? Exact(x, t) + ExactFlux(x, t, normal) / e.Cooling : data(1);
            e.Flux = e.Cooling * env;
            if (!std::isfinite(e.Flux))
                RaiseAt(e.Flux, std::string(name) + ": h u_env = " + Text(e.Flux) + " at t = " + Text(t));
            break;
        }
        }
        return e;
    }

    bool SourceZero() const { return sourceZero_; }
    bool Manufacturing() const { return p_.Exact && p_.Manufactured; }

    // The time of the layer in hand: the exact solution and the source with t held at it, so that
    // their parts in t alone (t^(-1/4), exp(-t)) are computed once a layer, not at every node. Held
    // programs give the same values (Program::Holding); they serve plain values only, the dual
    // evaluations (df/du, the manufactured source's derivatives) keep the full programs.
    void HoldTime(double t) {
        heldTime_ = t;
        if (p_.Exact)
            exactHeld_ = p_.Exact->Holding(1, t);
        if (!sourceZero_)
            sourceHeld_ = p_.Source.Holding(1, t);
    }

private:
    const expression::Program& SourceAt(double t) const {
        return sourceHeld_ && t == heldTime_ ? *sourceHeld_ : p_.Source;
    }

    const Problem& p_;
    double heldTime_ = 0.0;
    std::optional<expression::Program> exactHeld_, sourceHeld_;
    bool sourceZero_ = false;
    bool sourceUsesU_ = false;
};

// The layer being solved: its time, its ends' data.
struct LayerData {
    double Time = 0.0;
    EndData Left, Right;
};

// One grid of the layer's equations (level 0 the run's own, coarser ones for Newton's start) and
// the arrays its iterations work in. Interface e lies between the nodes e and e + 1 (e = 0..N-1);
// every node array has N + 1 entries, the interface arrays N (entry N unused).
struct Level {
    std::int32_t N = 0;
    double H = 0.0;
    double A = 0.0;
    std::vector<double> X;           // the nodes
    std::vector<double> Previous;    // the previous layer
    std::vector<double> Manufactured;  // the exact solution's source correction at the layer's time (if manufactured)
    std::vector<double> Iterate, Cur, Step, Solution;
    // At an iterate: K_e, dK_e/dU_e, dK_e/dU_{e+1}; f_j and df_j/dU_j (all 0, and left empty, for a
    // source that is 0); the residual R_j. Next the same at the trial iterate.
    struct Terms {
        std::vector<double> K, KLeft, KRight, F, FSlope, R;
        void Resize(std::size_t nodes, bool source) {
            for (auto* a : {&K, &KLeft, &KRight, &R})
                a->assign(nodes, 0.0);
            if (source) {
                F.assign(nodes, 0.0);
                FSlope.assign(nodes, 0.0);
            }
        }
        double Source(std::int32_t j) const { return F.empty() ? 0.0 : F[static_cast<std::size_t>(j)]; }
        double SourceSlope(std::int32_t j) const { return F.empty() ? 0.0 : FSlope[static_cast<std::size_t>(j)]; }
    };
    Terms At, Next;
    std::vector<double> NodeK, NodeKSlope;  // k and dk/du at the nodes (arithmetic, harmonic means)
    std::vector<double> Alpha, Beta;

    void Resize(std::int32_t n, double a, double h, double b, bool nodeConductivity, bool source, bool manufactured) {
        N = n;
        H = h;
        A = a;
        const auto nodes = static_cast<std::size_t>(n) + 1;
        X.resize(nodes);
        for (std::int32_t j = 0; j <= n; ++j)
            X[static_cast<std::size_t>(j)] = a + j * h;
        X[static_cast<std::size_t>(n)] = b;
        for (auto* v : {&Previous, &Iterate, &Cur, &Step, &Solution, &Alpha, &Beta})
            v->assign(nodes, 0.0);
        if (manufactured)
            Manufactured.assign(nodes, 0.0);
        if (nodeConductivity) {
            NodeK.assign(nodes, 0.0);
            NodeKSlope.assign(nodes, 0.0);
        }
        At.Resize(nodes, source);
        Next.Resize(nodes, source);
    }
};

// The tridiagonal system over all nodes 0..N, row j formed by rowAt(j) as the sweep reaches it: row 0
// is C x0 - B x1 = F, row N is -A x[N-1] + C x[N] = F, the rows between as tridiagonal.h's. Row 0
// gives the sweep's left relation x0 = Alpha[1] x1 + Beta[1], row N closes it at the right end.
template <class RowAt>
void SolveRows(Level& l, RowAt&& rowAt, double* x) {
    const std::int32_t n = l.N;
    double* alpha = l.Alpha.data();
    double* beta = l.Beta.data();
    const TridiagonalRow first = rowAt(0);
    alpha[1] = CheckedDivide(first.B, first.C);
    beta[1] = CheckedDivide(first.F, first.C);
    scheme::EliminateForward(n, rowAt, alpha, beta);
    const TridiagonalRow last = rowAt(n);
    x[n] = CheckedDivide(CheckedAdd(last.F, CheckedMul(last.A, beta[n])),
                         CheckedSub(last.C, CheckedMul(last.A, alpha[n])));
    scheme::SubstituteBack(n, alpha, beta, x, [](std::int32_t) {});
    x[0] = CheckedAdd(CheckedMul(alpha[1], x[1]), beta[1]);
}

// The layer's equations at u, with tau the time step, W_e = K_e (U_{e+1} - U_e)/h the flux through
// interface e and f_j the source at node j:
//
//   interior   R_j = U_j - P_j - tau/h (W_j - W_{j-1}) - tau f_j
//   left end   R_0 = U_0 - P_0 - 2 tau/h (W_0 + Q_0) - tau f_0          (flux, cooling: the half cell x 2 tau/h)
//   right end  R_N = U_N - P_N - 2 tau/h (Q_N - W_{N-1}) - tau f_N
//   value end  R = U - g
//
// Fills terms with K, its slopes, f, df/du and R; returns max |R_j|. derivatives: whether the
// slopes are wanted (Newton), else only values are formed (Picard).
double FormTerms(const Evaluator& ev, const Problem& p, Level& l, const LayerData& d, double tau, const double* u,
                 Level::Terms& t, bool derivatives) {
    const std::int32_t n = l.N;
    const double time = d.Time;
    // The interfaces.
    if (p.Mean == InterfaceMean::Midpoint) {
        for (std::int32_t e = 0; e < n; ++e) {
            const double mean = (u[e] + u[e + 1]) / 2.0;
            if (derivatives) {
                const double middle = l.A + (e + 0.5) * l.H;
                const Dual<double> k = ev.Conductivity(middle, mean, time);
                t.K[e] = k.Value;
                t.KLeft[e] = t.KRight[e] = k.Derivative / 2.0;
            } else {
                t.K[e] = ev.ConductivityValue(l.A + (e + 0.5) * l.H, mean, time);
            }
        }
    } else {
        for (std::int32_t j = 0; j <= n; ++j) {
            if (derivatives) {
                const Dual<double> k = ev.Conductivity(l.X[j], u[j], time);
                l.NodeK[j] = k.Value;
                l.NodeKSlope[j] = k.Derivative;
            } else {
                l.NodeK[j] = ev.ConductivityValue(l.X[j], u[j], time);
            }
        }
        for (std::int32_t e = 0; e < n; ++e) {
            const double a = l.NodeK[e], b = l.NodeK[e + 1];
            if (p.Mean == InterfaceMean::Arithmetic) {
                t.K[e] = (a + b) / 2.0;
                if (derivatives) {
                    t.KLeft[e] = l.NodeKSlope[e] / 2.0;
                    t.KRight[e] = l.NodeKSlope[e + 1] / 2.0;
                }
            } else {
                // 2ab/(a+b): d/da = 2 b^2/(a+b)^2.
                const double sum = a + b;
                if (!(sum > 0.0)) {  // both zero: no conduction, and no slope from either side
                    t.K[e] = t.KLeft[e] = t.KRight[e] = 0.0;
                    continue;
                }
                t.K[e] = 2.0 * a * b / sum;
                if (derivatives) {
                    t.KLeft[e] = 2.0 * b * b / (sum * sum) * l.NodeKSlope[e];
                    t.KRight[e] = 2.0 * a * a / (sum * sum) * l.NodeKSlope[e + 1];
                }
            }
        }
    }
    // The nodes.
    if (!t.F.empty()) {
        for (std::int32_t j = 0; j <= n; ++j) {
            const Dual<double> f = ev.Source(l.X[j], time, u[j], l.Manufactured.empty() ? 0.0 : l.Manufactured[j]);
            t.F[j] = f.Value;
            t.FSlope[j] = f.Derivative;
        }
    }
    // The residuals.
    const double h = l.H;
    const double* prev = l.Previous.data();
    double largest = 0.0;
    const auto flux = [&](std::int32_t e) { return t.K[e] * (u[e + 1] - u[e]) / h; };
    const auto check = [&](std::int32_t j, double r) {
        if (!std::isfinite(r))
            RaiseAt(r, At("the equation's residual", r, l.X[j], time, u[j]));
        t.R[j] = r;
        largest = std::max(largest, std::fabs(r));
    };
    double wLeft = n > 0 ? flux(0) : 0.0;
    for (std::int32_t j = 1; j < n; ++j) {
        const double wRight = flux(j);
        check(j, u[j] - prev[j] - tau / h * (wRight - wLeft) - tau * t.Source(j));
        wLeft = wRight;
    }
    if (d.Left.Kind == BoundaryKind::Value)
        check(0, u[0] - d.Left.Value);
    else
        check(0, u[0] - prev[0] - 2.0 * tau / h * (flux(0) + d.Left.Flux - d.Left.Cooling * u[0]) - tau * t.Source(0));
    if (d.Right.Kind == BoundaryKind::Value)
        check(n, u[n] - d.Right.Value);
    else
        check(n, u[n] - prev[n] - 2.0 * tau / h * (d.Right.Flux - d.Right.Cooling * u[n] - flux(n - 1)) -
                     tau * t.Source(n));
    return largest;
}

// Picard's system at the iterate whose K and f are in t: the same equations with K and f frozen,
// linear in the new iterate (the cooling term stays implicit, it is linear already):
//   interior  -a U_{j-1} + (1 + a + b) U_j - b U_{j+1} = P_j + tau f_j,  a = tau/h^2 K_{j-1}, b = tau/h^2 K_j
//   ends      (1 + 2 tau/h^2 K + 2 tau/h Cooling) U_0 - 2 tau/h^2 K U_1 = P_0 + 2 tau/h Flux + tau f_0
// The rows are diagonally dominant: the sweep needs no pivoting.
TridiagonalRow PicardRow(const Level& l, const LayerData& d, double tau, const Level::Terms& t, std::int32_t j) {
    const std::int32_t n = l.N;
    const double h = l.H;
    const double factor = tau / (h * h);
    if (j > 0 && j < n) {
        const double a = factor * t.K[j - 1], b = factor * t.K[j];
        return {a, b, 1.0 + a + b, l.Previous[j] + tau * t.Source(j)};
    }
    const EndData& end = j == 0 ? d.Left : d.Right;
    if (end.Kind == BoundaryKind::Value)
        return {0.0, 0.0, 1.0, end.Value};
    const double k = 2.0 * factor * t.K[j == 0 ? 0 : n - 1];
    const double c = 1.0 + k + 2.0 * tau / h * end.Cooling;
    const double f = l.Previous[j] + 2.0 * tau / h * end.Flux + tau * t.Source(j);
    return j == 0 ? TridiagonalRow{0.0, k, c, f} : TridiagonalRow{k, 0.0, c, f};
}

void SolvePicard(Level& l, const LayerData& d, double tau, const Level::Terms& t) {
    SolveRows(l, [&](std::int32_t j) { return PicardRow(l, d, tau, t, j); }, l.Cur.data());
}

// Newton's system J d = -R at the iterate whose terms are in t. With W_e = K_e (U_{e+1} - U_e)/h,
//   dW_e/dU_e     = (KLeft_e (U_{e+1} - U_e) - K_e)/h
//   dW_e/dU_{e+1} = (KRight_e (U_{e+1} - U_e) + K_e)/h
// and the rows of R above differentiated term by term; the rows are stored as the sweep takes them
// (A = -dR_j/dU_{j-1}, B = -dR_j/dU_{j+1}, C = dR_j/dU_j, F = -R_j).
TridiagonalRow NewtonRow(const Level& l, const LayerData& d, double tau, const double* u, const Level::Terms& t,
                         std::int32_t j) {
    const std::int32_t n = l.N;
    const double h = l.H;
    const double g = tau / h;
    const auto dLeft = [&](std::int32_t e) { return (t.KLeft[e] * (u[e + 1] - u[e]) - t.K[e]) / h; };
    const auto dRight = [&](std::int32_t e) { return (t.KRight[e] * (u[e + 1] - u[e]) + t.K[e]) / h; };
    if (j > 0 && j < n) {
        // R_j = U_j - P_j - g (W_j - W_{j-1}) - tau f_j
        const double a = -g * dLeft(j - 1);
        const double b = g * dRight(j);
        const double c = 1.0 - g * (dLeft(j) - dRight(j - 1)) - tau * t.SourceSlope(j);
        return {a, b, c, -t.R[j]};
    }
    if (j == 0) {
        if (d.Left.Kind == BoundaryKind::Value)
            return {0.0, 0.0, 1.0, -t.R[0]};
        const double b = 2.0 * g * dRight(0);
        const double c = 1.0 - 2.0 * g * (dLeft(0) - d.Left.Cooling) - tau * t.SourceSlope(0);
        return {0.0, b, c, -t.R[0]};
    }
    if (d.Right.Kind == BoundaryKind::Value)
        return {0.0, 0.0, 1.0, -t.R[n]};
    const double a = -2.0 * g * dLeft(n - 1);
    const double c = 1.0 - 2.0 * g * (-d.Right.Cooling - dRight(n - 1)) - tau * t.SourceSlope(n);
    return {a, 0.0, c, -t.R[n]};
}

double LargestChange(const Level& l) {
    double largest = 0.0;
    for (std::int32_t j = 0; j <= l.N; ++j)
        largest = std::max(largest, std::fabs(CheckedSub(l.Cur[j], l.Iterate[j])));
    return largest;
}

struct Outcome {
    bool Settled;
    double LastChange;
};

// Picard's iteration on level l from Iterate: K and f at the iterate, the linear system, the sweep,
// until the largest change is at most eps. told(iteration, change, residual) as the exercise's
// observer (the residual at the new iterate only where wanted, else 0).
template <class Told>
Outcome IteratePicard(const Evaluator& ev, const Problem& p, Level& l, const LayerData& d, double tau, double eps,
                      std::int32_t maxIterations, bool wantsResidual, Told&& told) {
    double change = 1.0;
    for (std::int32_t iteration = 1;; ++iteration) {
        if (iteration > maxIterations)
            return {false, change};
        FormTerms(ev, p, l, d, tau, l.Iterate.data(), l.At, false);
        SolvePicard(l, d, tau, l.At);
        change = LargestChange(l);
        told(iteration, change, wantsResidual ? FormTerms(ev, p, l, d, tau, l.Cur.data(), l.Next, false) : 0.0);
        if (!(change > eps))
            return {true, change};
        std::swap(l.Iterate, l.Cur);
    }
}

// Halvings of a user problem's Newton step before Picard's step is taken instead.
constexpr int MaxHalvings = 6;

// Newton's iteration on level l from Iterate, safeguarded like the exercise's (newton.h): the step
// J d = -R, a backtracking search on max |R| (lambda = 1, 1/2, ..., 1/2^MaxHalvings), and where it
// keeps nothing or a trial faults, Picard's step from the same iterate. A step no larger than eps
// ends the layer unsearched.
template <class Told>
Outcome IterateNewton(const Evaluator& ev, const Problem& p, Level& l, const LayerData& d, double tau, double eps,
                      std::int32_t maxIterations, bool wantsResidual, Told&& told) {
    double residual = FormTerms(ev, p, l, d, tau, l.Iterate.data(), l.At, true);
    double change = 1.0;
    const std::int32_t n = l.N;
    for (std::int32_t iteration = 1;; ++iteration) {
        if (iteration > maxIterations)
            return {false, change};
        bool kept = false, evaluated = false;
        double next = 0.0;
        try {
            const double* u = l.Iterate.data();
            SolveRows(l, [&](std::int32_t j) { return NewtonRow(l, d, tau, u, l.At, j); }, l.Step.data());
            double largest = 0.0;
            for (std::int32_t j = 0; j <= n; ++j)
                largest = std::max(largest, std::fabs(l.Step[j]));
            if (!(largest > eps)) {
                for (std::int32_t j = 0; j <= n; ++j)
                    l.Cur[j] = l.Iterate[j] + l.Step[j];
                kept = true;
            } else {
                double lambda = 1.0;
                for (int halving = 0; halving <= MaxHalvings && !kept; ++halving, lambda /= 2.0) {
                    for (std::int32_t j = 0; j <= n; ++j)
                        l.Cur[j] = CheckedAdd(l.Iterate[j], lambda * l.Step[j]);
                    next = FormTerms(ev, p, l, d, tau, l.Cur.data(), l.Next, true);
                    if (next < residual)
                        kept = evaluated = true;
                }
            }
        } catch (const rtl::EMathError&) {
            kept = evaluated = false;
        }
        if (!kept) {
            SolvePicard(l, d, tau, l.At);
            next = FormTerms(ev, p, l, d, tau, l.Cur.data(), l.Next, true);
            evaluated = true;
        }
        change = LargestChange(l);
        if (!evaluated && wantsResidual) {
            next = FormTerms(ev, p, l, d, tau, l.Cur.data(), l.Next, true);
            evaluated = true;
        }
        told(iteration, change, next);
        if (!(change > eps))
            return {true, change};
        std::swap(l.Iterate, l.Cur);
        if (!evaluated)
            next = FormTerms(ev, p, l, d, tau, l.Iterate.data(), l.Next, true);
        std::swap(l.At, l.Next);
        residual = next;
    }
}

// The layers' driver: level 0 and, for Newton, the coarser levels of its start (grid sequencing as
// the exercise's Newton: halving the intervals while they stay even and at least MinCoarseIntervals;
// each coarser level's previous layer and manufactured source injected from the finer one; the
// coarsest level starts from its previous layer, each finer from the coarser solution interpolated).
class ProblemLayers {
public:
    ProblemLayers(const Problem& p, const GridOptions& grid, double h, double tau)
        : p_(p), ev_(p), solver_(grid.Solver), eps_(grid.Eps), tau_(tau) {
        const bool nodeConductivity = p.Mean != InterfaceMean::Midpoint;
        const bool source = !ev_.SourceZero() || ev_.Manufacturing();
        levels_.emplace_back().Resize(grid.SpaceSteps, p.A, h, p.B, nodeConductivity, source, ev_.Manufacturing());
        if (solver_ == Kind::Newton)
            for (std::int32_t n = grid.SpaceSteps; n % 2 == 0 && n / 2 >= scheme::MinCoarseIntervals; n /= 2) {
                const double coarseStep = h * std::ldexp(1.0, static_cast<int>(levels_.size()));  // 2^level h
                levels_.emplace_back().Resize(n / 2, p.A, coarseStep, p.B, nodeConductivity, source,
                                              ev_.Manufacturing());
            }
    }

    using Kind = solver::LayerSolver;

    const Evaluator& Eval() const { return ev_; }
    void HoldTime(double t) { ev_.HoldTime(t); }
    Level& Fine() { return levels_.front(); }

    // Layer i at time t from Fine().Previous into Fine().Solution.
    void Solve(std::int32_t i, double t, const IterationObserver& onIteration, const IterationTick& onTick) {
        ev_.HoldTime(t);
        LayerData d;
        d.Time = t;
        d.Left = ev_.End(p_.Left, "left", p_.A, -1.0, t);
        d.Right = ev_.End(p_.Right, "right", p_.B, 1.0, t);
        Level& fine = levels_.front();
        if (ev_.Manufacturing())
            for (std::int32_t j = 0; j <= fine.N; ++j)
                fine.Manufactured[j] = ev_.Manufactured(fine.X[j], t);
        for (std::size_t k = 1; k < levels_.size(); ++k) {
            Level& coarse = levels_[k];
            const Level& finer = levels_[k - 1];
            for (std::int32_t j = 0; j <= coarse.N; ++j)
                coarse.Previous[j] = finer.Previous[2 * j];
            if (ev_.Manufacturing())
                for (std::int32_t j = 0; j <= coarse.N; ++j)
                    coarse.Manufactured[j] = finer.Manufactured[2 * j];
        }
        std::int32_t used = 0;
        const auto told = [&](std::int32_t iteration, double change, double residual) {
            if (onIteration)
                onIteration(i, used + iteration, change, residual);
            if (onTick)
                onTick(i, used + iteration);
        };
        const bool wantsResidual = static_cast<bool>(onIteration);
        Outcome outcome{};
        if (solver_ == Kind::Picard) {
            StartFrom(fine, d);
            outcome = IteratePicard(ev_, p_, fine, d, tau_, eps_, MaxIterationsPerLayer, wantsResidual, told);
        } else {
            const bool sequenced = SequencedStart(d);
            outcome = IterateNewton(ev_, p_, fine, d, tau_, eps_,
                                    sequenced ? scheme::MaxSequencedIterations : MaxIterationsPerLayer, wantsResidual,
                                    told);
            if (!outcome.Settled && sequenced) {
                used = scheme::MaxSequencedIterations;
                StartFrom(fine, d);
                outcome = IterateNewton(ev_, p_, fine, d, tau_, eps_, MaxIterationsPerLayer - used, wantsResidual, told);
            }
        }
        if (!outcome.Settled)
            scheme::RaiseNotSettled(i, outcome.LastChange);
        std::swap(fine.Solution, fine.Cur);
    }

private:
    // The previous layer as the first iterate, value ends at their new values.
    static void StartFrom(Level& l, const LayerData& d) {
        std::copy(l.Previous.begin(), l.Previous.end(), l.Iterate.begin());
        if (d.Left.Kind == BoundaryKind::Value)
            l.Iterate[0] = d.Left.Value;
        if (d.Right.Kind == BoundaryKind::Value)
            l.Iterate[static_cast<std::size_t>(l.N)] = d.Right.Value;
    }

    static void Prolong(const Level& coarse, Level& fine) {
        for (std::int32_t j = 0; j < coarse.N; ++j) {
            fine.Iterate[2 * j] = coarse.Solution[j];
            fine.Iterate[2 * j + 1] = (coarse.Solution[j] + coarse.Solution[j + 1]) / 2.0;
        }
        fine.Iterate[2 * coarse.N] = coarse.Solution[coarse.N];
    }

    // Fine().Iterate receives the start; returns whether it came from a coarser solution.
    bool SequencedStart(const LayerData& d) {
        bool solved = false;
        for (std::size_t k = levels_.size(); k-- > 1;) {
            Level& l = levels_[k];
            const bool fromCoarser = solved;
            solved = false;
            try {
                if (fromCoarser)
                    Prolong(levels_[k + 1], l);
                else
                    StartFrom(l, d);
                solved = IterateNewton(ev_, p_, l, d, tau_, scheme::CoarseEps, MaxIterationsPerLayer, false,
                                       [](auto...) {})
                             .Settled;
                if (solved)
                    std::swap(l.Solution, l.Cur);
            } catch (const rtl::EMathError&) {
                // The finer level starts from its previous layer instead.
            }
        }
        if (solved) {
            Prolong(levels_[1], levels_[0]);
            return true;
        }
        StartFrom(levels_[0], d);
        return false;
    }

    const Problem& p_;
    Evaluator ev_;
    Kind solver_;
    double eps_, tau_;
    std::vector<Level> levels_;
};

}  // namespace

void StreamProblem(const Problem& problem, SolverState& s, const GridOptions& grid, const LayerObserver& onLayer,
                   const IterationObserver& onIteration, const IterationTick& onTick) {
    const std::int32_t n = grid.SpaceSteps, m = grid.TimeSteps;
    s = SolverState{};
    s.Eps = grid.Eps;
    s.XLeft = problem.A;
    s.XRight = problem.B;
    s.SpaceSteps = n;
    s.TimeSteps = m;
    s.TimeSpan = CheckedSub(problem.EndTime, problem.StartTime);
    s.SpaceStep = CheckedDivide(CheckedSub(problem.B, problem.A), n);
    s.TimeStep = CheckedDivide(s.TimeSpan, m);
    ProblemLayers solver(problem, grid, s.SpaceStep, s.TimeStep);
    Level& fine = solver.Fine();
    s.XNodes = fine.X;
    s.TLayers.resize(static_cast<std::size_t>(m) + 1);
    for (std::int32_t k = 0; k <= m; ++k)
        s.TLayers[static_cast<std::size_t>(k)] = k * s.TimeStep;

    const auto nodes = static_cast<std::size_t>(n) + 1;
    std::vector<double> exact(problem.Exact ? nodes : 0);
    const auto pass = [&](std::int32_t layer, const std::vector<double>& u) {
        const double t = problem.StartTime + s.TLayers[static_cast<std::size_t>(layer)];
        for (std::size_t j = 0; j < exact.size(); ++j)
            exact[j] = solver.Eval().Exact(fine.X[j], t);
        onLayer(FinishedLayer{layer, u, exact});
    };
    solver.HoldTime(problem.StartTime);
    for (std::size_t j = 0; j < nodes; ++j)
        fine.Solution[j] = solver.Eval().Initial(fine.X[j]);
    pass(0, fine.Solution);
    for (std::int32_t i = 1; i <= m; ++i) {
        std::swap(fine.Previous, fine.Solution);
        solver.Solve(i, problem.StartTime + s.TLayers[static_cast<std::size_t>(i)], onIteration, onTick);
        pass(i, fine.Solution);
    }
}

}  // namespace solver
