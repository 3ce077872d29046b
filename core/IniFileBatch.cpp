/*
 * Edits an INI file through a staged copy. The constructor copies the target's current bytes into
 * a scratch folder and opens a TIniFile on that copy, so edits touch only the copy until Commit
 * writes it back to the target through SharedFileUpdate. Each failure throws EIniFileException
 * with a message naming the file. The static checks tell whether a text can serve as a key or
 * section name, and whether a file is readable INI text.
 */
#include "IniFileBatch.h"

#include "FileServices.h"
#include "Gb18030.h"
#include "IniTextCache.h"
#include "ReplaceFile.h"
#include "ScratchFolder.h"
#include "SharedFileUpdate.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

IniFileBatch::IniFileBatch(const QString &target, qint64 maxBytes) : target_(target) {
    const auto refuse = [&](qint64 size) {
        return EIniFileException(IniTextCache::RefusedWriteText(target, size, maxBytes));
    };
    // The size is checked before reading and again on the bytes actually read.
    if (const std::optional<qint64> size = IniTextCache::Refused(target, maxBytes))
        throw refuse(*size);
    const std::optional<QByteArray> current = SharedFileUpdate::read(target);
    if (!current)
        throw EIniFileException(SharedFileUpdate::ReadFailure(target));
    if (current->size() > maxBytes) // grown since
        throw refuse(current->size());
    folder_ = std::make_unique<ScratchFolder>(QStringLiteral("ini"));
    if (!folder_->isValid())
        throw EIniFileException(QStringLiteral("不能在临时文件夹“%1”中建立暂存文件夹，没有写入“%2”。")
                                    .arg(QDir::toNativeSeparators(TempFolder::path()), QDir::toNativeSeparators(target)));
    const QString staged = folder_->filePath(QStringLiteral("staged.ini"));
    QFile file(staged);
    // errno is cleared first, so that a failure which sets no code reports EIO instead of a stale
    // one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(*current) != current->size())
        throw EIniFileException(ReplaceFile::FailureText(staged, errno ? errno : EIO));
    file.close();
    ini_ = std::make_unique<TIniFile>(staged, maxBytes);
}

IniFileBatch::~IniFileBatch() = default;

void IniFileBatch::Commit() {
    // Commit sends what the staged file holds at the time of the call. The target is only touched
    // inside SharedFileUpdate::apply.
    const std::optional<QByteArray> staged = SharedFileUpdate::read(ini_->FileName());
    if (!staged)
        throw EIniFileException(SharedFileUpdate::ReadFailure(ini_->FileName()));
    QString error;
    const bool ok = SharedFileUpdate::apply(
        target_,
        [&](const QByteArray &current, bool exists) -> std::optional<QByteArray> {
            // Content that is there already is not written again.
            if (exists && current == *staged)
                return std::nullopt;
            return *staged;
        },
        &error);
    if (!ok)
        throw EIniFileException(error);
}

namespace {

bool hasLineBreak(const QString &text) { return text.contains(u'\r') || text.contains(u'\n'); }

} // namespace

// For example, "a" passes, while " a", "a=b", "[a" and ";a" fail. A leading bracket or semicolon
// would read back as a section line or a comment line.
bool IniFileBatch::CanBeKey(const QString &text) {
    return !text.isEmpty() && text == text.trimmed() && !text.contains(u'=') && !hasLineBreak(text) &&
           !text.startsWith(u'[') && !text.startsWith(u';');
}

// A ']' inside the name would end the section header early.
bool IniFileBatch::CanBeSection(const QString &text) {
    return !text.isEmpty() && text == text.trimmed() && !text.contains(u']') && !hasLineBreak(text);
}

bool IniFileBatch::IsIniText(const QString &path, QString *why, qint64 maxBytes) {
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("文件“%1”不存在。").arg(path));
    if (info.size() > maxBytes)
        return fail(QStringLiteral("文件“%1”有 %2，大于 %3 MB。")
                        .arg(path, FileServices::SizeText(info.size()))
                        .arg(maxBytes >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("不能读取文件“%1”：%2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A NUL byte, or any byte sequence that GB18030 cannot decode, marks the file as not text.
    if (bytes.contains('\0') || Gb18030::decode(bytes).contains(QChar::ReplacementCharacter))
        return fail(QStringLiteral("文件“%1”不是有效的文本文件。").arg(path));
    return true;
}
