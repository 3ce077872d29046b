/*
 * Stores registry-style keys and typed values in one line-based text file, at the path
 * PALVEN_REGISTRY names or else under the user's config folder. parse turns the bytes into keys
 * holding named String, Integer or Binary values, and serialize writes them back as bracketed
 * headers and lines of name=type:data. load answers a parse of the current file, reusing the last
 * one while the bytes are unchanged. update parses inside a SharedFileUpdate::applyContent
 * callback, lets edit change that store and hands back its serialized form.
 */
#include "RegistryStore.h"

#include "ReplaceFile.h"
#include "SharedFileUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

namespace {

// Percent-encodes the characters that would break a line of the file.
QByteArray encode(const QString &text, bool isName) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        // Names also encode '=', brackets, ';' and the path separator, so a name cannot end early,
        // look like a header or comment, or split a key path; values need only '%' and control
        // bytes encoded. E.g. a newline, byte 0x0A, becomes %0A; bytes from 0x80 up pass through
        // as they are.
        const bool special = c == '%' || c < 0x20 || c == 0x7F ||
                             (isName && (c == '=' || c == '[' || c == ']' || c == ';' || c == '\\'));
        if (special)
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            out += ch;
    }
    return out;
}

QString decode(const QByteArray &bytes) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QStringList splitPath(const QString &path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString parentOf(const QString &path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    return cut < 0 ? QString() : path.left(cut);
}

} // namespace

QString RegistryStore::fileName() {
    const QString env = qEnvironmentVariable("PALVEN_REGISTRY");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/palven/registry.ini");
}

// The file is small and read whole at every access; its parse is kept for
// the same bytes, so a run of reads (a menu of recent entries, a window's
// settings) parses it once.
RegistryStore RegistryStore::load() {
    // A missing file reads as empty bytes; since lastBytes starts empty, the first such call
    // returns the default, empty store without parsing.
    const QByteArray bytes = SharedFileUpdate::read(fileName()).value_or(QByteArray());
    static QMutex mutex;
    static QByteArray lastBytes;
    static RegistryStore lastStore;
    const QMutexLocker lock(&mutex);
    if (bytes != lastBytes) {
        lastStore = parse(bytes);
        lastBytes = bytes;
    }
    // The file is read before the lock is taken, and the store is returned by value, so a caller's
    // edits never reach the cached one.
    return lastStore;
}

bool RegistryStore::update(const std::function<bool(RegistryStore &)> &edit, QString *error) {
    const QString name = fileName();
    const QString folder = QFileInfo(name).absolutePath();
    // errno is cleared first so that a failing mkpath which sets none is reported as EACCES rather
    // than with a stale code.
    errno = 0;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = ReplaceFile::FailureText(name, errno ? errno : EACCES);
        return false;
    }
    return SharedFileUpdate::applyContent(
        name,
        [&](const QByteArray &current, bool) -> std::optional<SharedFileUpdate::Content> {
            RegistryStore store = parse(current);
            const bool valuesBefore = store.hasValues();
            if (!edit(store))
                return std::nullopt;
            // Keys without a value, before and after, hold nothing to keep
            // (the keys a first start makes): no sync for them.
            const bool keep = valuesBefore || store.hasValues();
            return SharedFileUpdate::Content{store.serialize(), keep ? ReplaceFile::Durable : ReplaceFile::Unsynced};
        },
        error);
}

bool RegistryStore::hasValues() const {
    for (const Key &key : keys_)
        if (!key.values.isEmpty())
            return true;
    return false;
}

RegistryStore RegistryStore::parse(const QByteArray &bytes) {
    RegistryStore store;
    Key *key = nullptr;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            QStringList parts;
            // A header's parts are decoded one by one and empty ones dropped, so a doubled
            // separator adds no part; a header with no parts leaves key null and the value lines
            // under it are skipped.
            for (const QByteArray &p : line.mid(1, line.size() - 2).split('\\'))
                if (!p.isEmpty())
                    parts << decode(p);
            key = parts.isEmpty() ? nullptr : &store.create(parts.join(u'\\'));
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // The type runs from the first '=' to the first ':' after it, so the data may itself hold
        // '=' and ':'.
        const qsizetype colon = eq < 0 ? -1 : line.indexOf(':', eq);
        if (!key || eq < 0 || colon < 0)
            continue; // malformed line or a value outside a key: skipped
        Value v;
        v.name = decode(line.left(eq));
        const QByteArray type = line.mid(eq + 1, colon - eq - 1);
        const QByteArray data = line.mid(colon + 1);
        if (type == "sz") {
            v.type = Type::String;
            v.data = QByteArray::fromPercentEncoding(data);
        } else if (type == "dword") {
            bool ok = false;
            const qint32 n = data.toInt(&ok);
            if (!ok)
                continue;
            v.type = Type::Integer;
            // An Integer is kept as 4 little-endian bytes: dword:-2 becomes FE FF FF FF, and
            // serialize reads that back as -2.
            v.data = QByteArray(4, '\0');
            for (int i = 0; i < 4; ++i)
                v.data[i] = char((quint32(n) >> (8 * i)) & 0xFF);
        } else if (type == "hex") {
            v.type = Type::Binary;
            v.data = QByteArray::fromHex(data);
        } else {
            continue;
        }
        // A repeated value name in a key, compared without case, replaces the earlier value in
        // place.
        if (Value *old = findValue(*key, v.name))
            *old = v;
        else
            key->values << v;
    }
    return store;
}

