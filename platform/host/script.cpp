// The host's user: message boxes answered from a test's script, the abort poll, and a record
// of what the run showed.
#include <deque>
#include <utility>
#include "extract/extract.h"
#include "platform/host/host_script.h"

namespace {

struct ScriptedAnswer {
  int answer;
  std::function<void()> onShow;
};

std::deque<ScriptedAnswer> answers;
std::function<int(const HostBox&)> boxHandler;
std::vector<HostBox> boxes;
long polls;
long abortAtPoll;   // 0: never
std::vector<unsigned> meterRefreshes;
std::vector<std::string> shownFiles;
bool waitCursorShown;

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

bool MeterShown;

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

bool PollAbort() {
  ++polls;
  return abortAtPoll != 0 && polls == abortAtPoll;
}

void ShowCurrentFile() { shownFiles.push_back(Context.DisplayName); }
void RefreshMeter(unsigned percent) { meterRefreshes.push_back(percent); }
void ShowWaitCursor(bool wait) { waitCursorShown = wait; }

void HostQueueAnswer(int answer, std::function<void()> onShow) {
  answers.push_back(ScriptedAnswer{answer, std::move(onShow)});
}
const std::vector<HostBox>& HostBoxes() { return boxes; }
void HostSetBoxHandler(std::function<int(const HostBox&)> handler) { boxHandler = std::move(handler); }
void HostAbortAtPoll(long poll) { abortAtPoll = poll == 0 ? 0 : polls + poll; }
long HostPollCount() { return polls; }
const std::vector<unsigned>& HostMeterRefreshes() { return meterRefreshes; }
const std::vector<std::string>& HostShownFiles() { return shownFiles; }
bool HostWaitCursorShown() { return waitCursorShown; }

void HostResetScript() {
  answers.clear();
  boxes.clear();
  polls = abortAtPoll = 0;
  meterRefreshes.clear();
  shownFiles.clear();
  waitCursorShown = false;
  MeterShown = false;
  HostForgetDrives();
  HostLimitWrites(-1);
  HostFailAllocation(0);
  HostSetVersion(4, false);
}
