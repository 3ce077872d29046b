/*
 * Builds shared inputs for the workbook tests. writePicture renders a solid-colour QImage, saves
 * it under dir and returns the path. fillAllFeatures drives a TCell through its public setters to
 * fill two sheets with text, numbers, a formula, notes, fonts, colours, borders, merges, pictures
 * and print and view settings, first writing its pictures into dir. modelBytes encodes a workbook
 * so that two models compare byte for byte.
 */
#include "CellFixture.h"

#include "CllCodec.h"
#include "TCell.h"

#include <QDir>
#include <QImage>

namespace CellFixture {

QString writePicture(const QString &dir, const QString &name, int w, int h, unsigned rgb, const char *format) {
    QImage img(w, h, QImage::Format_RGB32);
    // QColor::fromRgb reads 0xRRGGBB, so 0xFF0000 fills red; the result of save is not checked,
    // and the path is returned either way.
    img.fill(QColor::fromRgb(rgb));
    const QString path = QDir(dir).filePath(name);
    img.save(path, format);
    return path;
}

void fillAllFeatures(TCell &t, const QString &dir) {
    t.SetSheetLabel(0, QStringLiteral("第1页"));
    t.S(1, 1, 0, QStringLiteral("检验批质量验收记录"));
    t.S(2, 2, 0, QStringLiteral("第一行\r\n第二行"));
    t.D(2, 3, 0, 3.25);
    t.D(2, 4, 0, -7);
    // Column B, rows 2 to 4, holds the text cell, 3.25 and -7; the round trip reads the result
    // back as -7.5, that is (3.25 - 7) * 2 with the text counting as nothing.
    t.S(2, 5, 0, QStringLiteral("=SUM(B2:B4)*2"));
    t.SetCellNote(3, 3, 0, QStringLiteral("Type=工程名称\r\nLocked=true"));
    t.SetCellInput(1, 1, 0, 5);
    t.SetCellType(4, 4, 0, 4);
    t.S(4, 4, 0, QStringLiteral("1"));
    t.SetCellType(5, 5, 0, 3);
    t.SetDroplistCell(5, 5, 0, QStringLiteral("合格\r\n不合格"), 2);
    const int hei = t.FindFontIndex(QStringLiteral("黑体"), 1);
    t.SetCellFont(1, 1, 0, hei);
    t.SetCellFontSize(1, 1, 0, 14);
    t.SetCellFontStyle(1, 1, 0, 2 | 8);
    t.SetCellTextColor(2, 3, 0, t.FindColorIndex(0x0000FF, 1));
    t.SetCellBackColor(2, 4, 0, t.FindColorIndex(0xEEEEEE, 1));
    t.SetCellAlign(1, 1, 0, 4 | 32);
    t.SetCellTextStyle(2, 2, 0, 2);
    t.SetCellTextOrientation(6, 2, 0, 2);
    t.SetCellBorder(2, 2, 0, 0, 2);
    t.SetCellBorder(2, 2, 0, 3, 4);
    t.DrawGridLine(3, 6, 4, 7, 1, 3, 0x00FF00);
    t.DrawGridLine(6, 6, 6, 6, 6, 2, -1);
    t.MergeCells(1, 1, 4, 1);
    t.MergeCells(6, 2, 6, 4);
    t.SetRowHeight(1, 40, 1, 0);
    t.SetColWidth(1, 120, 2, 0);
    const int png = t.AddImage(writePicture(dir, QStringLiteral("mark.png"), 8, 6, 0xFF0000, "PNG"));
    const int bmp = t.AddImage(writePicture(dir, QStringLiteral("mark.bmp"), 5, 5, 0x0000FF, "BMP"));
    t.SetCellImage(3, 8, 0, png, 1 | 2, 2, 3);
    t.SetCellImage(4, 8, 0, bmp, 0, 1, 1);
    t.PrintSetMargin(150, 250, 180, 120);
    t.PrintSetScale(0.85);
    t.PrintSetPaper(9);
    t.PrintSetPrintCopies(2);
    t.PrintSetAlign(1, 0);
    t.PrintSetSheetOpt(1);
    t.PrintPageBreak(0);
    t.SetRowPageBreak(5, 1);
    t.SetCellPrintHide(2, 3, 0, 1);
    t.SetScreenScale(0, 1.25);
    t.ShowTopLabel(0, 0);
    t.ShowSideLabel(0, 0);

    t.InsertSheet(1, 1);
    t.SetSheetLabel(1, QStringLiteral("附表"));
    t.S(1, 1, 1, QStringLiteral("附表内容"));
    t.SetCellImage(2, 2, 1, png, 4, 0, 0);
    t.ShowSheetLabel(0, 1);
    t.InsertRow(t.GetRows(1), 5, 1);
    t.InsertCol(t.GetCols(1), 2, 1);
    t.SetWorkbookReadonly(1);
}

// Encodes the bare payload without the file header, compression or encryption, so models saved
// with or without a password compare equal.
QByteArray modelBytes(const TCell &t) { return CllCodec::encodePayload(t.workbook()); }

} // namespace CellFixture
