#pragma once
// The property editor frame: a project's property list as a grid of
// name=value rows, with a drop-down of values for every property bound to
// a custom drop-down list, commands to add, delete and rename properties,
// the memory that offers to keep new values in the lists, and the export
// and import of definitions and values as a ".prp" file. Hosted by the
// dialog "工程属性" (TformProjectPropertySet) and by the property page of
// the new-project wizard (TformProjectProperty).
//
// The rows live in the frame until the host saves them; the settings
// ("可用类型") and "CustomDropDownList.ini" are written at once by add,
// delete, the list memory and import.

#include <QFrame>
#include <QHash>
#include <QStringList>

class ProjectFile;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TValueListEditor;

class TframeProjProp : public QFrame {
    Q_OBJECT
public:
    explicit TframeProjProp(QWidget *parent = nullptr);
    ~TframeProjProp() override;

    // Appends a row name= for every property definition, in the settings'
    // order, each with its drop-down.
    void LoadPropertyDefinitions();
    // Appends a row per line of the project's property list, each showing
    // the value of the first line of its name, with its drop-down.
    void LoadFromProject(ProjectFile *project);
    // Replaces the project's property list by the rows and writes both
    // lists into its archive and working copy. False, after an error message,
    // when the archives cannot be written; the project is then marked
    // modified so that its next save writes the list.
    bool SaveToProject(ProjectFile *project);
    // The export and import of a ".prp" file, each asking for the file;
    // false when cancelled or failed (after a message).
    bool ExportPropertyFile();
    bool ImportPropertyFile();

    // The rows as name=value lines.
    QStringList Strings() const;
    // Commits the open edit and offers every value changed since it was
    // loaded or last offered to its list ("加入列表？"); the hosts call it on
    // OK before they close.
    void CommitEdits();

    QToolBar *tlbEditTools = nullptr;
    QToolButton *toolbtnAdd = nullptr;
    QToolButton *toolbtnDelete = nullptr;
    QToolButton *toolbtnModifyKey = nullptr;
    QToolButton *toolbtnImport = nullptr;
    QToolButton *toolbtnExport = nullptr;
    TValueListEditor *vlstedtProjectProp = nullptr;
    QMenu *pmProjProp = nullptr;
    QAction *mnuAddProperty = nullptr;
    QAction *mnuDelete = nullptr;
    QAction *mnuModifyKey = nullptr;
    QAction *actionAdd = nullptr;
    QAction *actionDelete = nullptr;
    QAction *actionModify = nullptr;

public slots:
    void actionAddExecute();
    void actionDeleteExecute();
    void actionModifyExecute();
    void toolbtnImportClick();
    void toolbtnExportClick();
    // Enter: commits (CommitEdits), then on to the next row unless on the
    // last.
    void vlstedtProjectPropKeyPress();

private:
    void BindRowDropDown(int row);
    void RememberValue(int row);
    // Takes the rows' values as offered already (after loading).
    void MarkValuesOffered();
    void ShowListWriteError(const QString &message);

    bool remembering_ = false;
    // Each property's value as loaded or last offered, by lower-case name.
    QHash<QString, QString> offered_;
};
