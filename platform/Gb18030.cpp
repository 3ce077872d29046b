/*
 * Converts between UTF-8 and GB18030 bytes through iconv, with one converter per direction opened
 * on first use and shared by all callers under its mutex. encode and decode both go through run,
 * which resets the converter, converts into a buffer that doubles when full, and puts a
 * replacement in for each byte it cannot convert. byteLength measures text by encoding it, and
 * leftBytes adds characters one at a time while the count fits.
 */
#include "Gb18030.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

// iconv descriptors are not thread-safe; one converter of each direction is
// kept and guarded.
struct Converter {
    iconv_t cd;
    std::mutex lock;
    Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

Converter &encoder() {
    static Converter c("GB18030", "UTF-8");
    return c;
}

Converter &decoder() {
    static Converter c("UTF-8", "GB18030");
    return c;
}

// Runs iconv over input; an invalid or incomplete sequence is replaced by
// `replacement` and skipped one byte at a time.
QByteArray run(Converter &c, const QByteArray &input, const QByteArray &replacement) {
    QByteArray out;
    if (input.isEmpty())
        return out;
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.cd == reinterpret_cast<iconv_t>(-1))
        return input; // no converter on this system: pass bytes through
    // The converter is shared, so any shift state left by an earlier call is cleared before this
    // input starts.
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    // This is only a first guess at the size; each E2BIG below doubles the buffer.
    out.resize(input.size() * 4 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        size_t r = iconv(c.cd, &in, &inLeft, &dst, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            // The offset, not the pointer, survives the resize, which may move the buffer.
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: replace one byte and go on.
        if (outLeft < static_cast<size_t>(replacement.size()) + 1) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        memcpy(dst, replacement.constData(), static_cast<size_t>(replacement.size()));
        dst += replacement.size();
        outLeft -= static_cast<size_t>(replacement.size());
        // One byte is skipped per replacement, and the state is reset so that the next valid
        // sequence starts cleanly.
        ++in;
        --inLeft;
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    return out;
}

} // namespace

namespace Gb18030 {

QByteArray encode(const QString &text) {
    return run(encoder(), text.toUtf8(), QByteArray("?"));
}

QString decode(const QByteArray &bytes) {
    return QString::fromUtf8(run(decoder(), bytes, QByteArray("\xEF\xBF\xBD")));
}

int byteLength(const QString &text) {
    return static_cast<int>(encode(text).size());
}

QString leftBytes(const QString &text, int maxBytes) {
    if (maxBytes <= 0)
        return QString();
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured as one character so its bytes are never split; e.g. "a中b"
        // with maxBytes 3 counts 1, then 3, then stops before b (4 > 3) and gives "a中".
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int b = byteLength(text.mid(i, len));
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        i += len;
    }
    return text.left(i);
}

} // namespace Gb18030
