#pragma once
// The size and date columns of the program's file dialogs in the program's
// locale. Qt's file system model writes them in the system's locale, so that
// under LANG=C a Chinese dialog listed "2 bytes" and "14 Dec 2026"; this
// proxy writes them as the program's default locale does and passes every
// other value on.

#include <QIdentityProxyModel>

class QFileDialog;

class FileDialogColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Puts the columns into a file dialog (which owns them).
    static void Install(QFileDialog &dialog);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
