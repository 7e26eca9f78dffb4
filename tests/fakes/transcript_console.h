#pragma once
// The fake console that also keeps what was shown as text: line ends as "\n", a cleared
// screen as "<clear>". For the programs that print line by line.
#include <string>
#include <string_view>

#include "tests/fakes/fake_console.h"

namespace tac::testing {

class TranscriptConsole : public FakeConsole {
 public:
  void ClearScreen() override {
    FakeConsole::ClearScreen();
    transcript += "<clear>";
  }
  void Write(std::string_view bytes) override {
    FakeConsole::Write(bytes);
    transcript.append(bytes);
  }
  void NewLine() override {
    FakeConsole::NewLine();
    transcript += '\n';
  }
  std::string transcript;
};

}  // namespace tac::testing
