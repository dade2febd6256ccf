/*
 * Implements the gradient push button. Qt events are translated into the WM and CM message
 * handlers, which update FMouseOver, FPressed and FHasFocus and repaint. FireClick turns a
 * release, a double click, a dialog key or an accelerator into OnClick and, for a dialog window, a
 * result. Paint rebuilds the whole look into FCanvas on every paint event through TPixelCanvas and
 * FillGradientBands, and paintEvent copies that image to the screen. Dialog keys reach the button
 * through a filter on its top-level window, which WatchWindow moves whenever the parent changes.
 */
#include "controls/GradientButton.h"

#include "controls/GradientBands.h"
#include "controls/PixelCanvas.h"

#include <QDialog>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace grendix {

namespace {

constexpr TColor DisabledText = 0x92A1A1;

bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Paint covers every pixel of the canvas, so Qt need not erase first. WatchWindow hooks whatever
// window the parent already belongs to.
TGradientButton::TGradientButton(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click takes the focus only while enabled, which the press handler decides.
  setFocusPolicy(Qt::TabFocus);
  resize(75, 25);
  WatchWindow();
}

TGradientButton::~TGradientButton() = default;

void TGradientButton::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  repaint();
}

void TGradientButton::SetFont(const QFont& value) {
  FFont = value;
  repaint();
}

void TGradientButton::SetFontColor(TColor value) {
  FFontColor = value;
  repaint();
}

void TGradientButton::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  repaint();
}

// An OnClick handler may destroy the button; the guard stops FModalResult being read afterwards. A
// modal dialog on screen closes with the result; any other dialog only records it.
void TGradientButton::FireClick() {
  if (!FEnabled) return;
  QPointer<TGradientButton> self(this);
  emit OnClick(this);
  if (self.isNull() || FModalResult == 0) return;
  if (auto* dialog = qobject_cast<QDialog*>(window())) {
    if (dialog->isModal() && dialog->isVisible())
      dialog->done(FModalResult);
    else
      dialog->setResult(FModalResult);
  }
}

// Only the first '&' is removed: "&&Save" shows "&Save", and "a&b&c" shows "ab&c".
QString TGradientButton::DisplayCaption(const QString& caption) {
  QString shown = caption;
  const qsizetype amp = shown.indexOf(u'&');
  if (amp >= 0) shown.remove(amp, 1);
  return shown;
}

// Each '&' consumes the character after it, so a "&&" pair marks nothing. "A&&B" has no
// accelerator, and "&File &Open" gives 'O'.
QChar TGradientButton::Accelerator(const QString& caption) {
  QChar accelerator;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (i + 1 < caption.size() && caption[i + 1] != u'&') accelerator = caption[i + 1];
    ++i;
  }
  return accelerator;
}

// The clip keeps the caption inside the frame lines. y is the top of the text box, and adding the
// ascent turns it into a baseline.
void TGradientButton::DrawText(const QString& text, int x, int y, TColor color) {
  QPainter painter(&FCanvas);
  painter.setFont(FFont);
  painter.setPen(QColor::fromRgb(ColorToRgb(color)));
  painter.setClipRect(QRect(QPoint(4, 4), QPoint(width() - 5, height() - 5)));
  painter.drawText(x, y + QFontMetrics(FFont, &FCanvas).ascent(), text);
}

