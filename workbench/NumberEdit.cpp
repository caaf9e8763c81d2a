#include "workbench/NumberEdit.h"

#include <QKeyEvent>

#include <limits>
#include <optional>

namespace {
bool DigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The number of a digit text, or nothing past the range of int.
std::optional<int> NumberOf(const QString& digits)
{
    bool ok = false;
    const qlonglong n = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}
} // namespace

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int TNumberEdit::Value()
{
    const QString t = text();
    if (DigitsOnly(t))
        if (const std::optional<int> n = NumberOf(t))
            SetValue(*n);
    return FValue;
}

void TNumberEdit::SetValue(int value)
{
    FValue = value;
    setText(QString::number(value));
    update();
}

bool TNumberEdit::AcceptsCharacter(QChar c) const
{
    if (c == QChar(8))
        return true;
    if (c < u'0' || c > u'9')
        return false;
    // The digit is checked as appended to the text, wherever the caret is.
    if (MaxOn && DigitsOnly(text())) {
        const std::optional<int> n = NumberOf(text() + c);
        return n && *n <= Max;
    }
    return true;
}

void TNumberEdit::keyPressEvent(QKeyEvent* e)
{
    // Only typed characters are filtered; caret keys and shortcuts such as paste pass.
    const QString typed = e->text();
    const bool shortcut = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (typed.size() == 1 && !shortcut && (typed.at(0).isPrint() || typed.at(0) == QChar(8)) &&
        !AcceptsCharacter(typed.at(0))) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
