#pragma once
// "导入工作表": the tree of another project, with a check box on every node
// (a tick spreads to the nodes below), from which worksheets are chosen to
// be imported into the active project. The other project is a project file
// (unpacked into a working folder of its own, removed with the dialog) or a
// project open on another navigator page (read from its working folder).
// The tree is built from read-only table objects: nothing of the source is
// ever written.

#include "ProjectFile.h"

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTable;
struct NodeRec;

class TformImportFromProject : public QDialog {
    Q_OBJECT
public:
    explicit TformImportFromProject(QWidget *owner = nullptr);
    // Closes the tables; a source unpacked from a file is deleted.
    ~TformImportFromProject() override;

    // Opens the source project at path and builds its tree; false (after a
    // message) when it is the active project, no project archive, or its
    // password was not given.
    bool OpenSourceProject(const QString &path);
    // The records of the checked nodes in the tree's order: worksheets only,
    // or nodes of every type.
    QList<NodeRec *> GetCheckedItems(bool allTypes);

    // The source: its folder and table file, and its worksheets' password.
    QString SourceFolder() const;
    QString SourceTableName() const;
    QString SourcePassword() const { return sourcePassword; }

    QTreeWidget *tvProjectStructure = nullptr;
    QCheckBox *chkShowTrash = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TTable *tbl1 = nullptr;
    TTable *tbl2 = nullptr;

    // The source was unpacked from a file.
    bool sourceFromFile = false;
    QList<NodeRec *> checkedItems;

public slots:
    void chkShowTrashClick();

private:
    void BuildTree(quint8 mode);
    void ItemChanged(QTreeWidgetItem *item);

    // A source read from a file (its working folder goes with it).
    std::unique_ptr<ProjectFile> fileSource;
    // A source open on another page, kept from closing while the dialog lives.
    ProjectFile *openSource = nullptr;
    std::unique_ptr<ProjectFile::BusyScope> sourceBusy;
    QString sourcePassword;
    bool cascading = false;
};
