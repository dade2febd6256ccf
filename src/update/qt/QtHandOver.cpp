#include "update/qt/QtHandOver.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace grendix {

TQtHandOver::TQtHandOver() : FReceiver(new QObject) {}

TQtHandOver::~TQtHandOver() {
  delete FReceiver;
}

TQtHandOver& TQtHandOver::Instance() {
  // Never destroyed: workers may still hand over after every window is gone.
  static TQtHandOver* instance = new TQtHandOver;
  return *instance;
}

void TQtHandOver::Run(const std::function<void()>& step) {
  if (QThread::currentThread() == FReceiver->thread()) {
    step();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      FReceiver,
      [&] {
        try {
          step();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void TQtHandOver::ProcessMessages() {
  QCoreApplication::processEvents();
}

}  // namespace grendix
