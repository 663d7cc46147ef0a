// Tests of the mail dialog and the feedback send action with real windows under Xvfb: the
// dialog shows the prepared mail (receiver read-only), sends what the user changed to a real
// SMTP server, and reports success, failure (in English and German, with Cancel becoming
// "Done"/"Fertig") and a text too short to send; the feedback action builds the mail from the
// uninstall entry's feedback address, version and the product name.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "approot/approot.h"
#include "lang/ids.h"
#include "setup/install/email.h"
#include "setup/install/feedbackmail.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "tests/support/testwin.h"
#include "tests/support/regtest.h"
#include "tests/support/assertlog.h"
#include "tests/support/smtpserver.h"

namespace {

// Reads up to 8999 characters plus the terminator. The buffer starts empty, so a control that does
// not exist reads as "".
std::string Text(HWND dialog, int id) {
  char text[9000] = "";
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

// SendMessageA returns only once the dialog's thread has handled the message, so the text behind
// the pointer outlives its use although the call comes from the driver's thread.
void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// A control that does not exist counts as disabled too, so an expected false does not prove that
// the control is there.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// Waits until the condition holds (at most ms).
bool WaitFor(const std::function<bool()>& condition, int ms = 15000) {
  // The default of 15000 gives 750 rounds of 20 ms. The time the condition itself takes comes on
  // top, so ms limits the sleeping, not the whole wait.
  for (int i = 0; i < ms / 20; i++) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One more look after the last sleep; for an ms below 20 it is the only one.
  return condition();
}

// Finds the dialog by title and Send button together. The title alone is not enough, because the
// result boxes of these tests carry the dialog's title as well. Returns null when the wait runs
// out.
HWND WaitForDialog(const std::string& title) {
  HWND found = nullptr;
  WaitFor([&] {
    found = TESTWIN::FindTopWindow(GetCurrentProcessId(), [&](HWND w) {
      return TESTWIN::WindowText(w) == title && GetDlgItem(w, IDC_MAIL_SEND) != nullptr;
    });
    return found != nullptr;
  });
  return found;
}

// The mail dialog runs modally on the test's thread; the driver works it from another one.
class MailDialogTest : public AssertLogTest {
 protected:
  void SetUp() override {
    AssertLogTest::SetUp();
    // Both globals are saved before they are changed, so that TearDown can give the next test in
    // this process the state this one found.
    savedLocale = gLocale;
    savedResources = gResourceInstance;
    gResourceInstance = LoadLibraryA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str());
    ASSERT_NE(gResourceInstance, nullptr);
  }
  void TearDown() override {
    // Destroying a std::thread that is still joinable ends the whole process, so a driver that a
    // test left early is joined here. After a normal run it is already joined and this does
    // nothing.
    if (driver.joinable()) driver.join();
    FreeLibrary(gResourceInstance);
    gResourceInstance = savedResources;
    gLocale = savedLocale;
  }
  // Runs the dialog of mail with the driver on its own thread.
  int Run(EMAIL& mail, const std::string& title, std::function<void(HWND)> drive) {
    // The driver has to start first, because SendDialog keeps this thread until the dialog closes;
    // the driver polls until the window appears. It holds its own copies of title and drive. Each
    // drive function must finish by closing the dialog, or SendDialog does not return.
    driver = std::thread([title, drive] {
      HWND dialog = WaitForDialog(title);
      if (!dialog) {
        ADD_FAILURE() << "no mail dialog";
        return;
      }
      drive(dialog);
    });
    const int sent = mail.SendDialog(IDD_MAILDIALOG, title.c_str());
    // Joining before the result goes back means the driver's expectations are all recorded by
    // then, and the member is free to take another thread.
    driver.join();
    return sent;
  }

  std::thread driver;
  int savedLocale = 9;
  HINSTANCE savedResources = nullptr;
};

// Presses OK in the next message box, after checking its title and text.
void Answer(const std::string& title, const std::string& text) {
  // The assertion below leaves only this function when no box appears; the calling driver carries
  // on with its next step.
  HWND box = TESTWIN::WaitForMessageBox(GetCurrentProcessId(), 20000);
  ASSERT_NE(box, nullptr) << "no message box " << title;
  EXPECT_EQ(TESTWIN::WindowText(box), title);
  EXPECT_EQ(TESTWIN::MessageBoxText(box), text);
  TESTWIN::PressButton(box, IDOK);
  // Without this wait, the search for the next box could find the one just answered.
  TESTWIN::WaitGone(box);
}

TEST_F(MailDialogTest, SendsWhatTheUserChangedAndConfirmsIt) {
  SMTPSERVER server("plain");
  // A port that cannot be opened is a matter of the machine and skips the test, while any other
  // failure to listen fails it in the next line.
  if (server.BindFailed()) GTEST_SKIP() << "port 25 cannot be opened here: " << server.Error();
  ASSERT_TRUE(server.Listening()) << server.Error();
  gLocale = NUVEX_LANG_ENGLISH;
  // The arguments are sender, receiver, subject, text and mail host, as the fields checked below
  // show. The host is the local machine, where the test's server listens.
  EMAIL mail("anonymous@example.com", "feedback@example.com", "Demo V1.0 uninstall",
             "first line\nsecond line", "127.0.0.1");
  const int sent = Run(mail, "Feedback test", [](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDC_MAIL_RECEIVER), "feedback@example.com");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_MAIL_RECEIVER), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_MAIL_TEXT), GWL_STYLE) & ES_WANTRETURN);
    EXPECT_EQ(Text(dialog, IDC_MAIL_SENDER), "anonymous@example.com");
    EXPECT_EQ(Text(dialog, IDC_MAIL_SUBJECT), "Demo V1.0 uninstall");
    // The mail was built with a bare \n, but an edit control breaks lines only at \r\n, so the
    // text must arrive converted.
    EXPECT_EQ(Text(dialog, IDC_MAIL_TEXT), "first line\r\nsecond line");
    EXPECT_EQ(Text(dialog, IDCANCEL), "Cancel");
    SetText(dialog, IDC_MAIL_SUBJECT, "Changed subject");
    // The second line starts with a dot on purpose. SMTP ends a message with a lone dot, so a
    // leading dot is doubled on the way and must come back single in the message checked below.
    SetText(dialog, IDC_MAIL_TEXT, "The user's own words\r\n.and a dot");
    // This must return while sending is still going on, since the boxes that sending brings up are
    // answered by the same thread in the next lines.
    TESTWIN::PressButton(dialog, IDC_MAIL_SEND);
    Answer("Internet Connection", "Please press OK when an Internet connection is available");
    Answer("Feedback test", "Your mail has been sent. Thank you!");
    // The box disappears before the dialog's thread has updated its buttons, so the new caption is
    // polled for; the status and button states are read only after it.
    EXPECT_TRUE(WaitFor([&] { return Text(dialog, IDCANCEL) == "Done"; }));
    EXPECT_EQ(Text(dialog, IDC_MAIL_STATUS), "Your mail has been sent. Thank you!");
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
    EXPECT_FALSE(Enabled(dialog, IDC_MAIL_SEND));
    TESTWIN::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(sent, 1);
  const std::vector<std::string> got = server.WaitMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\r\nSubject: Changed subject\r\n"), std::string::npos) << got[0];
  // The empty line in front is the end of the headers, so this match fixes the text to the very
  // start of the body.
  EXPECT_NE(got[0].find("\r\n\r\nThe user's own words\r\n.and a dot\r\n"), std::string::npos) << got[0];
  EXPECT_NE(got[0].find("To: feedback@example.com\r\n"), std::string::npos);
}

