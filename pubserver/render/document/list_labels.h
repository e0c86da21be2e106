#pragma once
// The labels of list items: a bullet, or the item's number in its list's form, counted as
// Publisher counts them.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text_flow.h"

namespace pubserver {

// `number` written in the form of `kind`: 1 2 3, 01 02 03, I II III, i ii iii, A B ... Z AA AB,
// a b c; a bullet's kind writes nothing. Roman numerals past 3999, and numbers below 1 in
// letters or numerals, are written in digits.
std::string list_number(int number, ListItem::Kind kind);

// Each paragraph's label, for the list item each is (`items[i]` of paragraph i; null for a
// paragraph that is no list item): a bullet's own character; a number that goes on from the
// item before when that one is numbered in the same form, and starts from the item's restart
// (1 unless it names one) otherwise, between what the item writes before and after it.
std::vector<std::string> list_labels(const std::vector<const ListItem*>& items);

// Puts each list item's label, and a tab, in front of its paragraph's text (`items[i]` for
// paragraph i of `flow`; a paragraph past the list, or empty, gets none): a run in the text's
// first style, in the label's own font and size where the item names them. A bullet no font
// draws (`drawable`, when given, says which characters some font draws) is drawn as U+2022,
// never as a box. A paragraph whose first line hangs left of its margin gets a tab stop at
// the margin, where its text starts. The number of labels put in.
std::size_t put_list_labels(TextFlow& flow, const std::vector<std::optional<ListItem>>& items,
                            const std::function<bool(char32_t)>& drawable = {});

}  // namespace pubserver
