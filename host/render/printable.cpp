// SPDX-License-Identifier: MIT
#include "render/printable.h"

namespace wordmarc::host {

// Hands the detector a character set's name together with its printable bytes.
wordmarc::detect::Printable PrintableIn(const CharTable &chars) {
    return wordmarc::detect::Printable(chars.name(), chars.printable());
}

}  // namespace wordmarc::host
