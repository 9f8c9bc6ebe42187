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
// The SolverState belongs to the program's entry and outlives the window.

#include <memory>

#include "app/window_description.h"
#include "platform/chart/chart_view.h"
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
    ~TForm1() override;  // unhooks the chart's view before the model goes

    forms::TButton* Button1 = nullptr;
    forms::TEdit* Edit1 = nullptr;
    chart::TChart* Chart1 = nullptr;
    forms::TBitBtn* BitBtn1 = nullptr;
    forms::TMemo* Memo1 = nullptr;
    forms::TLabel* Label1 = nullptr;
    forms::TButton* Button2 = nullptr;
    forms::TEdit* Edit2 = nullptr;

    void Button1Click(TObject* Sender);
    void Edit1KeyDown(TObject* Sender, int& Key, forms::TShiftState Shift);
    void FormCreate(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, char& Key);
    void BitBtn1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

private:
    void Build(const WindowDescription& description);

    solver::SolverState& State;
    std::unique_ptr<chart::TChart> chart_;  // Chart1's model
    chart::ChartView* chartView_ = nullptr;  // Chart1's view, one of the form's controls
};

}  // namespace app
