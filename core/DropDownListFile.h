#pragma once
// The custom drop-down lists: "CustomDropDownList.ini" in the application
// folder, and ".dpd" export files of the same layout. One section per list
// (the section name is the list name, lists in section order), one key with
// an empty value per item, in item order; an empty list is a bare section
// header. Shared by the list editor, the list pickers, the property editor
// and the worksheet window's drop-down cells.
//
// Every call opens the file afresh (TIniFile, a list file's bound). Writes
// raise EIniFileException; reads of a missing file give nothing.

#include <QList>
#include <QString>
#include <QStringList>

class DropDownListFile {
public:
    // The program's list file.
    DropDownListFile();
    // Another file of the same layout (a ".dpd" export).
    explicit DropDownListFile(const QString &fileName);

    // AppFolder + "CustomDropDownList.ini".
    static QString DefaultFileName();

    QString FileName() const { return fileName_; }

    // Creates the file, when it is missing, with the two empty lists
    // "常用人名" and "常用单位名称". True when it exists afterwards.
    bool EnsureExists() const;

    // List names in file order.
    QStringList ListNames() const;
    // A list's items in order; empty for a missing list.
    QStringList Items(const QString &list) const;
    bool HasList(const QString &list) const;
    // Every list name in file order, and each list's items (items[i] of
    // lists[i]), from one reading of the file.
    void ReadAll(QStringList &lists, QList<QStringList> &items) const;

    // Creates an empty list (a bare section header) when the file has no
    // section of that name; an existing list is left as it is.
    void CreateEmptyList(const QString &list);
    // Appends item to list (creating the list); an item already there
    // (letter case ignored) stays where it is.
    void AddItem(const QString &list, const QString &item);
    // Removes the list's section.
    void EraseList(const QString &list);

    // Replaces each of the lists with its items (lists[i] gets items[i]), in
    // one atomic write: the rewritten lists follow the file's other sections
    // in the given order; sections not named stay as they were. An empty
    // item list leaves a bare header.
    void WriteLists(const QStringList &lists, const QList<QStringList> &items);

    // Whether a list contains item, letter case ignored (the way INI keys
    // and the list editor compare).
    static bool ContainsItem(const QStringList &items, const QString &item);

private:
    QString fileName_;
};
