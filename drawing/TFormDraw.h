#pragma once
// The drawing editor dialog "绘图": a toolbar of edit, zoom and drawing
// tools, colour, width and font panels around the canvas host, and the save
// and leave buttons. Ends with 1 after a save on leaving, 2 otherwise.

#include <QDialog>
#include <QFont>

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class TCanvasPanel;
class TOpenGLPanel;

class TFormDraw : public QDialog {
    Q_OBJECT
public:
    explicit TFormDraw(QWidget *owner = nullptr);

    void SetDrawingFile(const QString &name) { drawingFile = name; }
    QString GetDrawingFile() const { return drawingFile; }
    // The picture's kind from its extension: ".kdg" 1, ".emf"/".wmf" 2,
    // ".bmp" 3, else 0 (no picture).
    void SetPictureFile(const QString &name);
    TOpenGLPanel *surface() const;
    // At least one save succeeded while the dialog was open.
    bool savedOnce() const { return savedOnce_; }
    // The paper colour (0xBBGGRR) the drawing is shown on; opening on the
    // paper a sketch was saved with is no change of the drawing.
    void SetPaperColor(quint32 color);
    // The paper colour of the last save (the one set while none was made).
    quint32 savedPaperColor() const { return savedPaper_; }

    // Writes the drawing file (when named) and the picture; a failure is
    // shown and answers false.
    bool btnSaveClick();
    void btnSaveExitClick();
    // The leaving logic of 取消, the toolbar's exit button, Esc and the
    // title bar's close button: a changed drawing is asked about first.
    void btnCancelClick();
    void btnZoominClick();
    void btnZoomoutClick();
    void btnZoomBackClick();
    void pnlBgColorClick(QPushButton *panel);
    void lblExchangeClick();
    void pnlTextClick();
    void mnuDoCutClick();
    void mnuSelectedFontClick();
    void mnuPropertyClick();
    // Shows the popup's items that apply now.
    void pmDrawPopup();

    QString drawingFile, pictureFile;
    int pictureKind = 0;
    double runningZoom = 1.0;

    QToolButton *btnSave, *btnCopy, *tbCopy, *tbCut, *tbPaste, *tbDelete, *btnZoomin, *btnZoomout, *btnZoomBack;
    QToolButton *btnSelect, *btnLine, *btnRect, *btnSemiCircle, *btnCircel, *btnText, *btnCrop, *btnZoom;
    QPushButton *pnlForeColor, *pnlBgColor, *lblExchange, *pnlText;
    QToolButton *btnLine1, *btnLine2, *btnLine3, *btnLine4;
    QStatusBar *sb1;
    TCanvasPanel *OGLPnl1;
    QPushButton *btnSaveExit, *btnSaveFile, *btnCancel;
    QAction *actEditCut, *actEditCopy, *actEditPaste, *actEditDelete, *actEditSelectAll;
    QMenu *pmDraw;
    QAction *mnuDoCut, *mnuSelectedFont, *mnuProperty;

public slots:
    // 取消, Esc and the title bar's close alike: a changed drawing is asked
    // about, and the dialog stays when the answer keeps it.
    void reject() override;

private:
    void setPanelColor(QPushButton *panel, quint32 color);
    quint32 panelColor(QPushButton *panel) const;
    void updateEditActions();
    // The font chosen for new texts in the tip of the 字体 button, which
    // keeps its own size and font.
    void showTextFont();
    bool savedOnce_ = false;
    quint32 savedPaper_ = 0xFFFFFF;
    QFont textFont_{QStringLiteral("宋体"), 9};
};
