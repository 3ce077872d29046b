/*
 * Implements a registry-style key and value store on top of RegistryStore. Each read loads a fresh
 * RegistryStore, and each change goes through RegistryStore::update with a lambda that edits the
 * store and returns whether there is anything to write. A TRegistry keeps a root, the path of the
 * open key and a read-only flag, and relative key names are resolved against that open key. Value
 * reads and writes need a key opened first. Strings are stored as UTF-8 and integers as 4
 * little-endian bytes; floats and date-times are 8-byte little-endian binary. Typed reads raise
 * ERegistryException for a missing value or one of another type.
 */
#include "TRegistry.h"

#include "DateTimeNumber.h"
#include "RegistryStore.h"

#include <cstring>

namespace {

// Any root other than the two listed cases also yields the HKEY_CURRENT_USER name, so unlisted
// roots share that subtree.
QString rootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_CURRENT_USER:
        break;
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

// Empty segments are dropped, so "\\Software\\\\App\\" becomes "Software\\App", with no leading,
// trailing or doubled backslash.
QString normalise(const QString &path) {
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// The bytes are written least significant first whatever the host order, so 1.0 (bits
// 0x3FF0000000000000) becomes 00 00 00 00 00 00 F0 3F.
QByteArray doubleBytes(double v) {
    QByteArray b(8, '\0');
    quint64 bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

// Reads exactly 8 bytes, so callers must check the size first, as ReadFloat does.
double bytesDouble(const QByteArray &b) {
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(uchar(b[i])) << (8 * i);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The int must be a RegistryStore::Type value cast to int, as every caller in this file passes.
RegistryStore::Type storeType(int type) {
    return static_cast<RegistryStore::Type>(type);
}

} // namespace

TRegistry::TRegistry(HKEY rootKey) : root_(rootKey) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY rootKey) {
    CloseKey();
    root_ = rootKey;
}

// The path below the root that key names: from the root for "\..." or when
// no key is open, else below the open key.
QString TRegistry::resolve(const QString &key) const {
    const QString rel = normalise(key);
    // The leading-backslash test uses the raw key, because normalise strips it. With
    // "Software\\App" open, "Sub" gives "Software\\App\\Sub", while "\\Sub" gives "Sub".
    if (key.startsWith(u'\\') || !open_ || path_.isEmpty())
        return rel;
    return rel.isEmpty() ? path_ : path_ + u'\\' + rel;
}

// An empty relative path names the root itself.
QString TRegistry::fullPath(const QString &relative) const {
    return relative.isEmpty() ? rootName(root_) : rootName(root_) + u'\\' + relative;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate) {
    const QString path = resolve(key);
    // The previous key is closed only after the target is found or created, so a failed open
    // leaves the earlier key open.
    if (!RegistryStore::load().exists(fullPath(path))) {
        if (!canCreate)
            return false;
        lastError_.clear();
        if (!RegistryStore::update(
                [&](RegistryStore &s) {
                    s.create(fullPath(path));
                    return true;
                },
                &lastError_))
            return false;
    }
    CloseKey();
    path_ = path;
    open_ = true;
    // A key opened this way is always writable, even if it already existed.
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key) {
    const QString path = resolve(key);
    if (!RegistryStore::load().exists(fullPath(path)))
        return false;
    CloseKey();
    path_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

bool TRegistry::CreateKey(const QString &key) {
    // Unlike OpenKey, this leaves the open key and its path unchanged.
    const QString path = resolve(key);
    lastError_.clear();
    return RegistryStore::update(
        [&](RegistryStore &s) {
            if (s.exists(fullPath(path)))
                return false; // nothing to write
            s.create(fullPath(path));
            return true;
        },
        &lastError_);
}

void TRegistry::CloseKey() {
    open_ = false;
    readOnly_ = false;
    path_.clear();
}

bool TRegistry::KeyExists(const QString &key) const {
    return RegistryStore::load().exists(fullPath(resolve(key)));
}

bool TRegistry::DeleteKey(const QString &key) {
    // The full path is computed before the update so that the lambda only looks it up.
    const QString path = fullPath(resolve(key));
    bool removed = false;
    lastError_.clear();
    const bool ok = RegistryStore::update(
        [&](RegistryStore &s) {
            removed = s.remove(path);
            return removed;
        },
        &lastError_);
    // Returns false both when the key was absent and when the write failed.
    return ok && removed;
}

bool TRegistry::HasSubKeys() const {
    // Gives false when no key is open.
    return open_ && !RegistryStore::load().subkeys(fullPath(path_)).isEmpty();
}

void TRegistry::GetKeyNames(QStringList &strings) const {
    strings.clear();
    if (open_)
        strings = RegistryStore::load().subkeys(fullPath(path_));
}

void TRegistry::GetValueNames(QStringList &strings) const {
    strings.clear();
    if (!open_)
        return;
    const RegistryStore store = RegistryStore::load();
    // A missing key leaves the list empty.
    if (const RegistryStore::Key *k = store.find(fullPath(path_)))
        for (const RegistryStore::Value &v : k->values)
            strings << v.name;
}

bool TRegistry::ValueExists(const QString &name) const {
    // This is false whenever no key is open, because GetDataType then gives rdUnknown.
    return GetDataType(name) != rdUnknown;
}

bool TRegistry::DeleteValue(const QString &name) {
    // A read-only or closed key is refused without touching the store.
    if (!open_ || readOnly_)
        return false;
    const QString path = fullPath(path_);
    bool removed = false;
    lastError_.clear();
    const bool ok = RegistryStore::update(
        [&](RegistryStore &s) {
            RegistryStore::Key *k = s.find(path);
            if (!k)
                return false;
            for (qsizetype i = 0; i < k->values.size(); ++i) {
                // Names are matched without regard to case, and only the first match is removed.
                if (k->values[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                    k->values.removeAt(i);
                    removed = true;
                    return true;
                }
            }
            return false;
        },
        &lastError_);
    return ok && removed;
}

TRegDataType TRegistry::GetDataType(const QString &name) const {
    if (!open_)
        return rdUnknown;
    const RegistryStore store = RegistryStore::load();
    const RegistryStore::Key *k = store.find(fullPath(path_));
    const RegistryStore::Value *v = k ? RegistryStore::findValue(*k, name) : nullptr;
    if (!v)
        return rdUnknown;
    switch (v->type) {
    case RegistryStore::Type::String:
        return rdString;
    case RegistryStore::Type::Integer:
        return rdInteger;
    case RegistryStore::Type::Binary:
        return rdBinary;
    }
    return rdUnknown;
}

int TRegistry::GetDataSize(const QString &name) const {
    if (!open_)
        return -1;
    const RegistryStore store = RegistryStore::load();
    const RegistryStore::Key *k = store.find(fullPath(path_));
    const RegistryStore::Value *v = k ? RegistryStore::findValue(*k, name) : nullptr;
    if (!v)
        return -1;
    if (v->type == RegistryStore::Type::String)
        return int(QString::fromUtf8(v->data).size() + 1) * 2;
    return int(v->data.size());
}

// The data of a value of the given type; raises for a missing value or one
// of another type.
QByteArray TRegistry::readTyped(const QString &name, int type) const {
    const RegistryStore store = RegistryStore::load();
    // With no key open, this raises the same error as a missing value.
    const RegistryStore::Key *k = open_ ? store.find(fullPath(path_)) : nullptr;
    const RegistryStore::Value *v = k ? RegistryStore::findValue(*k, name) : nullptr;
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != storeType(type))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->data;
}

void TRegistry::write(const QString &name, int type, const QByteArray &data) {
    const QString failed = QStringLiteral("不能保存“%1”。").arg(name);
    if (!open_ || readOnly_)
        throw ERegistryException(failed);
    const QString path = fullPath(path_);
    bool found = true;
    QString error;
    const bool ok = RegistryStore::update(
        [&](RegistryStore &s) {
            // When the open key is the root (empty path), the root is created in the store. Any
            // other key must already exist, or the write fails with found set to false.
            RegistryStore::Key *k = path_.isEmpty() ? &s.create(path) : s.find(path);
            if (!k) {
                found = false;
                return false;
            }
            RegistryStore::Value value{name, storeType(type), data};
            if (RegistryStore::Value *old = RegistryStore::findValue(*k, name)) {
                // An identical value returns false so that nothing is written. Because the name is
                // compared exactly, a found value whose spelling differs is rewritten under the
                // new spelling.
                if (old->type == value.type && old->data == data && old->name == name)
                    return false;
                *old = value;
            } else {
                k->values << value;
            }
            return true;
        },
        &error);
    // lastError_ is replaced even when the write succeeds, so an earlier error is cleared.
    lastError_ = error;
    if (!ok || !found)
        throw ERegistryException(error.isEmpty() ? failed : failed + error);
}

QString TRegistry::ReadString(const QString &name) const {
    // A missing value gives an empty string, but a value of another type still raises through
    // readTyped.
    if (GetDataType(name) == rdUnknown)
        return QString();
    return QString::fromUtf8(readTyped(name, int(RegistryStore::Type::String)));
}

void TRegistry::WriteString(const QString &name, const QString &value) {
    write(name, int(RegistryStore::Type::String), value.toUtf8());
}

int TRegistry::ReadInteger(const QString &name) const {
    const QByteArray b = readTyped(name, int(RegistryStore::Type::Integer));
    quint32 n = 0;
    // Fewer than 4 bytes are accepted, and the missing high bytes count as zero, so the bytes 2C
    // 01 read as 300.
    for (int i = 0; i < 4 && i < b.size(); ++i)
        n |= quint32(uchar(b[i])) << (8 * i);
    return int(n);
}

void TRegistry::WriteInteger(const QString &name, int value) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    write(name, int(RegistryStore::Type::Integer), b);
}

// Unlike ReadString, a missing value raises here, because ReadInteger calls readTyped directly.
bool TRegistry::ReadBool(const QString &name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const QString &name) const {
    const QByteArray b = readTyped(name, int(RegistryStore::Type::Binary));
    // Binary data of any other length raises the same type error as a wrong type.
    if (b.size() != 8)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return bytesDouble(b);
}

void TRegistry::WriteFloat(const QString &name, double value) {
    write(name, int(RegistryStore::Type::Binary), doubleBytes(value));
}

QDateTime TRegistry::ReadDateTime(const QString &name) const {
    const QDateTime dt = DateTimeNumber::toDateTime(ReadFloat(name));
    // A number that DateTimeNumber cannot turn into a valid date-time is reported as a type error.
    if (!dt.isValid())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return dt;
}

void TRegistry::WriteDateTime(const QString &name, const QDateTime &value) {
    WriteFloat(name, DateTimeNumber::fromDateTime(value));
}

QByteArray TRegistry::ReadBinaryData(const QString &name) const {
    return readTyped(name, int(RegistryStore::Type::Binary));
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &data) {
    write(name, int(RegistryStore::Type::Binary), data);
}

QString TRegistry::FileName() { return RegistryStore::fileName(); }
