#pragma once
// The dialogs and commands the worksheet window reaches for the current cell
// beyond its own: alignment, reference texts, phrases, special characters,
// remarks, cell samples and the drawing editor. Each entry is one
// replaceable function: the window calls the entry, the entry runs what is
// installed. Installing an empty function puts the built-in one back; Reset
// puts back all of them (tests install answers and reset them after).
//
// Built in: the alignment, reference-text, phrase, special-character and
// drawing dialogs are shown; the remark and sample entries run the window's
// own commands (ChooseCellRemark, SetCellBoundRemarks, ShowCellSamples).
//
// Dialog results: 1 OK, 2 cancelled. Everything runs on the user-interface
// thread.

#include <QString>

#include <functional>

class QWidget;
class TformDocument;

namespace WorksheetDialogs {

// "设置对齐方式": the item indexes of comboHorizontalAlign,
// comboVerticalAlign, comboWordWrap and comboWordDirection (0 to 3 each);
// in: shown, out: chosen (after 1).
struct CellAlignChoice {
    int horizontal = 0;
    int vertical = 0;
    int wordWrap = 0;
    int wordDirection = 0;
};

using CellAlignFunction = std::function<int(QWidget *owner, CellAlignChoice &choice)>;
// Out (after 1): the text chosen (chosenText, a phrase, a special character).
using TextFunction = std::function<int(QWidget *owner, QString &text)>;
using WindowCommand = std::function<void(TformDocument *window)>;
// The drawing editor on drawingFile, saving its picture to pictureFile, on
// paper of colour paper (0xBBGGRR); 1 when the drawing was saved while it
// was open (paper then is the colour of the last save), else 2.
using DrawFunction =
    std::function<int(QWidget *owner, const QString &drawingFile, const QString &pictureFile, quint32 &paper)>;

// --- Running an entry -----------------------------------------------------------------
// TFormCellAlign.
int ExecCellAlign(QWidget *owner, CellAlignChoice &choice);
// TFormShowSysDoc: chosenText.
int ExecShowSysDoc(QWidget *owner, QString &chosenText);
// TformFrequentWords: the phrase.
int ExecFrequentWords(QWidget *owner, QString &word);
// TformSpecialChar: the character.
int ExecSpecialChar(QWidget *owner, QString &text);
// TformDocument::btnRemarksClick, actSetSpecRemarksExecute and
// actCellSampleExecute on window.
void RunRemarks(TformDocument *window);
void RunSpecRemarks(TformDocument *window);
void RunCellSample(TformDocument *window);
// TFormDraw, and whether the program has the drawing editor (without it the
// sketch command is neither offered nor run).
int ExecDraw(QWidget *owner, const QString &drawingFile, const QString &pictureFile, quint32 &paper);
bool DrawingEditorPresent();

// --- Installing -------------------------------------------------------------------------
// Each returns the function installed before (empty: the built-in one).
CellAlignFunction SetCellAlign(CellAlignFunction f);
TextFunction SetShowSysDoc(TextFunction f);
TextFunction SetFrequentWords(TextFunction f);
TextFunction SetSpecialChar(TextFunction f);
WindowCommand SetRemarks(WindowCommand f);
WindowCommand SetSpecRemarks(WindowCommand f);
WindowCommand SetCellSample(WindowCommand f);
DrawFunction SetDraw(DrawFunction f);
// present: whether the drawing editor is offered (built in: true).
void SetDrawingEditorPresent(bool present);
// Every entry built in again.
void Reset();

} // namespace WorksheetDialogs
