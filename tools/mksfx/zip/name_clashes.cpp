// Every file and every folder on the way to one claims its name in the form Windows compares;
// a second claim on a name is a clash unless both are folders.
#include "tools/mksfx/zip/name_clashes.h"

#include <unordered_map>

#include "tools/mksfx/zip/windows_case.h"

namespace mksfx {

using sfxtools::CodePage;

namespace {

struct Claim {
  size_t entry;
  bool folder;
  size_t bytes;  // the length of the claimed part of the entry's name, as stored
};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

class ClashFinder {
 public:
  ClashFinder(const std::vector<EntryName>& names, const CodePage* page)
      : names_(names), page_(page) {}

  std::vector<std::string> Find() {
    for (size_t entry = 0; entry < names_.size(); ++entry) ClaimAll(entry);
    return clashes_;
  }

 private:
  // The folders the name leads through, then the file or folder it names. The compared form
  // has one character for each character of the name, so its separators come in the same
  // order as the stored name's.
  void ClaimAll(size_t entry) {
    const EntryName& stored = names_[entry];
    std::u32string form = WindowsComparedForm(stored.name, (stored.flags & kFlagUtf8) != 0, page_);
    size_t bytes = stored.name.size();
    const bool folder = bytes > 0 && IsSeparator(stored.name[bytes - 1]);
    if (folder) {
      form.pop_back();
      --bytes;
    }
    size_t separator = 0;
    for (size_t at = 0; at < form.size(); ++at) {
      if (form[at] != U'/') continue;
      while (!IsSeparator(stored.name[separator])) ++separator;
      Stake({entry, true, separator}, form.substr(0, at));
      ++separator;
    }
    Stake({entry, folder, bytes}, form);
  }

  void Stake(const Claim& claim, const std::u32string& form) {
    const auto [earlier, first] = claims_.emplace(form, claim);
    if (!first && !(earlier->second.folder && claim.folder))
      clashes_.push_back(Describe(earlier->second, claim));
  }

  std::string Shown(const Claim& claim) const {
    const EntryName& stored = names_[claim.entry];
    return ShownName(stored.name.substr(0, claim.bytes), stored.flags, page_);
  }

  std::string Describe(const Claim& first, const Claim& second) const {
    const std::string entries =
        "entries '" + ShownName(names_[first.entry].name, names_[first.entry].flags, page_) +
        "' and '" + ShownName(names_[second.entry].name, names_[second.entry].flags, page_) + "': ";
    const std::string why = Shown(first) == Shown(second)
                                ? ""
                                : ", which does not tell capital letters from small ones";
    if (!first.folder && !second.folder) return entries + "they are one file on Windows" + why;
    const Claim& file = first.folder ? second : first;
    const Claim& folder = first.folder ? first : second;
    return entries + "the file '" + Shown(file) + "' and the folder '" + Shown(folder) +
           "' are one name on Windows" + why;
  }

  const std::vector<EntryName>& names_;
  const CodePage* page_;
  std::unordered_map<std::u32string, Claim> claims_;
  std::vector<std::string> clashes_;
};

}  // namespace

std::vector<std::string> NameClashes(const std::vector<EntryName>& names, const CodePage* page) {
  return ClashFinder(names, page).Find();
}

}  // namespace mksfx
