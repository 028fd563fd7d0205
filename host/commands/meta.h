// SPDX-License-Identifier: MIT
// The `meta` command: the metadata of each file as one JSON line.
#ifndef WORDMARC_HOST_COMMANDS_META_H
#define WORDMARC_HOST_COMMANDS_META_H

#include <string>
#include <vector>

namespace wordmarc::host {

// `wordmarc meta FILE...`: one JSON object a line for each file.
struct MetaArgs {
    std::vector<std::string> files;
    std::string encoding = "ISO-8859-1";
};
// Returns 0 when every file is WordMARC, NotWordMarc when one is not (its
// line is still written), CannotRead when one could not be read (it has no
// line; the reason goes to standard error).
int RunMeta(const MetaArgs &args, const std::string &filterPath);

}  // namespace wordmarc::host

#endif
