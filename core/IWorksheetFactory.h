#pragma once
// Creation of the worksheet library's windows and modal dialogs, for the
// code below it (project core) and beside it (main window, navigator). The
// worksheet library implements it and registers it in ProgramGlobals.
//
// Windows are created here and then used through IDocumentWindow and
// IOLEDocWindow. Each dialog function creates its dialog, shows it modally
// (through the modal seam), hands back what the caller reads of it and
// frees it; the result is the dialog's modal result (1 OK, 2 Cancel).

#include "NodeRec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class IDocumentWindow;
class IOLEDocWindow;
class ProjectFile;
class QObject;
class QWidget;
class TTable;

class IWorksheetFactory {
public:
    virtual ~IWorksheetFactory() = default;

    // TformDocument's constructor: a worksheet window of kind (1 editing,
    // 2 template preview, 3 worksheet preview) for node pt of project, owned
    // by owner (the project's navigator page for kind 1, the application for
    // the preview window). The workbook is not loaded yet.
    virtual IDocumentWindow *CreateDocument(QWidget *owner, quint8 kind, double pt, ProjectFile *project) = 0;
    // TformOLEDoc's constructor: an outside-document window owned by owner.
    virtual IOLEDocWindow *CreateOLEDoc(QObject *owner) = 0;

    // "引入文档" (TformLinkDoc): name, file, file kind (0 Word, 1 Excel,
    // 2 text, 3 other) and link kind (0 link, 1 embed); in: the values to
    // show, out: the values confirmed.
    struct LinkDocChoice {
        QString name;
        QString file;
        int fileType = 0;
        int linkType = 0;
    };
    virtual int ExecLinkDoc(LinkDocChoice &choice) = 0;

    // "目录" (TformContentList) built from the node selected in the active
    // project's tree, templates without worksheets included when all.
    virtual int ExecContentList(bool all) = 0;

    // "选择打印" (TformPrintSelect) over the subtree of pt in a project tree
    // table; out: the ticked entries in tree order (worksheets only unless
    // includeAllTypes), "不打印模板" and the number of copies.
    struct PrintSelection {
        QList<NodeRec> checked;
        bool exceptTemplate = true;
        int copies = 1;
    };
    virtual int ExecPrintSelect(TTable *table, double pt, bool includeAllTypes, PrintSelection &selection) = 0;

    // "常用词语设置" (TformFrequentWordsSetup); in/out: the phrases in grid order.
    virtual int ExecFrequentWordsSetup(QWidget *owner, QStringList &words) = 0;
    // "工作表参照内容" (TformCellRefFields); in/out: the name=value lines and
    // "关闭程序时保存以备下次使用".
    virtual int ExecCellRefFields(QWidget *owner, QStringList &lines, bool &saveWhenExit) = 0;
    // "自动填写数字格式设置" (TformAutoFillNumSetup); in/out: its two boxes.
    virtual int ExecAutoFillNumSetup(QWidget *owner, bool &addSign, bool &numNewLine) = 0;
    // "全局打印设置" (TformGlobalPrintSetup); on OK the dialog has stored its
    // settings (SaveGlobalPrintSetup).
    virtual int ExecGlobalPrintSetup(QWidget *owner) = 0;
};
