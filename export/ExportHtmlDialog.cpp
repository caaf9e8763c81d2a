/*
 * Builds the HTML export form and installs it as the HTML export hook, so ShowExportHTMLDialog
 * runs Execute, which shows the form modally and copies out what ExportClick stored. Picking a
 * standard template parses its text from HTMLTemplateTexts through TSimpleHTMLTemplate and
 * ColorFromText, then fills the ten colour rows and the font edit. Each row pairs a TColorPanel
 * with a six-digit edit: the event filter limits the keys an edit takes and applies its text to
 * the panel on Enter or when focus leaves, while a panel click opens a colour dialog and writes
 * the result back to both. On Export, a checked custom template is rebuilt from the panels'
 * colours and the font edit as an eleven-field ";" text.
 */
#include "export/ExportHtmlDialog.h"

#include "export/ExportDialogHooks.h"
#include "export/ExportWriter.h"
#include "export/HtmlWriter.h"
#include "platform/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

TExportHTMLForm* ExportHTMLForm = nullptr;

namespace {

// The maximum length of a colour edit and the length Enter needs before it applies the edit's
// text.
constexpr int kColorDigits = 6;

bool IsHexDigit(QChar ch)
{
    // Compares UTF-16 code units, so only ASCII digits and letters count; full-width forms are
    // rejected.
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsControl(QChar ch)
{
    // C0 control codes and DEL. Keys such as Tab or Escape carry such a character as their text
    // and must still pass AcceptedKey.
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F;
}

// Characters a colour edit takes: backspace, the digits and A to F in either case. Keys without
// a character (arrows, Home, Delete, Tab, shortcuts) keep their usual meaning.
bool AcceptedKey(const QKeyEvent& key)
{
    // Accepted whatever text the platform attaches to this key.
    if (key.key() == Qt::Key_Backspace)
        return true;
    const QString text = key.text();
    // An empty text (arrow keys, Home) passes, because all_of over an empty range is true. A key
    // typing "g" fails, and eventFilter then swallows it.
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return IsControl(ch) || IsHexDigit(ch); });
}

// Reported as the application reports an exception that escaped an event handler: Qt must
// never see an exception leave one.
void Report(const Exception& e)
{
    // Falls back to a plain error box when Application() returns null.
    if (TApplication* app = Application())
        app->HandleException(e);
    else
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
}

void Report(const std::exception& e)
{
    // One of our own exceptions keeps its type and message. Any other std::exception is wrapped,
    // with its what() read as UTF-8.
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        Report(*ours);
    else
        Report(Exception(QString::fromUtf8(e.what())));
}

// The colour fields are short strings of the template record; longer texts are cut.
QString ColorField(const QString& text, int n)
{
    // Seven characters hold "#" plus six digits: "#FF00FF" is kept whole, while "#FF00FFAA"
    // becomes "#FF00FF".
    return GetToken(text, n).left(7);
}

int HexPair(const QString& text, qsizetype from)
{
    // mid returns fewer than two characters near the end. From "ABCDE" the pair at 4 is "E", which
    // reads as 14. Past the end the pair is empty, which throws. For example, "FF00" fails on its
    // blue pair.
    const QString pair = text.mid(from, 2);
    if (pair.isEmpty() || !std::all_of(pair.begin(), pair.end(), IsHexDigit))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(pair));
    return pair.toInt(nullptr, 16);
}

QCheckBox* NewCheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Enter in an edit must not press a button the form never made its default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Templates and colour texts

TSimpleHTMLTemplate::TSimpleHTMLTemplate(const QString& text)
    : BGColor(ColorField(text, 1)), LinkColor(ColorField(text, 2)), VLinkColor(ColorField(text, 3)),
      ALinkColor(ColorField(text, 4)), TextColor(ColorField(text, 5)), FontFace(GetToken(text, 6)),
      ColHeadBGColor(ColorField(text, 7)), ColHeadFontColor(ColorField(text, 8)), TableBGColor(ColorField(text, 9)),
      TableFontColor(ColorField(text, 10)), OddRowColor(ColorField(text, 11))
{
}

