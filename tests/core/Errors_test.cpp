/*
 * Checks the text ErrorMessage builds from the library's open, create and in-out errors and from a
 * plain std::exception, including errors raised by ReadFile and WriteFileAtomically.
 */
#include "core/Errors.h"

#include "core/AtomicFile.h"
#include "core/ReadFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

namespace grendix {
namespace {

// Returns the message for whatever std::exception the call throws, or "no error" if it returns
// normally, so a case that stops throwing fails on its text.
std::string MessageOf(const std::function<void()>& fail) {
  try {
    fail();
  } catch (const std::exception& error) {
    return ErrorMessage(error);
  }
  return "no error";
}

// A command line names what failed and why; the window keeps the bare texts.
TEST(ErrorMessage, NamesThePathAndTheReason) {
  struct Case {
    std::function<void()> Fail;
    std::string Message;
  };
  // With an errno the system's reason follows a colon; without one only the action and path
  // remain. An in-out error given a path puts the path first.
  const Case cases[] = {
      {[] { throw EFOpenError("/a/b", ENOENT); },
       "Cannot open file /a/b: No such file or directory"},
      {[] { throw EFOpenError("/a/b"); }, "Cannot open file /a/b"},
      {[] { throw EFCreateError("/a/b", EACCES); }, "Cannot create file /a/b: Permission denied"},
      {[] { throw EInOutError("File exists", EEXIST, "/a/b"); }, "/a/b: File exists"},
      {[] { throw EInOutError("cannot list /a: Permission denied", EACCES); },
       "cannot list /a: Permission denied"},
      {[] { throw std::runtime_error("plain"); }, "plain"},
      {[] { ReadFile("/nonexistent-folder/file", 10); },
       "Cannot open file /nonexistent-folder/file: No such file or directory"},
      {[] { WriteFileAtomically("/nonexistent-folder/file", "x"); },
       "Cannot create file /nonexistent-folder/file: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.Fail), c.Message);
}

}  // namespace
}  // namespace grendix
