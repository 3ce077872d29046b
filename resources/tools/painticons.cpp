// Paints the shell's menu and toolbar pictures (resources/icons/*.png) from
// simple shapes. Not part of the build: run it by hand after changing a
// picture, and commit the PNG files it writes.
//
//   g++ -std=c++20 -fPIC painticons.cpp $(pkg-config --cflags --libs Qt6Gui) -o painticons
//   QT_QPA_PLATFORM=offscreen ./painticons ../icons

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace {

// Shared palette. Each colour is given as red, green and blue channels in hex, and the helpers and
// pictures below reuse these so the set looks consistent.
const QColor Ink(0x33, 0x3a, 0x44);
const QColor Blue(0x2f, 0x6f, 0xc4);
const QColor Green(0x2e, 0x9a, 0x4f);
const QColor Red(0xc8, 0x3a, 0x32);
const QColor Yellow(0xf2, 0xc0, 0x3c);
const QColor Paper(0xfb, 0xfb, 0xf7);

// Round caps and joins soften line ends and corners. Widths are in the 32-unit drawing space, so
// the default 2 becomes 4 pixels once main scales the painter by two.
QPen pen(const QColor &c, qreal w = 2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Outlines a sheet whose top-right corner is cut diagonally from (20,3) to (26,9). It leaves the
// Ink pen and the fill brush set on the painter, so callers that draw more afterwards set their
// own pen or brush first.
void page(QPainter &p, const QColor &fill = Paper) {
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.setPen(pen(Ink, 1.5));
    p.setBrush(fill);
    p.drawPath(path);
    // These two strokes draw the folded flap: down from the cut's start, then across to its end,
    // closing a small triangle with the diagonal.
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

// Draws one horizontal stroke from x0 to x1 at each y in ys. For example, lines(p, 10, 22, {12,
// 16}) gives two 12-unit rules at heights 12 and 16. Only the pen changes; the brush is left as it
// was.
void lines(QPainter &p, int x0, int x1, std::initializer_list<int> ys, const QColor &c = Ink) {
    p.setPen(pen(c, 1.5));
    for (int y : ys)
        p.drawLine(x0, y, x1, y);
}

// Outlines a folder whose tab runs from x 3 to 12 at height 8 and slopes down to the body top at
// height 11. Like page, it leaves its pen and brush in force for the caller.
void folder(QPainter &p, const QColor &fill) {
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(12, 8);
    path.lineTo(14, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 26);
    path.lineTo(3, 26);
    path.closeSubpath();
    p.setPen(pen(Ink, 1.5));
    p.setBrush(fill);
    p.drawPath(path);
}

// Layers a floppy disk: the body first, then the shutter, its dark slot and the label. Each shape
// is painted over the previous ones, so the order of these calls decides what shows. The brush is
// left as Paper.
void disk(QPainter &p, const QColor &body) {
    p.setPen(pen(Ink, 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(Ink);
    p.drawRect(QRectF(18, 6, 3, 5));
    p.setBrush(Paper);
    p.drawRect(QRectF(8, 18, 16, 10));
}

// Centres the text in a 32 by 28 box so the bottom strip stays free for the underline at height
// 29. The glyph shape depends on which serif font the machine can match, and the font stays set on
// the painter.
void letter(QPainter &p, const QString &text, bool bold, bool italic, bool underline, const QColor &c = Ink) {
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(24);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 32, 28), Qt::AlignCenter, text);
    if (underline)
        lines(p, 8, 24, {29}, c);
}

// Draws the shaft, then builds the head from a line pointing back from the tip: two 7-unit copies
// turned 30 degrees either way. For from (6,16) to (26,16), the back line has angle 180, so the
// barbs at 210 and 150 degrees end near (19.9,19.5) and (19.9,12.5). The head keeps the same
// length however long the shaft is.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal w = 2.5) {
    p.setPen(pen(c, w));
    p.drawLine(from, to);
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(7);
    a.setAngle(line.angle() + 30);
    QLineF b = line;
    b.setLength(7);
    b.setAngle(line.angle() - 30);
    p.drawLine(a);
    p.drawLine(b);
}

// Draws a hollow 22-unit square split into four cells at 16. The brush is cleared so an earlier
// fill does not paint the square, and style lets callers dot the lines.
void grid(QPainter &p, const QColor &c, Qt::PenStyle style = Qt::SolidLine) {
    QPen g = pen(c, 1.5);
    g.setStyle(style);
    p.setPen(g);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 5, 22, 22));
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
}

