/*
 * Round-trips a workbook through a file so that a separate control can print only what is
 * selected. Write saves the source with a password and closes it, and Read opens the file into
 * another control. PreviewSelectedCells chains the two, hides and blanks every cell of the copy,
 * then shows only the cells selected in the source and previews the current sheet. Each step
 * answers an empty text on success or a message.
 */
#include "WorkbookCopy.h"

#include "CllCodec.h"
#include "TCell.h"

#include <memory>

namespace WorkbookCopy {

namespace {

constexpr int White = 0xFFFFFF;
constexpr int NoBorder = 1;

} // namespace

QString Write(TCell *source, const QString &password, const QString &file) {
    source->SetFilePassword(password);
    const int result = source->SaveFile(file, 0);
    source->closefile();
    // SaveFile answers a positive number on success.
    if (result > 0)
        return QString();
    // 0: the control keeps the empty workbook of a failed open from being written.
    return result == 0 ? QStringLiteral("工作表没有正常打开") : CllCodec::resultText(result);
}

QString Read(TCell *target, const QString &file, const QString &password) {
    const int result = target->OpenFile(file, password);
    target->closefile();
    return result == CllCodec::Ok ? QString() : CllCodec::resultText(result);
}

QString PreviewSelectedCells(TCell *source, const QString &password, const QString &file) {
    QString failure = Write(source, password, file);
    if (!failure.isEmpty())
        return failure;
    auto copy = std::make_unique<TCell>();
    failure = Read(copy.get(), file, password);
    if (!failure.isEmpty())
        return failure;

    const int sheet = source->GetCurSheet();
    copy->SetCurSheet(sheet);
    copy->SetPrintTitle(source->GetPrintTitle());
    copy->SetRdonlyCellColor(White);
    // Cells take a palette index rather than an RGB value, so white is looked up once before the
    // loop.
    const int white = copy->FindColorIndex(White, 1);
    for (int c = 0; c < copy->GetCols(sheet); ++c)
        for (int r = 0; r < copy->GetRows(sheet); ++r) {
            copy->SetCellPrintHide(c, r, sheet, 1);
            for (int side = 0; side < 4; ++side)
                copy->SetCellBorder(c, r, sheet, side, NoBorder);
            copy->SetCellBackColor(c, r, sheet, white);
        }
    int c = 0, r = 0;
    // The walk goes on while the source answers 0. The filled column and row are used unchanged in
    // the copy.
    for (int more = source->GetFirstSelectedCell(c, r); more == 0; more = source->GetNextSelectedCell(c, r))
        copy->SetCellPrintHide(c, r, sheet, 0);
    copy->PrintPreview(0, sheet);
    return QString();
}

} // namespace WorkbookCopy
