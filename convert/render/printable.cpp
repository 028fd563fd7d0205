// SPDX-License-Identifier: MIT
#include "convert/render/printable.h"

namespace wordmarc::convert {

wordmarc::convert::Printable PrintableIn(const CharTable &chars) {
    return wordmarc::convert::Printable(chars.name(), chars.printable());
}

}  // namespace wordmarc::convert
