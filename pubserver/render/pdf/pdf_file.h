#pragma once
// The PDF being written: a temporary file beside the target, which becomes the target
// only when the document has been drawn completely. Until then, and after any failure,
// nothing exists at the target's name. cairo's bytes are held until the PDF is finished
// (tagged_pdf.h), which reads them whole: the server may not read back what it writes.

#include <cairo.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "common/expected.h"
#include "page_canvas.h"
#include "tagged_pdf.h"

namespace pubserver {

class PdfFile final : public PageCanvas {
 public:
  // Creates the file (a temporary one beside the target unless `in_place`) and the PDF surface
  // that writes to it.
  static tarvoke::Expected<std::unique_ptr<PdfFile>, std::string> create(const std::string& target,
                                                                       bool in_place = false);
  ~PdfFile() override;
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  cairo_surface_t* begin_page(double width, double height) override;
  void end_page() override;
  void set_metadata(Metadata key, const std::string& value) override;
  void note_figure(const std::string& alternative_text) override { tags_.figure_texts.push_back(alternative_text); }

  // Finishes the PDF and moves it onto the target; on failure the temporary file is gone.
  tarvoke::Expected<tarvoke::Ok, std::string> commit();

  const std::string& temporary_path() const { return temporary_; }

 private:
  PdfFile(std::string target, std::string temporary, std::FILE* file);
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);
  bool write_to_file(const char* data, std::size_t length);
  void discard();

  std::string target_;
  std::string temporary_;
  std::FILE* file_;
  int write_error_ = 0;
  cairo_surface_t* surface_ = nullptr;
  TaggedPdfFinish tags_;
  std::string held_;      // what cairo wrote, until commit
  bool spilled_ = false;  // too large to hold: written as cairo wrote it, left unfinished
};

}  // namespace pubserver
