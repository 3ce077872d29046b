#include "SketchFiles.h"

#include "KeyText.h"
#include "ReplaceFile.h"
#include "SketchNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SketchFiles {

namespace {

struct Rename {
    QString from, to;
};

bool RenameOne(const QString &from, const QString &to, QString *why) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = QStringLiteral("不能移动草图文件“%1”：%2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Runs the renames in order; after a failure the done ones are undone,
// newest first.
bool RunRenames(const QList<Rename> &plan, QString *error) {
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (RenameOne(plan[i].from, plan[i].to, error))
            continue;
        for (qsizetype j = i - 1; j >= 0; --j)
            RenameOne(plan[j].to, plan[j].from, nullptr);
        return false;
    }
    return true;
}

QString PathOf(const QString &folder, double pt, const QString &cellPart) {
    return folder + u'/' + SketchNames::FileName(pt, cellPart);
}

} // namespace

QString NameBeside(const QString &target) { return ReplaceFile::NameBeside(QFileInfo(target).absoluteFilePath()); }

QStringList CellPartsOf(const QString &folder, double pt) {
    const QString prefix = KeyText::FromDouble(pt) + u'!';
    QStringList parts;
    for (const QString &name : SketchNames::FilesIn(folder))
        if (name.startsWith(prefix))
            parts << name.mid(prefix.size());
    std::sort(parts.begin(), parts.end());
    return parts;
}

bool Exchange(const QString &folder, double a, double b, QString *error) {
    if (a == b)
        return true;
    const QStringList ofA = CellPartsOf(folder, a), ofB = CellPartsOf(folder, b);
    QList<Rename> plan, back;
    for (const QString &part : ofA) {
        const QString aside = NameBeside(PathOf(folder, a, part));
        plan.append({PathOf(folder, a, part), aside});
        back.append({aside, PathOf(folder, b, part)});
    }
    for (const QString &part : ofB)
        plan.append({PathOf(folder, b, part), PathOf(folder, a, part)});
    plan.append(back);
    return RunRenames(plan, error);
}

void Remove(const QString &folder, double pt) {
    for (const QString &part : CellPartsOf(folder, pt))
        QFile::remove(PathOf(folder, pt, part));
}

Staged::Staged(const QString &folder) : folder_(folder) {}

Staged::~Staged() {
    for (const auto &item : std::as_const(staged_))
        QFile::remove(item.second);
}

bool Staged::Write(const QString &cellPart, const QByteArray &bytes, const QString &source) {
    const QString file = NameBeside(folder_ + u'/' + cellPart);
    QString why;
    if (!ReplaceFile::Write(file, bytes, &why)) {
        error_ = QStringLiteral("不能复制草图文件“%1”：%2").arg(source, why);
        return false;
    }
    staged_.append({cellPart, file});
    return true;
}

bool Staged::AddFilesOf(const QString &fromFolder, double pt) {
    for (const QString &part : CellPartsOf(fromFolder, pt)) {
        const QString source = PathOf(fromFolder, pt, part);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            error_ = QStringLiteral("不能读取草图文件“%1”：%2").arg(source, in.errorString());
            return false;
        }
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("不能读取草图文件“%1”：%2").arg(source, in.errorString());
            return false;
        }
        if (!Write(part, bytes, source))
            return false;
    }
    return true;
}

bool Staged::Add(const QString &cellPart, const QByteArray &bytes) {
    if (!SketchNames::IsCellPart(cellPart)) {
        error_ = QStringLiteral("草图的名称“%1”不正确。").arg(cellPart);
        return false;
    }
    return Write(cellPart, bytes, cellPart);
}

bool Staged::Place(double pt) {
    error_.clear();
    QList<Rename> plan;
    QStringList aside;
    for (const QString &part : CellPartsOf(folder_, pt)) {
        aside << NameBeside(PathOf(folder_, pt, part));
        plan.append({PathOf(folder_, pt, part), aside.last()});
    }
    for (const auto &item : std::as_const(staged_))
        plan.append({item.second, PathOf(folder_, pt, item.first)});
    if (!RunRenames(plan, &error_))
        return false;
    for (const QString &file : std::as_const(aside))
        QFile::remove(file);
    for (const auto &item : std::as_const(staged_))
        placed_ << PathOf(folder_, pt, item.first);
    staged_.clear();
    return true;
}

} // namespace SketchFiles
