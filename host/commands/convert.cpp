// SPDX-License-Identifier: MIT
#include "host/commands/convert.h"

#include <unistd.h>

#include <cstdio>

#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "convert/detect/judge_file.h"
#include "convert/metadata/metadata.h"
#include "convert/render/html_renderer.h"
#include "convert/render/printable.h"
#include "host/batch/batch.h"
#include "host/batch/cpu_count.h"
#include "host/batch/file_list.h"
#include "host/batch/progress_bar.h"
#include "host/files/clash.h"
#include "host/files/convert_file.h"
#include "host/files/open_input.h"
#include "host/files/output.h"
#include "host/files/output_guard.h"
#include "host/files/temp_name.h"
#include "host/files/warnings.h"

namespace wordmarc::host {

namespace {

// `json` of several files without --output-dir: one JSON document a line
// on standard output (or -o FILE), each file read once, as search bulk
// loaders take them.  A file that cannot be read or is not WordMARC gets
// no line and is named on standard error; the status is the worst one.
int RunJsonLines(const ConvertArgs &args, const std::string &filterPath) {
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    const wordmarc::convert::Printable printable = PrintableIn(chars);
    const std::string output = args.output.empty() ? std::string("-") : args.output;
    SetReplaceProtected(args.force);
    // Armed with no inputs: each is added as it is opened, and whether the
    // output would replace it is told from that descriptor.  An output
    // that is not yet in place when a clash is found is never put there.
    GuardInputs({});
    Output out(args.output);
    if (out.WritesRegularFileAsItGoes()) {
        // Lines written straight into a file (a shell's >>) would reach
        // it before a later input is opened: every input is looked at
        // first, by name.
        std::vector<IoPair> pairs;
        for (const std::string &input : args.files) pairs.push_back({input, output});
        RefuseClashes(pairs);
    }
    Status worst = Status::Ok;
    // Each document goes to the output as it is read.  Its head waits in
    // its own buffer until the filter has opened the file, so a file that
    // is not WordMARC leaves nothing; one that fails to read further on
    // has its line ended there, so that the lines after it stay whole.
    struct Forward : ByteSink {
        Output *out = nullptr;
        bool wrote = false;
        void Take(const char *data, size_t size) override {
            wrote = true;
            out->Write(data, size);
        }
    } forward;
    forward.out = &out;
    for (const std::string &input : args.files) {
        DocumentMetadata meta;
        forward.wrote = false;
        try {
            std::unique_ptr<HostFileObject> opened = OpenInput(input);
            HostFileObject &file = *opened;
            if (file.identity() && out.Changes(*file.identity()))
                throw HostError(Status::Usage, InputName(input) + ": output " + OutputName(output) +
                                                   " would replace the input " + InputName(input) +
                                                   "; nothing written");
            GuardOpenedInput(input, file.identity());
            WarnIfTruncated(file);
            SinkOutput document(forward);
            meta = WriteJsonDocument(filter, chars, file, input,
                                     args.tika ? JsonShape::Tika : JsonShape::Own, document);
            document.Commit();
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem || e.status() == Status::Usage) throw;
            if (forward.wrote) out.Write("\n");
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            if (worst == Status::Ok || e.status() == Status::CannotRead) worst = e.status();
            continue;
        }
        if (!args.quiet) {
            if (DamageSaysIt(meta))
                WarnIfDamaged(input, meta.framing);
            else if (meta.verdict.judged.level < wordmarc::convert::kConvertibleLevel)
                WarnWeak(input, meta.verdict.judged.level);
        }
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace

int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath) {
    const char *command = CommandOf(format);
    if (!args.output.empty() && !args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": give either -o or --output-dir, not both");
    if (format == Format::Json && args.files.size() > 1 && args.outputDir.empty())
        return RunJsonLines(args, filterPath);
    if (args.files.size() > 1 && args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": " + std::to_string(args.files.size()) +
                            " input files need --output-dir DIR (-o names one output file)");
    if (args.files.empty() && (args.filesFrom.empty() || args.outputDir.empty()))
        throw HostError(Status::Usage, std::string(command) + ": no FILE given; see 'wordmarc " +
                                           command + " --help'");
    if (!args.lang.empty() && !IsLanguageTag(args.lang))
        throw HostError(Status::Usage,
                        "--lang: '" + args.lang + "' is not a language tag (such as en or de-CH)");
    RenderOptions render;
    render.format = format;
    render.width = args.width;
    render.specials = args.unicode ? SpecialChars::Unicode : SpecialChars::Searchable;
    render.spacing = args.lineSpacing ? LineSpacing::BlankLines : LineSpacing::Ignored;
    render.lang = args.lang;
    render.page = args.page;
    render.json = args.tika ? JsonShape::Tika : JsonShape::Own;
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    SetReplaceProtected(args.force);
    SetSyncOutputs(args.fsync);
    if (args.outputDir.empty()) {
        // A zip package is no use on a terminal, and may upset it: only an
        // explicit -o - writes one there.
        if ((format == Format::Odt || format == Format::Epub) && args.output.empty() &&
            isatty(STDOUT_FILENO))
            throw HostError(Status::Usage, std::string(command) +
                                               ": will not write a zip package to a terminal; "
                                               "name a file with -o FILE, or give -o - to write "
                                               "it to standard output anyway");
        RequireFormat(format);
        // The input is opened once; whether the output would replace it is
        // told from that descriptor, when the output is made.
        std::unique_ptr<HostFileObject> opened = OpenInput(args.files[0]);
        HostFileObject &file = *opened;
        GuardSingleInput(args.files[0], file.identity());
        const wordmarc::convert::Printable printable = PrintableIn(chars);
        ConversionFacts facts;
        // Standard input is judged from its spool, like any file.
        if (!args.quiet) facts.judgeWith = &printable;
        UndefinedTally tally = ConvertFile(filter, chars, render, file, args.files[0], args.output,
                                           &facts);
        if (!args.quiet) {
            WarnIfWeak(args.files[0], facts);
            WarnIfDamaged(args.files[0], facts);
        }
        WarnIfUndefined(args.files[0], chars, tally);
        return 0;
    }
    std::vector<std::string> inputs = args.files;
    if (!args.filesFrom.empty())
        ReadFileList(args.filesFrom, args.nullSeparated ? '\0' : '\n', inputs);
    BatchOptions options;
    options.render = render;
    options.outputDir = args.outputDir;
    options.recursive = args.recursive;
    options.skipExisting = args.skipExisting;
    options.reportPath = args.report;
    options.fileList = args.filesFrom;
    options.quiet = args.quiet;
    options.charset = PrintableIn(chars);
    options.jobs = args.jobs ? args.jobs : UsableCpus();
    options.notWordMarcOk = args.notWordMarcOk;
    options.timeoutSeconds = args.timeout;
    options.inFlightPath = args.inFlight;
    if (!args.quarantined.empty()) ReadQuarantine(args.quarantined, options.quarantined);
    for (const std::string &text : args.goneWriters) {
        TempOwner owner;
        if (!ParseTempOwner(text, owner))
            throw HostError(Status::Usage, "--remove-temporaries-of: '" + text +
                                               "' is not HOST-PID (such as node7-4242)");
        options.goneWriters.push_back(owner);
    }
    options.progress = ProgressColumns() > 0;
    return RunBatch(filter, chars, inputs, options);
}

}  // namespace wordmarc::host
