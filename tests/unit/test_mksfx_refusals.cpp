// What the builder refuses because the self-extractor would fail on it on the user's machine,
// given to the builder's rooms directly: files that are not regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/image_fixture.h"
#include "tools/mksfx/support/file_io.h"

namespace {

// Opens a FIFO for writing and closes it again whenever a reader waits on it, until it ends:
// a reader that waits for a writer, rather than refusing the FIFO, then meets its end and the
// test fails instead of waiting for ever.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string& path)
      : thread_([this, path] {
          while (!done_) {
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            usleep(20000);
          }
        }) {}
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A FIFO, a device or a socket may never end or may wait for ever: the files the builder reads
// whole (the input, the stub, the icon, the texts, a --check target) are refused, by name and
// kind, before a byte is read.
TEST(BuilderRefusals, FilesThatAreNotRegularFiles) {
  TempFolder folder;
  const std::string fifo = folder / "fifo", socketPath = folder / "socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const FifoWriter writer(fifo);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  WriteFileBytes(folder / "regular.txt", "regular");
  const struct {
    std::string path;
    const char* said;  // part of the refusal; null: read
  } cases[] = {
      {fifo, "it is a named pipe (FIFO), not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
      {socketPath, "it is a socket, not a regular file"},
      {folder.path(), "it is a folder, not a regular file"},
      {folder / "regular.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string refusal;
    try {
      const mksfx::Bytes bytes = mksfx::ReadWholeFile(c.path, "the input");
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "regular");
    } catch (const mksfx::Failure& failure) {
      refusal = failure.what();
    }
    const std::string expected = c.said ? "cannot read the input '" + c.path + "': " + c.said : "";
    EXPECT_EQ(refusal, expected);
  }
  close(listener);
}

}  // namespace
