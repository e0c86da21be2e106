#include "page_assembly.h"

#include <algorithm>

#include "page_recorder.h"
#include "render/document/frame_rules.h"
#include "render/read/library_parse/text_cleanup.h"

namespace pubserver {

namespace {

// Each object's place in the file's drawing order, a group's members at their own.
void collect_orders(const std::vector<TopLevelShape>& shapes, std::map<uint32_t, std::size_t>& order) {
  for (const TopLevelShape& shape : shapes) {
    order.emplace(shape.shape, shape.order);
    collect_orders(shape.members, order);
  }
}

void finish_page(PageInAssembly page, Page::Role role, bool items_drawn, const ReadBeside& read,
                 PageRecorder& recorder) {
  std::vector<Link> links = page_links(page, read);
  recorder.finish(page.page, role, page.identity, std::move(page.items), std::move(links), items_drawn);
}

}  // namespace

void place_objects_read(PageInAssembly& page, const ReadBeside& read) {
  if (page.identity.kind == Identity::Kind::unnamed) return;
  std::map<uint32_t, std::size_t> order;
  if (const std::vector<TopLevelShape>* shapes = read_for_page(read.shape_order, page.identity);
      shapes && read.name_kind == Identity::Kind::chunk) {
    collect_orders(*shapes, order);
  }
  // Whether an item is libmspub's, named by an object that comes after `place` in the file.
  const auto comes_after = [&](const Item& item, std::size_t place) {
    if (item.read_by != ReadBy::libmspub || item.identity.kind != Identity::Kind::chunk) return false;
    const auto found = order.find(item.identity.id);
    return found != order.end() && found->second > place;
  };
  std::vector<Item>& items = page.items;
  std::size_t behind = 0;
  for (ObjectsReadFromDocument::Placed& item :
       read.objects.items_for_page(page.identity.id, page.page, page.shapes_read_drawn)) {
    // Before everything libmspub draws, by the file's order; else before the first object
    // named that comes after it there, or in front of everything when none is.
    auto slot = items.begin() + static_cast<std::ptrdiff_t>(behind);
    if (item.behind) {
      ++behind;
    } else {
      slot = std::find_if(slot, items.end(), [&](const Item& drawn) { return comes_after(drawn, item.order); });
    }
    items.insert(slot, std::move(item.item));
  }
}

void place_wordart(PageInAssembly& page, const ReadBeside& read) {
  const std::vector<WordArt>* wordart = read_for_page(read.wordart, page.identity);
  if (!wordart) return;
  // Each shape's place in the page's order.
  std::map<uint32_t, std::size_t> place;
  if (const std::vector<TopLevelShape>* order = read_for_page(read.shape_order, page.identity)) {
    for (std::size_t k = 0; k < order->size(); ++k) place.emplace((*order)[k].shape, k);
  }
  std::vector<Item>& items = page.items;
  for (const WordArt& art : *wordart) {
    auto slot = items.end();
    if (const auto self = place.find(art.shape); self != place.end()) {
      slot = std::find_if(items.begin(), items.end(), [&](const Item& item) {
        if (item.identity.kind != Identity::Kind::shape) return false;
        const auto other = place.find(item.identity.id);
        return other != place.end() && other->second > self->second;
      });
    }
    Item item;
    item.identity = Identity::shape(art.shape);
    item.read_by = ReadBy::escher;
    WordArt placed = art;
    placed.frame = wordart_frame(art, page.page);
    item.frame = placed.frame;
    item.drawing = std::move(placed);
    items.insert(slot, std::move(item));
  }
}

std::vector<Link> page_links(const PageInAssembly& page, const ReadBeside& read) {
  std::vector<Link> links;
  const std::vector<ShapeLink>* read_links = read_for_page(read.links, page.identity);
  if (!read_links) return links;
  // Read from the page's centre, as the shapes' frames are.
  for (const ShapeLink& link : *read_links) {
    const Box area{link.frame.x + page.page.width / 2, link.frame.y + page.page.height / 2, link.frame.width,
                   link.frame.height};
    links.push_back({Identity::shape(link.shape), area, link.uri});
  }
  return links;
}

Identity name_next_page(PageNaming& naming, const PagesHandedOver& names) {
  // libmspub's page carries no id: it is the next of those it was foreseen to hand over.
  Identity identity;
  if (naming.handed_over < names.size() && naming.named.insert(names[naming.handed_over]).second) {
    identity = Identity::chunk(names[naming.handed_over]);
  }
  ++naming.handed_over;
  return identity;
}

std::map<std::string, std::string> document_metadata(const std::optional<SummaryInformation>& properties,
                                                     const std::map<std::string, std::string>& from_libmspub) {
  std::map<std::string, std::string> metadata;
  if (properties) {
    const auto pass = [&](const char* label, const std::string& value) {
      std::string clean = clean_text(value);
      if (clean.find_first_not_of(' ') == std::string::npos) return;
      metadata[label] = std::move(clean);
    };
    pass("title", properties->title);
    pass("author", properties->author);
    pass("subject", properties->subject);
    pass("keywords", properties->keywords);
    pass("created", properties->created);
    pass("modified", properties->modified);
  }
  // libmspub's copy loses every letter outside ASCII: it fills only what the property set
  // left empty.
  for (const auto& [label, value] : from_libmspub) metadata.emplace(label, value);
  return metadata;
}

Document assemble_document(RawDocument raw, const ReadBeside& read) {
  Document document;
  document.embedded_fonts = std::move(raw.embedded_fonts);
  document.metadata = document_metadata(read.properties, raw.metadata);
  document.pictures_not_drawn = raw.pictures_not_drawn;
  document.wordart_not_drawn = read.wordart_not_drawn;
  PageRecorder recorder(document);
  if (!read.page_order.empty()) recorder.record_in_order(read.page_order);
  PageNaming naming;
  for (RawPage& handed_over : raw.pages) {
    PageInAssembly page;
    page.page = handed_over.page;
    page.identity = name_next_page(naming, read.page_names);
    // Each object is named as it came, after those before it.
    for (RawObject& object : handed_over.objects) {
      const std::size_t first = page.items.size();
      std::move(object.items.begin(), object.items.end(), std::back_inserter(page.items));
      if (object.whole) name_object(page, first, read);
    }
    handed_over.objects.clear();
    if (!handed_over.in_master) place_objects_read(page, read);
    place_wordart(page, read);
    const bool may_be_left_out =
        page.identity.kind != Identity::Kind::unnamed && read.leave_out_when_blank == page.identity.id;
    finish_page(std::move(page), may_be_left_out ? Page::Role::background : Page::Role::page, !handed_over.in_master,
                read, recorder);
  }
  // When libmspub handed over other pages than were named, the pages of our own may be among
  // them, so none is written.
  if (!read.pages_of_our_own.empty() && naming.handed_over == read.page_names.size()) {
    for (const uint32_t id : read.pages_of_our_own) {
      // Sized as the document's last page: a document's pages share one size.
      PageInAssembly page;
      page.page = raw.last_page;
      if (naming.named.insert(id).second) page.identity = Identity::chunk(id);
      if (!raw.ended_in_master) place_objects_read(page, read);
      finish_page(std::move(page), Page::Role::read_here, !raw.ended_in_master, read, recorder);
    }
  }
  recorder.end(raw.last_page, !raw.ended_in_master);
  return document;
}

}  // namespace pubserver
