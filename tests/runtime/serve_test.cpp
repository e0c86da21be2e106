// pubserver's side of the socket: it survives anything a peer may send, and ends the
// connection on a malformed or oversized frame.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/automation_runtime.h"
#include "platform/wire/channel.h"
#include "platform/linux/unique_fd.h"
#include "pubserver/server/serve.h"

namespace {

namespace wire = tarvoke::com::wire;
using tarvoke::platform::UniqueFd;

// Both ends of a connected stream socket within one process. A test queues its messages at the
// client end, runs serve on the server end in the same thread, and reads the answers afterwards.
// This works because the few small messages fit in the socket's buffers. If socketpair fails, both
// ends stay empty, which the tests that use both check first.
struct SocketPair {
  UniqueFd client;
  UniqueFd server;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      client.reset(fds[0]);
      server.reset(fds[1]);
    }
  }
};

// Has no fault rules, and its crash, hang and sleep do nothing, because the server runs inside the
// test process and would take it down or stall it.
pubserver::PublisherServer quiet_server() {
  pubserver::ProcessEffects effects;
  effects.crash = [] {};
  effects.hang = [] {};
  effects.sleep = [](std::chrono::milliseconds) {};
  return pubserver::PublisherServer(pubserver::FaultRules(), {}, effects);
}

void write_bytes(int fd, const std::string& bytes) {
  // A short write counts as a failure too, since the server would otherwise wait for the rest of
  // the frame.
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The client end stays open throughout, so serve can return only because of what it read, not
// because the connection ended.
TEST(Serve, BadFramesEndTheConnectionWithoutHarm) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A frame is a four-byte length, lowest byte first, then that many bytes, beginning with the
  // kind of message. For example 01 00 00 00 7F is one byte long and of kind 7F. The sizes are
  // passed to std::string because a plain literal would end at its first zero.
  const Case cases[] = {
      {"zero length", std::string("\0\0\0\0", 4)},
      {"length beyond the limit", std::string("\x01\x00\x10\x00", 4)},
      {"length of four gigabytes", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"unknown message", std::string("\x01\x00\x00\x00\x7F", 5)},
      {"a count the bytes do not back",
       std::string("\x0D\x00\x00\x00\x02\x01\x00\x00\x00\x00\x04\x00\x00\xFF\xFF\xFF\x7F", 17)},
      {"a message only servers send", std::string("\x05\x00\x00\x00\x01\x01\x00\x00\x00", 9)},
      {"a release of an object never handed out", std::string("\x05\x00\x00\x00\x06\x09\x00\x00\x00", 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SocketPair sockets;
    ASSERT_TRUE(sockets.client && sockets.server);
    write_bytes(sockets.client.get(), c.bytes);
    auto server = quiet_server();
    testing::internal::CaptureStderr();
    const int status = pubserver::serve(sockets.server.get(), server);
    const std::string complaint = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(complaint.find("closing the connection"), std::string::npos) << complaint;
  }
}

TEST(Serve, SaysReadyAnswersAndLeavesWhenEverythingIsReleased) {
  SocketPair sockets;
  ASSERT_TRUE(sockets.client && sockets.server);
  // The whole conversation is queued before the server runs: a lookup, then the release.
  ASSERT_TRUE(tarvoke::com::send_message(sockets.client.get(),
                                         wire::GetIdsRequest{pubserver::PublisherServer::root, 0, {u"Quit"}}));
  ASSERT_TRUE(tarvoke::com::send_message(sockets.client.get(), wire::Release{pubserver::PublisherServer::root}));
  auto server = quiet_server();
  // The client end is still open here, so it is the release of the root that makes serve return 0.
  EXPECT_EQ(pubserver::serve(sockets.server.get(), server), 0);

  auto ready = tarvoke::com::receive_message(sockets.client.get());
  ASSERT_TRUE(ready);
  // The ready message comes first although the requests were queued before the server ran.
  // std::get throws on another kind of message, which fails the test.
  EXPECT_EQ(std::get<wire::Ready>(*ready).root, pubserver::PublisherServer::root);
  auto ids = tarvoke::com::receive_message(sockets.client.get());
  ASSERT_TRUE(ids);
  EXPECT_EQ(std::get<wire::IdsAnswer>(*ids).result, 0);
}

TEST(Serve, ABusyServerTurnsLookupsAndCallsAwayButCarriesOutReleases) {
  SocketPair sockets;
  ASSERT_TRUE(sockets.client && sockets.server);
  ASSERT_TRUE(tarvoke::com::send_message(sockets.client.get(),
                                         wire::GetIdsRequest{pubserver::PublisherServer::root, 0, {u"Quit"}}));
  wire::InvokeRequest quit;
  quit.object = pubserver::PublisherServer::root;
  quit.member = 3;
  quit.flags = DISPATCH_METHOD;
  ASSERT_TRUE(tarvoke::com::send_message(sockets.client.get(), quit));
  // The release ends the server: it was carried out although the server was busy.
  ASSERT_TRUE(tarvoke::com::send_message(sockets.client.get(), wire::Release{pubserver::PublisherServer::root}));
  auto server = quiet_server();
  // The hour is longer than any run of this test, so both requests fall into the busy time.
  EXPECT_EQ(pubserver::serve(sockets.server.get(), server, std::chrono::hours(1)), 0);
  // Had the queued Quit been carried out, this would be true.
  EXPECT_FALSE(server.quitting());

  ASSERT_TRUE(tarvoke::com::receive_message(sockets.client.get()));  // ready
  auto ids = tarvoke::com::receive_message(sockets.client.get());
  ASSERT_TRUE(ids);
  EXPECT_EQ(std::get<wire::IdsAnswer>(*ids).result, RPC_E_CALL_REJECTED);
  // A lookup that is turned away still answers with one id for each name asked.
  EXPECT_EQ(std::get<wire::IdsAnswer>(*ids).ids, std::vector<std::int32_t>{DISPID_UNKNOWN});
  auto invoked = tarvoke::com::receive_message(sockets.client.get());
  ASSERT_TRUE(invoked);
  EXPECT_EQ(std::get<wire::InvokeAnswer>(*invoked).result, RPC_E_CALL_REJECTED);
}

// The client end is closed before serve starts, so even its first message finds no reader. That
// counts as a normal end with 0, unlike a bad frame, which gives 1.
TEST(Serve, EndOfTheConnectionEndsTheServerQuietly) {
  SocketPair sockets;
  sockets.client.reset();
  auto server = quiet_server();
  EXPECT_EQ(pubserver::serve(sockets.server.get(), server), 0);
}

}  // namespace
