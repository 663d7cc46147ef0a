// logcapture: what one action writes to the log, for tests that check a component's log lines.
// The action runs with a log file of its own in the working folder, which is closed after it.
#ifndef NUVEX_TESTS_SUPPORT_LOGCAPTURE_H
#define NUVEX_TESTS_SUPPORT_LOGCAPTURE_H

#include <cstdint>
#include <functional>
#include <string>

// The log lines of action, with line ends as "\n". With levels given, exactly those levels are
// on for the action and the earlier mask comes back after it; without, the mask stays as it is.
std::string LogOf(const std::function<void()>& action);
std::string LogOf(const std::function<void()>& action, uint32_t levels);

#endif
