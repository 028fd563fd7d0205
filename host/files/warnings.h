// SPDX-License-Identifier: MIT
// What the tool says on standard error of an input it converted: bytes
// the character set leaves undefined, a framing that reads as WordMARC only
// weakly or shows damage, a file longer than the filter can address.
#ifndef WORDMARC_HOST_FILES_WARNINGS_H
#define WORDMARC_HOST_FILES_WARNINGS_H

#include <string>

#include "convert/detect/confidence.h"
#include "convert/detect/framing_check.h"
#include "convert/driver/host_file.h"
#include "convert/formats/convert_document.h"
#include "convert/metadata/metadata.h"
#include "convert/render/encoding.h"
#include "convert/render/undefined_bytes.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// A one-line warning on standard error when the conversion of `input` in
// `chars` wrote characters as U+FFFD: how many, and a character set that
// defines them all, chosen by the share of printable text the framing
// judge finds in it.  Nothing when there were none.
void WarnIfUndefined(const std::string &input, const CharTable &chars, const UndefinedTally &tally);

// A file the filter opened but whose framing reads as WordMARC only weakly
// is still converted when it is named, but the user hears of it: such a
// file is more often something else that happens to open.  Call it after a
// conversion of `input` has succeeded; `charset` says which bytes are text.
// Standard input is not judged again.
void WarnIfWeak(const std::string &input, const wordmarc::convert::Printable &charset);
// The same, for a file judged already (ConversionFacts); nothing for a
// damaged one, whose damage warning says why it reads weakly.
void WarnIfWeak(const std::string &input, const ConversionFacts &facts);
// The one-line warning of a conversion whose input's framing shows damage.
void WarnIfDamaged(const std::string &input, const ConversionFacts &facts);

// A one-line warning on standard error that the file at `path` goes on
// past what the filter can address, so only its first 4 GiB - 1 are read.
void WarnTruncated(const std::string &path);
// The same when `file` is such a file.
void WarnIfTruncated(const HostFileObject &file);

// One line on standard error when the framing shows damage: what, where,
// and that the file was converted as far as it reads.
void WarnIfDamaged(const std::string &input, const FramingVerdict &framing);

// The weak-framing warning itself, at the level the framing reads at.
void WarnWeak(const std::string &input, Level level);

// Whether a conversion's damage is what its warning should name (rather
// than that it reads weakly).
bool DamageSaysIt(const DocumentMetadata &meta);
bool DamageSaysIt(const ConversionFacts &facts);

}  // namespace wordmarc::host

#endif
