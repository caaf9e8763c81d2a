// The HTML export dialog: before an HTML export of the result grid it asks for the colour
// template (one of the writer's nine or a custom one built from ten colours and a font list),
// the HTML options, the time stamp and the title. Made once at start-up and kept for the whole
// run, so its entries carry over from one export to the next.
#pragma once

#include "export/ExportComponent.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QFont>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TListBox;
struct TExportHTMLChoice;

// The eleven ";"-separated fields of a colour template text; a missing field raises the
// token error of GetToken. The colour fields keep at most 7 characters.
class TSimpleHTMLTemplate {
public:
    explicit TSimpleHTMLTemplate(const QString& text);

    QString BGColor;
    QString LinkColor;
    QString VLinkColor;
    QString ALinkColor;
    QString TextColor;
    QString FontFace;
    QString ColHeadBGColor;
    QString ColHeadFontColor;
    QString TableBGColor;
    QString TableFontColor;
    QString OddRowColor;
};

// A template colour as a colour: one of eight lower-case names, or six hexadecimal digits
// (red, green, blue) after an optional "#"; a pair of one digit reads as that digit. An empty
// or non-hexadecimal pair raises EConvertError.
QColor ColorFromText(const QString& text);
// Six upper-case hexadecimal digits, red first, without "#".
QString ColorToHex(const QColor& color);

// A sunken patch of colour that reports clicks; it takes no focus, like the panels it stands for.
class TColorPanel : public QAbstractButton {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColor = Qt::white;
};

class TExportHTMLForm : public QDialog {
    Q_OBJECT
public:
    // Installs itself as the HTML export dialog of the grid's begin-export handler.
    explicit TExportHTMLForm(QWidget* parent = nullptr);
    // Uninstalls itself unless another dialog has been installed since.
    ~TExportHTMLForm() override;

    // Shows the form modally; on "Export" copies the public fields into the choice.
    // Returns mrOk or mrCancel.
    int Execute(TExportHTMLChoice& choice);

    TListBox* ListBox1;
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox1;
    QPushButton* PickFontButton;
    QLineEdit* FontEdit;

    TColorPanel* BGColorPanel;
    TColorPanel* LinkColorPanel;
    TColorPanel* VLinkColorPanel;
    TColorPanel* ALinkColorPanel;
    TColorPanel* TextColorPanel;
    TColorPanel* ColumnHeadBGColorPanel;
    TColorPanel* ColHeadFontColorPanel;
    TColorPanel* TableBGColorPanel;
    TColorPanel* TableFontColorPanel;
    TColorPanel* OddRowColorPanel;

    QLineEdit* BGColorEdit;
    QLineEdit* LinkColorEdit;
    QLineEdit* VLinkColorEdit;
    QLineEdit* ALinkColorEdit;
    QLineEdit* TextColorEdit;
    QLineEdit* ColHeadBGColorEdit;
    QLineEdit* ColHeadFontColorEdit;
    QLineEdit* TableBGColorEdit;
    QLineEdit* TableFontColorEdit;
    QLineEdit* OddRowColorEdit;

    QListWidget* UserTemplatesListBox;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QPushButton* SaveButton;

    QGroupBox* OptionsGroupBox;
    QCheckBox* cbxShowGridLines;
    QCheckBox* cbxColHeaderBold;
    QCheckBox* cbxOddRowColoring;
    QCheckBox* cbxDisplayTitle;
    QCheckBox* cbxHorizontalRules;
    QCheckBox* cbxIgnoreLineBreaks;
    QCheckBox* cbxTimeStamp;
    QLineEdit* TitleEdit;

    QPushButton* CancelButton;
    QPushButton* ExportButton;

    // What the last "Export" chose.
    THTML_Template HTMLTemplate = htClassic;
    QString CustomTemplate;
    bool UseCustomTemplate = false;
    THTML_Options HTMLOptions;
    TExportOptions Options;
    QString Title;

protected:
    // The key filter and the apply-on-leave rules of the colour edits.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TColorRow {
        TColorPanel* Panel;
        QLineEdit* Edit;
    };

    void BuildControls();
    void ListBox1Click();
    void PickFontClick();
    void ColorPanelClick(const TColorRow& row);
    void ExportClick();
    void ShowTemplate(const TSimpleHTMLTemplate& htmlTemplate);
    // Sets the panel to the edit's colour; a bad text is reported, never thrown.
    void ApplyColorEdit(const TColorRow& row);
    const TColorRow* RowOfEdit(const QObject* edit) const;

    // In template field order, without the font field.
    std::array<TColorRow, 10> FRows{};
    // The font dialog starts from the last font chosen.
    QFont FPickedFont;
    // Alive while the installed hook is this form's; the hook holds the only strong reference.
    std::weak_ptr<TExportHTMLForm*> FHook;
};

extern TExportHTMLForm* ExportHTMLForm;
