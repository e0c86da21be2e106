// pubserver's objects, driven directly: names, checks, documents, export and injected faults.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/unicode.h"
#include "platform/automation_runtime.h"
#include "pubserver/server/publisher_server.h"
#include "support/scratch_folder.h"

namespace {

namespace wire = tarvoke::com::wire;
using pubserver::PublisherServer;

// The four fields are the type, the number, the text and the object id; these helpers fill the
// type and the one field that goes with it.
wire::Value i4(std::int32_t n) { return {wire::type_i4, n, {}, 0}; }
// Automation writes true as -1, all bits set, and not as 1.
wire::Value boolean(bool b) { return {wire::type_bool, b ? -1 : 0, {}, 0}; }
wire::Value text(const std::string& t) { return {wire::type_text, 0, tarvoke::utf16_from_utf8(t), 0}; }

// A file that starts like every Publisher document since 2.0.
void write_compound_file(const std::filesystem::path& path) {
  const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(signature), sizeof signature);
}

struct Recorded {
  int crashes = 0;
  int hangs = 0;
  std::chrono::milliseconds slept{0};
  // Source and target of each render in call order, those that then fail included.
  std::vector<std::pair<std::string, std::string>> renders;
};

// Drives a PublisherServer in this process through the messages a client would send, with no
// connection between them. Replies are unpacked with std::get, so one of another kind throws and
// fails the test instead of being misread.
class Server {
 public:
  explicit Server(const std::string& faults = "", bool with_renderer = true,
                  std::optional<std::string> state = std::nullopt)
      : server_(make(faults, with_renderer, std::move(state), recorded_)) {}

  // An unknown name is no error here: the answer still holds one id, DISPID_UNKNOWN, which the
  // callers compare against.
  std::int32_t id_of(std::uint32_t object, const std::u16string& name) {
    auto reply = server_.handle(wire::GetIdsRequest{object, LOCALE_USER_DEFAULT, {name}});
    return std::get<wire::IdsAnswer>(std::get<wire::Message>(reply)).ids.at(0);
  }

  // Calls a method of `object` by name, arguments in parameter order.
  wire::InvokeAnswer call(std::uint32_t object, const std::u16string& name,
                          std::vector<wire::Value> arguments, WORD flags = DISPATCH_METHOD,
                          std::vector<std::int32_t> named = {}) {
    // Automation passes arguments last to first, so the list is turned round here and the tests
    // can write them in parameter order.
    wire::InvokeRequest request{object, id_of(object, name), flags, LOCALE_USER_DEFAULT,
                                {arguments.rbegin(), arguments.rend()}, std::move(named)};
    auto reply = server_.handle(request);
    return std::get<wire::InvokeAnswer>(std::get<wire::Message>(reply));
  }

  wire::InvokeAnswer open(const std::filesystem::path& path) {
    // All four arguments are given, since Open refuses a call that leaves some out.
    return call(PublisherServer::root, u"Open", {text(path.string()), boolean(true), boolean(false), i4(3)});
  }

  wire::InvokeAnswer export_pdf(std::uint32_t document, const std::filesystem::path& target,
                                std::int32_t format = 2) {
    // The default format 2 is PDF; the failure test passes 1 to have another format refused.
    return call(document, u"ExportAsFixedFormat", {i4(format), text(target.string()), i4(3)});
  }

  PublisherServer& server() { return server_; }
  Recorded& recorded() { return recorded_; }

 private:
  // It is static because it runs while server_ is being initialised, so there is no finished
  // object to call it on.
  static PublisherServer make(const std::string& faults, bool with_renderer,
                              std::optional<std::string> state, Recorded& recorded) {
    auto rules = pubserver::FaultRules::parse(faults, std::move(state));
    // A fatal assertion can only be used in a function returning void, so this one records the
    // failure and the return below falls back to an empty rule set.
    EXPECT_TRUE(rules);
    // Left empty, it stands for a server that was built without a renderer.
    pubserver::Renderer renderer;
    if (with_renderer) {
      renderer = [&recorded](const std::string& source, const std::string& target)
          -> tarvoke::Expected<std::string, std::string> {
        // Recording comes before the outcome is chosen, so an empty list proves that the renderer
        // was never reached.
        recorded.renders.emplace_back(source, target);
        // The file name decides the outcome: one ending fails, another reports losses, and
        // anything else is drawn whole.
        if (source.ends_with("unrenderable.pub")) {
          return tarvoke::unexpected(std::string("The document could not be read."));
        }
        std::ofstream(target) << "%PDF-1.5\n";
        // A document whose name says so loses what the renderer cannot draw.
        if (source.ends_with("lossy.pub")) return std::string("2 characters, 1 WordArt");
        // An empty text means that nothing was lost, which the server turns into an export without
        // a value.
        return std::string();
      };
    }
    // Unlike real effects, these return. The server therefore goes on after a crash or hang, and
    // its answer can be checked as well.
    pubserver::ProcessEffects effects;
    effects.crash = [&recorded] { ++recorded.crashes; };
    effects.hang = [&recorded] { ++recorded.hangs; };
    effects.sleep = [&recorded](std::chrono::milliseconds d) { recorded.slept += d; };
    return PublisherServer(rules ? std::move(*rules) : pubserver::FaultRules(), std::move(renderer),
                           std::move(effects));
  }

