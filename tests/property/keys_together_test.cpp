// Keys that reach the terminal host together, in one read: the viewer
// handles every one of them in order, and the terminal gets one frame for
// them all, which leaves it showing what the frames of the same keys sent
// one at a time leave, cell for cell. The real host, presenter and viewer run
// on a thread of their own; the test is the terminal, writing the keys into a
// pipe and taking each write of the host as one message of a socket.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "host/files.h"
#include "image/document_image.h"
#include "platform/pc_machine.h"
#include "support/scenario.h"
#include "support/screen_of_bytes.h"
#include "term/key_decoder.h"
#include "term/presenter.h"
#include "term/terminal_host.h"
#include "term/terminal_modes.h"
#include "term/tty.h"
#include "viewer/loop/view_loop.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace tildeshow::test {
namespace {

struct Outcome {
  // The host's writes after the last write of keys, one message each.
  std::vector<std::string> lastFrames;
  ScreenOfBytes screen;
  bool timedOut = false;
};

// The viewer on the terminal host, its input a pipe and its output a socket
// that keeps each write of the host a message of its own.
class HostOnPipes {
 public:
  explicit HostOnPipes(const std::vector<std::string>& lines)
      : image_(std::move(*DocumentImage::read(imageOf(lines)).image)) {}

  // Writes each string of keys in one write once the frame before it has
  // come, then ends the input and takes what the host sends to the end.
  // `heldOpen`: the frame of the last write is waited for before the input
  // ends (its last bytes begin a key that never ends).
  Outcome run(const std::vector<std::string>& writes, bool heldOpen = false) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out))
      ADD_FAILURE() << "no pipe or socket";
    std::thread viewer([&] { view(in[0], out[1]); });
    Outcome outcome;
    // One write of the host; false at the end of its output.
    const auto take = [&](std::vector<std::string>* into) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 10'000) != 1) {
        outcome.timedOut = true;
        return false;
      }
      std::string bytes(1 << 16, '\0');
      const ssize_t n = recv(out[0], bytes.data(), bytes.size(), 0);
      if (n <= 0) return false;
      bytes.resize(static_cast<std::size_t>(n));
      outcome.screen.feed(bytes);
      if (into != nullptr) into->push_back(bytes);
      return true;
    };
    take(nullptr);  // the first page
    for (std::size_t w = 0; w < writes.size(); ++w) {
      const std::string& keys = writes[w];
      EXPECT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      if (w + 1 < writes.size()) take(nullptr);
    }
    if (heldOpen) take(&outcome.lastFrames);
    close(in[1]);
    while (!outcome.timedOut && take(&outcome.lastFrames)) {
    }
    viewer.join();
    close(in[0]);
    close(out[0]);
    return outcome;
  }

 private:
  void view(int inFd, int outFd) {
    Tty tty(inFd, outFd, "");
    Presenter presenter(PresenterOptions{});
    // A lone Esc waits ten minutes: a frame held back until a key begun
    // is settled would not come while the test waits.
    KeyDecoder decoder({}, Charset::utf8, 600'000);
    PosixFiles files;
    const TerminalDescription description;
    const TerminalModes modes(description, false);
    TerminalHost host(tty, presenter, decoder, files, "/bin/sh", CommandPolicy::deny, modes,
                      Charset::utf8);
    PcMachine machine(host);
    host.attach(machine);
    ViewerState state = ViewerState::fromImage(image_);
    Viewer v{image_, state, machine};
    try {
      tildeshow::run(v);
    } catch (const InputEnded&) {
    }
    close(outFd);
  }

  DocumentImage image_;
};

std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i) + " of the text");
  return lines;
}

const std::string kPageDown = "\x1b[6~";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";

TEST(KeysTogether, OneFrameInOneWriteLeavesWhatTheKeysOneAtATimeLeave) {
  HostOnPipes host(numberedLines(400));
  struct Case {
    const char* what;
    std::vector<std::string> before;  // typed first, each on its own
    std::vector<std::string> keys;    // then together, or one at a time
  };
  const Case cases[] = {
      {"five pages down", {}, {kPageDown, kPageDown, kPageDown, kPageDown, kPageDown}},
      {"twelve characters at the find prompt",
       {"F"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      {"pages and lines", {kPageDown}, {kDown, kDown, kPageDown, kUp, kDown, kDown, kDown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> together = c.before, apart = c.before;
    together.emplace_back();
    for (const std::string& key : c.keys) {
      together.back() += key;
      apart.push_back(key);
    }
    const Outcome one = host.run(together);
    const Outcome each = host.run(apart);
    ASSERT_FALSE(one.timedOut);
    ASSERT_FALSE(each.timedOut);
    EXPECT_EQ(one.lastFrames.size(), 1u);
    EXPECT_EQ(each.lastFrames.size(), 1u);  // the last key's own
    for (std::size_t i = 0; i < one.screen.cells.size(); ++i)
      ASSERT_EQ(one.screen.cells[i], each.screen.cells[i])
          << "row " << i / kScreenColumns << ", column " << i % kScreenColumns;
  }
}

// Bytes that only begin a key do not hold back the frame of the keys before
// them.
TEST(KeysTogether, AKeyBegunButNotEndedHoldsNoFrameBack) {
  HostOnPipes host(numberedLines(400));
  const Outcome shown = host.run({kPageDown + "\x1b["}, true);
  ASSERT_FALSE(shown.timedOut);
  ASSERT_EQ(shown.lastFrames.size(), 1u);
  EXPECT_EQ(shown.screen.text(1).rfind("Line 24 of the text ", 0), 0u) << shown.screen.text(1);
}

}  // namespace
}  // namespace tildeshow::test
