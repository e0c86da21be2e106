/*
 * Appends finished pages to the document, at once when no order of chunk ids is set, otherwise
 * after holding them until end(). Both ways pass through record(), which also counts the pages
 * written. The order has to be set before the first finish(), since a page already recorded stays
 * ahead of the held ones.
 */
#include "page_recorder.h"

#include <algorithm>

namespace pubserver {

void PageRecorder::finish(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
                          std::vector<Link> links, bool items_drawn) {
  if (order_.empty()) {
    record(page, role, identity, std::move(items), std::move(links), items_drawn);
  } else {
    held_.push_back({page, role, identity, std::move(items), std::move(links)});
  }
}

void PageRecorder::end(const Box& last_page, bool items_drawn) {
  std::vector<HeldPage> held = std::move(held_);
  held_.clear();
  // An order that does not place every page held was read for another set of pages.
  std::vector<std::size_t> order;
  for (const uint32_t id : order_) {
    const auto found = std::find_if(held.begin(), held.end(),
                                    [&](const HeldPage& page) { return page.identity == Identity::chunk(id); });
    if (found != held.end()) order.push_back(static_cast<std::size_t>(found - held.begin()));
  }
  // Both sizes count: with the order 7, 9 and only page 7 held, one position is found for one
  // page, but two ids were given, so the arrival order is used.
  if (order.size() != held.size() || order.size() != order_.size()) {
    order.resize(held.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  }
  for (const std::size_t position : order) {
    HeldPage& page = held[position];
    record(page.page, page.role, page.identity, std::move(page.items), std::move(page.links), items_drawn);
  }
  document_.page_when_empty = last_page;
  if (pages_written_ == 0) pages_written_ = 1;
}

void PageRecorder::record(const Box& page, Page::Role role, const Identity& identity, std::vector<Item> items,
                          std::vector<Link> links, bool items_drawn) {
  Page& recorded = document_.pages.emplace_back();
  recorded.role = role;
  recorded.identity = identity;
  recorded.width = page.width;
  recorded.height = page.height;
  recorded.items = std::move(items);
  recorded.links = std::move(links);
  recorded.items_drawn = items_drawn;
  // A blank background keeps its entry in the document but does not add to the count.
  if (role == Page::Role::background && recorded.items.empty()) {
    recorded.written = false;
    return;
  }
  ++pages_written_;
}

}  // namespace pubserver