  // The effects and the renderer hold references to this member, so it has to be declared before
  // server_ to be built first and destroyed last. A copied or moved Server would still write into
  // the old one's record.
  Recorded recorded_;
  PublisherServer server_;
};

// An answer without an exception or a description gives an empty text, so comparing with the
// expected words fails cleanly instead of reading an empty optional.
std::string description_of(const wire::InvokeAnswer& reply) {
  if (!reply.exception || !reply.exception->description) return {};
  return tarvoke::utf8_from_utf16(*reply.exception->description);
}

// Gives each test a fresh folder with one file that Open accepts.
class PublisherServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = folder_.path() / "Brochure.pub";
    write_compound_file(document_);
    // Only the path is set; no file is made, so finding one there later means that an export wrote
    // it.
    target_ = folder_.path() / "out.pdf";
  }
  tarvoke::testing_support::ScratchFolder folder_;
  std::filesystem::path document_;
  std::filesystem::path target_;
};

TEST_F(PublisherServerTest, NamesAreFoundWithoutRegardToCaseAndUnknownOnesAreRefused) {
  Server s;
  EXPECT_NE(s.id_of(PublisherServer::root, u"open"), DISPID_UNKNOWN);
  EXPECT_EQ(s.id_of(PublisherServer::root, u"OPEN"), s.id_of(PublisherServer::root, u"Open"));
  auto reply = s.server().handle(wire::GetIdsRequest{PublisherServer::root, 0, {u"Frobnicate"}});
  const auto& ids = std::get<wire::IdsAnswer>(std::get<wire::Message>(reply));
  EXPECT_EQ(ids.result, DISP_E_UNKNOWNNAME);
  // One id comes back for the one name asked, even though the call as a whole failed.
  EXPECT_EQ(ids.ids, std::vector<std::int32_t>{DISPID_UNKNOWN});
  // A document member is not the Application's.
  EXPECT_EQ(s.id_of(PublisherServer::root, u"ExportAsFixedFormat"), DISPID_UNKNOWN);
  // Parameter names after the member: no member takes named arguments.
  auto with_parameter = s.server().handle(wire::GetIdsRequest{PublisherServer::root, 0, {u"Open", u"Filename"}});
  // Open itself is known, but one unknown name is enough to make the whole answer a failure.
  EXPECT_EQ(std::get<wire::IdsAnswer>(std::get<wire::Message>(with_parameter)).result, DISP_E_UNKNOWNNAME);
}

