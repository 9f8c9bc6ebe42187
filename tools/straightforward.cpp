// The yardstick for lumbra-cli's speed: the same scheme written the plain way, straight from its
// description. Every interior node evaluates both of its conductivities in every iteration (so each
// interface is computed twice), every cell of the reference evaluates all four powers of the
// profile, the tables are vectors of vectors, and every number of the csv is formatted where it
// is written. Its results must match lumbra-cli's bit for bit.
//
//   straightforward --sigma S [--space-steps N] [--time-steps M] [--format csv|errors]
//
// Sigma is read with '.' as the decimal point. Failures go to stderr with status 1.

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"

namespace {

using rtl::CheckedAdd;
using rtl::CheckedDivide;
using rtl::CheckedExp;
using rtl::CheckedLn;
using rtl::CheckedMul;
using rtl::CheckedPower;
using rtl::CheckedSub;

// TLayers holds offsets from this time, so layer n lies at StartTime + TLayers[n].
constexpr double StartTime = 1.0;
constexpr int MaxIterationsPerLayer = 10000;

// U and Y are indexed [node][layer]. The other vectors have one entry per node, or per layer for
// TLayers; Iterate, the coefficients, Alpha and Beta are working space overwritten in each
// iteration or layer.
struct Problem {
    double Eps = 0.01, Sigma = 0, TimeSpan = 0, TimeStep = 0, SpaceStep = 0, XRight = 0, XLeft = 0;
    int SpaceSteps = 10, TimeSteps = 10;
    std::vector<double> XNodes, TLayers, Iterate, CoefA, CoefB, CoefC, RhsF, Alpha, Beta;
    std::vector<std::vector<double>> U, Y;
};

// Sigma and both step counts must be set before this call; everything else here is derived from
// them.
void SetUpProblem(Problem& p) {
    p.TimeSpan = 1.0;
    // The profile is non-zero only for |x| < t^(1/(Sigma+2)), so the boundary lies 1 beyond its
    // front at the final time. With Sigma 2 the front reaches 2^0.25 = 1.1892 and the nodes run
    // from -2.1892 to 2.1892.
    p.XLeft =
        CheckedSub(-CheckedPower(CheckedAdd(p.TimeSpan, StartTime), CheckedDivide(1.0, CheckedAdd(p.Sigma, 2.0))), 1.0);
    p.XRight = -p.XLeft;
    p.TimeStep = CheckedDivide(p.TimeSpan, p.TimeSteps);
    p.SpaceStep = CheckedDivide(CheckedSub(p.XRight, p.XLeft), p.SpaceSteps);
    const std::size_t nodes = static_cast<std::size_t>(p.SpaceSteps) + 1;
    const std::size_t layers = static_cast<std::size_t>(p.TimeSteps) + 1;
    p.XNodes.assign(nodes, 0.0);
    p.TLayers.assign(layers, 0.0);
    for (auto* a : {&p.Iterate, &p.CoefA, &p.CoefB, &p.CoefC, &p.RhsF, &p.Alpha, &p.Beta})
        a->assign(nodes, 0.0);
    p.U.assign(nodes, std::vector<double>(layers, 0.0));
    p.Y.assign(nodes, std::vector<double>(layers, 0.0));
    // Each node is multiplied out from its index, so rounding does not build up from node to node.
    for (std::size_t j = 0; j < nodes; ++j)
        p.XNodes[j] = CheckedAdd(CheckedMul(static_cast<double>(j), p.SpaceStep), p.XLeft);
    for (std::size_t n = 0; n < layers; ++n)
        p.TLayers[n] = CheckedMul(static_cast<double>(n), p.TimeStep);
}

// The reference solution, also used for the initial layer. With Sigma 2, t = 1 and x = 0, P, q and
// A are 1 and B is (2/8)^(1/2), so the value is 0.5.
double SelfSimilarValue(const Problem& p, double x, double t) {
    const double P = CheckedPower(t, CheckedDivide(2.0, CheckedAdd(p.Sigma, 2.0)));
    const double q = CheckedSub(1.0, CheckedDivide(CheckedMul(x, x), P));
    // At the front and beyond it q is zero or negative; returning here keeps such a base out of
    // the fractional power below.
    if (!(q > 0.0))
        return 0.0;
    const double A = CheckedPower(t, CheckedDivide(-1.0, CheckedAdd(p.Sigma, 2.0)));
    const double B =
        CheckedPower(CheckedDivide(p.Sigma, CheckedMul(CheckedAdd(p.Sigma, 2.0), 2.0)), CheckedDivide(1.0, p.Sigma));
    const double C = CheckedPower(q, CheckedDivide(1.0, p.Sigma));
    return CheckedMul(CheckedMul(A, B), C);
}

// Symmetric in a and b, so node j's CoefB equals node j+1's CoefA although each is computed
// separately.
double InterfaceConductivity(const Problem& p, double a, double b) {
    const double s = CheckedAdd(a, b);
    // The logarithm needs a positive sum; where both nodes are still zero nothing flows between
    // them.
    if (!(s > 0.0))
        return 0.0;
    return CheckedExp(CheckedDivide(CheckedMul(CheckedLn(s), CheckedDivide(1.0, p.Sigma)), 2.0));
}

// Advances one layer at a time, so column 0 of U must be filled first. Each pass takes the
// coefficients from Iterate, solves the resulting tridiagonal system into U's column i, and
// repeats with that result until no node changes by more than Eps.
void SolveLayers(Problem& p) {
    const int N = p.SpaceSteps;
    for (int i = 1; i <= p.TimeSteps; ++i) {
        p.U[0][i] = 0.0;
        p.U[N][i] = 0.0;
        for (int j = 0; j <= N; ++j)
            p.Iterate[j] = p.U[j][i - 1];
        // Any start above Eps will do; it forces the first pass.
        double maxChange = 1.0;
        int iterations = 0;
        while (maxChange > p.Eps) {
            if (++iterations > MaxIterationsPerLayer)
                throw rtl::Exception("Layer " + std::to_string(i) + " did not settle");
            const double factor = CheckedDivide(p.TimeStep, CheckedMul(p.SpaceStep, p.SpaceStep));
            for (int j = 1; j <= N - 1; ++j) {
                p.CoefA[j] = CheckedMul(factor, InterfaceConductivity(p, p.Iterate[j], p.Iterate[j - 1]));
                p.CoefB[j] = CheckedMul(factor, InterfaceConductivity(p, p.Iterate[j], p.Iterate[j + 1]));
                p.CoefC[j] = CheckedAdd(CheckedAdd(p.CoefA[j], p.CoefB[j]), 1.0);
                // The right side stays the previous layer in every pass; only the conductivities
                // follow the iterate.
                p.RhsF[j] = p.U[j][i - 1];
            }
            // Zero in both makes U[0] = Alpha[1] * U[1] + Beta[1] the fixed zero of the left
            // boundary.
            p.Alpha[1] = 0.0;
            p.Beta[1] = 0.0;
            for (int k = 1; k <= N - 1; ++k) {
                // CoefA and CoefB are not negative and CoefC is their sum plus 1, so Alpha stays
                // between 0 and 1 and d does not fall below 1, apart from rounding.
                const double d = CheckedSub(p.CoefC[k], CheckedMul(p.CoefA[k], p.Alpha[k]));
                p.Alpha[k + 1] = CheckedDivide(p.CoefB[k], d);
                p.Beta[k + 1] = CheckedDivide(CheckedAdd(CheckedMul(p.Beta[k], p.CoefA[k]), p.RhsF[k]), d);
            }
            // Runs downwards because each node needs its right neighbour, beginning with the
            // boundary value U[N][i]. With one space step there are no interior nodes and this
            // loop does not run.
            for (int l = N - 1; l >= 1; --l)
                p.U[l][i] = CheckedAdd(CheckedMul(p.Alpha[l + 1], p.U[l + 1][i]), p.Beta[l + 1]);
            maxChange = std::fabs(CheckedSub(p.U[0][i], p.Iterate[0]));
            for (int l = 1; l <= N; ++l)
                if (std::fabs(CheckedSub(p.U[l][i], p.Iterate[l])) > maxChange)
                    maxChange = std::fabs(CheckedSub(p.U[l][i], p.Iterate[l]));
            if (maxChange > p.Eps)
                for (int j = 0; j <= N; ++j)
                    p.Iterate[j] = p.U[j][i];
        }
    }
}

// The solver needs the sized tables and the initial layer, in that order. Y serves only for
// comparison and never feeds back into U.
void Compute(Problem& p) {
    SetUpProblem(p);
    for (int j = 0; j <= p.SpaceSteps; ++j)
        p.U[j][0] = SelfSimilarValue(p, p.XNodes[j], StartTime);
    SolveLayers(p);
    for (int n = 0; n <= p.TimeSteps; ++n)
        for (int j = 0; j <= p.SpaceSteps; ++j)
            p.Y[j][n] = SelfSimilarValue(p, p.XNodes[j], StartTime + p.TLayers[n]);
}

// Collects text and passes it to stdout in large pieces; the destructor writes what remains, so a
// writer's output is complete once its Output goes out of scope.
class Output {
public:
    ~Output() { Flush(); }
    void Text(std::string_view s) {
        text_ += s;
        if (text_.size() > (1u << 20))
            Flush();
    }
    template <class T>
    void Number(T v) {
        // The shortest text that reads back as the same double takes at most 24 characters, so 32
        // suffice for the ints and doubles written here.
        char buffer[32];
        Text(std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr));
    }
    void Flush() {
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }

private:
    std::string text_;
};

