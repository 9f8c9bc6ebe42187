#pragma once
// Unit1: the main window TForm1 and its handlers.
//
// The road of one use: FormCreate sets the captions and disables the graph button; Edit1KeyPress
// lets only digits, ",", ".", the locale's separator, Backspace and Enter into Edit1; Button1Click
// (compute) enables the graph button, reads Edit1 into Sigma and Edit2 into AuxValue and runs the
// solver on the one SolverState; BitBtn1Click (graph) plots the layers on Chart1 and appends the
// layer report to the hidden Memo1; Button2Click closes the window, which ends the program.
// A failure leaves its handler at once and is shown by the application's error display.
//
// The window is built from a WindowDescription (window_description.h): Lumbra's or Dotrell's.
// Its controls are made from the description first; then each member is bound to the control of
// its name, checked for its class, so that a description that lacks one, or gives it another
// class, fails at once with the name in the message (forms::EComponentError).
// The SolverState belongs to the program's entry and outlives the window.

#include "app/window_description.h"
#include "platform/chart/tchart.h"
#include "platform/forms/button.h"
#include "platform/forms/edit.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/memo.h"
#include "solver/solver_state.h"

namespace app {

using forms::TObject;

class TForm1 : public forms::TForm {
public:
    TForm1(const WindowDescription& description, solver::SolverState& state);

    forms::TButton* Button1 = nullptr;
    forms::TEdit* Edit1 = nullptr;
    chart::TChart* Chart1 = nullptr;
    forms::TBitBtn* BitBtn1 = nullptr;
    forms::TMemo* Memo1 = nullptr;
    forms::TLabel* Label1 = nullptr;
    forms::TButton* Button2 = nullptr;
    forms::TEdit* Edit2 = nullptr;

    void Button1Click(TObject* Sender);
    void FormCreate(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, char& Key);
    void BitBtn1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

private:
    void Build(const WindowDescription& description);
    void Bind();

    solver::SolverState& State;
};

}  // namespace app