QColor ColorFromText(const QString& text)
{
    // Matched exactly and case-sensitively: "Red" misses the table, and the "R" then fails the hex
    // parse.
    static const std::pair<const char*, QRgb> names[] = {
        {"red", 0xFF0000},    {"yellow", 0xFFFF00}, {"green", 0x008000}, {"blue", 0x0000FF},
        {"purple", 0x800080}, {"lime", 0x00FF00},   {"gray", 0x808080},  {"black", 0x000000},
    };
    for (const auto& [name, rgb] : names)
        if (text == QLatin1String(name))
            return QColor(rgb);
    // Only one leading "#" is removed. For example, "#008000" reads as red 0, green 128, blue 0,
    // and anything after the sixth digit is ignored.
    const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    const int red = HexPair(digits, 0);
    const int green = HexPair(digits, 2);
    const int blue = HexPair(digits, 4);
    return QColor(red, green, blue);
}

QString ColorToHex(const QColor& color)
{
    // Each component is 0–255, so "%02X" gives exactly two digits each: QColor(0, 128, 0) becomes
    // "008000".
    return QString::asprintf("%02X%02X%02X", color.red(), color.green(), color.blue());
}

// ---------------------------------------------------------------------------------------------
// Colour panel

TColorPanel::TColorPanel(QWidget* parent) : QAbstractButton(parent)
{
    // Clicking a panel does not pull focus out of the colour edit being typed in.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TColorPanel::SetColor(const QColor& color)
{
    // An unchanged colour skips the repaint.
    if (color == FColor)
        return;
    FColor = color;
    update();
}

QSize TColorPanel::sizeHint() const
{
    // With the fixed size policy, this hint is the panel's actual size.
    return {41, 21};
}

void TColorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QBrush fill(FColor);
    // Sunken, with a one-pixel line, filled with the panel's colour.
    qDrawShadePanel(&painter, rect(), palette(), true, 1, &fill);
}

// ---------------------------------------------------------------------------------------------
// The form

TExportHTMLForm::TExportHTMLForm(QWidget* parent) : QDialog(parent)
{
    // The widgets must exist before anything else touches them. The font dialog's starting font is
    // the form's own font at 9 points.
    BuildControls();
    FPickedFont = font();
    FPickedFont.setPointSize(9);

    // The hook lambda holds the only strong reference and FHook a weak one. When another
    // SetExportHTMLDialog replaces the lambda, FHook expires, which is how the destructor tells
    // whether its own hook is still installed.
    auto owner = std::make_shared<TExportHTMLForm*>(this);
    FHook = owner;
    SetExportHTMLDialog([owner](TExportHTMLChoice& choice) { return (*owner)->Execute(choice); });
}

TExportHTMLForm::~TExportHTMLForm()
{
    // Replacing the hook destroys the one that holds the reference, so an expired reference
    // means another dialog has been installed and must stay.
    if (!FHook.expired())
        SetExportHTMLDialog({});
}

