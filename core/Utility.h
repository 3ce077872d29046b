#pragma once
// Program-wide helpers every subsystem calls: temporary names and random
// letter keys, the program's folders, the name=value attributes kept in a
// worksheet cell's note, the recent menus, the file-type registration,
// printing a library template, small text tests, the message box and the
// one-line input dialog, and the active project's worksheet password.
// Everything runs on the user-interface thread.

#include "MessageDialogTypes.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QMenu;
class QWidget;
class TCell;

// --- Temporary names and folders -------------------------------------------

// Full path of a file that does not exist yet in the program's temporary
// folder: a random number below 65535 and "." + ext, or on a clash eight
// random hexadecimal digits. The file is not created.
QString MakeTempFileName(const QString &ext);
// n random capital letters. Callers draw again while a folder, file or key
// of that name exists.
QString RandomLetters(int n);
// The program's temporary folder, with a trailing "/".
QString GetTempFolder();
// The application folder, with a trailing "/".
QString AppFolder();

// Deletes folder with everything in it; true when the folder itself is gone.
// Refuses (false, nothing deleted) an empty path, a root folder, and any
// folder that does not lie inside the program's temporary folder, where the
// working folders live; links inside are removed, never followed, and a
// file system mounted inside is left as it is (FolderRemoval::RemoveNow).
bool DeleteFolderTree(const QString &folder);
// The canonical path of folder when it is a real folder (no link, no root)
// inside the program's temporary folder, the only folders the program
// deletes whole; empty otherwise.
QString TempSubfolder(const QString &folder);

// --- Cell-note attributes ----------------------------------------------------

// The value of the note line named name (no case) of a cell; empty when none.
QString GetCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name);
// Absent name: appends name=value (also for an empty value); present: sets
// the first such line, or removes it for an empty value. The note is always
// written back, every line followed by CR LF.
void SetCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name, const QString &value);
// Removes the first line named name; the note is always written back.
void DeleteCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name);
// The note attribute Type: the project property bound to the cell, or "date".
QString GetCellTypeAttr(TCell *cell, int sheet, int col, int row);
void SetCellTypeAttr(TCell *cell, int sheet, int col, int row, const QString &value);
// Locked, lower-cased, equals "true".
bool IsCellLocked(TCell *cell, int sheet, int col, int row);
// The cell's input style is 5 (read-only).
bool IsCellReadOnly(TCell *cell, int sheet, int col, int row);
// The component's alignment code of a tool bar's alignment buttons: one of
// left, centre, right (else the default) plus one of top, middle, bottom.
int CellAlignCode(bool left, bool centre, bool right, bool top, bool middle, bool bottom);

// The text after the first ";" of the key's value in section "SysProperty"
// of the settings; empty when the value holds no ";".
QString GetIniSysPropertyTail(const QString &key);

// --- Recent menus --------------------------------------------------------------

// Rebuilds a menu from the recent-project list: the latest closing first,
// "无" (disabled) when the list is empty. Items call the main window's
// RecentProjectClick; an item's data is the project path. A null menu is
// ignored.
void FillRecentProjectsMenu(QMenu *item);
void FillRecentProjectsPopup(QMenu *menu);
// Rebuilds the recent-worksheet menu and the controller's RecentDocItem list
// (item data = the entry's index). Items call RecentDocumentClick.
void FillRecentDocumentsMenu(QMenu *item);

// Registers the file type: the key store entries under HKEY_CLASSES_ROOT
// (ext -> typeName, typeName\DefaultIcon, typeName\Shell\Open\Command) and
// a desktop entry with its MIME type in the user's data folder. False when
// an argument is empty or a key cannot be written.
bool RegisterFileAssociation(const QString &ext, const QString &typeName, const QString &exePath);

// Prints a library template, or every template below a library folder (and,
// with includeSubfolders, below its sub-folders), without a window: each
// from its file in "lib", else from the workbook stored in its record. A key
// without record, or a template that does not open, prints nothing.
void PrintLibraryTemplate(double pt, bool includeSubfolders);

// Enables or disables every control of a tool bar (recursively); null is
// ignored.
void EnableToolBarControls(QWidget *bar, bool enabled);

// --- Small text and system tests ----------------------------------------------

// The text trimmed of leading and trailing blanks and control characters,
// without any CR, LF or blank inside.
QString StripLineBreaks(const QString &text);

// The first shown of names, one a line, with a line "……" after them when
// all (the number there are, names.size() when negative) is more than
// shown: the lists of names a message gives.
QString FirstNamesText(const QStringList &names, int shown, qsizetype all = -1);
// A name longer than chars cut in its middle ("……"), its two ends kept.
QString ElideMiddle(const QString &name, int chars);

// True when a and b name the same file as the file system resolves it
// (through links; a missing file by its absolute path); false when either is
// empty.
bool IsSameFile(const QString &a, const QString &b);
// Not empty; only ASCII digits, "." and "-"; "-" only first; at most one ".".
bool IsNumberText(const QString &text);
// The standard text-to-integer conversion accepts the whole text: leading
// blanks, optional sign, decimal digits or hexadecimal after "$", "x" or
// "0x"; the value fits 32 bits.
bool IsIntegerText(const QString &text);
// This is no Windows system: both answer false.
bool IsWinXPOrLater();
bool IsXPBeforeSP2();
// The system's message for the last error code (errno), with a line break;
// empty when there is none.
QString LastErrorText();

// --- Message box and input dialog ----------------------------------------------

// The program's message dialog: kind (MessageKind), button bits (mbYes ...),
// an optional detail text; returns the pressed button's result (2 when the
// window is closed otherwise). With the main window's information switch
// off, an information box with OK returns 1 and a question with Yes and No
// returns 6 without being shown (7 when No is its default). The box starts
// on the answer defaultButton (a button bit), or on its first button.
int ShowMessageBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons,
                   const QString &detail = QString(), quint16 defaultButton = 0);
// The same dialog with its buttons (by bits, left to right) captioned
// anew, one caption a button; always shown, whatever the information
// switch. Answerers see the message dialog with those bits.
int ShowChoiceBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons,
                  const QStringList &captions, const QString &detail = QString());
// One line of text; true when confirmed with OK, and then value holds the
// text as typed; false and value unchanged otherwise.
bool InputQueryDlg(const QString &caption, const QString &prompt, QString &value);

// --- Worksheet password ------------------------------------------------------------

// The built-in worksheet password when the project on the navigator's active
// page is marked "HasPassword" "y", else empty (also with no project open).
// Code that opens or saves a workbook of a known project uses that project's
// ProjectFile::GetWorksheetPassword instead.
QString GetActiveDocumentPassword();
