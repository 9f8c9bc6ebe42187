/*
 * Creates the text area only when the memo is first made visible, then copies Lines into it on
 * each such call. The copy goes one way: text typed into the widget does not reach Lines.
 */
#include "platform/forms/memo.h"

#include <QPlainTextEdit>

#include "platform/forms/form.h"

namespace forms {

TMemo::TMemo(TForm& owner, std::string name) : TControl(owner, std::move(name)) {}

void TMemo::SetVisible(bool visible) {
    if (visible && !Widget()) {
        auto* edit = new QPlainTextEdit(Owner().Widget());
        // The scroll bar style is read only here, so changing it after the widget exists has no
        // effect.
        const bool vertical = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
        const bool horizontal = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
        edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Long lines wrap at the widget's width unless a horizontal bar is there to reach them.
        edit->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        AttachWidget(edit);
        // The form leaves controls without a widget out of its focus chain, so the memo can join
        // only now.
        Owner().TabOrderChanged();
    }
    if (visible && Widget()) {
        // The text area shows every line followed by a line break; drop the last break.
        std::string text = Lines.Text();
        if (!text.empty())
            text.pop_back();
        static_cast<QPlainTextEdit*>(Widget())->setPlainText(QString::fromStdString(text));
    }
    TControl::SetVisible(visible);
}

}  // namespace forms
