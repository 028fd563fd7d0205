// SPDX-License-Identifier: MIT
#include "char_set.h"

namespace wordmarc::revenge {

bool CharSet::Build(const std::string &name) {
    replacement_.clear();
    AppendUtf8(replacement_, charset::kReplacement);
    if (charset::BuildUtf8Table(name, text_) != charset::TableResult::Ok) return false;
    undefined_ = charset::UndefinedIn(text_);
    return true;
}

}  // namespace wordmarc::revenge