void TExportHTMLForm::BuildControls()
{
    setObjectName(QStringLiteral("ExportHTMLForm"));
    setWindowTitle(QStringLiteral("HTML Export Options"));

    // Left: the standard and the user templates.
    auto* standardLabel = new QLabel(QStringLiteral("Standard Templates:"), this);
    ListBox1 = new TListBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // ListBox1Click uses only the row index, cast to THTML_Template, so the items must stay in
    // that enumeration's order. Their texts are for display only.
    ListBox1->addItems({QStringLiteral("htClassic"), QStringLiteral("htSimple"),
                        QStringLiteral("htPlain") + QString(19, QLatin1Char(' ')), QStringLiteral("htMurky"),
                        QStringLiteral("htMS_Money"), QStringLiteral("htColorful"), QStringLiteral("htGray"),
                        QStringLiteral("htOlive"), QStringLiteral("htBW")});
    // Mouse clicks and the list's key pick both lead to the same handler.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    ListBox1->OnKeyPick = [this] { ListBox1Click(); };

    auto* userLabel = new QLabel(QStringLiteral("User Templates:"), this);
    UserTemplatesListBox = new QListWidget(this);
    UserTemplatesListBox->setObjectName(QStringLiteral("UserTemplatesListBox"));
    AddButton = NewButton("AddButton", QStringLiteral("Add"), this);
    RemoveButton = NewButton("RemoveButton", QStringLiteral("Remove"), this);
    SaveButton = NewButton("SaveButton", QStringLiteral("Save"), this);
    // Kept for the look of the form: nothing fills the list or enables its buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{UserTemplatesListBox, AddButton, RemoveButton, SaveButton})
        w->setEnabled(false);

    auto* userButtons = new QHBoxLayout;
    userButtons->addWidget(AddButton);
    userButtons->addWidget(RemoveButton);
    userButtons->addWidget(SaveButton);
    auto* left = new QVBoxLayout;
    left->addWidget(standardLabel);
    left->addWidget(ListBox1, 1);
    left->addWidget(userLabel);
    left->addWidget(UserTemplatesListBox, 1);
    left->addLayout(userButtons);

    // Middle: the custom template.
    CheckBox1 = NewCheckBox("CheckBox1", QStringLiteral("Custom Template"), this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // The custom template controls stay disabled until CheckBox1 is checked, and toggled keeps
    // them in step with it.
    GroupBox1->setEnabled(false);
    connect(CheckBox1, &QCheckBox::toggled, GroupBox1, &QWidget::setEnabled);

    auto* grid = new QGridLayout(GroupBox1);
    grid->setVerticalSpacing(2);
    // Parented to the group box, so the button is disabled along with it.
    PickFontButton = NewButton("PickFontButton", QStringLiteral("Pick Font"), GroupBox1);
    FontEdit = new QLineEdit(GroupBox1);
    FontEdit->setObjectName(QStringLiteral("FontEdit"));
    connect(PickFontButton, &QPushButton::clicked, this, [this] { PickFontClick(); });
    // The font list gets a line of its own: the colour columns are too narrow to read it.
    grid->addWidget(new QLabel(QStringLiteral("Text Font:"), GroupBox1), 0, 0);
    grid->addWidget(PickFontButton, 0, 1, 1, 2);
    grid->addWidget(FontEdit, 1, 0, 1, 3);

    // The pointers to members let one loop create each row's widgets and also fill the matching
    // named public fields.
    struct TRowDesign {
        const char* Label;
        const char* PanelName;
        const char* EditName;
        TColorPanel* TExportHTMLForm::*Panel;
        QLineEdit* TExportHTMLForm::*Edit;
    };
    // Listed in template field order, without the font. ShowTemplate and ExportClick index FRows
    // in this order, and the array must have as many entries as FRows.
    static constexpr TRowDesign rows[] = {
        {"Background Color:", "BGColorPanel", "BGColorEdit", &TExportHTMLForm::BGColorPanel,
         &TExportHTMLForm::BGColorEdit},
        {"Link Color:", "LinkColorPanel", "LinkColorEdit", &TExportHTMLForm::LinkColorPanel,
         &TExportHTMLForm::LinkColorEdit},
        {"Visited Link Color:", "VLinkColorPanel", "VLinkColorEdit", &TExportHTMLForm::VLinkColorPanel,
         &TExportHTMLForm::VLinkColorEdit},
        {"Anchor Link Color:", "ALinkColorPanel", "ALinkColorEdit", &TExportHTMLForm::ALinkColorPanel,
         &TExportHTMLForm::ALinkColorEdit},
        {"Text Color:", "TextColorPanel", "TextColorEdit", &TExportHTMLForm::TextColorPanel,
         &TExportHTMLForm::TextColorEdit},
        {"Column Header Color:", "ColumnHeadBGColorPanel", "ColHeadBGColorEdit",
         &TExportHTMLForm::ColumnHeadBGColorPanel, &TExportHTMLForm::ColHeadBGColorEdit},
        {"Column Header Font Color:", "ColHeadFontColorPanel", "ColHeadFontColorEdit",
         &TExportHTMLForm::ColHeadFontColorPanel, &TExportHTMLForm::ColHeadFontColorEdit},
        {"Table Background Color:", "TableBGColorPanel", "TableBGColorEdit", &TExportHTMLForm::TableBGColorPanel,
         &TExportHTMLForm::TableBGColorEdit},
        {"Table Font Color:", "TableFontColorPanel", "TableFontColorEdit", &TExportHTMLForm::TableFontColorPanel,
         &TExportHTMLForm::TableFontColorEdit},
        {"Odd Row Color:", "OddRowColorPanel", "OddRowColorEdit", &TExportHTMLForm::OddRowColorPanel,
         &TExportHTMLForm::OddRowColorEdit},
    };
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TRowDesign& design = rows[i];
        auto* panel = new TColorPanel(GroupBox1);
        panel->setObjectName(QLatin1String(design.PanelName));
        // Starts as "FFFFFF", which matches the panel's initial white.
        auto* edit = new QLineEdit(QStringLiteral("FFFFFF"), GroupBox1);
        edit->setObjectName(QLatin1String(design.EditName));
        edit->setMaxLength(kColorDigits);
        // Room for the six digits whatever the layout gives the column.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDD")) + 16);
        // eventFilter finds the row of each watched edit through RowOfEdit.
        edit->installEventFilter(this);
        // Upper case, and hexadecimal digits only, whatever way the text came in (a paste too).
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            QString clean;
            for (QChar ch : text)
                if (IsHexDigit(ch))
                    clean += ch.toUpper();
            // setText below emits textChanged again. The cleaned text then equals itself, and this
            // return ends the recursion.
            if (clean == text)
                return;
            const int cursor = edit->cursorPosition();
            edit->setText(clean);
            // The cursor is clamped to the shorter text. For example, a paste of "#ab12" with the
            // cursor at 5 becomes "AB12" with the cursor at 4.
            edit->setCursorPosition(std::min(cursor, static_cast<int>(clean.size())));
        });
        this->*design.Panel = panel;
        this->*design.Edit = edit;
        FRows[i] = {panel, edit};
        // Captures the index rather than the row; FRows is a member array, so FRows[i] stays valid
        // for the form's life.
        connect(panel, &QAbstractButton::clicked, this, [this, i] { ColorPanelClick(FRows[i]); });
        // Grid rows 0 and 1 hold the font label, the font button and the font edit.
        const int line = static_cast<int>(i) + 2;
        grid->addWidget(new QLabel(QLatin1String(design.Label), GroupBox1), line, 0);
        grid->addWidget(panel, line, 1);
        grid->addWidget(edit, line, 2);
    }
    auto* middle = new QVBoxLayout;
    middle->addWidget(CheckBox1);
    middle->addWidget(GroupBox1);
    middle->addStretch();

    // Right: options, title and the closing buttons.
    OptionsGroupBox = new QGroupBox(QStringLiteral(" Options "), this);
    OptionsGroupBox->setObjectName(QStringLiteral("OptionsGroupBox"));
    cbxShowGridLines = NewCheckBox("cbxShowGridLines", QStringLiteral("Show Grid Lines"), OptionsGroupBox);
    cbxColHeaderBold = NewCheckBox("cbxColHeaderBold", QStringLiteral("Col Header Bold"), OptionsGroupBox);
    cbxOddRowColoring = NewCheckBox("cbxOddRowColoring", QStringLiteral("Odd Row Coloring"), OptionsGroupBox);
    cbxDisplayTitle = NewCheckBox("cbxDisplayTitle", QStringLiteral("Display Title"), OptionsGroupBox);
    cbxHorizontalRules = NewCheckBox("cbxHorizontalRules", QStringLiteral("Horizontal Rules"), OptionsGroupBox);
    cbxIgnoreLineBreaks = NewCheckBox("cbxIgnoreLineBreaks", QStringLiteral("Ignore Line Breaks"), OptionsGroupBox);
    cbxTimeStamp = NewCheckBox("cbxTimeStamp", QStringLiteral("Time Stamp"), OptionsGroupBox);
    auto* divider = new QFrame(OptionsGroupBox);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto* options = new QVBoxLayout(OptionsGroupBox);
    for (QCheckBox* box : {cbxShowGridLines, cbxColHeaderBold, cbxOddRowColoring, cbxDisplayTitle, cbxHorizontalRules,
                           cbxIgnoreLineBreaks})
        options->addWidget(box);
    options->addWidget(divider);
    options->addWidget(cbxTimeStamp);

    TitleEdit = new QLineEdit(this);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    CancelButton = NewButton("CancelButton", QStringLiteral("Cancel"), this);
    ExportButton = NewButton("ExportButton", QStringLiteral("Export"), this);
    // A rejected exec makes Execute return mrCancel without touching the choice.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(CancelButton);
    closing->addWidget(ExportButton);
    auto* right = new QVBoxLayout;
    right->addWidget(OptionsGroupBox);
    right->addWidget(new QLabel(QStringLiteral("Title:"), this));
    right->addWidget(TitleEdit);
    right->addStretch();
    right->addLayout(closing);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);

    // A single border: the size is fixed, at least the designed client area.
    setFixedSize(layout->totalMinimumSize().expandedTo(QSize(569, 377)));
}

