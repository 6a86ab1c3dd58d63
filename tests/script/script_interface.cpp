// The tests' user interface: the run's calls into it are recorded, boxes are answered from the
// test's queue, and the abort poll answers as scripted.
#include "tests/script/script_interface.h"

#include <deque>
#include <utility>
#include "app/installer.h"
#include "base/interface.h"
#include "extract/extract.h"
#include "tests/host_machine/host_script.h"

namespace {

struct ScriptedAnswer {
  int answer;
  std::function<void()> onShow;
};

std::deque<ScriptedAnswer> answers;
std::vector<HostBox> boxes;
long polls;
long abortAtPoll;   // 0: never
std::vector<unsigned> meterRefreshes;
std::vector<std::string> shownFiles;
bool waitCursorShown;
bool meterShown;
bool dialogUnzips;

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

int HostMainDialogRuns;

int ShowBox(void* owner, const char* text, const char* caption, unsigned style) {
  int answer = DefaultAnswer(style);
  std::function<void()> onShow;
  if (!answers.empty()) {
    answer = answers.front().answer;
    onShow = std::move(answers.front().onShow);
    answers.pop_front();
  }
  boxes.push_back(HostBox{owner, caption != nullptr ? caption : "", text != nullptr ? text : "",
                          style, answer});
  if (onShow) onShow();
  return answer;
}

void PrepareInterface(void*) {}
void RegisterMeterClass(void*) {}
void HostDialogUnzips(bool unzips) { dialogUnzips = unzips; }

void RunMainDialog(const void*, ExtractRun* run) {
  ++HostMainDialogRuns;
  if (dialogUnzips && ExtractAll(run) == 0) NoteCompleteRun();
}

bool PollAbort() {
  ++polls;
  return abortAtPoll != 0 && polls == abortAtPoll;
}

void ShowCurrentFile(const char* name) { shownFiles.push_back(name); }
void RefreshMeter(unsigned percent) { meterRefreshes.push_back(percent); }
void RefreshMeterBeforeQuestion(unsigned percent) {
  if (meterShown) meterRefreshes.push_back(percent);
}
void ShowWaitCursor(bool wait) { waitCursorShown = wait; }

void HostQueueAnswer(int answer, std::function<void()> onShow) {
  answers.push_back(ScriptedAnswer{answer, std::move(onShow)});
}
const std::vector<HostBox>& HostBoxes() { return boxes; }
void HostAbortAtPoll(long poll) { abortAtPoll = poll == 0 ? 0 : polls + poll; }
long HostPollCount() { return polls; }
const std::vector<unsigned>& HostMeterRefreshes() { return meterRefreshes; }
const std::vector<std::string>& HostShownFiles() { return shownFiles; }
bool HostWaitCursorShown() { return waitCursorShown; }
void HostShowMeter(bool shown) { meterShown = shown; }

void HostResetScript() {
  HostResetMachine();
  answers.clear();
  boxes.clear();
  polls = abortAtPoll = 0;
  meterRefreshes.clear();
  shownFiles.clear();
  waitCursorShown = false;
  meterShown = false;
  dialogUnzips = false;
}
