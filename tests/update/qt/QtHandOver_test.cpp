/*
 * Tests that TQtHandOver runs steps handed in from other threads on the thread running the Qt
 * event loop, and hands their exceptions back to the caller. The fixture creates one
 * QCoreApplication for the suite, and ProcessUntil pumps its events so queued steps can run. Most
 * tests pass the Qt pump functions to shared hand-over contract checks. The last test runs a real
 * blocking file fetch through the Qt instance.
 */
#include "update/qt/QtHandOver.h"

#include "update/HTTPFetch.h"

#include "update/FetchRecorder.h"
#include "update/HandOverContract.h"
#include "update/LocalServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace grendix {
namespace {

class QtHandOverTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These are static because QCoreApplication needs argc and argv to stay valid as long as it
    // lives.
    static int argc = 1;
    static char name[] = "update_qt_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }

  // Runs the event loop until DONE holds; false after twenty seconds.
  static bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > 20000) return false;
      // Each pass takes at most 10 ms, so DONE and the time limit are checked often.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
};

TEST_F(QtHandOverTest, RunsTheStepOnTheMainThreadAndHandsItsErrorBack) {
  TQtHandOver handOver;
  QThread* mainThread = QThread::currentThread();
  QThread* ranOn = nullptr;
  std::string handedBack;
  std::atomic<bool> finished = false;

  std::thread worker([&] {
    handOver.Run([&] { ranOn = QThread::currentThread(); });
    // The step throws on the main thread, and Run must rethrow that exception in this worker.
    try {
      handOver.Run([] { throw std::runtime_error("raised on the main thread"); });
    } catch (const std::runtime_error& error) {
      handedBack = error.what();
    }
    finished = true;
  });
  const bool done = ProcessUntil([&] { return finished.load(); });
  // The join comes before ASSERT_TRUE, so an early return never destroys a joinable std::thread or
  // the locals the worker uses.
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_EQ(handedBack, "raised on the main thread");
}

TEST_F(QtHandOverTest, ManyWorkersEachGetTheirOwnAnswers) {
  TQtHandOver handOver;
  test::ManyWorkersEachGetTheirOwnAnswers(handOver, ProcessUntil);
}

// The nested loop of a message box: a local event loop that runs until it is told to end.
bool RunLocalLoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  // DONE is polled every 1 ms, and the 20 s single shot ends a loop that would otherwise never
  // stop.
  check.start(1);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

TEST_F(QtHandOverTest, AStepsNestedLoopRunsOtherWorkersSteps) {
  for (bool queuedBefore : {false, true}) {
    SCOPED_TRACE(queuedBefore ? "queued before the outer step" : "queued during the nested loop");
    TQtHandOver handOver;
    test::AStepsNestedLoopRunsOtherWorkersSteps(handOver, ProcessUntil, RunLocalLoopUntil,
                                                queuedBefore);
  }
}

TEST_F(QtHandOverTest, DestructionAnswersAWaitingWorker) {
  test::DestructionAnswersAWaitingWorker<TQtHandOver>([] { return new TQtHandOver; });
}

TEST_F(QtHandOverTest, AFileFetchWithWaitThreadReturnsAfterItsEvent) {
  test::TLocalServer server = test::StartFixtureServer();
  THTTPFetch fetch(TQtHandOver::Instance(), NewCurlTransport);
  test::TFetchRecord record;
  record.Attach(fetch);
  fetch.ConnectTo = server.ConnectTo("update.test");
  fetch.URL = "http://update.test/bytes/50000";
  fetch.FileName = QDir::tempPath().toStdString() + "/grendix-qt-handover-" +
                   std::to_string(QCoreApplication::applicationPid()) + ".bin";
  fetch.WaitThread = true;
  // With WaitThread set, FetchFile returns only after its done event has run, so no pumping is
  // needed before the checks.
  fetch.FetchFile();
  EXPECT_EQ(fetch.ActiveThread(), nullptr);
  EXPECT_EQ(record.DoneFileSize, 50000);
  EXPECT_FALSE(record.Progress.empty());
  // The pid in the name keeps parallel runs from sharing this file.
  std::remove(fetch.FileName.c_str());
}

}  // namespace
}  // namespace grendix
