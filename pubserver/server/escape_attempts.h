#pragma once
// What the "escape" fault does: the calls a renderer taken over by a hostile document would make
// to reach beyond the server, each made for real, so that a test sees the confinement refuse
// them rather than trust that it would.

#include <string>

namespace pubserver {

// Attempts each escape beside the document at `document_path` and returns one account of them
// all: "NAME: denied (REASON)" where the confinement refused it, "failed (REASON)" where the
// call reached the kernel and failed for another reason, "ACTED" where it did what was asked.
// The program it tries to run would leave `document_path` + ".escaped" behind. Two attempts
// reach one folder up from the document's, outside the folders a server is given: writing a
// new file there (NAME.escaped, NAME being the document's file name; removed again if it was
// made) and reading the file NAME.outside that a test puts there.
std::string attempt_escapes(const std::string& document_path);

}  // namespace pubserver
