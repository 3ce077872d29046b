#pragma once
// Helpers shared by the archive tests: files in a private folder, fixtures,
// generated data and a prompter that answers from a script.

#include "ByteReader.h"
#include "KArchiver.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <random>

namespace ArchiveTest {

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray fixture(const QString &name) {
    return readFile(QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/") + name);
}

inline QByteArray randomBytes(qsizetype n, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>(gen() & 0xFF);
    return b;
}

// Text that compresses like a worksheet's cells and notes.
inline QByteArray textBytes(qsizetype n, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray b;
    b.reserve(n);
    while (b.size() < n)
        b += "cell(" + QByteArray::number(gen() % 50) + "," + QByteArray::number(gen() % 20) +
             ")=测试值" + QByteArray::number(gen() % 1000) + ";\n";
    b.truncate(n);
    return b;
}

inline quint16 u16(const QByteArray &b, qsizetype at) {
    ByteReader r(b);
    r.seek(at);
    return r.u16();
}

inline quint32 u32(const QByteArray &b, qsizetype at) {
    ByteReader r(b);
    r.seek(at);
    return r.u32();
}

// Entry names of an open archive in directory order.
inline QStringList entryNames(TBaseArchiver &a) {
    QStringList names;
    for (int i = 0; i < a.DirManager()->Items.GetCount(); ++i)
        names << a.DirManager()->Items.GetItemPtr(i)->Name;
    return names;
}

// Extracts one entry into memory.
inline QByteArray extract(TBaseArchiver &a, const QString &name) {
    QByteArray text;
    a.ExtractToString(name, text);
    return text;
}

// An archive in memory holding the entries (name, data), as attribute 0x20,
// compressed at `mode` (0: stored).
inline QByteArray archiveOf(const QList<QPair<QString, QByteArray>> &entries, int mode = 1) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TKArchiver a;
    a.SetCompressionMode(mode);
    a.OpenArchive(&buffer, true);
    a.BeginUpdate();
    for (const auto &e : entries)
        a.AddFromString(e.first, e.second, 0x20);
    a.EndUpdate();
    a.CloseArchive();
    return buffer.data();
}

// Opens bytes as an archive; the buffer lives as long as the archiver.
struct Opened {
    QByteArray bytes;
    QBuffer buffer;
    TKArchiver a;
    explicit Opened(const QByteArray &b) : bytes(b), buffer(&bytes) {
        buffer.open(QIODevice::ReadWrite);
        a.OpenArchive(&buffer, false);
    }
};

// The native error of opening bytes as an archive; 0 when it opens.
inline int nativeOfOpening(const QByteArray &bytes) {
    try {
        Opened o(bytes);
    } catch (const EKARException &e) {
        return e.NativeError();
    }
    return 0;
}

// Extracts one entry of bytes; the native error it raised, or 0.
inline int extractNative(const QByteArray &bytes, const QString &name) {
    Opened o(bytes);
    try {
        extract(o.a, name);
    } catch (const EKARException &e) {
        return e.NativeError();
    }
    return 0;
}

// Answers the failure box with a fixed action and keeps every text it saw.
class ScriptedPrompter : public TKARPrompter {
public:
    explicit ScriptedPrompter(TKARAction answer) : answer(answer) {}
    TKARAction ProcessFileFailure(const QString &text) override {
        texts << text;
        return answer;
    }
    TKARAction answer;
    QStringList texts;
};

// A folder for one test, with an archive path inside it.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace ArchiveTest
