#include "tagged_pdf.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <optional>

#include "common/format.h"

namespace pubserver {

namespace {

// One operator of a content stream with its operands, and where it lies in the stream.
struct Operation {
  std::string name;
  std::vector<QPDFObjectHandle> operands;
  size_t begin = 0;
  size_t end = 0;
};

class OperationReader final : public QPDFObjectHandle::ParserCallbacks {
 public:
  std::vector<Operation> operations;

  void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
    if (pending_.operands.empty()) pending_.begin = offset;
    if (object.isOperator()) {
      pending_.name = object.getOperatorValue();
      pending_.end = offset + length;
      operations.push_back(std::move(pending_));
      pending_ = {};
    } else {
      pending_.operands.push_back(object);
    }
  }
  void handleEOF() override {}

 private:
  Operation pending_;
};

bool opens_sequence(const Operation& op) { return op.name == "BDC" || op.name == "BMC"; }

// The MCID of a sequence that opens with `op`, if it has one.
std::optional<long long> mcid_of(const Operation& op) {
  if (op.name != "BDC" || op.operands.size() != 2) return std::nullopt;
  QPDFObjectHandle properties = op.operands[1];
  if (!properties.isDictionary()) return std::nullopt;
  QPDFObjectHandle id = properties.getKey("/MCID");
  if (!id.isInteger()) return std::nullopt;
  return id.getIntValue();
}

// The index of the EMC that ends the sequence opened at `open`; operations.size() when none does.
size_t end_of_sequence(const std::vector<Operation>& operations, size_t open) {
  int depth = 0;
  for (size_t i = open; i < operations.size(); ++i) {
    if (opens_sequence(operations[i])) ++depth;
    if (operations[i].name == "EMC" && --depth == 0) return i;
  }
  return operations.size();
}

// The sequence opened at `open` holds inner sequences without an MCID (and none with one).
bool holds_unnumbered_sequences(const std::vector<Operation>& operations, size_t open, size_t close) {
  bool any = false;
  for (size_t i = open + 1; i < close; ++i) {
    if (!opens_sequence(operations[i])) continue;
    if (mcid_of(operations[i])) return false;
    any = true;
  }
  return any;
}

// The ids an element's /K names `old` by on `page` become `ids`, in that order.
void renumber_in_element(QPDFObjectHandle element, QPDFObjectHandle page, long long old,
                         const std::vector<long long>& ids) {
  QPDFObjectHandle kids = element.getKey("/K");
  QPDFObjectHandle element_page = element.getKey("/Pg");
  const bool element_on_page = element_page.isIndirect() && element_page.getObjGen() == page.getObjGen();
  auto names_old = [&](QPDFObjectHandle kid) {
    if (kid.isInteger()) return element_on_page && kid.getIntValue() == old;
    if (!kid.isDictionary() || !kid.getKey("/MCID").isInteger() || kid.getKey("/MCID").getIntValue() != old)
      return false;
    QPDFObjectHandle kid_page = kid.getKey("/Pg");
    return kid_page.isIndirect() ? kid_page.getObjGen() == page.getObjGen() : element_on_page;
  };
  auto replacements = [&](QPDFObjectHandle kid) {
    std::vector<QPDFObjectHandle> out;
    for (const long long id : ids) {
      if (kid.isInteger()) {
        out.push_back(QPDFObjectHandle::newInteger(id));
      } else {
        QPDFObjectHandle copy = kid.shallowCopy();
        copy.replaceKey("/MCID", QPDFObjectHandle::newInteger(id));
        out.push_back(copy);
      }
    }
    return out;
  };
  if (!kids.isArray()) {
    if (names_old(kids)) element.replaceKey("/K", QPDFObjectHandle::newArray(replacements(kids)));
    return;
  }
  std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
  std::vector<QPDFObjectHandle> out;
  for (QPDFObjectHandle kid : items) {
    if (names_old(kid)) {
      for (QPDFObjectHandle& replacement : replacements(kid)) out.push_back(replacement);
    } else {
      out.push_back(kid);
    }
  }
  element.replaceKey("/K", QPDFObjectHandle::newArray(out));
}

// Rewrites one page's content so that no sequence with an MCID holds one without: see the
// header. Returns whether anything changed.
bool split_page_sequences(QPDFPageObjectHelper& page, QPDFObjectHandle parents) {
  QPDFObjectHandle page_object = page.getObjectHandle();
  QPDFObjectHandle contents = page_object.getKey("/Contents");
  if (!contents.isStream() || !parents.isArray()) return false;
  std::shared_ptr<Buffer> buffer = contents.getStreamData(qpdf_dl_generalized);
  const std::string data(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  if (data.find("/ActualText") == std::string::npos) return false;
  OperationReader reader;
  QPDFObjectHandle::parseContentStream(contents, &reader);
  const std::vector<Operation>& ops = reader.operations;

  long long next_id = parents.getArrayNItems();
  std::string out;
  out.reserve(data.size() + data.size() / 8);
  size_t copied = 0;  // data before this offset is in `out` or replaced
  int text_depth = 0;
  bool changed = false;
  auto copy_op = [&](const Operation& op) {
    out += '\n';
    out.append(data, op.begin, op.end - op.begin);
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].name == "BT") ++text_depth;
    if (ops[i].name == "ET" && text_depth > 0) --text_depth;
    const std::optional<long long> id = mcid_of(ops[i]);
    if (!id || *id < 0 || *id >= parents.getArrayNItems()) continue;
    const size_t close = end_of_sequence(ops, i);
    if (close >= ops.size() || !holds_unnumbered_sequences(ops, i, close)) continue;
    QPDFObjectHandle element = parents.getArrayItem(static_cast<int>(*id));
    if (!element.isDictionary()) continue;

    out.append(data, copied, ops[i].begin - copied);
    QPDFObjectHandle tag_name = ops[i].operands[0];
    const std::string tag = tag_name.unparse();
    std::vector<long long> ids;
    auto take_id = [&]() {
      if (ids.empty()) {
        ids.push_back(*id);
      } else {
        ids.push_back(next_id++);
        parents.appendItem(element);
      }
      return ids.back();
    };
    bool open = false;
    int depth = text_depth;
    for (size_t j = i + 1; j < close; ++j) {
      const Operation& op = ops[j];
      if (opens_sequence(op)) {
        if (open) out += "\nEMC";
        open = false;
        QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
        if (op.name == "BDC" && op.operands.size() == 2) {
          QPDFObjectHandle given = op.operands[1];
          if (given.isDictionary()) properties = given.shallowCopy();
        }
        properties.replaceKey("/MCID", QPDFObjectHandle::newInteger(take_id()));
        QPDFObjectHandle inner_tag = op.operands.empty() ? tag_name : op.operands[0];
        out += '\n' + inner_tag.unparse() + ' ' + properties.unparse() + " BDC";
        const size_t inner_close = end_of_sequence(ops, j);
        for (size_t k = j + 1; k <= inner_close && k < close; ++k) {
          if (ops[k].name == "BT") ++depth;
          if (ops[k].name == "ET" && depth > 0) --depth;
          copy_op(ops[k]);
        }
        j = inner_close;
        continue;
      }
      if (op.name == "ET") {
        if (open) out += "\nEMC";
        open = false;
        if (depth > 0) --depth;
        copy_op(op);
        continue;
      }
      if (op.name == "BT") {
        ++depth;
        copy_op(op);
        continue;
      }
      if (depth > 0 && !open) {
        out += '\n' + tag + " <</MCID " + std::to_string(take_id()) + ">> BDC";
        open = true;
      }
      copy_op(op);
    }
    if (open) out += "\nEMC";
    // Only decoration was in it: the element keeps its number, with nothing marked.
    if (ids.empty()) out += '\n' + tag + " <</MCID " + std::to_string(take_id()) + ">> BDC EMC";
    out += '\n';
    copied = ops[close].end;
    if (ids.size() > 1) renumber_in_element(element, page_object, *id, ids);
    changed = true;
    i = close;
  }
  if (!changed) return false;
  out.append(data, copied, std::string::npos);
  contents.replaceStreamData(out, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return true;
}

// Every structure element in the order it began (the order of the tree, depth first).
void collect_figures(QPDFObjectHandle node, std::vector<QPDFObjectHandle>& figures, int depth) {
  if (depth > 512) return;
  if (node.isArray()) {
    for (QPDFObjectHandle kid : node.getArrayAsVector()) collect_figures(kid, figures, depth + 1);
    return;
  }
  if (!node.isDictionary() || !node.getKey("/S").isName()) return;
  if (node.getKey("/S").getName() == "/Figure") figures.push_back(node);
  collect_figures(node.getKey("/K"), figures, depth + 1);
}

}  // namespace

