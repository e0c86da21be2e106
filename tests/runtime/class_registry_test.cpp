// Which ProgID the runtime knows, and where it finds the server.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/com/class_registry.h"
#include "support/scratch_folder.h"

namespace {

using tarvoke::com::find_server;

// One path in one folder goes through four states: absent, a directory, a plain file and an
// executable file. Only the last may be found, so a failure names the check that let an earlier
// state through.
TEST(ClassRegistry, ServerMustBeAnExecutableFileNamedPubserver) {
  tarvoke::testing_support::ScratchFolder folder;
  const std::string dir = folder.path().string();
  EXPECT_FALSE(find_server(u"Publisher.Application", dir)) << "empty folder";

  // A directory normally carries execute permission too, so testing that bit alone would accept
  // this one.
  std::filesystem::create_directory(folder.path() / "pubserver");
  EXPECT_FALSE(find_server(u"Publisher.Application", dir)) << "a folder of that name";
  // The name has to be free again, since the stream below cannot open a path that is a directory.
  std::filesystem::remove(folder.path() / "pubserver");

  const auto server = folder.path() / "pubserver";
  // The temporary stream closes at the end of this statement, so the file is on disk before its
  // mode is changed.
  std::ofstream(server) << "#!/bin/sh\n";
  ::chmod(server.c_str(), 0644);
  EXPECT_FALSE(find_server(u"Publisher.Application", dir)) << "not executable";

  ::chmod(server.c_str(), 0755);
  EXPECT_EQ(find_server(u"Publisher.Application", dir), server.string());
  EXPECT_EQ(find_server(u"publisher.APPLICATION", dir), server.string()) << "ProgIDs ignore case";
  EXPECT_FALSE(find_server(u"Word.Application", dir));
  // The whole ProgID has to match: a known one with a dot appended is an unknown one.
  EXPECT_FALSE(find_server(u"Publisher.Application.", dir));
}

TEST(ClassRegistry, AnInstalledServerIsFoundRelativeToTheExecutablesFolderAndOneBesideItComesFirst) {
  tarvoke::testing_support::ScratchFolder prefix;
  const auto bin = prefix.path() / "bin";
  const auto libexec = prefix.path() / "libexec" / "tarvoke";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(libexec);
  EXPECT_FALSE(tarvoke::com::locate_server(u"Publisher.Application", bin.string()));

  std::ofstream(libexec / "pubserver") << "#!/bin/sh\n";
  ::chmod((libexec / "pubserver").c_str(), 0755);
  const auto installed = tarvoke::com::locate_server(u"Publisher.Application", bin.string());
  ASSERT_TRUE(installed);
  // Both sides are made canonical, so the spelling of the returned path or a symbolic link above
  // the scratch folder does not matter.
  EXPECT_EQ(std::filesystem::canonical(*installed), std::filesystem::canonical(libexec / "pubserver"));
  EXPECT_FALSE(tarvoke::com::locate_server(u"Word.Application", bin.string()));

  std::ofstream(bin / "pubserver") << "#!/bin/sh\n";
  ::chmod((bin / "pubserver").c_str(), 0755);
  // The copy under libexec is still there, so this result shows the order of the search and not
  // merely that the file exists.
  EXPECT_EQ(tarvoke::com::locate_server(u"Publisher.Application", bin.string()), (bin / "pubserver").string());
}

// The places a start that finds no server names, in the order they are tried.
TEST(ClassRegistry, PathsSoughtAreBesideTheFolderThenTheInstalledLayoutWrittenPlainly) {
  // A trailing slash changes nothing, and the root folder counts as its own parent. An empty
  // folder yields no paths at all, rather than paths relative to the working directory.
  const struct {
    std::string folder;
    std::vector<std::string> sought;
  } cases[] = {
      {"/opt/tarvoke/bin", {"/opt/tarvoke/bin/pubserver", "/opt/tarvoke/libexec/tarvoke/pubserver"}},
      {"/opt/tarvoke/bin/", {"/opt/tarvoke/bin/pubserver", "/opt/tarvoke/libexec/tarvoke/pubserver"}},
      {"/", {"/pubserver", "/libexec/tarvoke/pubserver"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tarvoke::com::server_paths_in(c.folder), c.sought) << c.folder;
  }
}

TEST(ClassRegistry, ProgIdResolvesBesideTheRunningExecutable) {
  // pubserver is built beside this test binary.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Publisher.Application", &clsid), S_OK);
  EXPECT_EQ(clsid, tarvoke::com::publisher_application_clsid);

  EXPECT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), CO_E_CLASSSTRING);
  // The successful call above left Publisher's id in clsid, so this shows that a failed lookup
  // clears it.
  EXPECT_EQ(clsid, IID_NULL);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

TEST(ClassRegistry, CreationRefusesWhatItCannotServe) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IDispatch* object = nullptr;
  void** out = reinterpret_cast<void**>(&object);
  const CLSID& publisher = tarvoke::com::publisher_application_clsid;
  // Each of the three calls has one thing wrong: the class, then the context, then the interface.
  EXPECT_EQ(CoCreateInstance(IID_IDispatch, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(publisher, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(publisher, nullptr, CLSCTX_LOCAL_SERVER, IID_IErrorInfo, out),
            E_NOINTERFACE);
  // It started null, so no refusal has left a pointer behind for the caller to release.
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

}  // namespace
