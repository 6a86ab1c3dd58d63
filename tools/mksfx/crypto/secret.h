// A password in one fixed buffer: nothing reallocates it and leaves a copy behind, and it is
// wiped when it goes out of scope.
#pragma once
#include <cstddef>

namespace mksfx {

// Overwrites with zeros in a way the compiler may not drop as a dead store.
void WipeBytes(void* data, size_t size);

class Secret {
 public:
  // Room for the longest password the stub takes (254 characters) in UTF-8, and then some.
  static const size_t kCapacity = 1024;

  Secret() = default;
  ~Secret() { Wipe(); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  unsigned char* data() { return bytes_; }
  const unsigned char* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Shortens or lengthens the text within the buffer; bytes past the new end are wiped.
  void Resize(size_t size);
  void Wipe();

 private:
  unsigned char bytes_[kCapacity] = {};
  size_t size_ = 0;
};

}  // namespace mksfx
