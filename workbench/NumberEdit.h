// A one-line edit for whole numbers: only digits and Backspace can be typed, the text is aligned
// to the right, and the last valid number is kept as the value.
#pragma once

#include <QLineEdit>

class TNumberEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Min MEMBER Min)
    Q_PROPERTY(int Max MEMBER Max)
    Q_PROPERTY(bool MinOn MEMBER MinOn)
    Q_PROPERTY(bool MaxOn MEMBER MaxOn)

public:
    explicit TNumberEdit(QWidget* parent = nullptr);

    // Kept, not enforced: nothing needs a lower bound yet.
    int Min = 0;
    int Max = 0;
    bool MinOn = false;
    // A digit that would make the text's number larger than Max is refused.
    bool MaxOn = false;

    // A text of digits only is stored first (and shown without leading zeros); any other text
    // returns the last stored number.
    int Value();
    void SetValue(int value);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // True when the typed character may reach the edit.
    bool AcceptsCharacter(QChar c) const;

    int FValue = 0;
};
