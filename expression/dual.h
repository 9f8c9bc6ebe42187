#pragma once
// Dual numbers: a value carried with its derivative along one direction, so that evaluating an
// expression on them gives the exact derivative (to rounding) in the same pass, with no step size.
//
//   Dual<double>          v + d eps, eps^2 = 0: f and f' in one variable
//   Dual<Dual<double>>    the same over duals: seeded with x = ((x, 1), (1, 0)) it carries
//                         f, f', f' and f'' (the value's derivative and the derivative's value are
//                         both f'), which the manufactured source's second derivative in x needs
//
// Every function below has an overload for double and one for Dual<T> that calls the overload of
// T for the value, so any depth of nesting works. The value part of a dual is always computed by
// exactly the operations the plain double evaluation performs: an expression evaluated on duals
// has, bit for bit, the value it has on doubles.
//
// The kinks: abs, min and max are not differentiable where the branches meet; there the derivative
// is the one of a fixed side, chosen so that it is the derivative from the right along the seed:
//   abs'(0) = +1 (|x| = x for x >= 0),
//   min(a, b) with a == b follows a, max(a, b) with a == b follows a (the first argument).
// Branches are chosen by the innermost double value (RealPart), at every nesting depth alike.

#include <cmath>
#include <type_traits>

namespace expression {

template <class T>
struct Dual {
    // Left uninitialised, like a double, so that an evaluation stack of duals costs nothing to
    // declare; Dual{} is zero.
    Dual() = default;
    Dual(T value, T derivative) : Value(value), Derivative(derivative) {}
    // A constant: its derivative is zero.
    explicit Dual(double constant) : Value(constant), Derivative(0.0) {}

