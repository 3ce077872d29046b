/*
 * Loops on the save dialog until the chosen path is neither claimed by the taken callback nor
 * read-only. Each refusal shows an error box, and the refused path is proposed the next time.
 */
#include "ProjectTarget.h"

#include "FileServices.h"
#include "Modal.h"
#include "Utility.h"

namespace ProjectTarget {

QString Ask(QWidget *parent, const QString &title, QString proposed, const std::function<bool(const QString &)> &taken,
            const std::function<QString(const QString &)> &adjust) {
    for (;;) {
        QString path = Modal::getSaveFileName(parent, title, proposed,
                                              QStringLiteral("资料管理工程文件(*.kpj)|*.kpj|所有文件(*.*)|*.*"),
                                              QStringLiteral("kpj"), true);
        if (path.isEmpty())
            return QString();
        if (adjust)
            path = adjust(path);
        // With no taken callback nothing is claimed; a claimed path is reported as belonging to
        // another project even when it is also read-only.
        const bool held = taken && taken(path);
        if (!held && !FileServices::IsReadOnlyFile(path))
            return path;
        ShowMessageBox(QStringLiteral("错误"),
                       (held ? QStringLiteral("文件“%1”属于另一个打开的工程，请指定其他文件名。")
                             : QStringLiteral("文件“%1”是只读文件，请指定其他文件名。"))
                           .arg(path),
                       mkError, mbOK);
        proposed = path;
    }
}

} // namespace ProjectTarget
