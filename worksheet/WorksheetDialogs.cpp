/*
 * Routes the worksheet window's dialogs and commands either to a function installed in one
 * process-wide Entries record or, when that slot is empty, to a built-in version. The built-in
 * dialogs are shown modally, and the caller's arguments are written only when a dialog answers 1.
 * The built-in remark and sample commands call the window's own methods. The Set functions swap a
 * new function into its slot and hand back the old one. Reset restores a default-constructed
 * record, which empties every slot and sets drawingEditorPresent back to true.
 */
#include "WorksheetDialogs.h"

#include "MessageBoxFlags.h"
#include "Modal.h"
#include "TFormCellAlign.h"
#include "TFormDraw.h"
#include "TFormShowSysDoc.h"
#include "TOpenGLPanel.h"
#include "TformDocument.h"
#include "TformFrequentWords.h"
#include "TformSpecialChar.h"

#include <QComboBox>
#include <QFileInfo>
#include <utility>

namespace WorksheetDialogs {

namespace {

// The result the drawing entry gives when the editor is absent, or when the editor closed without
// a save.
constexpr int Cancelled = 2;

// The four indexes in choice preset the combos. On 1 all four are read back together, and any
// other result leaves choice as the caller passed it.
int BuiltInCellAlign(QWidget *owner, CellAlignChoice &choice) {
    TFormCellAlign dialog(owner);
    dialog.comboHorizontalAlign->setCurrentIndex(choice.horizontal);
    dialog.comboVerticalAlign->setCurrentIndex(choice.vertical);
    dialog.comboWordWrap->setCurrentIndex(choice.wordWrap);
    dialog.comboWordDirection->setCurrentIndex(choice.wordDirection);
    const int result = Modal::exec(&dialog);
    if (result == 1)
        choice = {dialog.comboHorizontalAlign->currentIndex(), dialog.comboVerticalAlign->currentIndex(),
                  dialog.comboWordWrap->currentIndex(), dialog.comboWordDirection->currentIndex()};
    return result;
}

// chosenText is written only on 1, so after a cancel the caller keeps its old text.
int BuiltInShowSysDoc(QWidget *owner, QString &chosenText) {
    TFormShowSysDoc dialog(owner);
    const int result = Modal::exec(&dialog);
    if (result == 1)
        chosenText = dialog.chosenText;
    return result;
}

int BuiltInFrequentWords(QWidget *owner, QString &word) {
    TformFrequentWords dialog(owner);
    const int result = Modal::exec(&dialog);
    if (result == 1)
        word = dialog.Word();
    return result;
}

int BuiltInSpecialChar(QWidget *owner, QString &text) {
    TformSpecialChar dialog(owner);
    const int result = Modal::exec(&dialog);
    if (result == 1)
        text = dialog.SelectedChar();
    return result;
}

// Returns 1 when the form answered 1 or was saved at least once while open, and returns Cancelled
// otherwise.
int BuiltInDraw(QWidget *owner, const QString &drawingFile, const QString &pictureFile, quint32 &paper) {
    TFormDraw form(owner);
    form.SetDrawingFile(drawingFile);
    form.SetPictureFile(pictureFile);
    // Only an existing regular file is loaded. A load failure shows the error and still opens the
    // editor.
    if (QFileInfo(drawingFile).isFile()) {
        QString error;
        if (!form.surface()->LoadFromFile(drawingFile, &error))
            Modal::messageBox(owner, error, QString(), MB_OK | MB_ICONERROR);
    }
    form.SetPaperColor(paper);
    form.surface()->ZoomTo(1.0);
    const int result = Modal::exec(&form);
    // A save counts even if the form is then closed some other way. For example, a save followed
    // by a close answering 2 makes savedOnce true, so the result is 1.
    if (result != 1 && !form.savedOnce())
        return Cancelled;
    // paper takes the form's saved colour on every success, including a result of 1 without any
    // save.
    paper = form.savedPaperColor();
    return 1;
}

// An empty std::function in a slot selects the built-in behaviour. drawingEditorPresent starts
// true.
struct Entries {
    CellAlignFunction cellAlign;
    TextFunction showSysDoc, frequentWords, specialChar;
    WindowCommand remarks, specRemarks, cellSample;
    DrawFunction draw;
    bool drawingEditorPresent = true;
};

// A single function-local static, built on first use and shared by every entry. Reset assigns over
// it.
Entries &entries() {
    static Entries installed;
    return installed;
}

} // namespace

// Each runs a copy, so an entry that replaces itself finishes its run.

int ExecCellAlign(QWidget *owner, CellAlignChoice &choice) {
    const CellAlignFunction f = entries().cellAlign;
    return f ? f(owner, choice) : BuiltInCellAlign(owner, choice);
}

int ExecShowSysDoc(QWidget *owner, QString &chosenText) {
    const TextFunction f = entries().showSysDoc;
    return f ? f(owner, chosenText) : BuiltInShowSysDoc(owner, chosenText);
}

int ExecFrequentWords(QWidget *owner, QString &word) {
    const TextFunction f = entries().frequentWords;
    return f ? f(owner, word) : BuiltInFrequentWords(owner, word);
}

int ExecSpecialChar(QWidget *owner, QString &text) {
    const TextFunction f = entries().specialChar;
    return f ? f(owner, text) : BuiltInSpecialChar(owner, text);
}

// With no installed command a null window does nothing. An installed command receives the window
// as given, null included.
void RunRemarks(TformDocument *window) {
    if (const WindowCommand f = entries().remarks)
        f(window);
    else if (window)
        window->ChooseCellRemark();
}

void RunSpecRemarks(TformDocument *window) {
    if (const WindowCommand f = entries().specRemarks)
        f(window);
    else if (window)
        window->SetCellBoundRemarks();
}

void RunCellSample(TformDocument *window) {
    if (const WindowCommand f = entries().cellSample)
        f(window);
    else if (window)
        window->ShowCellSamples();
}

// When the editor is marked absent, neither an installed function nor the built-in form runs, and
// paper is left as it was.
int ExecDraw(QWidget *owner, const QString &drawingFile, const QString &pictureFile, quint32 &paper) {
    if (!entries().drawingEditorPresent)
        return Cancelled;
    const DrawFunction f = entries().draw;
    return f ? f(owner, drawingFile, pictureFile, paper) : BuiltInDraw(owner, drawingFile, pictureFile, paper);
}

bool DrawingEditorPresent() { return entries().drawingEditorPresent; }

// std::exchange hands back the previous slot contents. Passing an empty function restores the
// built-in, because the Exec and Run functions test the slot before calling it.
CellAlignFunction SetCellAlign(CellAlignFunction f) { return std::exchange(entries().cellAlign, std::move(f)); }
TextFunction SetShowSysDoc(TextFunction f) { return std::exchange(entries().showSysDoc, std::move(f)); }
TextFunction SetFrequentWords(TextFunction f) { return std::exchange(entries().frequentWords, std::move(f)); }
TextFunction SetSpecialChar(TextFunction f) { return std::exchange(entries().specialChar, std::move(f)); }
WindowCommand SetRemarks(WindowCommand f) { return std::exchange(entries().remarks, std::move(f)); }
WindowCommand SetSpecRemarks(WindowCommand f) { return std::exchange(entries().specRemarks, std::move(f)); }
WindowCommand SetCellSample(WindowCommand f) { return std::exchange(entries().cellSample, std::move(f)); }
DrawFunction SetDraw(DrawFunction f) { return std::exchange(entries().draw, std::move(f)); }
void SetDrawingEditorPresent(bool present) { entries().drawingEditorPresent = present; }

void Reset() { entries() = Entries(); }

} // namespace WorksheetDialogs
