#pragma once

#include "controls/Color.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace grendix {

// The gradient push button: a rounded double frame around a near-white to lilac gradient, an
// orange inner frame while the mouse is over it, the gradient upside down and the caption one
// pixel lower while it is held, a dotted focus rectangle, and a flat grey look when disabled.
// "&" in the caption marks the accelerator.
//
// Caption, Font and Enabled are the button's own: Enabled does not disable the widget, which
// keeps receiving mouse and keyboard input and stays in the tab order; it only stops clicks.
// The Qt event handlers translate into the message handlers (WM..., CM...), which tests and the
// gallery tool may also call directly.
class TGradientButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
  Q_PROPERTY(bool Default READ Default WRITE SetDefault)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

 public:
  explicit TGradientButton(QWidget* parent = nullptr);
  ~TGradientButton() override;

  const QString& Caption() const { return FCaption; }
  // A different text repaints at once; the same text does nothing.
  void SetCaption(const QString& value);
  // The caption's font. Changing it through this reference does not repaint.
  QFont& Font() { return FFont; }
  const QFont& Font() const { return FFont; }
  // Copies VALUE into the button's font and repaints at once.
  void SetFont(const QFont& value);
  // The caption's colour in the enabled look; clWindowText after construction.
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor value);
  bool Enabled() const { return FEnabled; }
  // A different value repaints at once.
  void SetEnabled(bool value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }

  bool MouseOver() const { return FMouseOver; }
  bool Pressed() const { return FPressed; }
  bool HasFocus() const { return FHasFocus; }

  // Nothing while disabled. Otherwise OnClick, and a non-zero ModalResult is handed to the
  // window when that window is a dialog (a modal one closes with it).
  void FireClick();

  // Draws the whole button into Canvas(), over the erased background (the button face).
  void Paint();
  // What the last Paint drew, Width x Height pixels.
  const QImage& Canvas() const { return FCanvas; }

  // The button's window messages. Keys are Qt key codes; Enter is Qt::Key_Return or
  // Qt::Key_Enter.
  void CMMouseEnter();
  void CMMouseLeave();
  // Takes the focus when enabled; the mouse is not captured.
  void WMLButtonDown();
  void WMLButtonUp();
  void WMLButtonDblClk();
  void WMKeyDown(int key);
  void WMKeyUp(int key);
  void WMSetFocus();
  void WMKillFocus();
  void CMEnter();
  void CMExit();
  // A key the window's focused control did not take: Escape clicks a Cancel button, Enter a
  // Default one.
  void CMDialogKey(int key);
  // A character the window's focused control did not take: the caption's accelerator clicks.
  void CMDialogChar(QChar ch);

  // The caption as shown: without its first "&".
  static QString DisplayCaption(const QString& caption);
  // The accelerator character: the one after an "&" that is not itself "&" ("&&" is a plain
  // "&"); the last such counts. Null when there is none.
  static QChar Accelerator(const QString& caption);

 signals:
  void OnClick(grendix::TGradientButton* Sender);
  void OnEnter(grendix::TGradientButton* Sender);
  void OnExit(grendix::TGradientButton* Sender);
  // On every paint in the enabled look while the mouse is over the button.
  void OnMouseMove(grendix::TGradientButton* Sender);
  // At the start of every paint in the enabled, respectively disabled, look.
  void OnEnabled(grendix::TGradientButton* Sender);
  void OnDisabled(grendix::TGradientButton* Sender);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Dialog keys and characters reach the button through a filter on its window.
  void WatchWindow();
  void DrawText(const QString& text, int x, int y, TColor color);

  QString FCaption = QStringLiteral("XP Button");
  bool FMouseOver = false;
  bool FPressed = false;
  QFont FFont;
  TColor FFontColor = clWindowText;
  bool FHasFocus = false;
  int FModalResult = 0;
  bool FCancel = false;
  bool FDefault = false;
  bool FEnabled = true;
  QImage FCanvas;
  QPointer<QWidget> FWatchedWindow;
};

}  // namespace grendix