tarvoke::Expected<std::string, std::string> finish_tagged_pdf(const std::string& bytes, const TaggedPdfFinish& finish) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("the PDF", bytes.data(), bytes.size());
    QPDFObjectHandle root = pdf.getRoot();
    if (!finish.language.empty()) root.replaceKey("/Lang", QPDFObjectHandle::newUnicodeString(finish.language));
    QPDFObjectHandle tree = root.getKey("/StructTreeRoot");
    if (!tree.isDictionary()) {
      // A document with nothing to read (no text, no figure): cairo writes no tree, and its
      // PDF is still a tagged one, everything on its pages decoration.
      tree = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructTreeRoot /K [] >>"));
      root.replaceKey("/StructTreeRoot", tree);
    }
    {
      QPDFObjectHandle marked = QPDFObjectHandle::newDictionary();
      marked.replaceKey("/Marked", QPDFObjectHandle::newBool(true));
      root.replaceKey("/MarkInfo", marked);

      std::vector<QPDFObjectHandle> figures;
      collect_figures(tree.getKey("/K"), figures, 0);
      // Told by order: a count that differs says the figures are not those painted.
      if (figures.size() == finish.figure_texts.size()) {
        for (size_t i = 0; i < figures.size(); ++i) {
          if (!finish.figure_texts[i].empty()) {
            figures[i].replaceKey("/Alt", QPDFObjectHandle::newUnicodeString(finish.figure_texts[i]));
          }
        }
      }

      QPDFObjectHandle parent_tree = tree.getKey("/ParentTree");
      if (parent_tree.isDictionary()) {
        QPDFNumberTreeObjectHelper parents(parent_tree, pdf);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
          QPDFObjectHandle number = page.getObjectHandle().getKey("/StructParents");
          if (!number.isInteger()) continue;
          QPDFObjectHandle array;
          if (!parents.findObject(number.getIntValue(), array)) continue;
          split_page_sequences(page, array);
        }
      }
    }
    std::string finished;
    finished.reserve(bytes.size() + bytes.size() / 16);
    Pl_String out("the finished PDF", nullptr, finished);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    // Streams as cairo compressed them; the objects (a structure element for every line) in
    // compressed object streams, which keep a tagged PDF the size of an untagged one.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    return finished;
  } catch (const std::exception& error) {
    return tarvoke::unexpected(tarvoke::format("cannot finish the tags: {}", error.what()));
  }
}

}  // namespace pubserver
