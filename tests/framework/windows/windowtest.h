// windowtest: what the windowing tests share: the process set-up (resources from this test
// program, common controls), a recorder of the
// virtual operations a window or dialog receives, and small helpers to drive real windows.
#ifndef NUVEX_TESTS_WINDOWS_WINDOWTEST_H
#define NUVEX_TESTS_WINDOWS_WINDOWTEST_H

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/containers/stringarray.h"
#include "framework/windows/control.h"
#include "framework/windows/keyboard.h"
#include "framework/windows/window.h"
#include "tests/support/assertlog.h"

namespace WINDOWTEST {

// Removes every pending message of the calling thread (dispatching them).
void Drain();
// The scratch folder of the test program as a Windows path, with a trailing "\".
std::string ScratchDir();
// Saves a picture of the window in the scratch folder (name.bmp); true when written.
bool Shot(HWND window, const std::string& name);

// C:\nuvex_browse\alpha\beta: folders of the test prefix's own drive, outside hidden folders
// (the folder dialog's tree does not show those, so it cannot select inside them). Returns the
// deepest.
std::string FolderTree();

// Answers the shell's folder dialog from a second thread while the test thread runs it: waits
// for a dialog of this process, then for it to show the expected folder selected (any, when
// empty; a minute at most each), notes what it shows and presses the button by id; with
// selectParent it first selects the parent of the selected folder.
class FOLDERDIALOGDRIVER {
 public:
  ~FOLDERDIALOGDRIVER() { Join(); }
  void Answer(const std::string& expectedSelection, int button, bool selectParent = false);
  void Join();
  bool ShowedText(const std::string& text) const;

  HWND dialog = nullptr;  // null when no dialog came within a minute
  HWND owner = nullptr;
  std::string selection;
  std::vector<std::string> texts;  // of the dialog's child windows

 private:
  std::thread driver;
};

// Clears recorded assertions before each test and drains the queue after it.
class WindowTest : public AssertLogTest {
 protected:
  void TearDown() override { Drain(); }
};

// Records the virtual operations a window receives as texts like "OnScroll(4,701,250)".
// Handler results: each returns its base's result unless a result is set for it.
template <class BASE>
class RECORDER : public BASE {
 public:
  template <class... ARGS>
  explicit RECORDER(ARGS... args) : BASE(args...) {}

  std::vector<std::string> calls;
  LRESULT pushResult = -1;    // -1: the base's OnPushButton
  LRESULT helpResult = -1;    // -1: the base's OnHelp
  LRESULT notifyResult = 0;
  LRESULT userResult = 0;
  KEYEVENT lastKey = {};

  void Note(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    calls.push_back(text);
  }
  bool Saw(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& c : calls) all += c + " ";
    return all;
  }

  LRESULT OnCreate() override {
    Note("OnCreate");
    return BASE::OnCreate();
  }
  LRESULT OnMenuCommand(int command) override {
    Note("OnMenuCommand(%d)", command);
    return 0;
  }
  LRESULT OnPushButton(int button) override {
    Note("OnPushButton(%d)", button);
    return pushResult == -1 ? BASE::OnPushButton(button) : pushResult;
  }
  LRESULT OnControlNotify(int code, CONTROL& control, LPARAM value) override {
    Note("OnControlNotify(%d,%d,%ld)", code, (int)control.id, (long)value);
    BASE::OnControlNotify(code, control, value);
    return notifyResult;
  }
  LRESULT OnScroll(int code, CONTROL& bar, int position) override {
    Note("OnScroll(%d,%d,%d)", code, (int)bar.id, position);
    return 0;
  }
  LRESULT OnKey(KEYEVENT& event) override {
    lastKey = event;
    Note("OnKey(%04x,%d,%d)", event.message, event.virtualKey, event.ctrl);
    return 0;
  }
  LRESULT OnTimer(UINT_PTR timer) override {
    Note("OnTimer(%d)", (int)timer);
    return 0;
  }
  LRESULT OnSize() override {
    Note("OnSize");
    return 0;
  }
  LRESULT OnSizing(RECT*, int edges) override {
    Note("OnSizing(%d)", edges);
    return 0;
  }
  LRESULT OnMinimize() override {
    Note("OnMinimize");
    return 0;
  }
  LRESULT OnRestore() override {
    Note("OnRestore");
    return 0;
  }
  LRESULT OnActivate() override {
    Note("OnActivate");
    return 0;
  }
  LRESULT OnDeactivate() override {
    Note("OnDeactivate");
    return 0;
  }
  LRESULT OnShow() override {
    Note("OnShow");
    return 0;
  }
  LRESULT OnHide() override {
    Note("OnHide");
    return 0;
  }
  LRESULT OnMouse(UINT message, int x, int y, int keys) override {
    Note("OnMouse(%04x,%d,%d,%d)", message, x, y, keys);
    return 0;
  }
  LRESULT OnDropFiles(int count, STRINGARRAY& files) override {
    std::string names;
    for (int i = 0; i < files.NumItems(); i++) names += std::string(files[i]->CharPtr()) + ";";
    Note("OnDropFiles(%d,%s)", count, names.c_str());
    return 0;
  }
  LRESULT OnClose() override {
    Note("OnClose");
    return BASE::OnClose();
  }
  LRESULT OnDestroy() override {
    Note("OnDestroy");
    return 0;
  }
  LRESULT OnUserMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    Note("OnUserMessage(%04x,%d)", message, (int)wparam);
    return userResult;
  }
  LRESULT OnHelp() override {
    Note("OnHelp");
    return helpResult == -1 ? BASE::OnHelp() : helpResult;
  }
};

}  // namespace WINDOWTEST

#endif
