// smtpsocket: SMTPSOCKET, the SMTP conversation's transport over a connected TCP/IP device
// (Winsock): lines go out through the device's write (commands logged, credential lines masked
// and without the device's dump of the bytes sent), replies come in through its read with its
// time limit.
#ifndef NUVEX_SETUP_INSTALL_SMTPSOCKET_H
#define NUVEX_SETUP_INSTALL_SMTPSOCKET_H

#include "setup/install/smtpconversation.h"

class TCPIPIO;

class SMTPSOCKET : public SMTPTRANSPORT {
 public:
  explicit SMTPSOCKET(TCPIPIO* device) : device(device) {}
  SMTPSOCKET(const SMTPSOCKET&) = delete;
  SMTPSOCKET& operator=(const SMTPSOCKET&) = delete;

  bool Send(const char* bytes, int length, SMTPLINE kind) override;
  int Receive(char* buffer, int size, long timeout) override;
  int64_t Milliseconds() override;

 private:
  TCPIPIO* device;
};

#endif
