// SPDX-License-Identifier: MIT
// An OpenDocument text package (.odt) from libodfgen's streams.
#ifndef WORDMARC_HOST_EDITABLE_ODT_WRITER_H
#define WORDMARC_HOST_EDITABLE_ODT_WRITER_H

#include <string>

#include "driver/filter_library.h"
#include "driver/host_file.h"
#include "wordmarc/revenge.h"

namespace wmhost {

// The .odt of the document in `file`, read through `filter`: a zip whose first entry is
// `mimetype`, stored, then content.xml, styles.xml, meta.xml, settings.xml
// and META-INF/manifest.xml.  Throws HostError as ReadDocument does, and
// CannotWrite when the package cannot be made.
std::string MakeOdt(const FilterLibrary &filter, HostFileObject &file,
                     const wordmarc::ParseOptions &options);

}  // namespace wmhost

#endif