void WriteCsv(const Problem& p) {
    Output out;
    out.Text("layer,node,t,x,u,y\n");
    for (int n = 0; n <= p.TimeSteps; ++n)
        for (int j = 0; j <= p.SpaceSteps; ++j) {
            out.Number(n);
            out.Text(",");
            out.Number(j);
            out.Text(",");
            out.Number(StartTime + p.TLayers[n]);
            out.Text(",");
            out.Number(p.XNodes[j]);
            out.Text(",");
            out.Number(p.U[j][n]);
            out.Text(",");
            out.Number(p.Y[j][n]);
            out.Text("\n");
        }
}

// With a space step of 0.5 and node errors 0.1 and 0.2, max is 0.2, l1 is 0.5 * 0.3 = 0.15 and l2
// is sqrt(0.5 * 0.05), about 0.158.
void WriteErrors(const Problem& p) {
    Output out;
    out.Text("layer,t,max_error,l1_error,l2_error\n");
    for (int n = 0; n <= p.TimeSteps; ++n) {
        double max = 0.0, sum = 0.0, squares = 0.0;
        for (int j = 0; j <= p.SpaceSteps; ++j) {
            const double d = std::fabs(CheckedSub(p.U[j][n], p.Y[j][n]));
            max = d > max ? d : max;
            sum = CheckedAdd(sum, d);
            squares = CheckedAdd(squares, CheckedMul(d, d));
        }
        out.Number(n);
        out.Text(",");
        out.Number(CheckedAdd(StartTime, p.TLayers[n]));
        out.Text(",");
        out.Number(max);
        out.Text(",");
        out.Number(CheckedMul(p.SpaceStep, sum));
        out.Text(",");
        out.Number(std::sqrt(CheckedMul(p.SpaceStep, squares)));
        out.Text("\n");
    }
}

