/*
 * A translator that answers just three file-dialog texts, matched exactly by context and source.
 * For anything else it returns an empty string, which Qt treats as untranslated.
 */
#include "MissingQtTexts.h"

#include <cstring>

QString MissingQtTexts::translate(const char *context, const char *sourceText, const char *, int) const {
    static const struct {
        const char *context, *source, *chinese;
    } texts[] = {
        {"QAbstractFileIconProvider", "Folder", "文件夹"},
        {"QAbstractFileIconProvider", "File Folder", "文件夹"},
        {"QAbstractFileIconProvider", "Drive", "驱动器"},
    };
    // Qt may pass null here, and strcmp must not be given null.
    if (!context || !sourceText)
        return QString();
    for (const auto &t : texts)
        if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
            return QString::fromUtf8(t.chinese);
    return QString();
}
