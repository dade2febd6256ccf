#include "update/qt/QtHandOver.h"

#include <QCoreApplication>
#include <QThread>

namespace grendix {

// Every step a worker queues posts the main thread a call of RunQueued; a step that opens a
// nested event loop therefore lets other workers' steps run inside it.
TQtHandOver::TQtHandOver()
    : FReceiver(new QObject), FSteps([this] {
        QMetaObject::invokeMethod(
            FReceiver, [this] { FSteps.RunQueued(); }, Qt::QueuedConnection);
      }) {}

TQtHandOver::~TQtHandOver() {
  FSteps.Finish();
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
  FSteps.Run(step);
}

void TQtHandOver::ProcessMessages() {
  QCoreApplication::processEvents();
}

}  // namespace grendix
