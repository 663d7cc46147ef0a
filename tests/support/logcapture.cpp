// logcapture: see the header.
#include "tests/support/logcapture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "approot/logit.h"

namespace {

// Captures an action's log by pointing the logger at a fresh file, running the action, closing the
// log and reading the file back. The overload with levels swaps the global mask around that same
// run.
const char kCaptureFile[] = "capture.log";

std::string ReadWithoutCarriageReturns(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  std::string lines;
  lines.reserve(text.size());
  // Only a carriage return directly before a newline is dropped; a lone one stays in the text.
  for (size_t i = 0; i < text.size(); i++)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

}  // namespace

std::string LogOf(const std::function<void()>& action) {
  std::remove(kCaptureFile);
  LogitSetup((std::string("/LOGIT:") + kCaptureFile).c_str());
  action();
  LogitSetup("/LOGITCLOSE");
  return ReadWithoutCarriageReturns(kCaptureFile);
}

std::string LogOf(const std::function<void()>& action, uint32_t levels) {
  const uint32_t saved = LogitLevel;
  LogitLevel = levels;
  std::string log = LogOf(action);
  LogitLevel = saved;
  return log;
}
