// Every user-visible text of the export component, in one place.
#pragma once

#include <QString>

namespace EC_Strings {

// Inline variables give one definition of each text for the whole program, however many files
// include this header.
inline const QString rsNameHTML = QStringLiteral("HTML");
inline const QString rsNameWord = QStringLiteral("Microsoft Word");
inline const QString rsNameExcel = QStringLiteral("Microsoft Excel");
inline const QString rsNameText = QStringLiteral("Text");
inline const QString rsNameRichText = QStringLiteral("Rich Text");
inline const QString rsNameCSV = QStringLiteral("Comma-Delimited Text (CSV)");
inline const QString rsNameTab = QStringLiteral("Tab-Delimited Text");
inline const QString rsNameDIF = QStringLiteral("Data Interchange Format (DIF)");
inline const QString rsNameSYLK = QStringLiteral("SYLK Format");
inline const QString rsNameClipboard = QStringLiteral("Clipboard");

// &P and &N are the spreadsheet's page number and page count codes. This text is the preset of the
// dialog's Excel page footer edit.
inline const QString rsPageFooter = QStringLiteral("Page &P of &N");
// The caption of the row-number column that Run inserts for NumberRows. Its length is also that
// column's narrowest text width.
inline const QString rsItem = QStringLiteral("Item");
// The title of the progress form, which is created when ShowProgress is set.
inline const QString rsExporting = QStringLiteral("Exporting...");
// Put before the time in TimeStampText; a blank text would leave the time standing alone.
inline const QString rsCreated = QStringLiteral("Created:");
inline const QString rsClipboardDone = QStringLiteral("Successfully Exported to Clipboard");
// The two %d take the rows and then the columns that were left out, in that order.
inline const QString rsExcelLimits = QStringLiteral(
    "An Excel worksheet holds at most 65536 rows and 256 columns: %d rows and %d columns were left out.");
// The counts come first so that one cell reads as well as many.
inline const QString rsExcelCellLimits =
    QStringLiteral("An Excel worksheet cell holds at most 255 characters, all of the Windows-1252 code page. Cells "
                   "cut, or with characters shown as \"?\": %d, in the columns %s.");
// Shaped for NotedCellsText, which passes the count for %d and the quoted column list for %s.
inline const QString rsExcelTextCells =
    QStringLiteral("An Excel worksheet cell holds only dates of the calendar, times of a day and finite numbers of "
                   "at most 15 digits. Cells written as their text instead: %d, in the columns %s.");
// Takes the same two arguments as the Excel text above: the count of cells, then the list of
// columns.
inline const QString rsSylkTextCells =
    QStringLiteral("A SYLK cell holds only dates of the calendar, times of a day and finite numbers of at most 15 "
                   "digits. Cells written as their text instead: %d, in the columns %s.");
// The same arguments again. Only numbers appear here, as the DIF check accepts no dates or times.
inline const QString rsDifTextCells = QStringLiteral(
    "A DIF file holds only finite numbers of at most 15 digits. Cells written as their text instead: %d, in the "
    "columns %s.");
// The count of cells that were cut, then their columns, for the SYLK writer's loss report.
inline const QString rsSylkCellLimits =
    QStringLiteral("A SYLK cell holds at most 255 characters. Cells cut: %d, in the columns %s.");
// Counts the cells whose characters were replaced by "?" when the DIF file was written.
inline const QString rsDifCellLimits =
    QStringLiteral("A DIF file holds only characters of the Windows-1252 code page. Cells with characters shown as "
                   "\"?\": %d, in the columns %s.");
// The format's name, then the columns' captions.
inline const QString rsBinaryColumnsLeftOut =
    QStringLiteral("%s holds no binary values: the columns %s were left out.");
// The general failure message. FailureText adds the exception's text after a blank line.
inline const QString rsExportFailed = QStringLiteral("Export Failed.");
// Used by the text writers' HandleError. The \r\n pairs separate the paragraphs within the message
// box.
inline const QString rsTextExportFailed = QStringLiteral(
    "Export failed. Try again with a different file name. Please ensure that there is enough room on the "
    "destination drive and that the target drive is not write-protected.\r\n\r\n"
    "Network users: Please ensure that the network drive/folder you are trying to write to is connected and "
    "accessible.");
// Both %s take the format's name, as the shell-view writer fills them.
inline const QString rsViewerFailed =
    QStringLiteral("Error occured while trying to view data exported to the %s format.\r\n\r\n"
                   "If this problem persists, you may want to consider re-installing the %s Viewer Application.");
inline const QString rsNoData = QStringLiteral("There is no Data to Export.");
// Starts with two line breaks, so it reads as a second paragraph when appended to another message.
inline const QString rsNoVisibleData = QStringLiteral("\r\n\r\nPlease ensure your columns are visible and have data.");
// Pairs of description and pattern separated by '|'. The three %s are filled in order.
inline const QString rsSaveFilter = QStringLiteral("%s files (*.%s)|*.%s|All Files (*.*)|*.*");
inline const QString rsSaveTitle = QStringLiteral("Export to %s File");
// %d takes the count of items.
inline const QString rsExportCountItems = QStringLiteral("Export %d Items");
inline const QString rsExportItems = QStringLiteral("Export Items");
// Handed to the progress form as its time text: %d items exported in %.2f seconds, with two
// decimals.
inline const QString rsProgressTime = QStringLiteral("%d Items Exported in %.2f Seconds.");
// The & marks the letter that becomes the button's keyboard accelerator.
inline const QString rsOk = QStringLiteral("&Ok");
inline const QString rsCancel = QStringLiteral("&Cancel");
inline const QString rsChooseFormat = QStringLiteral("Please choose an Export Format");
inline const QString rsViewOnScreen = QStringLiteral("&View on Screen");
inline const QString rsExportToFile = QStringLiteral("Export to &File");

} // namespace EC_Strings