int TExportHTMLForm::Execute(TExportHTMLChoice& choice)
{
    // On cancel the choice is unchanged, and the form keeps the previous export's fields and
    // controls for the next run.
    if (exec() != QDialog::Accepted)
        return mrCancel;
    // Both the list template and the custom template flag are copied; the form does not decide
    // between them.
    choice.HTMLTemplate = HTMLTemplate;
    choice.UseCustomTemplate = UseCustomTemplate;
    choice.CustomTemplate = CustomTemplate;
    choice.HTMLOptions = HTMLOptions;
    choice.Options = Options;
    choice.Title = Title;
    return mrOk;
}

void TExportHTMLForm::ListBox1Click()
{
    // currentRow is -1 with no selection. Rows beyond HTMLTemplateTexts are ignored.
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= static_cast<int>(HTMLTemplateTexts.size()))
        return;
    // Set before the text is parsed, so it changes even if ShowTemplate then reports an error and
    // keeps the old colours.
    HTMLTemplate = static_cast<THTML_Template>(row);
    try {
        // A missing field or a bad colour is reported here and does not leave the click handler.
        ShowTemplate(TSimpleHTMLTemplate(HTMLTemplateTexts[static_cast<std::size_t>(row)]));
    } catch (const std::exception& e) {
        Report(e);
    }
}

