#pragma once
// The compute command's computation, step by step, on one SolverState:
//
//   SetUpProblem        the space interval from Sigma, the steps, the array lengths, XNodes, TLayers
//   FillInitialLayer    layer 0 of U from the self-similar profile at StartTime
//   SolveLayers         layers 1..M of U: Picard iterations, each a tridiagonal sweep (the window's);
//                       RunComputation may take Newton's method on the same equations instead
//   FillReferenceTable  every cell of Y from the self-similar profile at the layer's own time
//
// Every step raises the floating-point faults of the checked operations at the operation that
// causes them; what was stored before the fault stays, nothing after it is written.

#include <cstdint>

#include "solver/solver_state.h"
#include "solver/vocabulary.h"

namespace solver {

void SetUpProblem(SolverState& s, const GridOptions& grid = {});

// The self-similar profile for Sigma at coordinate x and absolute time t:
// (t^(-1/(Sigma+2)) * (Sigma/((Sigma+2)*2))^(1/Sigma)) * q^(1/Sigma) inside the front, where
// q = 1 - x*x/t^(2/(Sigma+2)) > 0, and exactly 0 on and beyond it.
double SelfSimilarValue(const SolverState& s, double x, double t);
void FillInitialLayer(SolverState& s);
void FillReferenceTable(SolverState& s);

// The conductivity between two nodes holding a and b: (a + b)^(1/(2 Sigma)) computed as
// exp(ln(a + b) * (1/Sigma) / 2) where a + b > 0, exactly 0 otherwise.
double InterfaceConductivity(const SolverState& s, double a, double b);

// Layers 1..M of U, each from the one before, in place.
void SolveLayers(SolverState& s, ConductivityForm form = ConductivityForm::SumPower,
                 const IterationObserver& onIteration = {});

// The four steps in their order, the layers by grid.Solver; a fault in one ends the run before the next.
void RunComputation(SolverState& s, const GridOptions& grid = {}, const IterationObserver& onIteration = {},
                    const IterationTick& onTick = {});

}  // namespace solver
