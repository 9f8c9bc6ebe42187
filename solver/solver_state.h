#pragma once
// The solver's one record: the problem's parameters, its grid and the two result tables.
// A fresh state is all zero with empty arrays; SetUpProblem gives the arrays their lengths and every
// later step overwrites their contents. A step that fails leaves what it had already stored.

#include <cstdint>
#include <vector>

#include "solver/table.h"

namespace solver {

// The absolute time of layer 0; layer n lies at StartTime + TLayers[n].
inline constexpr double StartTime = 1.0;

struct SolverState {
    double Eps = 0.0;             // tolerance of each layer's iterations (largest change between iterates)
    double Sigma = 0.0;           // exponent of the nonlinearity
    double TimeSpan = 0.0;        // length of the simulated time interval
    double TimeStep = 0.0;        // time between two layers
    double SpaceStep = 0.0;       // distance between two neighbouring nodes
    double XRight = 0.0;          // right end of the space interval, -XLeft
    double XLeft = 0.0;           // left end of the space interval
    std::int32_t SpaceSteps = 0;  // N: nodes are 0..N
    std::int32_t TimeSteps = 0;   // M: layers are 0..M
    std::vector<double> XNodes;   // N + 1: coordinate of node j
    std::vector<double> TLayers;  // M + 1: time of layer n, counted from StartTime
    // Work arrays of the layer solver, N + 1 entries each. CoefA, CoefB, CoefC and RhsF use
    // entries 1..N-1; Alpha and Beta use 1..N. Entry 0 of each is never read. The stream of a Newton run
    // leaves CoefA, CoefB, CoefC and RhsF empty: only Picard's SolveLayer reads them.
    std::vector<double> Iterate;  // previous iterate of the layer being solved
    std::vector<double> CoefA;    // coefficient of the left neighbour
    std::vector<double> CoefB;    // coefficient of the right neighbour
    std::vector<double> CoefC;    // diagonal
    std::vector<double> RhsF;     // right-hand side: the previous layer
    std::vector<double> Alpha;    // sweep coefficients
    std::vector<double> Beta;
    Table U;                // N + 1 rows (nodes) of M + 1 layers: U[j][n], the numerical solution
    Table Y;                // same shape: Y[j][n], the self-similar reference
    double AuxValue = 0.0;  // the second input field's number; stored, never read
};

}  // namespace solver
