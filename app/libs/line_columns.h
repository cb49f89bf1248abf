// libs/line_columns: the columns in which the usage, receipt and adjustment lines are
// listed, the same in their browse selection screens and in the item's history views.
#pragma once

#include <vector>

#include "app/libs/browse_frame.h"

namespace libs {

const std::vector<BrowseColumnDecl>& usage_columns();
// Without the receipt browse's own trailing transaction-type column.
const std::vector<BrowseColumnDecl>& receipt_columns();
const std::vector<BrowseColumnDecl>& adjustment_columns();

}  // namespace libs
