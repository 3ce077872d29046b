#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

// libjpeg's error manager extended with the jump back into run().
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Everything one decoding owns. It lives in decode()'s frame, outside the
// part that libjpeg may jump out of, so no destructor is ever skipped.
struct JpegJob {
    ErrorManager err{};
    jpeg_decompress_struct cinfo{};
    bool created = false;
    QImage image;
    std::vector<JSAMPLE> row;
    QString error;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed; a premature end of the data marks the picture
// as damaged (libjpeg would pad it with grey).
void onMessage(j_common_ptr cinfo, int level) {
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->truncated = true;
}

// Converts one CMYK scan line (Adobe's inverted form when inverted) to RGB.
void cmykToRgb(const JSAMPLE *in, QRgb *out, int w, bool inverted) {
    for (int x = 0; x < w; ++x, in += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// The libjpeg part. Holds no object with a destructor: a libjpeg error jumps
// back to the setjmp here and returns false.
bool run(JpegJob *job, const QByteArray *bytes) {
    if (setjmp(job->err.jump)) {
        job->error = QString::fromLatin1(job->err.message);
        return false;
    }
    job->created = true;
    jpeg_create_decompress(&job->cinfo);
    job->cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&job->cinfo, reinterpret_cast<const unsigned char *>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(&job->cinfo, TRUE);
    if (qint64(job->cinfo.image_width) * qint64(job->cinfo.image_height) > JpegDecoder::kMaxPixels) {
        job->error = QStringLiteral("JPEG picture too large");
        return false;
    }
    const J_COLOR_SPACE space = job->cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    const bool gray = space == JCS_GRAYSCALE;
    job->cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&job->cinfo);
    const int w = int(job->cinfo.output_width), h = int(job->cinfo.output_height);
    job->image = QImage(w, h, gray ? QImage::Format_Grayscale8 : cmyk ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (job->image.isNull()) {
        job->error = QStringLiteral("JPEG picture too large");
        return false;
    }
    const bool inverted = cmyk && job->cinfo.saw_Adobe_marker;
    job->row.resize(size_t(w) * size_t(job->cinfo.output_components));
    while (job->cinfo.output_scanline < job->cinfo.output_height && !job->err.truncated) {
        const int y = int(job->cinfo.output_scanline);
        JSAMPROW rows[1] = {cmyk ? job->row.data() : job->image.scanLine(y)};
        if (jpeg_read_scanlines(&job->cinfo, rows, 1) != 1)
            break;
        if (cmyk)
            cmykToRgb(job->row.data(), reinterpret_cast<QRgb *>(job->image.scanLine(y)), w, inverted);
    }
    if (job->err.truncated || job->cinfo.output_scanline < job->cinfo.output_height) {
        job->error = QStringLiteral("JPEG data ends early");
        return false;
    }
    jpeg_finish_decompress(&job->cinfo);
    return !job->err.truncated;
}

} // namespace

QImage JpegDecoder::decode(const QByteArray &bytes, QString *error) {
    JpegJob job;
    job.cinfo.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = onError;
    job.err.base.emit_message = onMessage;
    bool ok = bytes.size() >= 4 && run(&job, &bytes);
    if (bytes.size() < 4)
        job.error = QStringLiteral("not a JPEG picture");
    if (job.created)
        jpeg_destroy_decompress(&job.cinfo);
    if (!ok) {
        if (error)
            *error = job.error.isEmpty() ? QStringLiteral("damaged JPEG picture") : job.error;
        return QImage();
    }
    if (error)
        error->clear();
    return job.image;
}
