#pragma once
// The size and date columns of the program's file dialogs in the program's
// locale. Qt's file system model writes them in the system's locale, so that
// under LANG=C a Chinese dialog listed "2 bytes" and "14 Dec 2026"; this
// proxy writes them as the program's default locale does. The type column
// names the program's own files ("资料管理工程文件" for a .kpj, which the
// system calls 未知) and the types the dialog's filters describe; every
// other value passes on.

#include <QHash>
#include <QIdentityProxyModel>

class QFileDialog;

class FileDialogColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Puts the columns into a file dialog (which owns them), with the type
    // names its name filters give ("工作表文件(*.kwt)"), and gives the size,
    // type and date columns room for their texts.
    static void Install(QFileDialog &dialog);

    // The type name of a file suffix (any case) among the program's own
    // files; empty for another.
    static QString ProgramFileType(const QString &suffix);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The size column is headed 大小, as the system's own dialogs head it.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> filterTypes_; // suffix (lower case) -> type name
};
