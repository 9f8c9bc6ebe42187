#pragma once
// The base of every control on a form: a thin owner of one Qt widget, placed at a fixed position
// on its form's client area (nothing is anchored, so resizing the form moves nothing).
// The control keeps its own state (bounds, enabled, visible, tab order, font, colour) so that a
// control can exist without a widget until it is first shown; see TMemo.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/qt_graphics.h"

namespace forms {

class TForm;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Every handler takes the sender first.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl : public TObject {
public:
    ~TControl() override;  // destroys the widget, which unhooks it from the form's widget

    const std::string& Name() const { return name_; }
    // The class's name as a description gives it ("TButton"); every control class has its own
    // StaticClassName beside it.
    virtual std::string_view ClassName() const = 0;
    TForm& Owner() const { return owner_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);

    // Controls that are tab stops take the focus in ascending TabOrder; the others never by Tab.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    // An own font (the control no longer follows its form's font) and an own background colour.
    void SetFont(const TFont& font);
    void SetColor(TColor color);
    void SetCursor(TCursor cursor);

    bool Focused() const;
    void SetFocus();

    QWidget* Widget() const { return widget_; }  // null while the control has no widget yet

protected:
    TControl(TForm& owner, std::string name);
    // Takes over a widget made as a child of the form's widget and gives it the stored state;
    // a widget made elsewhere (the chart's view) is made the form's child here.
    void AttachWidget(QWidget* widget);
    // How a colour reaches this kind of widget; by default the background it fills.
    virtual void ApplyColor(QWidget& widget, const QColor& color);
    // How a font reaches this kind of widget; by default its font and the colour of its text.
    virtual void ApplyFont(QWidget& widget, const TFont& font);

private:
    void ApplyFocusPolicy();

    TForm& owner_;
    std::string name_;
    QWidget* widget_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    std::optional<TFont> font_;
    std::optional<TColor> color_;
    TCursor cursor_ = TCursor::crDefault;
};

}  // namespace forms
