/*
 * Shows a text in a Qt box driven by Windows-style flags and returns a Windows-style answer: the
 * 0xF0 bits pick the icon and the 0x0F bits pick Yes/No or OK. The call blocks in a local event
 * loop until the box is finished.
 */
#include "window/QtMessageBoxes.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

namespace grendix {
namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    case MB_ICONERROR:
      return QMessageBox::Critical;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int TQtMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags) {
  const bool question = (flags & 0x0F) == MB_YESNO;
  QPointer<QMessageBox> box =
      new QMessageBox(IconOf(flags), QString::fromStdString(caption), QString::fromStdString(text),
                      question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  if (question) box->setEscapeButton(QMessageBox::No);

  // This default stands unless Yes is pressed, so closing a question with Escape gives IDNO.
  int answer = question ? IDNO : IDOK;
  QEventLoop loop;
  QObject::connect(box, &QMessageBox::finished, &loop, [&answer, &loop, question](int result) {
    if (question && result == QMessageBox::Yes) answer = IDYES;
    loop.quit();
  });
  box->show();
  box->raise();
  box->activateWindow();
  // Returns once finished quits the loop, so the captured answer and loop are still alive when the
  // lambda writes them.
  loop.exec();
  return answer;
}

}  // namespace grendix
