#pragma once
// A two-column grid of name=value rows, as the property editor shows a
// project's property list: the key column is read-only, the value column is
// edited in place with an editor that opens on the current cell; a row may
// carry the pick-list edit style with a value list to choose from (the text
// can still be typed). Rows are numbered from 0; the column titles stand in
// the header, not in a row.
//
// The grid reports the row the user leaves (rowLeft), leaving the grid for
// another control of the same window (exited) and Enter (enterPressed); rows
// added, removed or cleared by code report nothing.

#include <QStringList>
#include <QTableWidget>

class PickListDelegate;

class TValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent = nullptr);
    ~TValueListEditor() override;

    int PropertyCount() const { return rowCount(); }
    QString Key(int row) const;
    void SetKey(int row, const QString &key);
    QString Value(int row) const;
    void SetValue(int row, const QString &value);

    // Appends a row (no pick list) and returns its index.
    int AppendRow(const QString &key, const QString &value);
    void DeleteRow(int row);
    void ClearRows();

    // The pick-list edit style and the row's value list.
    bool IsPickList(int row) const;
    QStringList PickList(int row) const;
    // Sets the value list and gives the row the pick-list style.
    void SetPickList(int row, const QStringList &values);

    // The rows as name=value lines, in row order.
    QStringList Strings() const;
    // The first row of that key (letter case ignored), -1 when none.
    int FindRow(const QString &key) const;

    // Writes the text of an editor still open into its cell.
    void CommitEditor();

signals:
    void rowLeft(int row);
    void exited();
    void enterPressed();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    QTableWidgetItem *cell(int row, int column) const;

    PickListDelegate *delegate_ = nullptr;
    int quiet_ = 0; // structural changes by code under way
};