// Walks one client's session from start to end. Closing the document, quitting and dropping
// references are separate steps, and the checks between them show what each one leaves in place.
TEST_F(PublisherServerTest, OpenExportCloseQuitAndReleaseEndTheServer) {
  Server s;
  // A property put carries its new value as an argument named DISPID_PROPERTYPUT, hence the extra
  // list.
  EXPECT_EQ(s.call(PublisherServer::root, u"AutomationSecurity", {i4(3)}, DISPATCH_PROPERTYPUT,
                   {DISPID_PROPERTYPUT}).result, S_OK);
  const auto opened = s.open(document_);
  ASSERT_EQ(opened.result, S_OK) << description_of(opened);
  ASSERT_EQ(opened.value.type, wire::type_object);
  // The id stands for a reference the client now holds; it addresses later calls and has to be
  // released in the end.
  const std::uint32_t document = opened.value.object;

  EXPECT_EQ(s.export_pdf(document, target_).result, S_OK);
  ASSERT_EQ(s.recorded().renders.size(), 1u);
  EXPECT_EQ(s.recorded().renders[0].first, document_.string());
  EXPECT_EQ(s.recorded().renders[0].second, target_.string());

  EXPECT_EQ(s.call(document, u"Close", {}).result, S_OK);
  // Close ends the document but not the reference to it, so the call still reaches the object and
  // gets a readable error rather than RPC_E_DISCONNECTED.
  const auto after_close = s.export_pdf(document, target_);
  EXPECT_EQ(after_close.result, DISP_E_EXCEPTION);
  EXPECT_EQ(description_of(after_close), "The document has been closed.");

  EXPECT_EQ(s.call(PublisherServer::root, u"Quit", {}).result, S_OK);
  EXPECT_TRUE(s.server().quitting());
  EXPECT_EQ(s.open(document_).result, RPC_E_DISCONNECTED) << "nothing answers after Quit";

  // Two references are still out, the root and the document. Quit alone does not finish the
  // server; releasing the last of them does.
  EXPECT_FALSE(s.server().finished());
  // A release gets no reply, so a client must not wait for one.
  EXPECT_TRUE(std::holds_alternative<pubserver::NoAnswer>(s.server().handle(wire::Release{document})));
  EXPECT_FALSE(s.server().finished());
  s.server().handle(wire::Release{PublisherServer::root});
  EXPECT_TRUE(s.server().finished());
}

// Publisher's export answers nothing; ours names what the PDF lacks, and only then.
TEST_F(PublisherServerTest, AnExportNamesWhatItsPdfLacksAndAWholeOneAnswersNothing) {
  Server s;
  const std::filesystem::path lossy = folder_.path() / "lossy.pub";
  write_compound_file(lossy);
  const auto whole = s.open(document_);
  const auto lacking = s.open(lossy);
  ASSERT_EQ(whole.result, S_OK) << description_of(whole);
  ASSERT_EQ(lacking.result, S_OK) << description_of(lacking);

  const auto drawn = s.export_pdf(whole.value.object, target_);
  EXPECT_EQ(drawn.result, S_OK);
  EXPECT_EQ(drawn.value.type, wire::type_empty);
  // Losses do not make the export fail: the result stays S_OK and the text comes back as the
  // call's value.
  const auto lost = s.export_pdf(lacking.value.object, folder_.path() / "lossy.pdf");
  EXPECT_EQ(lost.result, S_OK);
  ASSERT_EQ(lost.value.type, wire::type_text);
  ASSERT_TRUE(lost.value.text);
  EXPECT_EQ(tarvoke::utf8_from_utf16(*lost.value.text), "2 characters, 1 WordArt");
}

// The instance names its process through its main window, as Publisher's does; a refused
// ActiveWindow is how a test makes that fail.
TEST_F(PublisherServerTest, ActiveWindowHwndGivesTheMainWindowUnlessItIsRefused) {
  Server s;
  // The number is arbitrary; it only has to come back unchanged through the window object's hWnd.
  s.server().set_main_window(0x1234);
  const auto window = s.call(PublisherServer::root, u"ActiveWindow", {}, DISPATCH_PROPERTYGET);
  ASSERT_EQ(window.result, S_OK);
  ASSERT_EQ(window.value.type, wire::type_object);
  const auto handle = s.call(window.value.object, u"hWnd", {}, DISPATCH_PROPERTYGET);
  ASSERT_EQ(handle.result, S_OK);
  EXPECT_EQ(handle.value.type, wire::type_i4);
  EXPECT_EQ(handle.value.number, 0x1234);
  EXPECT_EQ(s.id_of(window.value.object, u"Open"), DISPID_UNKNOWN) << "a window is not the Application";
  // The window is a counted object like a document, so its id can be released on its own.
  EXPECT_TRUE(std::holds_alternative<pubserver::NoAnswer>(s.server().handle(wire::Release{window.value.object})));

  Server refusing("ActiveWindow:fail");
  const auto refused = refusing.call(PublisherServer::root, u"ActiveWindow", {}, DISPATCH_PROPERTYGET);
  EXPECT_EQ(refused.result, DISP_E_EXCEPTION);
  EXPECT_EQ(description_of(refused), "ActiveWindow failed (injected fault).");
}

