#pragma once
// One line of text with its own font, placed by its top-left corner. The hit
// box runs from pos to (pos.x + textWidth, pos.y - fontHeight). Text holds at
// most 254 GB18030 bytes; face names at most 31 characters and 51 bytes.

#include "GbField.h"
#include "OGLShape.h"
#include "ShapeFont.h"

#include <QString>

class OGLTexture : public OGLShape {
public:
    static constexpr int MaxTextBytes = 254;
    static constexpr int MaxFontNameChars = 31;
    static constexpr int MaxFontNameBytes = 51;

    OGLTexture(Drawing *owner, QString text, int x, int y, quint8 charset, quint32 fontColor, int fontHeight,
               QString fontName, int fontSize, quint8 fontStyle);

    // A text field as a drawing file holds it: its bytes up to the NUL
    // (looked at and decoded when first used, see GbField), or the decoded
    // text.
    struct FileText {
        QString text;
        const char *bytes = nullptr;
        int length = 0;
    };
    OGLTexture(Drawing *owner, FileText &&text, int x, int y, quint8 charset, quint32 fontColor, int fontHeight,
               FileText &&fontName, int fontSize, quint8 fontStyle);

    Kind kind() const override { return TextKind; }
    void Draw(ShapeCanvas &canvas) override;
    void DrawSelected(ShapeCanvas &canvas) override;
    void DrawToBitmap(ShapeCanvas &canvas) override { DrawToCanvas(canvas); }
    void DrawToCanvas(ShapeCanvas &canvas) override;
    void MoveBy(int x1, int y1, int x2, int y2) override;
    void MoveConstrained(int x1, int y1, int x2, int y2) override;
    int BodyCursor(int x, int y) override;
    int HandleHitTest(int x, int y) override;
    bool HitTest(int x, int y) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool NearHitTest(int, int) override { return false; }
    QPoint SnapPoint(int x, int y) override { return QPoint(x, y); }
    void DragHandle(int, int, int, int) override {}
    void ZoomShape(double factor) override;
    void TranslateBy(int x1, int y1, int x2, int y2) override;

    const QString &GetText() const { return text_.text(); }
    quint8 GetCharset() const { return charset; }
    quint32 GetFontColor() const { return fontColor; }
    int GetFontHeight() const { return fontHeight; }
    const QString &GetFontName() const { return fontName_.text(); }
    int GetFontSize() const { return fontSize; }
    quint8 GetFontStyle() const { return fontStyle; }
    int GetX() const { return pos.x(); }
    int GetY() const { return pos.y(); }
    // Width of the hit box, measured in the current font when first needed.
    int GetTextWidth() const;
    // The same at zoom 1 (what the drawing file stores).
    int GetBaseTextWidth() const;

    void SetCharset(quint8 value);
    void SetFontColor(quint32 value);
    void SetFontName(const QString &value);
    void SetFontStyle(quint8 value);
    // Sets the size at the current zoom; the base size follows (1..1000), and
    // both heights become the glyph height of their size.
    void SetFontSize(int value);

    // The edit box's key: Enter (13) with a non-empty edit replaces the text
    // (cut to the field); an empty edit keeps the old text. True for Enter,
    // after which the edit box is closed.
    bool EditKeyDown(int key, const QString &editText);

    // The font the text is drawn in (current size and height).
    ShapeFont font() const { return {charset, fontColor, fontHeight, GetFontName(), fontSize, fontStyle}; }
    // A zoom-1 font at the zoom factor (> 0), as a text shows it.
    static ShapeFont zoomedFont(ShapeFont font, double factor);
    // The GB18030 bytes of the text and the face name as read from a file
    // when they round-trip; null once they were changed.
    const char *TextBytes(int &length) const { return fieldBytes(text_, length); }
    const char *FontNameBytes(int &length) const { return fieldBytes(fontName_, length); }
    // Text cut on a whole character to the field's bytes.
    static QString cutText(const QString &text);
    // Face name cut to 31 characters and 51 bytes.
    static QString cutFontName(const QString &name);
    // Base sizes kept within the bounds a drawing file reader accepts.
    static int boundedSize(int size) { return qBound(1, size, 1000); }
    static int boundedHeight(int height) { return height < 0 ? -qBound(1, -height, 1000) : qBound(1, height, 1000); }

    quint8 charset;
    quint32 fontColor;
    int fontHeight;
    int fontSize;
    quint8 fontStyle;
    QPoint pos;
    QPoint originPos, basePos;
    int baseFontHeight, baseFontSize;

private:
    // Cuts text and face name set as strings to their fields.
    void cutFields();
    int measure(int size, int height) const;
    void textChanged() { widthValid_ = baseWidthValid_ = false; }
    void drawText(ShapeCanvas &canvas, quint32 color, bool opaque);

    template <class Field>
    static const char *fieldBytes(const Field &field, int &length) {
        const char *bytes = field.bytes();
        length = field.byteCount();
        return bytes;
    }

    struct CutText {
        static QString apply(const QString &text) { return cutText(text); }
    };
    struct CutFontName {
        static QString apply(const QString &name) { return cutFontName(name); }
    };

    mutable int textWidth_ = 0, baseTextWidth_ = 0;
    mutable bool widthValid_ = false, baseWidthValid_ = false;
    // The short name first: a short text then shares its cache lines.
    GbField<MaxFontNameBytes, CutFontName> fontName_;
    GbField<MaxTextBytes, CutText> text_;
};
