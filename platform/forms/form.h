#pragma once
// A top-level window and the owner of its controls.
//
// Bounds are the outer size, frame included, as the descriptions give them. The client area is
// the outer size less the frame: until the window system reports the frame (or where there is
// none, as on the offscreen platform), less the frame the descriptions were drawn for: a 4-pixel
// border all round and a 19-pixel caption. A 568 x 428 window thus has a 560 x 401 client area.
//
// When the window first becomes active and no control has been given the focus, Qt gives it to
// the first tab stop of the focus chain, which TabOrderChanged keeps in tab order. A derived form builds its controls
// in its constructor and then calls DoCreate, so that OnCreate fires after every control exists and before the first
// Show.

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forms/control.h"
#include "platform/rtl/exception.h"

namespace forms {

namespace detail {
class FormWidget;
}

// A control looked up by a name the form does not hold, or found of another class.
class EComponentError : public rtl::Exception {
public:
    using Exception::Exception;
};

class TForm : public TObject {
public:
    TForm();
    ~TForm() override;  // the controls go first, then the window

    std::string Caption() const;
    void SetCaption(std::string_view caption);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    void SetColor(TColor color);
    void SetFont(const TFont& font);  // the font of every control without one of its own

    TNotifyEvent OnCreate;

    // Makes a control owned by this form: T(*this, args...).
    template <class T, class... Args>
    T* NewControl(Args&&... args) {
        auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = control.get();
        controls_.push_back(std::move(control));
        TabOrderChanged();
        return raw;
    }

    // The control of that name, which must be a T or of a class derived from it. Raises
    // EComponentError "Form has no component named 'Edit1'" for a name the form does not hold and
    // "Component 'Edit1' is a TButton, not a TEdit" for a control of another class.
    template <class T>
    T& FindControl(std::string_view name) const {
        TControl& control = ControlNamed(name);
        if (auto* found = dynamic_cast<T*>(&control))
            return *found;
        throw EComponentError("Component '" + std::string(name) + "' is a " + std::string(control.ClassName()) +
                              ", not a " + std::string(T::StaticClassName));
    }

    void Show();
    void Close();  // closing the application's main form ends its message loop
    bool Visible() const;

    QWidget* Widget() const;

    // Chains the tab stops in ascending TabOrder; the controls call it when theirs changes.
    void TabOrderChanged();

protected:
    void DoCreate();  // fires OnCreate through the application's dispatch

private:
    friend class detail::FormWidget;
    TControl& ControlNamed(std::string_view name) const;
    void Activated();
    void Closed();
    void ApplyClientSize(QMargins frame);

    std::unique_ptr<detail::FormWidget> widget_;
    std::vector<std::unique_ptr<TControl>> controls_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool activatedOnce_ = false;
};

}  // namespace forms
