// SPDX-License-Identifier: MIT
#include "render/printable.h"

namespace wmhost {

wmdetect::Printable PrintableIn(const CharTable &chars) {
    return wmdetect::Printable(chars.name(), chars.printable());
}

}  // namespace wmhost