// where picks the side: 0 means left or top, 1 centre or middle, and any other value right or
// bottom.
void align(QPainter &p, bool horizontal, int where) {
    p.setPen(pen(Ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 24, 24));
    p.setPen(pen(Blue, 2.5));
    if (horizontal) {
        const int widths[] = {14, 10, 14};
        for (int i = 0; i < 3; ++i) {
            const int w = widths[i];
            // Centred bars straddle x 16, so width 10 runs from 11 to 21. Right-aligned bars end
            // at 25, so width 14 starts at 11.
            const int x = where == 0 ? 7 : where == 1 ? 16 - w / 2 : 25 - w;
            p.drawLine(x, 10 + i * 6, x + w, 10 + i * 6);
        }
    } else {
        // Draws two bars 5 units apart, starting at 8, 13 or 18. The bottom pair sits at 18 and
        // 23, inside the 4 to 28 frame.
        const int y0 = where == 0 ? 8 : where == 1 ? 13 : 18;
        for (int i = 0; i < 2; ++i)
            p.drawLine(9, y0 + i * 5, 23, y0 + i * 5);
    }
}

// Draws a lens with a thicker handle and a blue minus bar; plus adds the vertical bar that turns
// it into a plus sign.
void magnifier(QPainter &p, bool plus) {
    p.setPen(pen(Ink, 2));
    p.setBrush(Paper);
    p.drawEllipse(QPointF(13, 13), 8, 8);
    p.setPen(pen(Ink, 3.5));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    p.setPen(pen(Blue, 2));
    p.drawLine(QPointF(9, 13), QPointF(17, 13));
    if (plus)
        p.drawLine(QPointF(13, 9), QPointF(13, 17));
}

using Painter = std::function<void(QPainter &)>;

