/*
 * Turns a database load into a TDatabaseLoad whose Problem names the first thing that went wrong.
 * It checks in turn that the file exists, is regular, can be read and is not empty, then maps how
 * decompression ended. DatabaseLoadError builds the message a scan shows from that result.
 */
#include "database/DatabaseLoad.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "database/Database.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

namespace grendix {
namespace {

// The error code of either file error type picks a fixed phrase; any other exception, or a code of
// 0, falls back to the exception's own text.
std::string ReadProblem(const std::exception& error) {
  int code = 0;
  if (auto open = dynamic_cast<const EFOpenError*>(&error)) code = open->ErrorCode;
  if (auto io = dynamic_cast<const EInOutError*>(&error)) code = io->ErrorCode;
  if (code == ENOENT) return "it is missing";
  if (code == EFBIG) return "it is larger than a database can be";
  if (code != 0) return std::string("it cannot be opened (") + std::strerror(code) + ")";
  return "it cannot be opened (" + std::string(error.what()) + ")";
}

}  // namespace

TDatabaseLoad LoadDatabaseFile(const std::string& path, TTextList& lines) {
  TDatabaseLoad load;
  load.File = path;
  // Cleared first, so every early return leaves LINES empty and Lines at 0.
  lines.Clear();
  std::string bytes;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // status with an error code never throws. A missing file reads as not_found, while any other
  // failure skips the regular-file test and leaves ReadFile to report it.
  if (status.type() == std::filesystem::file_type::not_found) {
    load.Problem = "it is missing";
    return load;
  }
  if (!ec && status.type() != std::filesystem::file_type::regular) {
    load.Problem = "it is no regular file";
    return load;
  }
  try {
    bytes = ReadFile(path, MaxDatabaseFileBytes);
  } catch (const std::exception& error) {
    load.Problem = ReadProblem(error);
    return load;
  }
  if (bytes.empty()) {
    load.Problem = "it is empty";
    return load;
  }
  std::string tooLarge;
  switch (LoadDatabaseBytesChecked(std::move(bytes), lines, tooLarge)) {
    case deComplete:
      if (lines.Count() == 0) load.Problem = "it holds no signatures";
      break;
    case deCut:
      load.Problem = "it is cut short";
      break;
    case deFailed:
      load.Problem = tooLarge.empty() ? "it is damaged" : "it is too large (" + tooLarge + ")";
      break;
  }
  // Counted for every decompression outcome, so a damaged file still reports the lines salvaged
  // before decompression stopped.
  load.Lines = lines.Count();
  return load;
}

std::string DatabaseLoadError(const TDatabaseLoad& load) {
  if (load.Problem.empty() && load.Lines > 0) return std::string();
  // A default TDatabaseLoad, with no file and no problem, reads "no database was loaded"; a file
  // with no problem but no lines reads "it holds no signatures".
  const std::string problem = !load.Problem.empty() ? load.Problem
                              : load.File.empty()   ? "no database was loaded"
                                                    : "it holds no signatures";
  return "The signature database " + (load.File.empty() ? std::string("tbdb.dat") : load.File) +
         " could not be read: " + problem + ". Reinstall the program.";
}

}  // namespace grendix
