// SPDX-License-Identifier: MIT
#include "char_set.h"

namespace wordmarc::revenge {

bool CharSet::Build(const std::string &name) {
    replacement_.clear();
    AppendUtf8(replacement_, charset::kReplacement);
    return charset::BuildUtf8Table(name, text_) == charset::TableResult::Ok;
}

}  // namespace wordmarc::revenge
