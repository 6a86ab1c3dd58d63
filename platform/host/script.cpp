// The host's message boxes: answered from a test's script, and recorded.
#include <deque>
#include <utility>
#include "platform/host/host_script.h"
#include "platform/platform.h"

namespace {

struct ScriptedAnswer {
  int answer;
  std::function<void()> onShow;
};

std::deque<ScriptedAnswer> answers;
std::function<int(const HostBox&)> boxHandler;
std::vector<HostBox> boxes;

// The answer Enter gives: the default button of the box's button set.
int DefaultAnswer(unsigned style) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},              // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},             // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
  };
  unsigned set = style & 0xF;
  unsigned button = (style >> 8) & 0xF;   // MB_DEFBUTTON2 is 1, MB_DEFBUTTON3 is 2
  if (set > 5) set = 0;
  if (button > 2) button = 0;
  return kButtons[set][button];
}

}  // namespace

int SysMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  int answer = DefaultAnswer(style);
  std::function<void()> onShow;
  if (!answers.empty()) {
    answer = answers.front().answer;
    onShow = std::move(answers.front().onShow);
    answers.pop_front();
  }
  boxes.push_back(HostBox{owner, caption != nullptr ? caption : "", text != nullptr ? text : "",
                          style, answer});
  if (boxHandler) boxes.back().answer = answer = boxHandler(boxes.back());
  if (onShow) onShow();
  return answer;
}

void HostQueueAnswer(int answer, std::function<void()> onShow) {
  answers.push_back(ScriptedAnswer{answer, std::move(onShow)});
}
const std::vector<HostBox>& HostBoxes() { return boxes; }
void HostSetBoxHandler(std::function<int(const HostBox&)> handler) { boxHandler = std::move(handler); }

void HostResetMachine() {
  answers.clear();
  boxes.clear();
  HostForgetDrives();
  HostLimitWrites(-1);
  HostFailAllocation(0);
  HostSetVersion(4, false);
}