void TExportHTMLForm::ShowTemplate(const TSimpleHTMLTemplate& htmlTemplate)
{
    // Same order as FRows, skipping FontFace, the template's sixth field.
    const QString* fields[] = {&htmlTemplate.BGColor,          &htmlTemplate.LinkColor,    &htmlTemplate.VLinkColor,
                               &htmlTemplate.ALinkColor,       &htmlTemplate.TextColor,    &htmlTemplate.ColHeadBGColor,
                               &htmlTemplate.ColHeadFontColor, &htmlTemplate.TableBGColor, &htmlTemplate.TableFontColor,
                               &htmlTemplate.OddRowColor};
    // Every colour is read before any is shown, so a bad field leaves the form as it was.
    std::array<QColor, 10> colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorFromText(*fields[i]);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        FRows[i].Panel->SetColor(colors[i]);
        // The digits, not the field's text: a named colour ("blue") would be no colour text the
        // edit can hold, and leaving the edit would then fail.
        FRows[i].Edit->setText(ColorToHex(colors[i]));
    }
    // The font list is shown exactly as the template has it.
    FontEdit->setText(htmlTemplate.FontFace);
}

void TExportHTMLForm::PickFontClick()
{
    QFont font = FPickedFont;
    // Starts from the last chosen font, but always at 9 points.
    font.setPointSize(9);
    if (!Dialogs().FontDialog(font))
        return;
    FPickedFont = font;
    // Only the family goes into the edit; the user may still type a longer list there.
    FontEdit->setText(font.family());
}

