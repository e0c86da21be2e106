#include "tagged_pdf.h"

#include <qpdf/Pl_Flate.hh>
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

namespace pubserver {

namespace {

// One operator of a content stream, where it lies with its operands, and for a marked
// sequence's opening its tag and its properties as the stream writes them.
struct Operation {
  std::string name;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string tag;         // "/Span"
  std::string properties;  // "<< /MCID 3 >>"; empty for BMC
};

bool is_white(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// The end of the string that opens at `at`, its escapes and nested parentheses inside it.
std::optional<std::size_t> string_end(const std::string& data, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < data.size(); ++i) {
    if (data[i] == '\\') {
      ++i;
    } else if (data[i] == '(') {
      ++depth;
    } else if (data[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// A content stream's operators, scanned without building its objects (a page of text holds
// tens of thousands of operands); nothing where it does not scan whole.
std::optional<std::vector<Operation>> scan_operations(const std::string& data) {
  std::vector<Operation> operations;
  std::vector<std::pair<std::size_t, std::size_t>> operands;
  const std::size_t n = data.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = data[i];
    if (is_white(c)) {
      ++i;
      continue;
    }
    if (c == '%') {
      while (i < n && data[i] != '\n' && data[i] != '\r') ++i;
      continue;
    }
    const std::size_t start = i;
    if (c == '(') {
      const auto end = string_end(data, i);
      if (!end) return std::nullopt;
      i = *end;
    } else if (c == '<' && i + 1 < n && data[i + 1] == '<') {
      int depth = 0;
      while (i < n) {
        if (data.compare(i, 2, "<<") == 0) {
          ++depth;
          i += 2;
        } else if (data.compare(i, 2, ">>") == 0) {
          i += 2;
          if (--depth == 0) break;
        } else if (data[i] == '(') {
          const auto end = string_end(data, i);
          if (!end) return std::nullopt;
          i = *end;
        } else if (data[i] == '<') {
          i = data.find('>', i);
          if (i == std::string::npos) return std::nullopt;
          ++i;
        } else {
          ++i;
        }
      }
      if (depth != 0) return std::nullopt;
    } else if (c == '<') {
      i = data.find('>', i);
      if (i == std::string::npos) return std::nullopt;
      ++i;
    } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == '>' || c == ')') {
      ++i;
    } else {
      ++i;
      while (i < n && !is_white(data[i]) && !is_delimiter(data[i])) ++i;
      const bool name = c == '/';
      const bool number = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
      const std::string word = data.substr(start, i - start);
      if (!name && !number && word != "true" && word != "false" && word != "null") {
        Operation op;
        op.name = word;
        op.begin = operands.empty() ? start : operands.front().first;
        op.end = i;
        if ((word == "BDC" || word == "BMC") && !operands.empty()) {
          op.tag = data.substr(operands[0].first, operands[0].second - operands[0].first);
          if (word == "BDC" && operands.size() == 2) {
            op.properties = data.substr(operands[1].first, operands[1].second - operands[1].first);
          }
        }
        if (word == "ID") {
          // An inline image's bytes run to an EI between white space.
          std::size_t at = i + 1;
          while (at + 2 <= n && !(data.compare(at, 2, "EI") == 0 && is_white(data[at - 1]) &&
                                  (at + 2 == n || is_white(data[at + 2])))) {
            ++at;
          }
          if (at + 2 > n) return std::nullopt;
          i = at + 2;
          op.end = i;
        }
        operations.push_back(std::move(op));
        operands.clear();
        continue;
      }
    }
    operands.emplace_back(start, i);
  }
  return operations;
}

bool opens_sequence(const Operation& op) { return op.name == "BDC" || op.name == "BMC"; }

bool has_dictionary(const Operation& op) { return op.properties.rfind("<<", 0) == 0; }

// The MCID of a sequence that opens with `op`, if it has one.
std::optional<long long> mcid_of(const Operation& op) {
  if (op.name != "BDC" || !has_dictionary(op)) return std::nullopt;
  const std::size_t key = op.properties.find("/MCID");
  if (key == std::string::npos) return std::nullopt;
  std::size_t at = key + 5;
  while (at < op.properties.size() && is_white(op.properties[at])) ++at;
  long long id = 0;
  bool digits = false;
  for (; at < op.properties.size() && op.properties[at] >= '0' && op.properties[at] <= '9'; ++at) {
    if (id > 1'000'000'000) return std::nullopt;
    id = id * 10 + (op.properties[at] - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  return id;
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
    if (operations[i].name == "BDC" && !has_dictionary(operations[i])) return false;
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
  const std::optional<std::vector<Operation>> scanned = scan_operations(data);
  if (!scanned) return false;
  const std::vector<Operation>& ops = *scanned;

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
    const std::string& tag = ops[i].tag;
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
        const std::string number = "/MCID " + std::to_string(take_id());
        const std::string properties =
            has_dictionary(op) ? "<< " + number + ' ' + op.properties.substr(2) : "<< " + number + " >>";
        out += '\n' + (op.tag.empty() ? tag : op.tag) + ' ' + properties + " BDC";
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

// The page an element is drawn on: its own /Pg, or the first its kids name. Null: none said.
QPDFObjectHandle page_of(QPDFObjectHandle node, int depth) {
  if (depth > 512) return QPDFObjectHandle::newNull();
  if (node.isArray()) {
    for (QPDFObjectHandle kid : node.getArrayAsVector()) {
      QPDFObjectHandle page = page_of(kid, depth + 1);
      if (!page.isNull()) return page;
    }
    return QPDFObjectHandle::newNull();
  }
  if (!node.isDictionary()) return QPDFObjectHandle::newNull();
  if (node.getKey("/Pg").isDictionary()) return node.getKey("/Pg");
  return page_of(node.getKey("/K"), depth + 1);
}

// The tree's top elements gathered into a Div a page, as Publisher's PDFs hold them: cairo puts
// every element of every page at the top, where readers look for one part of the document a
// child. An element that names no page stays in the Div it follows.
void gather_pages_into_divs(QPDF& pdf, QPDFObjectHandle tree) {
  QPDFObjectHandle kids = tree.getKey("/K");
  if (kids.isDictionary()) kids = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{kids});
  if (!kids.isArray() || kids.getArrayNItems() == 0) return;
  std::vector<QPDFObjectHandle> divs;
  QPDFObjectHandle div = QPDFObjectHandle::newNull();
  QPDFObjectHandle div_page = QPDFObjectHandle::newNull();
  for (QPDFObjectHandle kid : kids.getArrayAsVector()) {
    if (!kid.isDictionary()) continue;
    QPDFObjectHandle page = page_of(kid, 0);
    const bool new_page = !page.isNull() && (div_page.isNull() || page.getObjGen() != div_page.getObjGen());
    if (div.isNull() || (new_page && !div_page.isNull())) {
      div = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructElem /S /Div /K [] >>"));
      div.replaceKey("/P", tree);
      divs.push_back(div);
      div_page = QPDFObjectHandle::newNull();
    }
    if (div_page.isNull() && !page.isNull()) {
      div_page = page;
      div.replaceKey("/Pg", page);
    }
    kid.replaceKey("/P", div);
    div.getKey("/K").appendItem(kid);
  }
  tree.replaceKey("/K", QPDFObjectHandle::newArray(divs));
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

      gather_pages_into_divs(pdf, tree);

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
    // compressed object streams, which keep a tagged PDF the size of an untagged one. Flate's
    // fastest level: a third of the finish's time at the default, for 2% more bytes.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_generate);
    Pl_Flate::setCompressionLevel(1);
    writer.write();
    return finished;
  } catch (const std::exception& error) {
    return tarvoke::unexpected(std::string("cannot finish the tags: ") + error.what());
  }
}

}  // namespace pubserver
