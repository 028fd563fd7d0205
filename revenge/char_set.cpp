// SPDX-License-Identifier: MIT
#include "revenge/char_set.h"

namespace wordmarc::revenge {

bool CharSet::Build(const std::string &name) {
    replacement_.clear();
    AppendUtf8(replacement_, convert::kReplacement);
    if (convert::BuildUtf8Table(name, text_) != convert::TableResult::Ok) return false;
    undefined_ = convert::UndefinedIn(text_);
    return true;
}

}  // namespace wordmarc::revenge
