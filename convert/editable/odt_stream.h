// SPDX-License-Identifier: MIT
// The OpenDocument text written as it is read: a first reading of the
// document gathers its paragraph and text styles (OpenDocument wants them
// before the body), a second writes the body into content.xml, deflated
// paragraph by paragraph.  The paragraph styles wait in an unnamed
// temporary file between the two readings, and at most a bounded table of
// shapes is kept to number them, so memory is bounded by one paragraph,
// that table and the compressor's window, whatever the document's size.
#ifndef WORDMARC_CONVERT_EDITABLE_ODT_STREAM_H
#define WORDMARC_CONVERT_EDITABLE_ODT_STREAM_H

#include "convert/editable/editable_job.h"

namespace wordmarc::convert {

// Writes the .odt of `job` into `out`: `mimetype` first and stored, then
// content.xml, styles.xml, meta.xml, settings.xml and META-INF/manifest.xml.  Throws
// HostError as ReadDocument does, and what `out` throws.
void WriteOdt(const EditableJob &job, ByteSink &out);

}  // namespace wordmarc::convert

#endif
