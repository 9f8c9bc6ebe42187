#include "platform/forms/qt_graphics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string_view>

namespace forms {

namespace {

std::string_view SubstituteFamily(std::string_view name) {
    if (name == "MS Sans Serif")
        return "Liberation Sans";
    if (name == "Monotype Corsiva")
        return "Z003";
    return name;
}

}  // namespace

QFont ToQFont(const TFont& font) {
    const std::string_view family = SubstituteFamily(font.Name);
    QFont q(QString::fromUtf8(family));
    // A negative height is the em height in pixels; a positive one includes the internal leading,
    // which for these faces is close enough to a fifth of it.
    q.setPixelSize(font.Height < 0 ? -font.Height : std::max(1, font.Height * 4 / 5));
    q.setBold((font.Style & fsBold) != 0);
    q.setItalic((font.Style & fsItalic) != 0);
    q.setUnderline((font.Style & fsUnderline) != 0);
    return q;
}

bool HasBoldFace(const QFont& font) {
    const QString family = QFontInfo(font).family();  // the face picked, with its foundry
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::Bold &&
               QFontDatabase::italic(family, style) == font.italic();
    });
}

Qt::CursorShape ToCursorShape(TCursor cursor) {
    switch (cursor) {
    case TCursor::crHandPoint:
        return Qt::PointingHandCursor;
    case TCursor::crIBeam:
        return Qt::IBeamCursor;
    case TCursor::crDefault:
        break;
    }
    return Qt::ArrowCursor;
}

void ApplyFont(QWidget& widget, const TFont& font) {
    widget.setFont(ToQFont(font));
    QPalette palette = widget.palette();
    const QColor text = ToQColor(font.Color);
    // The font's colour is the colour of text that can be used. The disabled group keeps the
    // platform's greyed text, so that a disabled control still looks disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
    widget.setPalette(palette);
}

}  // namespace forms