TEST_F(PublisherServerTest, FailuresAUserReadsComeAsExceptionsWithADescription) {
  // The text is longer than the signature, so this file is turned down for its content and not for
  // its length.
  const auto not_publisher = folder_.path() / "notes.pub";
  std::ofstream(not_publisher) << "just some text, long enough";
  const auto short_file = folder_.path() / "tiny.pub";
  std::ofstream(short_file) << "\xD0\xCF";

  Server s;
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string description;
  };
  // A missing file and a missing folder read the same and name only the file. The hint about old
  // versions comes with a file long enough to judge, not with the truncated one.
  const Case cases[] = {
      {"missing", folder_.path() / "gone.pub", "The file gone.pub could not be found."},
      {"missing folder", folder_.path() / "no" / "gone.pub", "The file gone.pub could not be found."},
      {"a folder", folder_.path(), folder_.path().filename().string() + " is not a file."},
      {"not a compound file", not_publisher,
       "notes.pub is not a Publisher file or is damaged. It may also come from a Publisher version that cannot be "
       "converted (Publisher 1.0)."},
      {"shorter than the signature", short_file, "tiny.pub is not a Publisher file or is damaged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = s.open(c.path);
    EXPECT_EQ(reply.result, DISP_E_EXCEPTION);
    EXPECT_EQ(description_of(reply), c.description);
    EXPECT_EQ(reply.value.type, wire::type_empty);
  }

  const auto opened = s.open(document_);
  ASSERT_EQ(opened.result, S_OK);
  const auto xps = s.export_pdf(opened.value.object, target_, 1);
  EXPECT_EQ(xps.result, DISP_E_EXCEPTION);
  EXPECT_NE(description_of(xps).find("only PDF"), std::string::npos) << description_of(xps);
  // The format is checked before the renderer is called, so the refused export has left no trace.
  EXPECT_TRUE(s.recorded().renders.empty());

  // The call is formed correctly, so it is the value 7 that is refused.
  const auto security = s.call(PublisherServer::root, u"AutomationSecurity", {i4(7)},
                               DISPATCH_PROPERTYPUT, {DISPID_PROPERTYPUT});
  EXPECT_EQ(security.result, DISP_E_EXCEPTION);
}

