#include "pdf_file.h"

#include <cairo-pdf.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "common/format.h"
#include "page_size.h"

// LeakSanitizer's switches, present only in builds with it.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace pubserver {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

// Finishes (and, with `destroy`, releases) the PDF surface. cairo 1.16 loses a buffer of some
// 800 bytes per CID-keyed CFF font from a collection (Noto Sans and Serif CJK) when it finishes a
// PDF: cairo's loss, kept out of LeakSanitizer's count in the builds that have it, where each
// document with such text would otherwise end the server with a leak report.
void finish_surface(cairo_surface_t* surface, bool destroy) {
  if (__lsan_disable) __lsan_disable();
  if (destroy) {
    cairo_surface_destroy(surface);
  } else {
    cairo_surface_finish(surface);
  }
  if (__lsan_enable) __lsan_enable();
}

// A PDF larger than this is written as cairo writes it, without its tags finished, rather than
// held whole in memory (twice, while it is finished).
constexpr std::size_t held_limit = std::size_t{256} << 20;

std::string random_suffix(std::mt19937_64& generator) {
  static const char digits[] = "0123456789abcdef";
  std::string suffix;
  for (std::uint64_t bits = generator(), i = 0; i < 12; ++i, bits >>= 4) suffix.push_back(digits[bits & 15]);
  return suffix;
}

}  // namespace

tarvoke::Expected<std::unique_ptr<PdfFile>, std::string> PdfFile::create(const std::string& target, bool in_place) {
  std::random_device seed;
  std::mt19937_64 generator((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  int error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temporary = in_place ? target : target + ".part-" + random_suffix(generator);
    // "x": never reuse or follow a name someone else holds (a caller's own name is free when it
    // asks); "e": close-on-exec.
    if (std::FILE* file = std::fopen(temporary.c_str(), "wbxe")) {
      std::unique_ptr<PdfFile> pdf(new PdfFile(target, std::move(temporary), file));
      pdf->surface_ = cairo_pdf_surface_create_for_stream(&PdfFile::write, pdf.get(), letter_width, letter_height);
      if (cairo_surface_status(pdf->surface_) != CAIRO_STATUS_SUCCESS) {
        return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target,
                                                   cairo_status_to_string(cairo_surface_status(pdf->surface_))));
      }
      cairo_pdf_surface_set_metadata(pdf->surface_, CAIRO_PDF_METADATA_CREATOR, "tarvoke " TARVOKE_VERSION);
      return pdf;
    }
    error = errno;
    if (error != EEXIST || in_place) break;
  }
  return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target, reason(error)));
}

PdfFile::PdfFile(std::string target, std::string temporary, std::FILE* file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}

PdfFile::~PdfFile() { discard(); }

void PdfFile::discard() {
  if (surface_) {
    // Finishing flushes into the file that is about to go; it cannot reach the target.
    finish_surface(surface_, true);
    surface_ = nullptr;
  }
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

bool PdfFile::write_to_file(const char* data, std::size_t length) {
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) {
    write_error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

cairo_status_t PdfFile::write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfFile*>(closure);
  if (!self->file_ || self->write_error_ != 0) return CAIRO_STATUS_WRITE_ERROR;
  const auto* bytes = reinterpret_cast<const char*>(data);
  if (!self->spilled_ && self->held_.size() + length <= held_limit) {
    self->held_.append(bytes, length);
    return CAIRO_STATUS_SUCCESS;
  }
  if (!self->spilled_) {
    self->spilled_ = true;
    const bool written = self->write_to_file(self->held_.data(), self->held_.size());
    std::string().swap(self->held_);
    if (!written) return CAIRO_STATUS_WRITE_ERROR;
  }
  return self->write_to_file(bytes, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_surface_t* PdfFile::begin_page(double width, double height) {
  cairo_pdf_surface_set_size(surface_, width, height);
  return surface_;
}

void PdfFile::end_page() {
  cairo_surface_show_page(surface_);
  cairo_surface_set_user_data(surface_, &page_data_key, nullptr, nullptr);
}

void PdfFile::set_metadata(Metadata key, const std::string& value) {
  if (key == Metadata::language) {
    tags_.language = value;
    return;
  }
  cairo_pdf_metadata_t field = CAIRO_PDF_METADATA_TITLE;
  switch (key) {
    case Metadata::title: field = CAIRO_PDF_METADATA_TITLE; break;
    case Metadata::author: field = CAIRO_PDF_METADATA_AUTHOR; break;
    case Metadata::subject: field = CAIRO_PDF_METADATA_SUBJECT; break;
    case Metadata::keywords: field = CAIRO_PDF_METADATA_KEYWORDS; break;
    case Metadata::created: field = CAIRO_PDF_METADATA_CREATE_DATE; break;
    case Metadata::modified: field = CAIRO_PDF_METADATA_MOD_DATE; break;
    case Metadata::language: break;
  }
  cairo_pdf_surface_set_metadata(surface_, field, value.c_str());
}

tarvoke::Expected<tarvoke::Ok, std::string> PdfFile::commit() {
  finish_surface(surface_, false);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (write_error_ != 0) {
    const std::string message = tarvoke::format("cannot write {}: {}", target_, reason(write_error_));
    discard();
    return tarvoke::unexpected(message);
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    discard();
    return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target_, cairo_status_to_string(status)));
  }
  if (!spilled_) {
    // What cairo cannot write of the tags goes in now; a finish that fails leaves cairo's PDF
    // as it is, sound if less complete.
    auto finished = finish_tagged_pdf(held_, tags_);
    const std::string& bytes = finished ? *finished : held_;
    write_to_file(bytes.data(), bytes.size());
    std::string().swap(held_);
    if (write_error_ != 0) {
      const std::string message = tarvoke::format("cannot write {}: {}", target_, reason(write_error_));
      discard();
      return tarvoke::unexpected(message);
    }
  }
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fflush(file) != 0 || std::ferror(file)) {
    const int error = errno;
    std::fclose(file);
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target_, reason(error)));
  }
  if (std::fclose(file) != 0) {
    const int error = errno;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target_, reason(error)));
  }
  if (temporary_ == target_) return tarvoke::Ok{};
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return tarvoke::unexpected(tarvoke::format("cannot write {}: {}", target_, error.message()));
  }
  return tarvoke::Ok{};
}

}  // namespace pubserver
