// SPDX-License-Identifier: MIT
// `wordmarc probe`: whether each file is WordMARC, one line per file.
#ifndef WORDMARC_HOST_COMMANDS_PROBE_H
#define WORDMARC_HOST_COMMANDS_PROBE_H

#include <string>
#include <vector>

namespace wordmarc::host {

struct ProbeOptions {
    enum class Show {
        Verdict,     // "WordMARC", "not WordMARC", "unreadable"
        Confidence,  // the level: "certain", "likely", "weak", "no"
        MimeType,    // "application/x-wordmarc" or what else the file is
        Brief,       // the media type alone, "application/x-wordmarc" or "unknown"
    };
    std::vector<std::string> files;
    Show show = Show::Verdict;
    bool verbose = false;  // the reasons behind each verdict, indented
    std::string encoding = "ISO-8859-1";
};

// A file is WordMARC when the detector judges it `likely` or better and
// the filter opens it.  The detector reads at most its bound of each file,
// and the filter is asked only about files the detector accepts, so a
// large file that is not WordMARC is never read to its end.
//
// Writes one line per file to standard output and the reason for an
// unreadable one to standard error.  Returns the exit status: 0 when every
// file is WordMARC, else the worst of NotWordMarc and CannotRead.  The brief
// form is an identification, as archives' tools run one: a file that is not
// WordMARC is an answer ("unknown"), not a failure, so only an unreadable
// file makes the status other than 0.
int RunProbe(const ProbeOptions &options, const std::string &filterPath);

}  // namespace wordmarc::host

#endif