// Maps each output file name, without ".png", to the routine that paints it. Each routine draws in
// a 32 by 32 space on a fresh painter, so pen and brush never carry over from one picture to the
// next. std::map keeps the keys sorted, and main writes the files in that order.
std::map<QString, Painter> icons() {
    std::map<QString, Painter> m;
    // The plus reaches x 29 and y 30, past the page's right and bottom edges, so it stands out
    // from the sheet.
    m["new"] = [](QPainter &p) {
        page(p);
        p.setPen(pen(Yellow, 2.5));
        p.drawLine(QPointF(24, 20), QPointF(24, 30));
        p.drawLine(QPointF(19, 25), QPointF(29, 25));
    };
    m["open"] = [](QPainter &p) {
        folder(p, Yellow);
        // The pen is still the Ink outline that folder set; only the brush changes for the lid.
        // The lid's top edge is shifted right of its bottom edge so it looks tilted.
        p.setBrush(QColor(0xf7, 0xd7, 0x7a));
        QPainterPath lid;
        lid.moveTo(7, 15);
        lid.lineTo(31, 15);
        lid.lineTo(27, 26);
        lid.lineTo(3, 26);
        lid.closeSubpath();
        p.drawPath(lid);
    };
    // save and savedoc share the disk shape and differ only in body colour.
    m["save"] = [](QPainter &p) { disk(p, Blue); };
    m["savedoc"] = [](QPainter &p) {
        disk(p, Green);
    };
    m["close"] = [](QPainter &p) {
        folder(p, QColor(0xe0, 0xe0, 0xd8));
        p.setPen(pen(Red, 3));
        p.drawLine(QPointF(17, 15), QPointF(27, 25));
        p.drawLine(QPointF(27, 15), QPointF(17, 25));
    };
    m["exit"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(QColor(0xc9, 0x8b, 0x4e));
        p.drawRect(QRectF(5, 3, 14, 26));
        p.setBrush(Ink);
        p.drawEllipse(QPointF(16, 17), 1.5, 1.5);
        // The arrow starts at the knob and runs past the door's right edge at 19.
        arrow(p, QPointF(17, 16), QPointF(30, 16), Red);
    };
    m["print"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(0x9a, 0xa3, 0xad));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 20, 14, 9));
        lines(p, 11, 21, {24, 27});
        p.setBrush(Green);
        // The pen is dropped after the brush is set, so the indicator light is a plain green dot
        // with no outline.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    };
    m["preview"] = [](QPainter &p) {
        page(p);
        lines(p, 10, 22, {12, 16});
        p.setPen(pen(Blue, 2));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawEllipse(QPointF(17, 20), 5.5, 5.5);
        p.setPen(pen(Blue, 3));
        p.drawLine(QPointF(21, 24), QPointF(27, 30));
    };
    m["excel"] = [](QPainter &p) {
        page(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // The badge starts at x 3, left of the page edge at 7, so it overlaps the sheet's left
        // side.
        p.drawRoundedRect(QRectF(3, 11, 16, 15), 2, 2);
        p.setPen(pen(Qt::white, 2.2));
        p.drawLine(QPointF(7, 15), QPointF(15, 23));
        p.drawLine(QPointF(15, 15), QPointF(7, 23));
    };
    m["undo"] = [](QPainter &p) {
        p.setPen(pen(Blue, 3));
        // The brush is cleared before the open curve is drawn; a brush would fill the area between
        // the curve and its chord.
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(8, 14);
        path.cubicTo(16, 6, 28, 10, 26, 20);
        path.cubicTo(25, 24, 22, 26, 18, 27);
        p.drawPath(path);
        p.setBrush(Blue);
        p.setPen(Qt::NoPen);
        QPolygonF head;
        // The filled triangle at the curve's start forms the arrow head, pointing up and left.
        head << QPointF(3, 8) << QPointF(12, 19) << QPointF(4, 19);
        p.drawPolygon(head);
    };
    m["copy"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 4, 15, 18));
        // The front sheet is drawn second so it covers the back one where they overlap.
        p.drawRect(QRectF(12, 10, 15, 18));
        lines(p, 15, 24, {15, 19, 23});
    };
    m["cut"] = [](QPainter &p) {
        p.setPen(pen(Ink, 2));
        p.drawLine(QPointF(10, 3), QPointF(20, 20));
        p.drawLine(QPointF(22, 3), QPointF(12, 20));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(Red, 2.5));
        p.drawEllipse(QPointF(10, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(22, 24), 4.5, 4.5);
    };
    m["paste"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(QColor(0xc9, 0x8b, 0x4e));
        p.drawRoundedRect(QRectF(4, 5, 19, 24), 2, 2);
        p.setBrush(QColor(0x9a, 0xa3, 0xad));
        p.drawRect(QRectF(9, 2, 9, 6));
        p.setBrush(Paper);
        p.drawRect(QRectF(13, 12, 15, 17));
        lines(p, 16, 25, {17, 21, 25});
    };
    m["bold"] = [](QPainter &p) { letter(p, QStringLiteral("B"), true, false, false); };
    m["italic"] = [](QPainter &p) { letter(p, QStringLiteral("I"), false, true, false); };
    m["underline"] = [](QPainter &p) { letter(p, QStringLiteral("U"), false, false, true); };
    m["backcolor"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 4, 24, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(Yellow);
        p.drawRect(QRectF(4, 23, 24, 6));
        // letter draws last, so the bold A lies over both the frame and the yellow strip.
        letter(p, QStringLiteral("A"), true, false, false);
    };
    m["wrap"] = [](QPainter &p) {
        lines(p, 4, 26, {7});
        lines(p, 4, 14, {25});
        p.setPen(pen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(4, 16);
        path.lineTo(22, 16);
        // The curve carries the line round at the right and back down to height 25; the arrow head
        // then points left along that lower line.
        path.cubicTo(30, 16, 30, 25, 22, 25);
        p.drawPath(path);
        arrow(p, QPointF(24, 25), QPointF(17, 25), Blue, 2);
    };
    // For these six pictures, horizontal layouts give left, centre and right, and vertical layouts
    // give top, middle and bottom.
    m["alignleft"] = [](QPainter &p) { align(p, true, 0); };
    m["aligncenter"] = [](QPainter &p) { align(p, true, 1); };
    m["alignright"] = [](QPainter &p) { align(p, true, 2); };
    m["aligntop"] = [](QPainter &p) { align(p, false, 0); };
    m["alignmiddle"] = [](QPainter &p) { align(p, false, 1); };
    m["alignbottom"] = [](QPainter &p) { align(p, false, 2); };
    m["gridline"] = [](QPainter &p) {
        grid(p, Ink);
        p.setPen(pen(Blue, 2.5));
        p.drawLine(QPointF(20, 28), QPointF(29, 19));
    };
    m["cleargrid"] = [](QPainter &p) {
        // The same grid as gridline, but in grey and dotted, with an eraser drawn over its lower
        // right corner.
        grid(p, QColor(0xa0, 0xa6, 0xae), Qt::DotLine);
        p.setPen(pen(Ink, 1.2));
        p.setBrush(QColor(0xf2, 0x9c, 0xa6));
        QPolygonF eraser;
        eraser << QPointF(14, 28) << QPointF(24, 18) << QPointF(30, 24) << QPointF(24, 30) << QPointF(16, 30);
        p.drawPolygon(eraser);
    };
    m["slash"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(pen(Blue, 2.5));
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
    };
    m["antislash"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(pen(Blue, 2.5));
        p.drawLine(QPointF(6, 6), QPointF(26, 26));
    };
    m["circle"] = [](QPainter &p) {
        p.setPen(pen(Red, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 11, 11);
    };
    m["triangle"] = [](QPainter &p) {
        p.setPen(pen(Red, 2.5));
        p.setBrush(Qt::NoBrush);
        QPolygonF t;
        t << QPointF(16, 4) << QPointF(28, 27) << QPointF(4, 27);
        p.drawPolygon(t);
    };
    m["correct"] = [](QPainter &p) {
        p.setPen(pen(Green, 4));
        p.drawLine(QPointF(5, 17), QPointF(13, 25));
        p.drawLine(QPointF(13, 25), QPointF(27, 7));
    };
    m["wrong"] = [](QPainter &p) {
        p.setPen(pen(Red, 4));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
    };
    // cleargraphic and clear share the red cross at the lower right; only the picture or text
    // underneath differs.
    m["cleargraphic"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawRect(QRectF(3, 5, 22, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        QPolygonF hill;
        hill << QPointF(4, 22) << QPointF(11, 13) << QPointF(17, 19) << QPointF(20, 16) << QPointF(24, 22);
        p.drawPolygon(hill);
        p.setPen(pen(Red, 3));
        p.drawLine(QPointF(18, 20), QPointF(29, 30));
        p.drawLine(QPointF(29, 20), QPointF(18, 30));
    };
    m["clear"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 5, 22, 18));
        lines(p, 6, 21, {10, 14, 18});
        p.setPen(pen(Red, 3));
        p.drawLine(QPointF(18, 20), QPointF(29, 30));
        p.drawLine(QPointF(29, 20), QPointF(18, 30));
    };
    m["zoomin"] = [](QPainter &p) { magnifier(p, true); };
    m["zoomout"] = [](QPainter &p) { magnifier(p, false); };
    m["fontup"] = [](QPainter &p) {
        letter(p, QStringLiteral("A"), true, false, false);
        // A green upward arrow sits beside the bold A; fontdown pairs a red downward arrow with a
        // lower-case a.
        arrow(p, QPointF(27, 28), QPointF(27, 6), Green, 2.5);
    };
    m["fontdown"] = [](QPainter &p) {
        letter(p, QStringLiteral("a"), false, false, false);
        arrow(p, QPointF(27, 6), QPointF(27, 28), Red, 2.5);
    };
    m["information"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Paper);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 26, 19), 4, 4);
        QPolygonF tail;
        tail << QPointF(9, 22) << QPointF(8, 29) << QPointF(15, 22);
        bubble.addPolygon(tail);
        // simplified() merges the rounded box and the tail into one outline, so no seam is stroked
        // where the tail joins the box.
        p.drawPath(bubble.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawEllipse(QPointF(16, 8.5), 1.8, 1.8);
        p.drawRoundedRect(QRectF(14.5, 12, 3, 8), 1, 1);
    };
    m["tips"] = [](QPainter &p) {
        page(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Yellow);
        p.drawRect(QRectF(8.5, 20, 16.5, 8));
        lines(p, 10, 22, {9, 13, 17});
    };
    m["alphasort"] = [](QPainter &p) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // A smaller 12-pixel font lets both letters fit in the left half, one above the other.
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Ink);
        p.drawText(QRectF(2, 1, 16, 14), Qt::AlignCenter, QStringLiteral("A"));
        p.drawText(QRectF(2, 16, 16, 14), Qt::AlignCenter, QStringLiteral("Z"));
        arrow(p, QPointF(24, 4), QPointF(24, 28), Blue, 2.5);
    };
    m["tipbulb"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.setBrush(Yellow);
        p.drawEllipse(QPointF(16, 12), 9, 9);
        p.setBrush(QColor(0x9a, 0xa3, 0xad));
        p.drawRect(QRectF(12, 21, 8, 7));
        lines(p, 12, 20, {24});
    };
    // tipnext and tipprev are the same arrow with its endpoints swapped.
    m["tipnext"] = [](QPainter &p) { arrow(p, QPointF(6, 16), QPointF(26, 16), Blue, 3); };
    m["tipprev"] = [](QPainter &p) { arrow(p, QPointF(26, 16), QPointF(6, 16), Blue, 3); };
    m["program"] = [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5a, 0x8c));
        // The rounded square nearly fills the 32-unit space, unlike the other pictures, which
        // leave a margin.
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        p.setBrush(Paper);
        p.drawRect(QRectF(8, 6, 16, 20));
        p.setPen(pen(QColor(0x1f, 0x5a, 0x8c), 1.5));
        p.drawLine(11, 11, 21, 11);
        p.drawLine(11, 15, 21, 15);
        p.drawLine(11, 19, 17, 19);
        p.setPen(pen(Yellow, 3));
        p.drawLine(QPointF(15, 24), QPointF(18, 27));
        p.drawLine(QPointF(18, 27), QPointF(27, 17));
    };

    // The navigator's node pictures (ilTreeViewStatus, by image index).
    m["node0folder"] = [](QPainter &p) { folder(p, Yellow); };
    // Swaps the colours used in "open", with a lighter body and a yellow lid, and starts the lid
    // at x 8 rather than 7.
    m["node1folderopen"] = [](QPainter &p) {
        folder(p, QColor(0xf7, 0xd7, 0x7a));
        p.setBrush(Yellow);
        QPainterPath lid;
        lid.moveTo(8, 15);
        lid.lineTo(31, 15);
        lid.lineTo(27, 26);
        lid.lineTo(3, 26);
        lid.closeSubpath();
        p.drawPath(lid);
    };
    m["node2sheet"] = [](QPainter &p) {
        page(p);
        lines(p, 10, 23, {13, 17, 21, 25}, Blue);
    };
    m["node3linkfolder"] = [](QPainter &p) {
        folder(p, QColor(0xd8, 0xe8, 0xfa));
        p.setPen(pen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(14, 19), 3.5, 3.5);
        p.drawEllipse(QPointF(20, 19), 3.5, 3.5);
    };
    m["node4template"] = [](QPainter &p) {
        page(p, QColor(0xe6, 0xf2, 0xe6));
        p.setPen(pen(Green, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10, 12, 13, 13));
        p.drawLine(QPointF(10, 17), QPointF(23, 17));
        p.drawLine(QPointF(16, 12), QPointF(16, 25));
    };
    m["node5templateopen"] = [](QPainter &p) {
        page(p, QColor(0xc8, 0xe8, 0xc8));
        p.setPen(pen(Green, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10, 12, 13, 13));
        p.drawLine(QPointF(10, 17), QPointF(23, 17));
        p.drawLine(QPointF(16, 12), QPointF(16, 25));
        arrow(p, QPointF(20, 29), QPointF(29, 20), Green, 2);
    };
    m["node6recycled"] = [](QPainter &p) {
        page(p, QColor(0xe0, 0xe0, 0xd8));
        lines(p, 10, 23, {13, 17}, QColor(0x9a, 0xa3, 0xad));
        p.setPen(pen(Red, 2.5));
        p.drawLine(QPointF(12, 19), QPointF(22, 28));
        p.drawLine(QPointF(22, 19), QPointF(12, 28));
    };
    // Returns a painter for a page with a coloured badge carrying a bold white mark. Colour and
    // text are captured by value because the returned lambdas stay in the map after outside's
    // parameters, and the literals passed to it, are gone.
    const auto outside = [](const QColor &c, const QString &mark) {
        return [c, mark](QPainter &p) {
            page(p);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(3, 11, 16, 15), 2, 2);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            // The mark is centred in the same rectangle as the badge.
            p.drawText(QRectF(3, 11, 16, 15), Qt::AlignCenter, mark);
        };
    };
    m["node7word"] = outside(Blue, QStringLiteral("W"));
    m["node8excel"] = outside(Green, QStringLiteral("X"));
    m["node9text"] = outside(QColor(0x6b, 0x72, 0x7c), QStringLiteral("T"));
    m["node10other"] = outside(QColor(0xc9, 0x8b, 0x4e), QStringLiteral("?"));
    m["node11unqualified"] = [](QPainter &p) {
        page(p, QColor(0xfd, 0xe8, 0xe6));
        lines(p, 10, 23, {13, 17, 21, 25}, Red);
    };

    // The navigator's page pictures (0 saved, 1 modified) and tool buttons.
    m["pageclean"] = [](QPainter &p) { disk(p, Blue); };
    m["pagemodified"] = [](QPainter &p) { disk(p, Red); };
    m["search"] = [](QPainter &p) {
        p.setPen(pen(Blue, 3));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(pen(Ink, 4));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
    };
    m["searchagain"] = [](QPainter &p) {
        p.setPen(pen(Blue, 3));
        p.setBrush(QColor(0xd8, 0xe8, 0xfa));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(pen(Ink, 4));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        // Like search, with a green arrow added under the lens.
        arrow(p, QPointF(6, 29), QPointF(18, 29), Green, 2);
    };
    m["searchclose"] = [](QPainter &p) {
        p.setPen(pen(Red, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    };
    m["arrowup"] = [](QPainter &p) { arrow(p, QPointF(16, 27), QPointF(16, 6), Ink, 3); };
    m["arrowdown"] = [](QPainter &p) { arrow(p, QPointF(16, 5), QPointF(16, 26), Ink, 3); };
    // widen points away from the bar at x 5; narrow points toward it.
    m["widen"] = [](QPainter &p) {
        arrow(p, QPointF(12, 16), QPointF(29, 16), Blue, 3);
        p.setPen(pen(Ink, 2));
        p.drawLine(QPointF(5, 6), QPointF(5, 26));
    };
    m["narrow"] = [](QPainter &p) {
        arrow(p, QPointF(27, 16), QPointF(10, 16), Blue, 3);
        p.setPen(pen(Ink, 2));
        p.drawLine(QPointF(5, 6), QPointF(5, 26));
    };
    // A small tree: a trunk at x 8 with two branches, a yellow root box and two paper child boxes.
    m["treetoggle"] = [](QPainter &p) {
        p.setPen(pen(Ink, 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 25));
        p.drawLine(QPointF(8, 16), QPointF(14, 16));
        p.drawLine(QPointF(8, 25), QPointF(14, 25));
        p.setBrush(Yellow);
        p.drawRect(QRectF(4, 3, 9, 7));
        p.setBrush(Paper);
        p.drawRect(QRectF(15, 12, 13, 8));
        p.drawRect(QRectF(15, 21, 13, 8));
    };
    return m;
}

} // namespace

int main(int argc, char **argv) {
    // The QGuiApplication must exist before fonts are used to draw text.
    QGuiApplication app(argc, argv);
    // The output directory is argv[1] or the current directory. It is not created, so a missing
    // directory makes the first save fail.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const auto &[name, paint] : icons()) {
        // Each picture is 64 pixels square on a transparent background. Scaling the painter by two
        // maps the 32-unit drawing space onto the image, so the point (16,16) lands at pixel
        // (32,32).
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(2, 2);
        paint(painter);
        // Painting is ended before the image is saved.
        painter.end();
        // The first failed save stops the run with status 1; files already written are left in
        // place.
        if (!image.save(out.filePath(name + QStringLiteral(".png"))))
            return 1;
    }
    return 0;
}
