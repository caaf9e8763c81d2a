// The editor's preferences dialog: options, highlighting, keys, auto-correction and templates of
// one editor, edited on a copy and applied when the user confirms.
#pragma once

#include "platform/ui/SyntaxMemo.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QDialogButtonBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TEditorPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditorPreferencesDialog(TSyntaxMemo& memo, QWidget* parent = nullptr);

    QTabWidget* Pages;
    // Options.
    QSpinBox* TabWidthEdit;
    QSpinBox* IndentWidthEdit;
    QSpinBox* RightMarginEdit;
    QCheckBox* RightMarginCheck;
    QCheckBox* LineNumbersCheck;
    QCheckBox* AutoIndentCheck;
    QCheckBox* KeepTabsCheck;
    QCheckBox* WrapGlyphCheck;
    // Highlighting: one row per class, the background first.
    QListWidget* StyleList;
    QPushButton* StyleColorButton;
    QCheckBox* StyleBoldCheck;
    // Keys: command and key text ("Ctrl+Shift+L"), one row per command.
    QTableWidget* KeyGrid;
    // Auto-correction and templates: name and text per row.
    QTableWidget* AutoReplaceGrid;
    QTableWidget* TemplatesGrid;
    QDialogButtonBox* Buttons;

    // The colour and boldness the highlighting page holds for a class.
    QColor StyleColor(TSqlStyle style) const { return FLooks[static_cast<int>(style) + 1].Color; }
    void SetStyleColor(TSqlStyle style, const QColor& color);
    void SetStyleBold(TSqlStyle style, bool bold);
    QColor BackgroundColor() const { return FLooks[0].Color; }
    void SetBackgroundColor(const QColor& color);
    // Adds a row to one of the two list pages.
    static void AddPair(QTableWidget* grid, const QString& name, const QString& text);

    // Applies every page to the editor.
    void Apply(TSyntaxMemo& memo) const;

private:
    struct TLook {
        QColor Color;
        bool Bold = false;
    };
    void StyleSelected();
    void PickStyleColor();
    QWidget* PairPage(QTableWidget*& grid, const QString& first, const QString& second);
    static std::vector<TSyntaxMemo::TTextPair> Pairs(const QTableWidget* grid);

    // 0 the background, then the classes in their order.
    std::array<TLook, 9> FLooks;
};
