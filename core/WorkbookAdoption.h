#pragma once
// Adopting a workbook from outside (an exchange archive, another project)
// into a project: the workbook is written to a private temporary file and
// opened with the candidate passwords; one that opened with another
// password than the project's worksheet password is saved again with it.
// Only then is it moved into the working folder, under a fresh base name
// for a new worksheet (record and node under its template) or over the
// file of an existing worksheet. A step that fails leaves the project as it
// was: no file, node or record of the attempt stays behind.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ProjectFile;
class ScratchFolder;
class TCell;
class TTable;

// A base name for a new workbook that no ".cll" file in folder has.
QString FreshWorkbookName(const QString &folder);

class WorkbookAdoption {
public:
    // One object may adopt any number of workbooks in turn (each Check
    // followed by Add or Replace); it keeps its folder and spreadsheet
    // instance for all of them.
    explicit WorkbookAdoption(ProjectFile *target);
    // Deletes the temporary file and its folder.
    ~WorkbookAdoption();
    WorkbookAdoption(const WorkbookAdoption &) = delete;
    WorkbookAdoption &operator=(const WorkbookAdoption &) = delete;

    // The passwords to try, in order: the source's, the target's, the
    // built-in one, none; each once.
    static QStringList Candidates(const QString &sourcePassword, const QString &targetPassword);

    // Takes the workbook into the private temporary file and checks that it
    // opens with one of passwords. False when none opens it (or it cannot
    // be written); nothing of the project has changed then.
    bool Check(const QByteArray &workbook, const QStringList &passwords);
    bool CheckFile(const QString &path, const QStringList &passwords);

    // For many workbooks in a row, whose caller rebuilds the tree and calls
    // SyncMoved before it commits the records: Add inserts the record alone
    // (after the template's last worksheet, as the node would go), and a
    // file is not waited for until it is on the disk before it is moved
    // into the working folder.
    void SetBatchMode(bool batch);
    // Batch mode: waits until the workbooks moved into the working folder
    // since the last call are on the disk; false when that failed.
    bool SyncMoved();

    // The project record of the template with that library key: the record
    // of type 2 whose OriginPt is the key, else a type-2 record whose Pt is
    // the key. The table's filter is off afterwards.
    static std::optional<double> FindTemplateRecord(TTable *table, double libraryKey);

    // Adds the checked workbook as a new worksheet below the template record
    // templatePt: under the template's node when the project's tree shows
    // it (the node is added and selected), else (or in batch mode) as a
    // record alone. fill, when given, sets further columns of the new
    // record while it is being edited; record and node take the workbook's
    // verdict. The new key, or nothing (see ErrorText) with node, record and
    // file removed again. Marks the project modified.
    std::optional<double> Add(double templatePt, const QString &title, double originPt,
                              const std::function<void(TTable &)> &fill = {});
    // Puts the checked workbook in place of the workbook of worksheet
    // record pt (a worksheet without a file gets a fresh one); fill, when
    // given, sets further columns of the record in the same edit. The
    // record and its node take the workbook's verdict. When the record
    // cannot be written the worksheet keeps its workbook, and the answer is
    // false (see ErrorText). Marks the project modified.
    bool Replace(double pt, const std::function<void(TTable &)> &fill = {});

    // Why the last step failed.
    QString ErrorText() const { return error_; }
    // The temporary file (valid after a successful check).
    QString TemporaryFile() const { return file_; }

private:
    bool Prepare();
    bool WriteAndOpen(const QByteArray &workbook, const QStringList &passwords);
    bool Open(const QStringList &passwords);
    bool MoveTo(const QString &target, bool replace);
    double InsertAfterLastWorksheet(double templatePt, const QString &title, double originPt);

    ProjectFile *project_;
    std::unique_ptr<ScratchFolder> dir_;
    std::unique_ptr<TCell> cell_;
    QString file_;
    QString error_;
    bool batch_ = false;
    QString ownPassword_;
    // Batch mode: the last worksheet added below each template, and the
    // workbooks moved into the working folder since the last sync.
    std::map<double, double> lastWorksheet_;
    std::vector<QString> moved_;
    // The verdict of the checked workbook (no failed value in it).
    bool qualified_ = true;
};