void TGradientButton::Paint() {
  const int W = width(), H = height();
  if (FCanvas.size() != size()) {
    FCanvas = QImage(size(), QImage::Format_RGB32);
    // Text on the canvas is measured and drawn as on the screen.
    FCanvas.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    FCanvas.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
  }
  FCanvas.fill(ColorToRgb(clBtnFace));
  TPixelCanvas canvas(FCanvas);

  const QString shown = DisplayCaption(FCaption);
  const QFontMetrics metrics(FFont, &FCanvas);
  const int textWidth = metrics.horizontalAdvance(shown), textHeight = metrics.height();
  // The caption moves one pixel right and down only while pressed and enabled. With W 75 and text
  // 41 pixels wide, it starts at column 17, or 18 when pressed.
  const int offset = FEnabled && FPressed ? 1 : 0;
  const int textX = (W - textWidth) / 2 + offset, textY = (H - textHeight) / 2 + offset;
  const TColor textColor = FEnabled ? FFontColor : DisabledText;

  if (FEnabled) {
    emit OnEnabled(this);
    canvas.RoundRect({0, 0, W, H}, 3, 3, 0xD3D3D6, 0xD3D3D6);
    canvas.RoundRect({1, 1, W - 1, H - 1}, 5, 5, 0x743C00, std::nullopt);
    // Held with the pointer over it, the gradient runs bottom to top in more bands. For H 25, the
    // 17-row area gets 8 bands of 2 rows plus 1 leftover row normally, and 12 bands of 1 row plus
    // 5 leftover rows when pressed.
    const bool upsideDown = FPressed && FMouseOver;
    FillGradientBands(canvas, {4, 4, W - 4, H - 4}, 0xFDFDFD, 0xDFCCCD, upsideDown ? 1 : 0,
                      static_cast<std::uint8_t>(upsideDown ? H / 2 : H / 3));
    canvas.Line(3, 2, W - 3, 2, 0xFFE7CE);
    canvas.Line(3, H - 3, W - 3, H - 3, 0xEE8269);
    canvas.FrameRect({2, 3, W - 2, H - 3}, 0xF6D4BC);
    canvas.Line(3, 4, 3, H - 4, 0xFFFFFF);
    canvas.Line(W - 4, 4, W - 4, H - 4, 0xFFFFFF);
    canvas.Line(3, H - 1, W - 3, H - 1, 0xFFFFFF);
    canvas.Line(W - 1, H - 4, W - 1, 2, 0xFFFFFF);
    if (FMouseOver) {
      canvas.RoundRect({3, 3, W - 3, H - 3}, 2, 2, 0x30B3F8, std::nullopt);
      emit OnMouseMove(this);
    }
    DrawText(shown, textX, textY, textColor);
    // The focus rectangle inverts the pixels under it, so it goes last, over the caption.
    if (FHasFocus) canvas.DrawFocusRect({4, 4, W - 4, H - 4});
  } else {
    emit OnDisabled(this);
    canvas.RoundRect({0, 0, W, H}, 3, 3, 0xD3D3D6, 0xEDF1F1);
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}})
      canvas.SetPixel(x, y, clBtnFace);
    canvas.RoundRect({1, 1, W - 1, H - 1}, 5, 5, 0xBFC3C4, std::nullopt);
    DrawText(shown, textX, textY, textColor);
  }

  // The character after the first "&" is underlined, unless it is the second "&" of a plain
  // "&&", which marks no accelerator.
  const qsizetype amp = FCaption.indexOf(u'&');
  // shown lacks the '&' at amp, so shown.left(amp) ends just before the accelerator and
  // shown.left(amp + 1) includes it; the underline spans that character. A trailing '&' gives two
  // equal ends, and Line draws nothing.
  if (amp >= 0 && FCaption.mid(amp + 1, 1) != u"&") {
    const int row = (H - textHeight) / 2 + textHeight + offset;
    const int left = (W - textWidth) / 2 + offset;
    canvas.Line(left + metrics.horizontalAdvance(shown.left(amp)), row,
                left + metrics.horizontalAdvance(shown.left(amp + 1)), row, textColor);
  }
}

void TGradientButton::paintEvent(QPaintEvent*) {
  Paint();
  QPainter painter(this);
  painter.drawImage(0, 0, FCanvas);
}

// mouseMoveEvent calls this on every move; the guard stops a repaint when nothing changed.
void TGradientButton::CMMouseEnter() {
  if (FMouseOver) return;
  FMouseOver = true;
  repaint();
}

void TGradientButton::CMMouseLeave() {
  if (!FMouseOver) return;
  FMouseOver = false;
  repaint();
}

// A disabled button still records the press but takes no focus, and its look ignores FPressed.
void TGradientButton::WMLButtonDown() {
  if (FPressed) return;
  FPressed = true;
  if (!hasFocus() && FEnabled) setFocus(Qt::MouseFocusReason);
  repaint();
}

// The released look is painted before OnClick runs. A release with no recorded press clicks
// nothing.
void TGradientButton::WMLButtonUp() {
  if (!FPressed) return;
  FPressed = false;
  repaint();
  FireClick();
}

// Qt already delivered a press and release for the first click, so a double click clicks twice.
// The release after this event finds FPressed false.
void TGradientButton::WMLButtonDblClk() {
  FireClick();
}

void TGradientButton::WMKeyDown(int key) {
  if (FPressed || !(IsEnter(key) || key == Qt::Key_Space)) return;
  FPressed = true;
  update();
}

