// A project file of the first format for tests.

#include "FirstFormatProject.h"

#include "DocumentPassword.h"
#include "Gb18030.h"
#include "KArchiver.h"
#include "NameValueLines.h"
#include "NodeRec.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TableFiles.h"
#include "Utility.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace coretest {

namespace {

// A workbook showing text in A1, saved with password (none when empty);
// failed: with a failed value in B2.
QByteArray workbookBytes(const QString &folder, const QString &text, const QString &password, bool failed = false) {
    // The workbook always goes to the same name in the stage folder and the old copy is removed
    // first, so each call overwrites the previous sheet's file. Its bytes are read back and
    // returned before the next sheet is made.
    const QString file = folder + QStringLiteral("/book.cll");
    QFile::remove(file);
    TCell cell;
    cell.SetCellString(1, 1, 0, text);
    // The failed case puts 12 in B2 with a note whose max is 10 and whose qualified line is false,
    // so B2 reads as a failed value.
    if (failed) {
        cell.SetCellString(2, 2, 0, QStringLiteral("12"));
        cell.SetCellNote(2, 2, 0, QStringLiteral("max=[10]\r\nqualified=false"));
    }
    if (!password.isEmpty())
        cell.SetFilePassword(password);
    // EXPECT rather than ASSERT: a failed save or open is reported, but the function still returns
    // whatever bytes it could read, possibly none.
    EXPECT_GT(cell.SaveFile(file, 0), 0);
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

} // namespace

// Stages a copy of the pattern table in a temporary folder and fills it through TTable. It then
// archives the table files with the two name-value lists at path. The stage folder lives until the
// function returns, so archiving must come before that.
FirstFormatProject WriteFirstFormatProject(const QString &path, const FirstFormatOptions &options) {
    FirstFormatProject made;
    made.path = path;
    QTemporaryDir stage;
    EXPECT_TRUE(stage.isValid());
    made.tableName = RandomLetters(8) + QStringLiteral(".DB");
    const QString pattern = TableFiles::PathFor(AppFolder() + ProjectLibFolderName, ProjectTableTemplate);
    EXPECT_TRUE(TableFiles::CopyTableFile(pattern, stage.filePath(made.tableName))) << pattern.toStdString();

    TTable table;
    table.SetDatabaseName(stage.path());
    table.SetTableName(made.tableName);
    // Indexing on Pt is what lets FindKey in freshKey look records up by key.
    table.SetIndexFieldNames(QStringLiteral("Pt"));
    table.Open();

    // A root and two templates of the pattern, whatever library it is.
    QList<std::pair<double, double>> templates; // key, library key
    // Scans the whole pattern. root is the first folder record whose Fpt is 0. The first two
    // template records, in Pt order, give the two templates and their OriginPt values.
    for (table.First(); !table.Eof(); table.Next()) {
        const int type = table.FieldByName("Type")->AsInteger();
        if (made.root == 0 && type == ntFolder && table.FieldByName("Fpt")->AsFloat() == 0)
            made.root = table.FieldByName("Pt")->AsFloat();
        if (type == ntTemplate && !table.FieldByName("Type")->IsNull() && templates.size() < 2)
            templates.append({table.FieldByName("Pt")->AsFloat(), table.FieldByName("OriginPt")->AsFloat()});
    }
    EXPECT_NE(made.root, 0);
    EXPECT_EQ(templates.size(), 2);
    // Without two templates the sheets have nowhere to go, so the partly filled result is
    // returned; the failed expectations above already mark the test.
    if (templates.size() < 2)
        return made;
    made.templateA = templates[0].first;
    made.originA = templates[0].second;
    made.templateB = templates[1].first;
    made.originB = templates[1].second;

    // freshKey counts up from 880000 and skips any key the table already holds; for example, if
    // 880001 exists it returns 880002. Keys it hands out are appended at once, so later calls
    // never repeat them.
    double next = 880000;
    const auto freshKey = [&] {
        do
            ++next;
        while (table.FindKey({next}));
        return next;
    };
    const QDateTime created(QDate(2004, 5, 6), QTime(8, 0));
    const QDateTime modified(QDate(2006, 7, 8), QTime(9, 30));
    // Appends and posts one record. A nullopt type leaves Type unset, and a null content or link
    // leaves that blob unset. TempId is the key modulo 1000, so 880003 gives 3. Every record's
    // title is also kept in titles under its key.
    const auto add = [&](double pt, double fpt, const QString &title, std::optional<int> type, double origin,
                         bool deleted, const QByteArray &content, const QByteArray &link) {
        table.Append();
        table.FieldByName("Pt")->SetAsFloat(pt);
        table.FieldByName("Fpt")->SetAsFloat(fpt);
        table.FieldByName("Title")->SetAsString(title);
        if (type)
            table.FieldByName("Type")->SetAsInteger(*type);
        table.FieldByName("Jj")->SetAsBoolean(true);
        table.FieldByName("Deleted")->SetAsBoolean(deleted);
        table.FieldByName("OriginPt")->SetAsFloat(origin);
        table.FieldByName("TempId")->SetAsInteger(int(pt) % 1000);
        table.FieldByName("CreateTime")->SetAsDateTime(created);
        table.FieldByName("ModifyTime")->SetAsDateTime(modified);
        if (!content.isNull())
            static_cast<TBlobField *>(table.FieldByName("Content"))->SetAsBytes(content);
        if (!link.isNull())
            static_cast<TBlobField *>(table.FieldByName("LinkResource"))->SetAsBytes(link);
        table.Post();
        made.titles.insert(pt, title);
    };
    // Takes a fresh key, builds a workbook showing the title in A1, and stores its bytes in
    // Content as a worksheet record. It also lists the key in worksheets.
    const auto sheet = [&](double fpt, const QString &title, double origin, bool deleted, const QString &password,
                           bool failed = false) {
        const double pt = freshKey();
        const QByteArray blob = workbookBytes(stage.path(), title, password, failed);
        add(pt, fpt, title, ntWorksheet, origin, deleted, blob, QByteArray());
        made.worksheets.append(pt);
        return pt;
    };

    made.plainSheet =
        sheet(made.templateA, QStringLiteral("普通工作表"), made.originA, false, QString(), options.failedValues);
    made.protectedSheet = sheet(made.templateB, QStringLiteral("加密工作表"), made.originB, false, GetDocumentPassword(),
                                options.failedValues);
    // protectedBlob is read back through the table, so it is what the record holds rather than
    // what was passed in.
    EXPECT_TRUE(table.FindKey({made.protectedSheet}));
    made.protectedBlob = static_cast<TBlobField *>(table.FieldByName("Content"))->AsBytes();
    made.userFolder = freshKey();
    // The user folder hangs under the root, with origin -1 and no blobs; the next sheet is placed
    // inside it.
    add(made.userFolder, made.root, QStringLiteral("我的文件夹"), ntFolder, -1, false, QByteArray(), QByteArray());
    made.folderSheet = sheet(made.userFolder, QStringLiteral("文件夹中的表"), made.originA, false, QString());
    // Flagged deleted but still appended to worksheets, so worksheets holds all four sheets.
    made.recycledSheet = sheet(made.templateA, QStringLiteral("回收的表"), made.originA, true, QString());

    static const char embedded[] = "embedded\0\x01\x02 outside file";
    // sizeof counts the literal's terminating NUL; subtracting 1 keeps the inner NUL and control
    // bytes but drops the terminator.
    made.embeddedBytes = QByteArray(embedded, sizeof embedded - 1);
    made.embeddedFile = freshKey();
    add(made.embeddedFile, made.userFolder, QStringLiteral("嵌入.xls"), 53, -1, false, made.embeddedBytes, QByteArray());
    made.linkedPath = QStringLiteral("/data/资料/说明.doc");
    made.linkedFile = freshKey();
    // The link path is stored as GB18030 bytes in LinkResource, with no Content.
    add(made.linkedFile, made.userFolder, QStringLiteral("链接.doc"), 52, -1, false, QByteArray(),
        Gb18030::encode(made.linkedPath));
    made.untypedRecord = freshKey();
    add(made.untypedRecord, made.root, QStringLiteral("无类型"), std::nullopt, -1, false, QByteArray(), QByteArray());
    // The table is closed before archiving so its files are complete. The scratch workbook is
    // deleted so only table files remain in the stage folder.
    table.Close();
    QFile::remove(stage.filePath(QStringLiteral("book.cll")));

    made.properties = {QStringLiteral("工程名称=第一版工程"), QStringLiteral("施工单位=某建设公司")};
    // The version line is written only when hasVersion is set; CheckStatus is always written,
    // carrying every speciality bit.
    if (options.hasVersion)
        made.sysProperties.append(QStringLiteral("version=") + options.version);
    made.sysProperties.append(QStringLiteral("CheckStatus=") + QString::number(AllSpecialityBits));
    const QString marker = QStringLiteral("HasPassword=") + options.markerValue;
    // The marker goes second in properties (index 1, between the two lines) or first in sysProp;
    // MarkerPlace::None writes it nowhere.
    if (options.marker == MarkerPlace::Properties)
        made.properties.insert(1, marker);
    else if (options.marker == MarkerPlace::SysProp)
        made.sysProperties.insert(0, marker);

    QFile::remove(path);
    TKArchiver archive;
    archive.FileName = path;
    // BaseDir ends in a slash, which the archiver's base folder is given with.
    archive.BaseDir = stage.path() + u'/';
    archive.OpenArchive(KAR::fmCreate);
    archive.BeginUpdate();
    archive.AddFiles(made.tableName.left(made.tableName.size() - 3) + QStringLiteral(".*"), 10431, QString());
    archive.AddFromString(QStringLiteral("properties"), NameValueLines::ToBytes(made.properties), 0x20);
    archive.AddFromString(QStringLiteral("sysProp"), NameValueLines::ToBytes(made.sysProperties), 0x20);
    archive.EndUpdate();
    archive.CloseArchive();
    return made;
}

} // namespace coretest
