// Calls by name through the automation runtime to the real stand-in server and back.

#include <gtest/gtest.h>

#include <filesystem>

#include "automation/dispatch.h"
#include "automation/error_text.h"

namespace tarvoke {
namespace {

// Follows the Linux link to the running binary, so the answer doesn't depend on the working
// directory the tests are started from.
std::filesystem::path folder_of_this_executable() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// A file from the corpus that the server converts; empty when there is no corpus.
std::filesystem::path corpus_document() {
  const std::filesystem::path corpus = TARVOKE_CORPUS;
  // Callers take an empty path as the sign to skip, and a corpus without this one document gives
  // the same answer.
  if (corpus.empty()) return {};
  const auto document = corpus / "libmspub-test" / "11.0" / "tables.pub";
  return std::filesystem::is_regular_file(document) ? document : std::filesystem::path();
}

// Gives each test a fresh connection to the server through the steps a real client takes:
// initialize COM, look up the class by its ProgID, create the object out of process. When SetUp
// skips or fails, GoogleTest leaves out the test body but still runs TearDown, so TearDown has to
// cope with a half-finished setup.
class DispatchServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A regular file: the build tree also holds a folder of that name.
    if (!std::filesystem::is_regular_file(folder_of_this_executable() / "pubserver")) {
      GTEST_SKIP() << "pubserver is not built";
    }
    // Any non-negative code is a success here, including S_FALSE for a thread that was already
    // initialized; both need a matching CoUninitialize.
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    // Set only after the assertion, so that TearDown doesn't undo an initialization that failed.
    initialized_ = true;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Publisher.Application", &clsid), S_OK);
    IDispatch* created = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&created)),
              S_OK);
    ASSERT_NE(created, nullptr);
    application_.emplace(created);
  }
  void TearDown() override {
    // The object has to be released while COM is still initialized, so this goes before
    // CoUninitialize.
    application_.reset();
    if (initialized_) CoUninitialize();
  }

  // Valid only in a test body, which runs only after SetUp has filled the optional.
  const DispatchObject& application() const { return *application_; }

 private:
  bool initialized_ = false;
  std::optional<DispatchObject> application_;
};

// Listed in the order of the method's parameters; the server receives them reversed. These are the
// same values convert_file passes to "Open": path, true, false, 3.
std::vector<Variant> open_arguments(const std::string& path) {
  std::vector<Variant> arguments;
  arguments.push_back(Variant::text(path));
  arguments.push_back(Variant::boolean(true));
  arguments.push_back(Variant::boolean(false));
  arguments.push_back(Variant::i4(3));
  return arguments;
}

TEST_F(DispatchServer, FailuresComeBackWithTheirCodeAndMember) {
  // The code pubserver puts in the exception record for a file that is not there.
  const HRESULT file_not_found = static_cast<HRESULT>(0x80070002u);
  struct Case {
    const char* what;
    const char* member;
    WORD kind;
    std::vector<Variant> arguments;
    HRESULT code;
    // Differs from code only for the missing file: the call as a whole fails with
    // DISP_E_EXCEPTION, while the message shows 0x80070002 from the exception record.
    HRESULT shown;  // the code the message shows: the server's own, where it gave one
    std::string message_start;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown member", "Frobnicate", DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME,
                   DISP_E_UNKNOWNNAME, "member 'Frobnicate' not found: "});
  // One argument where "Open" is otherwise given four, so the server answers with a parameter
  // count error before any file matters.
  std::vector<Variant> one_argument;
  one_argument.push_back(Variant::text("/tmp/x.pub"));
  cases.push_back({"too few arguments", "Open", DISPATCH_METHOD, std::move(one_argument), DISP_E_BADPARAMCOUNT,
                   DISP_E_BADPARAMCOUNT, "Open: "});
  cases.push_back({"a file that is not there", "Open", DISPATCH_METHOD,
                   open_arguments("/nonexistent/folder/missing.pub"), DISP_E_EXCEPTION, file_not_found, "Open: "});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = call(application(), c.member, c.kind, c.arguments);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code) << result.error().message;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.error().message.rfind(c.message_start, 0), 0U) << result.error().message;
    // Every message shows the code that failed.
    EXPECT_NE(result.error().message.find(hresult_hex(c.shown)), std::string::npos) << result.error().message;
  }
  // The server's description stands before the error text of its own code, in parentheses.
  const auto missing = call(application(), "Open", DISPATCH_METHOD, open_arguments("/nonexistent/folder/missing.pub"));
  ASSERT_FALSE(missing.has_value());
  // The expected ending is built with error_text and not written out, because the wording for
  // 0x80070002 comes from the system.
  EXPECT_TRUE(missing.error().message.ends_with(" (" + error_text(file_not_found, nullptr) + ")"))
      << missing.error().message;
  EXPECT_NE(missing.error().message.find("missing.pub"), std::string::npos) << missing.error().message;
}

TEST_F(DispatchServer, OpenExportCloseAndQuitADocument) {
  const auto document_path = corpus_document();
  if (document_path.empty()) GTEST_SKIP() << "no corpus";
  const auto target = std::filesystem::temp_directory_path() /
                      ("tarvoke-round-trip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pdf");
  // A file from an earlier run would otherwise satisfy the size check below without any export.
  std::filesystem::remove(target);

  const Variant level[] = {Variant::i4(3)};
  const auto put = call(application(), "AutomationSecurity", DISPATCH_PROPERTYPUT, level);
  ASSERT_TRUE(put.has_value()) << put.error().message;
  EXPECT_EQ(put->type(), VT_EMPTY);

  // Not const, because the result is moved into object_from_result, which turns it into an object
  // or into an error naming "Open".
  auto opened = call(application(), "Open", DISPATCH_METHOD, open_arguments(document_path.string()));
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  auto document = object_from_result("Open", std::move(*opened));
  ASSERT_TRUE(document.has_value()) << document.error().message;

  std::vector<Variant> export_arguments;
  export_arguments.push_back(Variant::i4(2));
  export_arguments.push_back(Variant::text(target.string()));
  export_arguments.push_back(Variant::i4(3));
  const auto exported = call(*document, "ExportAsFixedFormat", DISPATCH_METHOD, export_arguments);
  ASSERT_TRUE(exported.has_value()) << exported.error().message;
  // file_size throws when the file doesn't exist, so a missing PDF fails the test just as an empty
  // one does.
  EXPECT_GT(std::filesystem::file_size(target), 0U);

  const auto closed = call(*document, "Close", DISPATCH_METHOD);
  EXPECT_TRUE(closed.has_value()) << closed.error().message;
  // Gives up the document before "Quit", so the application is the only server object still held
  // when the server is told to end.
  document->reset();
  const auto quit = call(application(), "Quit", DISPATCH_METHOD);
  EXPECT_TRUE(quit.has_value()) << quit.error().message;
  std::filesystem::remove(target);
}

}  // namespace
}  // namespace tarvoke
