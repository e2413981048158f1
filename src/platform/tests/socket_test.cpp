/*
 * Exercises TCP streams and listeners over loopback, with both ends in one process. Tests that
 * need both ends take them from `connected_pair`, and `read_until_closed` collects what one end
 * receives until the other is done. Where a write may outgrow the socket buffers or a read must
 * block, that side runs on its own thread, joined before its result is judged. The last tests
 * cover connects and accepts that must fail, within the time limits they pass.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace calverond::platform {
namespace {

using namespace std::chrono_literals;

struct Pair {
  TcpListener listener;
  TcpStream client;
  TcpStream server;
};

// One thread can do both halves: the system completes the handshake into the listener's queue, so
// the connect returns before `accept` is called. Port 0 lets the system pick a free port, read
// back through `port()`. The checks are EXPECT_ because ASSERT_ cannot be used in a function that
// returns a value.
Pair connected_pair() {
  Pair pair;
  auto listener = TcpListener::bind_loopback(0);
  EXPECT_TRUE(listener.ok()) << listener.error();
  pair.listener = std::move(*listener);
  auto client = TcpStream::connect_loopback(pair.listener.port(), 2s);
  EXPECT_TRUE(client.ok()) << client.error();
  pair.client = std::move(*client);
  auto server = pair.listener.accept(5s);
  EXPECT_TRUE(server.ok()) << server.error();
  pair.server = std::move(*server);
  return pair;
}

// A timeout only means nothing has come yet, so the loop goes on. Every status other than data and
// timeout ends it, so callers compare the bytes, not the way the stream ended.
std::string read_until_closed(TcpStream& stream) {
  std::string all;
  char buffer[4096];
  for (;;) {
    auto outcome = stream.read_some(buffer, sizeof buffer);
    if (outcome.status == TcpStream::ReadStatus::data) {
      all.append(buffer, outcome.size);
    } else if (outcome.status != TcpStream::ReadStatus::timed_out) {
      return all;
    }
  }
}

TEST(TcpStream, CarriesBytesBothWaysAndReportsTheClose) {
  Pair pair = connected_pair();
  const std::string request(300000, 'q');  // larger than one socket buffer
  // On a thread of its own, since the write can block until the other end has read enough to make
  // room.
  std::thread writer([&] { ASSERT_TRUE(pair.client.write_all(request).ok()); });
  std::string received;
  char buffer[8192];
  while (received.size() < request.size()) {
    auto outcome = pair.server.read_some(buffer, sizeof buffer);
    ASSERT_EQ(outcome.status, TcpStream::ReadStatus::data);
    received.append(buffer, outcome.size);
  }
  writer.join();
  EXPECT_EQ(received, request);

  ASSERT_TRUE(pair.server.write_all("answer").ok());
  // Closing right after the write must not lose the answer: the client still gets its 6 bytes
  // before it sees the end.
  pair.server.close();
  EXPECT_EQ(read_until_closed(pair.client), "answer");
}

TEST(TcpStream, TwoPartsArriveAsOneStreamInOrderWhateverTheSendsSplit) {
  // Bodies larger than the socket buffers leave in several partial sends; a
  // send that ends inside the first part or exactly at its end must resume at
  // the right byte. Each byte carries its position, so a skip or a repeat shows.
  auto pattern = [](std::size_t n, std::size_t offset) {
    std::string s(n, '\0');
    // The second part is made with the first's length as offset, so the sequence runs on across
    // the seam: with a first part of 120 bytes, its last byte is 119 * 7 % 251 = 80 and the next
    // is 120 * 7 % 251 = 87.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i + offset) * 7 % 251);
    return s;
  };
  const struct {
    // Either part may be empty, and 3 << 20 (3 MiB) puts the large part before or after the small
    // one.
    std::size_t first, second;
  } cases[] = {{0, 5}, {5, 0}, {120, 3 << 20}, {3 << 20, 120}, {2 << 20, 2 << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
    Pair pair = connected_pair();
    const std::string first = pattern(c.first, 0), second = pattern(c.second, c.first);
    std::thread writer([&] {
      EXPECT_TRUE(pair.client.write_all(first, second).ok());
      pair.client.close();
    });
    const std::string received = read_until_closed(pair.server);
    writer.join();
    // Compared inside EXPECT_TRUE so that a failure prints the count, not megabytes of text.
    EXPECT_TRUE(received == first + second) << received.size() << " bytes received";
  }
}

TEST(TcpStream, AReadWithNothingToReadTimesOutAndCanBeRepeated) {
  Pair pair = connected_pair();
  ASSERT_TRUE(pair.client.set_read_timeout(30ms).ok());
  char buffer[16];
  EXPECT_EQ(pair.client.read_some(buffer, sizeof buffer).status, TcpStream::ReadStatus::timed_out);
  ASSERT_TRUE(pair.server.write_all("x").ok());
  // The byte sent after the timeout arrives through the same stream, and the read returns with 1
  // byte instead of waiting to fill all 16.
  auto outcome = pair.client.read_some(buffer, sizeof buffer);
  ASSERT_EQ(outcome.status, TcpStream::ReadStatus::data);
  EXPECT_EQ(outcome.size, 1u);
}

TEST(TcpStream, ShutdownThroughTheSecondHandleWakesABlockedRead) {
  Pair pair = connected_pair();
  // Long enough that a read which is not woken would make the test fail.
  ASSERT_TRUE(pair.client.set_read_timeout(60s).ok());
  auto second = pair.client.try_clone();
  ASSERT_TRUE(second.ok()) << second.error();
  // Starts as a value the test does not accept, so only the reader can make it pass; the join
  // makes its write visible here.
  TcpStream::ReadStatus status = TcpStream::ReadStatus::data;
  std::thread reader([&] {
    char buffer[16];
    status = pair.client.read_some(buffer, sizeof buffer).status;
  });
  // Gives the reader time to enter the read before the shutdown.
  std::this_thread::sleep_for(50ms);
  second->shutdown_both();
  reader.join();
  EXPECT_EQ(status, TcpStream::ReadStatus::closed);
  // The server side sees the connection end too.
  EXPECT_EQ(read_until_closed(pair.server), "");
}

TEST(TcpStream, ClosingTheSecondHandleLeavesTheConnectionUsable) {
  Pair pair = connected_pair();
  {
    // The clone is destroyed at the end of this block, which must release its own handle and not
    // shut down the connection both share.
    auto second = pair.client.try_clone();
    ASSERT_TRUE(second.ok());
  }
  ASSERT_TRUE(pair.client.write_all("still here").ok());
  pair.client.shutdown_both();
  EXPECT_EQ(read_until_closed(pair.server), "still here");
}

TEST(TcpStream, WritingToAClosedPeerFailsWithoutKillingTheProcess) {
  Pair pair = connected_pair();
  pair.server.close();
  const std::string chunk(65536, 'z');
  Status last = ok_status();
  // The first writes may succeed, as they only fill local buffers before the peer's refusal comes
  // back. Up to 100 chunks of 64 KiB, about 6.5 MB, are tried, stopping at the first failure.
  for (int i = 0; i < 100 && last.ok(); ++i) last = pair.client.write_all(chunk);
  EXPECT_FALSE(last.ok());
}

TEST(TcpStream, ConnectingToAPortWithoutListenerIsRefused) {
  // Binding and then dropping a listener yields a port number that was free a moment ago and has
  // nobody listening.
  std::uint16_t port = 0;
  {
    auto listener = TcpListener::bind_loopback(0);
    ASSERT_TRUE(listener.ok());
    port = listener->port();
  }
  auto stream = TcpStream::connect_loopback(port, 2s);
  ASSERT_FALSE(stream.ok());
  EXPECT_FALSE(stream.error().empty());
}

TEST(TcpStream, ConnectGivesUpWhenTheServerNeverAnswersTheHandshake) {
  // A listener whose queue is full drops further handshakes, so the next
  // connect can only end by its time limit.
  auto listener = TcpListener::bind_loopback(0, 0);
  ASSERT_TRUE(listener.ok());
  std::vector<TcpStream> queued;
  Result<TcpStream> attempt = fail("none");
  // A queue length of 0 may still admit a few connections, so connects repeat until one fails;
  // those that succeed are kept open in `queued`.
  for (int i = 0; i < 8; ++i) {
    attempt = TcpStream::connect_loopback(listener->port(), 200ms);
    if (!attempt.ok()) break;
    queued.push_back(std::move(*attempt));
  }
  EXPECT_FALSE(attempt.ok());
}

TEST(TcpListener, AcceptWithoutAClientTimesOut) {
  auto listener = TcpListener::bind_loopback(0);
  ASSERT_TRUE(listener.ok());
  auto stream = listener->accept(20ms);
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error(), "timed out");
}

}  // namespace
}  // namespace calverond::platform
