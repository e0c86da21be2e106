/*
 * Each page goes from start to finish, which either writes it at once or, when an order is set,
 * holds it for end to sort and write. Both ways meet in write, which records the page, paints it
 * and then lets go of what need not be kept. The order must therefore be set before the first page
 * starts.
 */
#include "page_writer.h"

#include <algorithm>

#include "render/paint/page_items.h"

namespace pubserver {

void PageWriter::start(const Box& page, bool may_be_left_out) {
  if (order_.empty() && !may_be_left_out) device_ = devices_.begin_page(page.width, page.height);
}

void PageWriter::finish(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
                        std::vector<Link> links, bool paint, PangoContext* text) {
  if (order_.empty()) {
    write(page, role, identity, std::move(items), std::move(links), paint, text);
  } else {
    held_.push_back({page, role, identity, std::move(items), std::move(links)});
  }
}

void PageWriter::end(const Box& last_page, bool paint, PangoContext* text) {
  std::vector<HeldPage> held = std::move(held_);
  held_.clear();
  // An order that does not place every page held was read for another set of pages.
  std::vector<std::size_t> order;
  for (const uint32_t id : order_) {
    const auto found = std::find_if(held.begin(), held.end(), [&](const HeldPage& page) { return page.identity == Identity::chunk(id); });
    if (found != held.end()) order.push_back(static_cast<std::size_t>(found - held.begin()));
  }
  // Both counts matter: ids 5, 9, 7 against held pages 7, 5 find positions 1, 0, enough for two
  // pages but one short of three ids, so the pages go out as 0, 1.
  if (order.size() != held.size() || order.size() != order_.size()) {
    order.resize(held.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  }
  for (const std::size_t position : order) {
    HeldPage& page = held[position];
    write(page.page, page.role, page.identity, std::move(page.items), std::move(page.links), paint, text);
  }
  if (pages_written_ == 0) {
    devices_.begin_page(last_page.width, last_page.height);
    devices_.end_page();
    pages_written_ = 1;
  }
}

void PageWriter::write(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
                       std::vector<Link> links, bool paint, PangoContext* text) {
  Page& recorded = pages_.emplace_back();
  recorded.role = role;
  recorded.identity = identity;
  recorded.width = page.width;
  recorded.height = page.height;
  recorded.items = std::move(items);
  recorded.links = std::move(links);
  // The page stays listed but is not counted. It must have been started as one that may be left
  // out, or its device would already be begun.
  if (role == Page::Role::background && recorded.items.empty()) {
    recorded.written = false;
    return;
  }
  if (!device_) device_ = devices_.begin_page(page.width, page.height);
  if (device_ && paint) paint_page_items(*device_, text, recorded.items, page, stories_);
  if (forget_items_) {
    // Swapping frees the vector's storage too, which clear() would keep.
    std::vector<Item>().swap(recorded.items);
  } else if (!keep_drawings_) {
    for (Item& item : recorded.items) item.drawing = std::monostate{};
  }
  devices_.end_page();
  device_ = nullptr;
  ++pages_written_;
}

}  // namespace pubserver