QByteArray RegistryStore::serialize() const {
    // The first line is a comment, which parse skips.
    QByteArray out("; palven key store\n");
    for (const Key &key : keys_) {
        QStringList parts = splitPath(key.path);
        QByteArray header;
        for (const QString &p : parts)
            header += (header.isEmpty() ? QByteArray() : QByteArray("\\")) + encode(p, true);
        out += '[' + header + "]\n";
        for (const Value &v : key.values) {
            out += encode(v.name, true) + '=';
            switch (v.type) {
            case Type::String:
                out += "sz:" + encode(QString::fromUtf8(v.data), false);
                break;
            case Type::Integer: {
                quint32 n = 0;
                // Data shorter than 4 bytes leaves the high bytes 0.
                for (int i = 0; i < 4 && i < v.data.size(); ++i)
                    n |= quint32(uchar(v.data[i])) << (8 * i);
                out += "dword:" + QByteArray::number(qint32(n));
                break;
            }
            case Type::Binary:
                out += "hex:" + v.data.toHex();
                break;
            }
            out += '\n';
        }
    }
    return out;
}

bool RegistryStore::exists(const QString &path) const {
    // A path of a single part, a root, counts as existing even when no key for it is stored.
    return splitPath(path).size() == 1 || find(path) != nullptr;
}

RegistryStore::Key *RegistryStore::find(const QString &path) {
    auto it = keys_.find(lookup(splitPath(path).join(u'\\')));
    return it == keys_.end() ? nullptr : &it.value();
}

const RegistryStore::Key *RegistryStore::find(const QString &path) const {
    auto it = keys_.constFind(lookup(splitPath(path).join(u'\\')));
    return it == keys_.constEnd() ? nullptr : &it.value();
}

RegistryStore::Key &RegistryStore::create(const QString &path) {
    const QStringList parts = splitPath(path);
    QString sofar = parts.value(0);
    Key *key = nullptr;
    // Every ancestor below the root is created on the way: A\B\C makes A\B and A\B\C and returns
    // the last, while the root A alone is not stored.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        sofar += u'\\' + parts[i];
        auto it = keys_.find(lookup(sofar));
        if (it == keys_.end())
            it = keys_.insert(lookup(sofar), Key{sofar, {}});
        key = &it.value();
    }
    if (!key) { // a root alone: kept as a key of its own so callers get a value holder
        auto it = keys_.find(lookup(sofar));
        if (it == keys_.end())
            it = keys_.insert(lookup(sofar), Key{sofar, {}});
        key = &it.value();
    }
    return *key;
}

bool RegistryStore::remove(const QString &path) {
    const QString norm = lookup(splitPath(path).join(u'\\'));
    // Paths of fewer than two parts and unknown keys are refused; the prefix ends with the
    // separator, so removing A\B takes A\B\C but not A\BC.
    if (splitPath(norm).size() < 2 || !keys_.contains(norm))
        return false;
    const QString prefix = norm + u'\\';
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it.key() == norm || it.key().startsWith(prefix))
            it = keys_.erase(it);
        else
            ++it;
    }
    return true;
}

QStringList RegistryStore::subkeys(const QString &path) const {
    const QString norm = lookup(splitPath(path).join(u'\\'));
    QStringList names;
    for (const Key &key : keys_) {
        // Only direct children match, since a key's parent is its path up to the last separator;
        // the names come back sorted without regard to case.
        if (lookup(parentOf(key.path)) == norm)
            names << key.path.mid(key.path.lastIndexOf(u'\\') + 1);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

const RegistryStore::Value *RegistryStore::findValue(const Key &key, const QString &name) {
    for (const Value &v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

RegistryStore::Value *RegistryStore::findValue(Key &key, const QString &name) {
    for (Value &v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}
