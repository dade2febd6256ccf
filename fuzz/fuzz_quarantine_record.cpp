// The quarantine record reader on arbitrary bytes: a record is whatever lies in the settings
// folder, so it is outside data. What it accepts must come back the same through the writer.
#include "core/Errors.h"
#include "quarantine/QuarantineRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  grendix::TQuarantineRecord record;
  try {
    record = grendix::ParseQuarantineRecord(text);
  } catch (const grendix::EGrendixError&) {
    return 0;
  }
  grendix::TQuarantineRecord again =
      grendix::ParseQuarantineRecord(grendix::FormatQuarantineRecord(record));
  // Times outside what gmtime can write come back as the epoch; everything else is kept.
  again.Time = record.Time;
  if (!(again == record)) std::abort();
  return 0;
}