    T Value;
    T Derivative;
};

template <class T>
struct IsDual : std::false_type {};
template <class T>
struct IsDual<Dual<T>> : std::true_type {};

// The number a dual finally stands for: its innermost value.
inline double RealPart(double a) { return a; }
template <class T>
double RealPart(const Dual<T>& a) {
    return RealPart(a.Value);
}

// Whether every component is finite: a derivative can overflow where the value does not.
inline bool IsFinite(double a) { return std::isfinite(a); }
template <class T>
bool IsFinite(const Dual<T>& a) {
    return IsFinite(a.Value) && IsFinite(a.Derivative);
}

// Whether every component is zero (a quantity that does not vary along the seed at any order).
inline bool IsZero(double a) { return a == 0.0; }
template <class T>
bool IsZero(const Dual<T>& a) {
    return IsZero(a.Value) && IsZero(a.Derivative);
}

// Arithmetic. A double operand is a constant (its derivative zero).
template <class T>
Dual<T> operator-(const Dual<T>& a) {
    return {-a.Value, -a.Derivative};
}
template <class T>
Dual<T> operator+(const Dual<T>& a, const Dual<T>& b) {
    return {a.Value + b.Value, a.Derivative + b.Derivative};
}
template <class T>
Dual<T> operator-(const Dual<T>& a, const Dual<T>& b) {
    return {a.Value - b.Value, a.Derivative - b.Derivative};
}
// (ab)' = a'b + ab'
template <class T>
Dual<T> operator*(const Dual<T>& a, const Dual<T>& b) {
    return {a.Value * b.Value, a.Derivative * b.Value + a.Value * b.Derivative};
}
// (a/b)' = (a' - (a/b) b') / b
template <class T>
Dual<T> operator/(const Dual<T>& a, const Dual<T>& b) {
    const T q = a.Value / b.Value;
    return {q, (a.Derivative - q * b.Derivative) / b.Value};
}
template <class T>
Dual<T> operator+(const Dual<T>& a, double c) {
    return {a.Value + c, a.Derivative};
}
template <class T>
Dual<T> operator+(double c, const Dual<T>& a) {
    return {c + a.Value, a.Derivative};
}
template <class T>
Dual<T> operator-(const Dual<T>& a, double c) {
    return {a.Value - c, a.Derivative};
}
template <class T>
Dual<T> operator-(double c, const Dual<T>& a) {
    return {c - a.Value, -a.Derivative};
}
template <class T>
Dual<T> operator*(const Dual<T>& a, double c) {
    return {a.Value * c, a.Derivative * c};
}
template <class T>
Dual<T> operator*(double c, const Dual<T>& a) {
    return {c * a.Value, c * a.Derivative};
}
template <class T>
Dual<T> operator/(const Dual<T>& a, double c) {
    return {a.Value / c, a.Derivative / c};
}
// (c/a)' = -(c/a) a' / a
template <class T>
Dual<T> operator/(double c, const Dual<T>& a) {
    const T q = c / a.Value;
    return {q, -(q * a.Derivative) / a.Value};
}

// The functions on doubles: the C library's, named as the expressions name them.
inline double Exp(double a) { return std::exp(a); }
inline double Log(double a) { return std::log(a); }
inline double Sqrt(double a) { return std::sqrt(a); }
inline double Sin(double a) { return std::sin(a); }
inline double Cos(double a) { return std::cos(a); }
inline double Tan(double a) { return std::tan(a); }
inline double Tanh(double a) { return std::tanh(a); }
inline double Abs(double a) { return std::fabs(a); }
// A NaN argument gives NaN, so that min and max never hide a value the caller must see.
inline double Min(double a, double b) { return a <= b || std::isnan(a) ? a : b; }
inline double Max(double a, double b) { return a >= b || std::isnan(a) ? a : b; }
inline double Pow(double a, double b) { return std::pow(a, b); }
// a^(1/2): the correctly rounded square root, where pow(a, 0.5) may be one unit in the last place
// off. At -0 and -inf it keeps pow's values, +0 and +inf, where sqrt gives -0 and NaN; elsewhere
// (negative a: NaN) the two agree.
inline double HalfPower(double a) { return a == -INFINITY ? INFINITY : std::sqrt(a + 0.0); }

// a^n for an integer n by repeated squaring: a^2 is one multiplication. Negative n is 1/a^|n|.
// Works on any number type through its multiplication, so a dual's derivative is exact.
template <class T>
T IntegerPower(const T& a, int n) {
    unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    T result(1.0);
    T square = a;
    bool first = true;
    while (m != 0) {
        if (m & 1u) {
            result = first ? square : result * square;
            first = false;
        }
        m >>= 1;
        if (m != 0)
            square = square * square;
    }
    if (n < 0)
        return 1.0 / result;
    return result;
}

// (e^a)' = e^a a'
template <class T>
Dual<T> Exp(const Dual<T>& a) {
    const T e = Exp(a.Value);
    return {e, e * a.Derivative};
}
// (ln a)' = a'/a
template <class T>
Dual<T> Log(const Dual<T>& a) {
    return {Log(a.Value), a.Derivative / a.Value};
}
// (sqrt a)' = a' / (2 sqrt a)
template <class T>
Dual<T> Sqrt(const Dual<T>& a) {
    const T s = Sqrt(a.Value);
    return {s, a.Derivative / (2.0 * s)};
}
template <class T>
Dual<T> Sin(const Dual<T>& a) {
    return {Sin(a.Value), Cos(a.Value) * a.Derivative};
}
template <class T>
Dual<T> Cos(const Dual<T>& a) {
    return {Cos(a.Value), -(Sin(a.Value) * a.Derivative)};
}
// (tan a)' = (1 + tan^2 a) a'
template <class T>
Dual<T> Tan(const Dual<T>& a) {
    const T t = Tan(a.Value);
    return {t, (1.0 + t * t) * a.Derivative};
}
// (tanh a)' = (1 - tanh^2 a) a'
template <class T>
Dual<T> Tanh(const Dual<T>& a) {
    const T t = Tanh(a.Value);
    return {t, (1.0 - t * t) * a.Derivative};
}
// The value is Abs of the value (|-0| = +0, as on doubles); the slope's sign is the side's.
template <class T>
Dual<T> Abs(const Dual<T>& a) {
    return {Abs(a.Value), RealPart(a) >= 0.0 ? a.Derivative : -a.Derivative};
}
template <class T>
Dual<T> Min(const Dual<T>& a, const Dual<T>& b) {
    return RealPart(a) <= RealPart(b) || std::isnan(RealPart(a)) ? a : b;
}
template <class T>
Dual<T> Max(const Dual<T>& a, const Dual<T>& b) {
    return RealPart(a) >= RealPart(b) || std::isnan(RealPart(a)) ? a : b;
}

// a^c for a constant c: (a^c)' = c a^(c-1) a'. Where a is not zero a^(c-1) is a^c / a, which saves
// a second power; at zero it is computed (0 for c > 1, an infinity for c < 1).
template <class T>
Dual<T> Pow(const Dual<T>& a, double c) {
    const T p = Pow(a.Value, c);
    const T slope = RealPart(a) != 0.0 ? c * (p / a.Value) : c * Pow(a.Value, c - 1.0);
    return {p, slope * a.Derivative};
}

// a^(1/2) with Pow's slope: only the value is the square root's.
template <class T>
Dual<T> HalfPower(const Dual<T>& a) {
    const T p = HalfPower(a.Value);
    const T slope = RealPart(a) != 0.0 ? 0.5 * (p / a.Value) : 0.5 * Pow(a.Value, -0.5);
    return {p, slope * a.Derivative};
}

// a^b with both varying: (a^b)' = b a^(b-1) a' + a^b ln(a) b'. Each term is left out where its
// factor a' or b' vanishes identically, so that an exponent that does not vary needs no ln of the
// base (a negative base to a fixed integer power), and a base that does not vary needs no power
// with the exponent b - 1. At a zero base the second term is its limit, 0 (a^b ln a -> 0 as
// a -> 0+ for b > 0; for b <= 0 the value itself is not finite).
template <class T>
Dual<T> Pow(const Dual<T>& a, const Dual<T>& b) {
    const T p = Pow(a.Value, b.Value);
    T slope(0.0);
    if (!IsZero(a.Derivative))
        slope = b.Value * Pow(a.Value, b.Value - 1.0) * a.Derivative;
    if (!IsZero(b.Derivative) && RealPart(a) != 0.0)
        slope = slope + p * Log(a.Value) * b.Derivative;
    return {p, slope};
}

}  // namespace expression
