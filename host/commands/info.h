// SPDX-License-Identifier: MIT
// `wordmarc info`: what a host author checks first about a filter.
#ifndef WORDMARC_HOST_COMMANDS_INFO_H
#define WORDMARC_HOST_COMMANDS_INFO_H

#include "convert/driver/filter_library.h"
#include "host/files/output.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// Writes the library's path and version, every information item, the
// entry-point table and the type table.
void WriteInfo(const FilterLibrary &filter, Output &out);

}  // namespace wordmarc::host

#endif