int Usage() {
    std::fputs("usage: straightforward --sigma S [--space-steps N] [--time-steps M] [--format csv|errors]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Problem p;
    bool csv = true;
    bool haveSigma = false;
    for (int k = 1; k < argc; k += 2) {
        if (k + 1 >= argc)
            return Usage();
        const std::string_view option = argv[k], value = argv[k + 1];
        const char* const end = value.data() + value.size();
        // Starts with no error, so --format, which parses no number, only has to set ptr to pass
        // the check below.
        std::from_chars_result r{};
        if (option == "--sigma") {
            r = std::from_chars(value.data(), end, p.Sigma);
            haveSigma = true;
        } else if (option == "--space-steps") {
            r = std::from_chars(value.data(), end, p.SpaceSteps);
        } else if (option == "--time-steps") {
            r = std::from_chars(value.data(), end, p.TimeSteps);
        } else if (option == "--format" && (value == "csv" || value == "errors")) {
            csv = value == "csv";
            r.ptr = end;
        } else {
            return Usage();
        }
        // The number must take up the whole value: "2,5" parses as 2 but stops at the comma and is
        // refused.
        if (r.ec != std::errc() || r.ptr != end)
            return Usage();
    }
    // Both step counts are divisors in SetUpProblem, so zero must not get through.
    if (!haveSigma || p.SpaceSteps < 1 || p.TimeSteps < 1)
        return Usage();
    try {
        // The whole computation ends before the first byte is written, so a failure here leaves
        // stdout empty.
        Compute(p);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (csv)
        WriteCsv(p);
    else
        WriteErrors(p);
    return 0;
}
