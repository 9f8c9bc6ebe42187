/*
 * Turns a window description into live controls and connects their events to the solver and the
 * output. Build creates the controls, Bind looks them up by name and attaches the handlers, and
 * FormCreate then puts them into their starting state. The handlers communicate through State,
 * which the compute command fills and the graph command reads for both the chart and the report.
 */
#include "app/unit1.h"

#include <memory>
#include <string_view>

#include "app/chart_setup.h"
#include "output/layer_report.h"
#include "output/plot_layers.h"
#include "platform/chart/chart_view.h"
#include "platform/rtl/decimal_separator.h"
#include "solver/compute_command.h"
#include "solver/solver.h"

namespace app {

namespace {

// The chart as a control of the form: it owns the chart's model, set up as the description says,
// and shows it in its view. Never a tab stop.
class TChartControl final : public forms::TControl {
public:
    static constexpr std::string_view StaticClassName = "TChart";
    std::string_view ClassName() const override { return StaticClassName; }

    // The model is set up before the view receives its address. The view is created as a child of
    // the form's widget and then attached as this control's own widget, so that bounds, visibility
    // and the like have something to act on.
    TChartControl(forms::TForm& owner, std::string name, const WindowDescription& description)
        : TControl(owner, std::move(name)) {
        SetUpChart(chart_, description);
        view_ = new chart::ChartView(owner.Widget());
        view_->setFocusPolicy(Qt::NoFocus);
        view_->SetChart(&chart_);
        SetTabStop(false);
        AttachWidget(view_);
    }
    // chart_ is destroyed right after this body, before the base class, so the view must let go of
    // its pointer here.
    ~TChartControl() override { view_->SetChart(nullptr); }  // the view goes after the model

    chart::TChart& Chart() { return chart_; }

private:
    chart::TChart chart_;
    chart::ChartView* view_ = nullptr;  // the control's widget
};

// Places a control as its description says and sets what every class shares.
void Place(forms::TControl& control, const ComponentDescription& d) {
    control.SetBounds(d.Left, d.Top, d.Width, d.Height);
    // Without a font or colour of its own the control keeps what it already has, as no setter is
    // called.
    if (d.Font)
        control.SetFont(*d.Font);
    if (d.Color)
        control.SetColor(*d.Color);
    control.SetCursor(d.Cursor);
    control.SetVisible(d.Visible);
    if (d.TabOrder >= 0)
        control.SetTabOrder(d.TabOrder);
}

}  // namespace

TForm1::TForm1(const WindowDescription& description, solver::SolverState& state) : State(state) {
    Build(description);
    Bind();
    // The handler has to be in place before DoCreate, and Bind has to come earlier still, because
    // FormCreate dereferences the pointers that Bind sets.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    DoCreate();
}

void TForm1::Build(const WindowDescription& description) {
    SetCaption(description.Caption);
    SetColor(description.Color);
    SetFont(description.Font);
    SetBounds(description.Left, description.Top, description.Width, description.Height);

    for (const ComponentDescription& d : description.Components) {
        // Each case must set this pointer, since Place dereferences it after the switch. A new
        // ComponentClass value therefore needs a case of its own.
        forms::TControl* control = nullptr;
        switch (d.Class) {
        case ComponentClass::TLabel: {
            auto* label = NewControl<forms::TLabel>(d.Name);
            label->SetCaption(d.Text);
            control = label;
            break;
        }
        case ComponentClass::TButton:
        case ComponentClass::TBitBtn: {
            // Both kinds are held as TButton, because the caption is set the same way. The object
            // keeps its real class, which Bind later asks for.
            forms::TButton* button = d.Class == ComponentClass::TBitBtn ? NewControl<forms::TBitBtn>(d.Name)
                                                                        : NewControl<forms::TButton>(d.Name);
            button->SetCaption(d.Text);
            control = button;
            break;
        }
        case ComponentClass::TEdit: {
            auto* edit = NewControl<forms::TEdit>(d.Name);
            edit->SetText(d.Text);
            control = edit;
            break;
        }
        case ComponentClass::TMemo: {
            auto* memo = NewControl<forms::TMemo>(d.Name);
            memo->SetScrollBars(d.ScrollBars);
            memo->Lines.Add(d.Text);
            control = memo;
            break;
        }
        case ComponentClass::TChart:
            // The control gets the whole description, not just d, because the chart settings and
            // the series are stored outside the component list.
            control = NewControl<TChartControl>(d.Name, description);
            break;
        }
        Place(*control, d);
    }
}

// The names here must match those in the description, and Build must have run first. The members
// only point at controls, they do not create them.
void TForm1::Bind() {
    Button1 = &FindControl<forms::TButton>("Button1");
    Edit1 = &FindControl<forms::TEdit>("Edit1");
    // Chart1 points at the model inside the control, not at the control itself, so the plotting
    // code works without the widget.
    Chart1 = &FindControl<TChartControl>("Chart1").Chart();
    BitBtn1 = &FindControl<forms::TBitBtn>("BitBtn1");
    Memo1 = &FindControl<forms::TMemo>("Memo1");
    Label1 = &FindControl<forms::TLabel>("Label1");
    Button2 = &FindControl<forms::TButton>("Button2");
    Edit2 = &FindControl<forms::TEdit>("Edit2");

    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Edit1->OnKeyPress = [this](TObject* sender, char& key) { Edit1KeyPress(sender, key); };
    BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
}

// Overrides texts that Build took from the description: Button1 and BitBtn1 lose their placeholder
// captions, and the line added to Memo1 is removed.
void TForm1::FormCreate(TObject* /*Sender*/) {
    Edit1->Clear();
    Button1->SetEnabled(true);
    Button1->SetCaption("счет");
    BitBtn1->SetCaption("graph");
    // There are no layers to draw until Button1Click has run, and that handler enables the button.
    BitBtn1->SetEnabled(false);
    Memo1->Clear();
}

void TForm1::Edit1KeyPress(TObject* /*Sender*/, char& Key) {
    // Backspace, Enter, both separators, the digits, and whatever the locale uses now.
    constexpr std::string_view accepted = "\b\r,.0123456789";
    // Key is a reference, so setting it to 0 discards the character: "7" passes, while "-" or a
    // letter is dropped.
    if (accepted.find(Key) == std::string_view::npos && Key != rtl::LocaleDecimalSeparator())
        Key = 0;
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    // Enabled first: the graph button stays usable whatever the rest of the command meets.
    BitBtn1->SetEnabled(true);
    // The inputs must be in State before the computation, which receives nothing else.
    solver::StoreInputs(State, Edit1->Text(), Edit2->Text(), rtl::LocaleDecimalSeparator());
    solver::RunComputation(State);
}

void TForm1::BitBtn1Click(TObject* /*Sender*/) {
    // Set before plotting, and asked for again on each click, so that a changed locale setting
    // reaches the chart.
    Chart1->DecimalSeparator = rtl::LocaleDecimalSeparator();  // the axes read as the fields and the report
    output::PlotLayers(State, *Chart1);
    output::WriteLayerReport(State, Memo1->Lines, rtl::LocaleDecimalSeparator());
}

void TForm1::Button2Click(TObject* /*Sender*/) { Close(); }

}  // namespace app