TEST_F(PublisherServerTest, RendererFailureIsPassedOnAndAMissingRendererSaysSo) {
  const auto unrenderable = folder_.path() / "unrenderable.pub";
  write_compound_file(unrenderable);
  Server s;
  const auto opened = s.open(unrenderable);
  ASSERT_EQ(opened.result, S_OK);
  const auto failed = s.export_pdf(opened.value.object, target_);
  EXPECT_EQ(failed.result, DISP_E_EXCEPTION);
  // The renderer's own words reach the client unchanged, with nothing put in front of them.
  EXPECT_EQ(description_of(failed), "The document could not be read.");

  Server without(/*faults=*/"", /*with_renderer=*/false);
  const auto document = without.open(document_);
  ASSERT_EQ(document.result, S_OK);
  const auto refused = without.export_pdf(document.value.object, target_);
  EXPECT_EQ(refused.result, DISP_E_EXCEPTION);
  EXPECT_NE(description_of(refused).find("without its renderer"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(target_)) << "nothing may pretend to be a PDF";
}

// Each call is wrong in its own way, and the last two checks confirm that none of them changed the
// server's state.
TEST_F(PublisherServerTest, CallsAreCheckedBeforeAnythingHappens) {
  Server s;
  const std::uint32_t root = PublisherServer::root;
  EXPECT_EQ(s.call(root, u"Open", {text(document_.string())}).result, DISP_E_BADPARAMCOUNT)
      << "the client must say how to open";
  const auto wrong_type = s.call(root, u"Open", {i4(1), boolean(true), text("x"), i4(3)});
  EXPECT_EQ(wrong_type.result, DISP_E_TYPEMISMATCH);
  // With four arguments in reverse order, the third parameter is at index 4 - 3 = 1. The first
  // argument is a number instead of a path as well, at index 3, but it is not the one reported.
  EXPECT_EQ(wrong_type.argument_error, 1u) << "the third parameter is second in DISPPARAMS";
  EXPECT_EQ(s.call(root, u"Quit", {i4(1)}).result, DISP_E_BADPARAMCOUNT);
  // The value is there but does not carry the name DISPID_PROPERTYPUT, so the put is refused.
  EXPECT_EQ(s.call(root, u"AutomationSecurity", {i4(3)}, DISPATCH_PROPERTYPUT).result,
            DISP_E_PARAMNOTFOUND);
  // The member exists, but it is a method and cannot be read as a property.
  EXPECT_EQ(s.call(root, u"Open", {}, DISPATCH_PROPERTYGET).result, DISP_E_MEMBERNOTFOUND);

  // Built by hand, because id_of can only supply ids that the server itself gave out.
  wire::InvokeRequest unknown_member{root, 99, DISPATCH_METHOD, 0, {}, {}};
  EXPECT_EQ(std::get<wire::InvokeAnswer>(std::get<wire::Message>(s.server().handle(unknown_member))).result,
            DISP_E_MEMBERNOTFOUND);
  wire::InvokeRequest unknown_object{42, 1, DISPATCH_METHOD, 0, {}, {}};
  EXPECT_EQ(std::get<wire::InvokeAnswer>(std::get<wire::Message>(s.server().handle(unknown_object))).result,
            RPC_E_DISCONNECTED);

  // The put of 3 above was refused, so the property still has its starting value of 1.
  EXPECT_EQ(s.call(root, u"AutomationSecurity", {}, DISPATCH_PROPERTYGET).value.number, 1)
      << "a refused put changes nothing";
  EXPECT_FALSE(s.server().quitting());
}

TEST_F(PublisherServerTest, ProtocolErrorsEndTheConversation) {
  Server s;
  // The first message releases an object id that was never handed out; the second is of a kind the
  // server does not take from a client. Both give a ProtocolError instead of an ordinary failure
  // answer.
  EXPECT_TRUE(std::holds_alternative<pubserver::ProtocolError>(s.server().handle(wire::Release{7})));
  EXPECT_TRUE(std::holds_alternative<pubserver::ProtocolError>(s.server().handle(wire::Ready{1})));
  s.server().handle(wire::Release{PublisherServer::root});
  EXPECT_TRUE(std::holds_alternative<pubserver::ProtocolError>(
      s.server().handle(wire::Release{PublisherServer::root})))
      << "a reference cannot be released twice";
}

// One rule list covers several members, and the calls show that each fault stays with its own
// member and, where a pattern is given, its own document.
TEST_F(PublisherServerTest, InjectedFaultsActOnTheirMemberAndDocument) {
  Server s("Open:delay=40;Open:noobject:Brochure.pub;ExportAsFixedFormat:empty;"
           "Close:fail;Quit:hang;AutomationSecurity:crash");
  // A real crash would never answer; here the effect returns and the server falls through to
  // E_UNEXPECTED.
  EXPECT_EQ(s.call(PublisherServer::root, u"AutomationSecurity", {i4(3)}, DISPATCH_PROPERTYPUT,
                   {DISPID_PROPERTYPUT}).result, E_UNEXPECTED);
  EXPECT_EQ(s.recorded().crashes, 1);

  // Success without an object: a client that looks only at the result would go on to use a
  // document it never received.
  const auto no_object = s.open(document_);
  EXPECT_EQ(no_object.result, S_OK);
  EXPECT_EQ(no_object.value.type, wire::type_empty);
  // Both Open rules applied to this one call, the delay as well as the missing object. The 40 ms
  // are recorded, not waited for.
  EXPECT_EQ(s.recorded().slept.count(), 40);

  // This name does not match the noobject pattern, so only the delay applies and the document
  // opens.
  const auto other = folder_.path() / "Other.pub";
  write_compound_file(other);
  const auto opened = s.open(other);
  ASSERT_EQ(opened.value.type, wire::type_object);
  EXPECT_EQ(s.export_pdf(opened.value.object, target_).result, S_OK);
  // The empty file below was made by the fault itself, without the renderer, while the answer
  // still claims success.
  EXPECT_TRUE(s.recorded().renders.empty());
  ASSERT_TRUE(std::filesystem::exists(target_));
  EXPECT_EQ(std::filesystem::file_size(target_), 0u);

  const auto closed = s.call(opened.value.object, u"Close", {});
  EXPECT_EQ(closed.result, DISP_E_EXCEPTION);
  EXPECT_EQ(description_of(closed), "Close failed (injected fault).");

  // The answer is not looked at, because a server that really hung would give none; only the
  // recorded hang counts.
  s.call(PublisherServer::root, u"Quit", {});
  EXPECT_EQ(s.recorded().hangs, 1);
}

// Differs from the empty fault in leaving no file at all, so a client has to check that its target
// exists and not rely on S_OK.
TEST_F(PublisherServerTest, NoFileExportAnswersSuccessAndWritesNothing) {
  Server s("ExportAsFixedFormat:nofile");
  const auto opened = s.open(document_);
  EXPECT_EQ(s.export_pdf(opened.value.object, target_).result, S_OK);
  EXPECT_FALSE(std::filesystem::exists(target_));
  EXPECT_TRUE(s.recorded().renders.empty());
}

}  // namespace