void TExportHTMLForm::ColorPanelClick(const TColorRow& row)
{
    // The dialog starts at the panel's colour. A rejected dialog or an invalid colour leaves the
    // row unchanged.
    QColor color = row.Panel->Color();
    if (!Dialogs().ColorDialog(color) || !color.isValid())
        return;
    row.Panel->SetColor(color);
    // Six upper-case digits, which the edit's cleaning filter leaves as they are.
    row.Edit->setText(ColorToHex(color));
}

void TExportHTMLForm::ApplyColorEdit(const TColorRow& row)
{
    try {
        // A short text fails here. For example, "FF" has an empty green pair, so EConvertError is
        // reported and the panel keeps its colour.
        row.Panel->SetColor(ColorFromText(row.Edit->text()));
    } catch (const std::exception& e) {
        Report(e);
    }
}

const TExportHTMLForm::TColorRow* TExportHTMLForm::RowOfEdit(const QObject* edit) const
{
    // A linear search over the ten rows. Other objects get null and go to the base filter.
    const auto found = std::find_if(FRows.begin(), FRows.end(), [edit](const TColorRow& r) { return r.Edit == edit; });
    return found == FRows.end() ? nullptr : &*found;
}

bool TExportHTMLForm::eventFilter(QObject* watched, QEvent* event)
{
    const TColorRow* row = RowOfEdit(watched);
    if (!row)
        return QDialog::eventFilter(watched, event);
    // Qt hands a disabled edit's events to its filters before dropping them.
    if (event->type() == QEvent::KeyPress && row->Edit->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is always swallowed. A text shorter than six digits is not applied, and is left
        // for the user to finish.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (row->Edit->text().size() == kColorDigits)
                ApplyColorEdit(*row);
            return true;
        }
        // Returning true swallows a key that types anything other than a hex digit or a control
        // character.
        return !AcceptedKey(*key);
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window coming to the front or the edit's own menu opening does not leave it.
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // The background edit applies on leave only with all six digits; the others apply at any
        // length. For example, leaving LinkColorEdit with "FF0" reports an error, while leaving
        // BGColorEdit with "FF0" does nothing.
        if (left && (row->Edit != BGColorEdit || row->Edit->text().size() > kColorDigits - 1))
            ApplyColorEdit(*row);
    }
    // Focus-out events are still passed on after the colour is applied.
    return QDialog::eventFilter(watched, event);
}

void TExportHTMLForm::ExportClick()
{
    UseCustomTemplate = CheckBox1->isChecked();
    if (UseCustomTemplate) {
        QStringList fields;
        // The colours come from the panels, so text typed into an edit but never applied is not
        // used.
        for (std::size_t i = 0; i < 5; ++i)
            fields << ColorToHex(FRows[i].Panel->Color());
        // A ";" in the font list would split the template into more than its eleven fields.
        fields << FontEdit->text().replace(QLatin1Char(';'), QLatin1Char(','));
        for (std::size_t i = 5; i < FRows.size(); ++i)
            fields << ColorToHex(FRows[i].Panel->Color());
        // Gives five colours, the font list, then five more, as in
        // "FFFFFF;0000FF;…;Arial,Helvetica;…".
        CustomTemplate = fields.join(QLatin1Char(';'));
    }

    const std::pair<QCheckBox*, THTML_Option> options[] = {
        {cbxShowGridLines, htShowGridLines},   {cbxColHeaderBold, htColHeadersBold},
        {cbxOddRowColoring, htOddRowColoring}, {cbxDisplayTitle, htDisplayTitle},
        {cbxHorizontalRules, htHorzRules},     {cbxIgnoreLineBreaks, htIgnoreLineBreaks},
    };
    // Cleared first, so unchecked boxes drop options chosen by an earlier export.
    HTMLOptions = {};
    for (const auto& [box, option] : options)
        if (box->isChecked())
            HTMLOptions.Include(option);
    // TimeStamp is the only export option this form sets; any others are cleared.
    Options = cbxTimeStamp->isChecked() ? TExportOptions{TimeStamp} : TExportOptions{};
    Title = TitleEdit->text();
    // The fields are filled before accept, because Execute copies them once exec returns.
    accept();
}