// Any key release ends a keyboard press and clicks, not only the key that started it.
void TGradientButton::WMKeyUp(int) {
  if (!FPressed) return;
  FPressed = false;
  update();
  FireClick();
}

// A disabled button never draws the focus rectangle, though Qt may still give it the focus.
void TGradientButton::WMSetFocus() {
  if (!FEnabled || FHasFocus) return;
  FHasFocus = true;
  update();
}

void TGradientButton::WMKillFocus() {
  if (!FHasFocus) return;
  FHasFocus = false;
  update();
}

void TGradientButton::CMEnter() {
  emit OnEnter(this);
}

void TGradientButton::CMExit() {
  emit OnExit(this);
}

void TGradientButton::CMDialogKey(int key) {
  if (FEnabled && ((FCancel && key == Qt::Key_Escape) || (FDefault && IsEnter(key)))) FireClick();
}

void TGradientButton::CMDialogChar(QChar ch) {
  const QChar accelerator = Accelerator(FCaption);
  // Case-folded, so 'o' triggers the accelerator of "&Open".
  if (!accelerator.isNull() && ch.toCaseFolded() == accelerator.toCaseFolded()) FireClick();
}

// A button without a parent is its own window and watches nothing. The QPointer drops a window
// once it is destroyed.
void TGradientButton::WatchWindow() {
  QWidget* top = window();
  if (top == FWatchedWindow) return;
  if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
  FWatchedWindow = top != this ? top : nullptr;
  if (FWatchedWindow) FWatchedWindow->installEventFilter(this);
}

bool TGradientButton::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) WatchWindow();
  return QWidget::event(event);
}

bool TGradientButton::eventFilter(QObject* watched, QEvent* event) {
  // A key event reaches the window when no control on the way took it, which is when the
  // window offers it to its controls as a dialog key or character.
  if (watched == FWatchedWindow && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape || IsEnter(key->key())) {
      CMDialogKey(key->key());
    } else if (!key->text().isEmpty()) {
      CMDialogChar(key->text().front());
    }
  }
  // Returning false leaves the key to the window and to any other filters, including those of
  // other buttons on it.
  return false;
}

void TGradientButton::enterEvent(QEnterEvent*) {
  CMMouseEnter();
}

void TGradientButton::leaveEvent(QEvent*) {
  CMMouseLeave();
}

void TGradientButton::mousePressEvent(QMouseEvent* event) {
  // A right press is neither handled nor passed on to QWidget.
  if (event->button() == Qt::LeftButton)
    WMLButtonDown();
  else if (event->button() != Qt::RightButton)
    QWidget::mousePressEvent(event);
}

void TGradientButton::mouseReleaseEvent(QMouseEvent* event) {
  // Qt hands the release to the pressed widget wherever it happens; without a capture only a
  // release over the button counts.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    WMLButtonUp();
  else if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
    QWidget::mouseReleaseEvent(event);
}

void TGradientButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click arrives as this event alone.
  if (event->button() == Qt::LeftButton) WMLButtonDblClk();
}

void TGradientButton::mouseMoveEvent(QMouseEvent* event) {
  // While a button is held Qt sends no leave or enter: follow the pointer here instead.
  const bool over = rect().contains(event->position().toPoint());
  if (over)
    CMMouseEnter();
  else
    CMMouseLeave();
}

void TGradientButton::keyPressEvent(QKeyEvent* event) {
  WMKeyDown(event->key());
  QWidget::keyPressEvent(event);
}

void TGradientButton::keyReleaseEvent(QKeyEvent* event) {
  // Qt repeats a held key as release and press pairs; only the real release counts.
  if (!event->isAutoRepeat()) WMKeyUp(event->key());
  QWidget::keyReleaseEvent(event);
}

void TGradientButton::focusInEvent(QFocusEvent* event) {
  WMSetFocus();
  // A window coming back to the front gives the focus back to its active control.
  if (event->reason() != Qt::ActiveWindowFocusReason) CMEnter();
}

void TGradientButton::focusOutEvent(QFocusEvent* event) {
  WMKillFocus();
  // Losing the focus to a popup or to another window is not an exit.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
    CMExit();
}

void TGradientButton::contextMenuEvent(QContextMenuEvent* event) {
  // Accepting the event keeps the context menu request from reaching the parent.
  event->accept();
}

}  // namespace grendix
