// smtpsocket: the SMTP transport over TCPIPIO (smtpsocket.h).
#include "setup/install/smtpsocket.h"

#include "approot/logit.h"
#include "framework/io/tcpipio.h"
#include "framework/osys/osys.h"

bool SMTPSOCKET::Send(const char* bytes, int length, SMTPLINE kind) {
  // Commands in the log as the device's line functions write them, credentials masked.
  if (kind == SMTPLINE_COMMAND)
    Logit("TCP::WriteCmd %.*s\n", length > 2 ? length - 2 : 0, bytes);
  else if (kind == SMTPLINE_SECRET)
    Logit("TCP::WriteCmd ******\n");
  device->HideWrites = kind == SMTPLINE_SECRET ? 1 : 0;
  const int ok = device->Write(bytes, length);
  device->HideWrites = 0;
  return ok != 0;
}

int SMTPSOCKET::Receive(char* buffer, int size, long timeout) {
  int got = size;
  // Up to a line feed at most: the rest stays in the device for the next read.
  if (device->Read(buffer, &got, timeout, "\n") && got > 0) return got;
  return device->IsActive() ? 0 : -1;
}

int64_t SMTPSOCKET::Milliseconds() {
  int64_t counter = 0, frequency = 1;
  OSYS::GetPerformanceCounter(&counter, &frequency);
  return counter * 1000 / (frequency > 0 ? frequency : 1);
}
