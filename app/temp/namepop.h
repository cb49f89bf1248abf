// temp/namepop and temp/namepop2: the first and second pop-up dispatchers of the vendor
// forms (libs/dispatch.h). temp/namepop takes four fields of the vendor master
// ("name.account", "name.twp", "name.custom2n", "name.customn"), then letter patterns
// of the vendor report, label and browse forms' selection variables ("bcontact",
// "bsupnum", "bsupname", "bemp1", "bphone", "bvend1"); its missing tables give
// "... File Not Found". temp/namepop2 lists the budget module's custom-code category
// and classification tables for the two custom codes; any other target there gets
// kNamepop2Otherwise, elsewhere libs::kNoPopup.
#pragma once

#include <string_view>
#include <vector>

#include "app/libs/dispatch.h"

namespace temp {

inline constexpr std::string_view kNamepop2Otherwise =
    "F11 Popup selection is not available for this field";

const std::vector<libs::Rule>& namepop_rules();
const std::vector<libs::Rule>& namepop2_rules();

}  // namespace temp