TEST_F(MailDialogTest, FailureInGermanOffersTheSendButtonAgain) {
  gLocale = NUVEX_LANG_GERMAN;
  // Nothing listens on 127.0.0.1's port 25 (unless another program has it: then it refuses).
  EMAIL mail("anonymous@example.com", "feedback@example.com", "s", "long enough", "127.0.0.1");
  const int sent = Run(mail, "Rueckmeldung", [](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDCANCEL), "Abbruch");
    TESTWIN::PressButton(dialog, IDC_MAIL_SEND);
    Answer("Internet Verbindung",
           "Bitte klicken Sie auf OK, wenn Sie eine Internetverbindung hergestellt haben.");
    // Answer cannot be used here because the text contains an error that varies, so only its
    // beginning and one later sentence are compared. The limit is longer because the connection
    // attempt has to fail first.
    HWND box = TESTWIN::WaitForMessageBox(GetCurrentProcessId(), 90000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(TESTWIN::WindowText(box), "Rueckmeldung");
    const std::string text = TESTWIN::MessageBoxText(box);
    EXPECT_EQ(text.rfind("Es ist ein Fehler aufgetreten (", 0), 0u) << text;
    EXPECT_NE(text.find("Bitte versuchen Sie es noch einmal"), std::string::npos) << text;
    EXPECT_EQ(text.find("$error"), std::string::npos) << text;
    TESTWIN::PressButton(box, IDOK);
    TESTWIN::WaitGone(box);
    // As after a success the button no longer says cancel, but here Send stays enabled so that the
    // user can try again.
    EXPECT_TRUE(WaitFor([&] { return Text(dialog, IDCANCEL) == "Fertig"; }));
    EXPECT_EQ(Text(dialog, IDC_MAIL_STATUS).rfind("Fehler: ", 0), 0u) << Text(dialog, IDC_MAIL_STATUS);
    // "Fehler: " is 8 characters long, so a longer status means that an error text follows it.
    EXPECT_GT(Text(dialog, IDC_MAIL_STATUS).size(), 8u);
    EXPECT_TRUE(Enabled(dialog, IDC_MAIL_SEND));
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
    TESTWIN::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(sent, 0);
}

TEST_F(MailDialogTest, TextOfThreeCharactersIsNotSent) {
  gLocale = NUVEX_LANG_ENGLISH;
  EMAIL mail("anonymous@example.com", "feedback@example.com", "s", "abc", "127.0.0.1");
  const int sent = Run(mail, "Short", [](HWND dialog) {
    TESTWIN::PressButton(dialog, IDC_MAIL_SEND);
    // No box is answered on the way: the dialog goes straight to "Done" with Send disabled and an
    // empty status, and SendDialog returns 0 as it does after a failed send.
    EXPECT_TRUE(WaitFor([&] { return Text(dialog, IDCANCEL) == "Done"; }));
    EXPECT_FALSE(Enabled(dialog, IDC_MAIL_SEND));
    EXPECT_EQ(TESTWIN::FindTopWindow(GetCurrentProcessId(),
                                     [](HWND w) { return GetDlgItem(w, 0xFFFF) != nullptr; }),
              nullptr);
    EXPECT_EQ(Text(dialog, IDC_MAIL_STATUS), "");
    TESTWIN::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(sent, 0);
}

TEST(FeedbackAddressTest, TheAddressPairDecidesReceiverRelaySenderAndSubject) {
  struct CASE {
    const char* pair;
    const char* version;
    int usable;
    const char* receiver;
    const char* relay;
    const char* sender;
    const char* subject;
  };
  // In the usable rows the part before the semicolon becomes the receiver and the part after it
  // the relay. A null and an empty version both give V0.00, and the sender stays the same when the
  // relay is a bare IP address. The refused rows have a receiver without @, a relay without a dot,
  // no semicolon, and nothing before the semicolon.
  const CASE cases[] = {
      {"to@example.com;relay.example.com", "2.5", 1, "to@example.com", "relay.example.com",
       "anonymous@example.com", "Demo V2.5 uninstall"},
      {"to@example.com;relay.example.com", "", 1, "to@example.com", "relay.example.com",
       "anonymous@example.com", "Demo V0.00 uninstall"},
      {"to@example.com;127.0.0.1", nullptr, 1, "to@example.com", "127.0.0.1",
       "anonymous@example.com", "Demo V0.00 uninstall"},
      {"to.example.com;relay.example.com", "1", 0},
      {"to@example.com;localhost", "1", 0},
      {"to@example.com", "1", 0},
      {";relay.example.com", "1", 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.pair);
    STRING receiver, relay, sender, subject;
    EXPECT_EQ(SETUP::FeedbackAddresses(STRING(c.pair), STRING(c.version), STRING("Demo"), &receiver,
                                       &relay, &sender, &subject),
              c.usable);
    // The refused rows leave their remaining pointers null, so there is nothing to compare.
    if (!c.usable) continue;
    EXPECT_STREQ(receiver.CharPtr(), c.receiver);
    EXPECT_STREQ(relay.CharPtr(), c.relay);
    EXPECT_STREQ(sender.CharPtr(), c.sender);
    EXPECT_STREQ(subject.CharPtr(), c.subject);
  }
  // Without an entry value there is no receiver: no built-in one stands in.
  for (const STRING& pair : {STRING(), STRING("")}) {
    STRING receiver, relay, sender, subject;
    EXPECT_EQ(SETUP::FeedbackAddresses(pair, STRING("1"), STRING("Demo"), &receiver, &relay,
                                       &sender, &subject),
              0);
  }
}

TEST_F(MailDialogTest, FeedbackActionShowsTheEntrysMailForTheTypedReason) {
  gLocale = NUVEX_LANG_ENGLISH;
  const std::string key = REGTEST::UniqueName("NuVexMailTest");
  const std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + key;
  // This is the only value written to the entry. With no version there, the subject below is
  // expected to say V0.00.
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, path, "UninstallEmail",
                                 "vendor@example.com;127.0.0.1", REGTEST::kView32));
  gRemoveKey = key.c_str();
  gRemoveAppName = "Demo Product";
  HWND page = CreateWindowA("STATIC", "page", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
  // For a child window the menu argument is its control id; 202 is the id SendFeedback is given to
  // find the typed reason.
  HWND edit = CreateWindowA("EDIT", "It was too slow.", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, page,
                            reinterpret_cast<HMENU>(202), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // SendFeedback opens the dialog itself, so Run cannot be used, but the pattern is the same: the
  // driver waits first, then this thread makes the call that blocks.
  driver = std::thread([] {
    HWND dialog = WaitForDialog("Feedback on the removal");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, IDC_MAIL_RECEIVER), "vendor@example.com");
    EXPECT_EQ(Text(dialog, IDC_MAIL_SENDER), "anonymous@example.com");
    EXPECT_EQ(Text(dialog, IDC_MAIL_SUBJECT), "Demo Product V0.00 uninstall");
    EXPECT_EQ(Text(dialog, IDC_MAIL_TEXT), "It was too slow.");
    TESTWIN::PressButton(dialog, IDCANCEL);
  });
  SETUP::SendFeedback(page, 202);
  driver.join();
  // With an address pair that is not usable nothing is shown (a dialog found is closed and
  // counts as a failure).
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, path, "UninstallEmail", "nobody;localhost",
                                 REGTEST::kView32));
  // Each flag is written by one thread and read by the other: done ends the watcher's loop, shown
  // carries its finding back.
  std::atomic<bool> done(false), shown(false);
  driver = std::thread([&] {
    while (!done) {
      // Looks for the Send button without a title, so a dialog under any caption is noticed.
      // Closing it also keeps SendFeedback from blocking the test for good.
      if (HWND dialog = TESTWIN::FindTopWindow(GetCurrentProcessId(), [](HWND w) {
            return GetDlgItem(w, IDC_MAIL_SEND) != nullptr;
          })) {
        shown = true;
        TESTWIN::PressButton(dialog, IDCANCEL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  SETUP::SendFeedback(page, 202);
  // Set only after SendFeedback has returned, so the watcher runs for as long as a dialog could be
  // open.
  done = true;
  driver.join();
  EXPECT_FALSE(shown);
  DestroyWindow(page);
  // The entry lies in the machine's real uninstall list, so it is removed again, and the global
  // stops naming it.
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, path, REGTEST::kView32);
  gRemoveKey = "";
}

}  // namespace
