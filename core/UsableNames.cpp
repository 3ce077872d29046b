#include "UsableNames.h"

#include "ReplaceFile.h"

#include <QFile>
#include <QList>
#include <QStringView>

#include <unistd.h>

namespace {

// A file is first written under ReplaceFile's hidden name beside it.
constexpr long HiddenSuffix = ReplaceFile::NameBesideExtra;

} // namespace

UsableNames::UsableNames(const QString &folder) : folder_(folder) {
    while (folder_.size() > 1 && folder_.endsWith(u'/'))
        folder_.chop(1);
    QByteArray probe = QFile::encodeName(folder_);
    if (::access(probe.constData(), F_OK) != 0)
        probe = QFile::encodeName(folder_.left(qMax<qsizetype>(folder_.lastIndexOf(u'/'), 1)));
    const long name = ::pathconf(probe.constData(), _PC_NAME_MAX);
    const long whole = ::pathconf(probe.constData(), _PC_PATH_MAX);
    if (name > 0)
        nameMax_ = name;
    if (whole > 0)
        pathMax_ = whole;
}

bool UsableNames::Holds(const QString &entry) const {
    QString name = entry;
    name.replace(u'\\', u'/');
    const bool isFolder = name.endsWith(u'/');
    if (isFolder)
        name.chop(1);
    if (QFile::encodeName(folder_ + u'/' + name).size() + HiddenSuffix >= pathMax_)
        return false;
    const QList<QStringView> parts = QStringView(name).split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool file = !isFolder && i + 1 == parts.size();
        if (QFile::encodeName(parts[i].toString()).size() + (file ? HiddenSuffix : 0) > nameMax_)
            return false;
    }
    return true;
}
