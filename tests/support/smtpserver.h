// smtpserver: the real SMTP server of the mail tests (smtpserver.py, Debian's python3-aiosmtpd)
// run on 127.0.0.1 from a Windows test program: started as a Linux process through Wine,
// reporting through files in a folder of its own, and stopped again by the test.
#ifndef NUVEX_TESTS_SUPPORT_SMTPSERVER_H
#define NUVEX_TESTS_SUPPORT_SMTPSERVER_H

#include <string>
#include <vector>

class SMTPSERVER {
 public:
  // mode: "plain", "login", "cram", "both" or "noehlo" (smtpserver.py). Waits until the server
  // listens or has given up; Listening() tells which, Error() why not.
  SMTPSERVER(const std::string& mode, const std::string& user = "", const std::string& password = "",
             int port = 25);
  ~SMTPSERVER();  // stops the server and waits for it
  SMTPSERVER(const SMTPSERVER&) = delete;
  SMTPSERVER& operator=(const SMTPSERVER&) = delete;

  bool Listening() const { return listening; }
  const std::string& Error() const { return error; }
  // The server could not open its port (which needs root for port 25).
  bool BindFailed() const { return error.rfind("error:", 0) == 0; }
  // The messages received so far, as the server received them.
  std::vector<std::string> Messages() const;
  // Waits up to ms for at least n messages.
  std::vector<std::string> WaitMessages(size_t n, int ms = 10000) const;
  // The command lines the server recorded (EHLO, HELO, AUTH, MAIL, RCPT, CREDENTIAL).
  std::vector<std::string> Commands() const;

 private:
  std::string folder;   // Windows path
  bool listening = false;
  std::string error;
};

#endif
