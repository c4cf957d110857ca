// A game killed at any moment loses no write that returned: a child writes settings
// and reports each write that came back; it is SIGKILLed at a random moment, and the
// store must then open as it is (nothing set aside) holding every reported value.
// KERBSIDE_KILL_ROUNDS sets the rounds (scripts/kill-test runs thousands).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/services/settings.h"

namespace {

namespace fs = std::filesystem;

int rounds() {
  const char* env = std::getenv("KERBSIDE_KILL_ROUNDS");
  return env && *env ? std::atoi(env) : 25;
}

// Writes w<first>, w<first+1>, … (value = its number) until killed, telling the
// parent each number once its write has returned.
[[noreturn]] void writer(const std::string& dir, int first, int ack) {
  try {
    engine::Settings s(engine::open_sqlite_settings(dir));
    for (int n = first;; ++n) {
      s.set("w" + std::to_string(n), n);
      if (!s.saved("w" + std::to_string(n))) _exit(3);  // the store refused: not this test's case
      if (write(ack, &n, sizeof n) != sizeof n) _exit(4);
    }
  } catch (...) {
    _exit(5);
  }
}

TEST(KillDurability, NoReturnedWriteIsLost) {
  char tmpl[] = "/tmp/kerbside-kill-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/data";
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delay_us(0, 30000);
  int acknowledged = 0;              // w1 … w<acknowledged> must all be there
  int lost = 0, killed_opening = 0;  // rounds killed before their first write returned
  const int n_rounds = rounds();
  for (int round = 0; round < n_rounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writer(dir, acknowledged + 1, fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "round " << round << ": the writer stopped by itself (" << WEXITSTATUS(status) << ")";
    const int before = acknowledged;
    int n = 0;
    while (read(fds[0], &n, sizeof n) == sizeof n) acknowledged = n;
    killed_opening += acknowledged == before ? 1 : 0;
    close(fds[0]);

    std::string moved = "stale";
    engine::Settings s(engine::open_sqlite_settings(dir, &moved));
    ASSERT_EQ(moved, "") << "round " << round << ": the store was set aside as damaged";
    for (int k = 1; k <= acknowledged; ++k)
      if (s.get("w" + std::to_string(k)) != k) ++lost;
    ASSERT_EQ(lost, 0) << "round " << round;
  }
  std::printf(
      "kill test: %d rounds (%d killed before a write returned), %d writes returned, %d lost\n",
      n_rounds, killed_opening, acknowledged, lost);
  fs::remove_all(tmpl);
}

}  // namespace
