// SPDX-License-Identifier: MIT
#include "host/cli/help_format.h"

namespace wordmarc::host {

namespace {

bool TakesMany(const CLI::Option *opt) {
    return opt->get_expected_max() >= CLI::detail::expected_max_vector_size;
}

// The width the help keeps within: a terminal's usual one.
constexpr size_t kHelpWidth = 80;

// The columns `text` takes (UTF-8: continuation bytes take none).
size_t Columns(const std::string &text, size_t from = 0) {
    size_t columns = 0;
    for (size_t i = from; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++columns;
    return columns;
}

// Where the description of an entry line ("  --output DIR   description")
// starts: the column after the first run of two blanks past its name, or 0
// for a line that is not an entry.
size_t DescriptionColumn(const std::string &line) {
    if (line.compare(0, 2, "  ") != 0 || line.size() < 3 || line[2] == ' ') return 0;
    std::string::size_type gap = line.find("  ", 2);
    if (gap == std::string::npos) return 0;
    std::string::size_type text = line.find_first_not_of(' ', gap);
    return text == std::string::npos ? 0 : text;
}

// `line` broken at blanks into lines of at most kHelpWidth columns, each
// after the first indented by `indent` blanks; a word longer than that
// stays whole.
std::string Wrapped(const std::string &line, size_t indent) {
    std::string out;
    std::string rest = line;
    while (Columns(rest) > kHelpWidth) {
        // The last blank within the width past the indent, else the first after it.
        std::string::size_type cut = std::string::npos;
        size_t columns = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            if ((static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) continue;
            if (columns > kHelpWidth) break;
            if (rest[i] == ' ' && i > indent) cut = i;
            ++columns;
        }
        if (cut == std::string::npos) cut = rest.find(' ', indent + 1);
        if (cut == std::string::npos) break;
        std::string::size_type next = rest.find_first_not_of(' ', cut);
        if (next == std::string::npos) break;
        out += rest.substr(0, cut) + "\n";
        rest = std::string(indent, ' ') + rest.substr(next);
    }
    return out + rest;
}

// The help with its long lines wrapped: an entry's description goes on
// under itself, a line of prose from the start of the line.  Lines indented
// by two blanks alone (the examples, which are meant to be copied whole)
// are left as they are.
std::string WrapHelp(const std::string &help) {
    std::string out;
    std::string::size_type start = 0;
    while (start < help.size()) {
        std::string::size_type end = help.find('\n', start);
        if (end == std::string::npos) end = help.size();
        const std::string line = help.substr(start, end - start);
        // A description the library put under a long name stands deeper
        // than the examples' two blanks.
        const std::string::size_type lead = line.find_first_not_of(' ');
        const size_t indent = lead != std::string::npos && lead > 2 ? lead
                                                                    : DescriptionColumn(line);
        if (Columns(line) > kHelpWidth && (indent > 0 || lead == 0))
            out += Wrapped(line, indent);
        else
            out += line;
        if (end < help.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

HelpFormatter::HelpFormatter() {
    label("SUBCOMMAND", "COMMAND");
    label("Subcommands", "Commands");
    label("Positionals", "Arguments");
}

std::string HelpFormatter::make_option_name(const CLI::Option *opt, bool is_positional) const {
    if (!is_positional) return CLI::Formatter::make_option_name(opt, false);
    return opt->get_name(true, false) + (TakesMany(opt) ? "..." : "");
}

std::string HelpFormatter::make_option_opts(const CLI::Option *opt) const {
    // An argument's placeholder is its name: nothing follows it.  An
    // option is followed by its value's placeholder only; what it needs is
    // said by its group and description.
    if (opt->get_positional() || opt->get_type_size() == 0) return std::string();
    const std::string &placeholder = opt->get_option_text().empty() ? opt->get_type_name()
                                                                    : opt->get_option_text();
    return placeholder.empty() ? std::string() : " " + placeholder;
}

std::string HelpFormatter::make_option_usage(const CLI::Option *opt) const {
    std::string usage = make_option_name(opt, true);
    return opt->get_required() ? usage : "[" + usage + "]";
}

std::string HelpFormatter::make_help(const CLI::App *app, std::string name,
                                     CLI::AppFormatMode mode) const {
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    for (std::string::size_type at; (at = help.find("\n\n\n")) != std::string::npos;)
        help.erase(at, 1);
    return WrapHelp(help);
}

CLI::Validator WholeNumberIn(unsigned low, unsigned high) {
    return CLI::Validator(
        [low, high](std::string &value) -> std::string {
            const std::string refusal = "'" + value + "' is not a whole number from " +
                                        std::to_string(low) + " to " + std::to_string(high);
            if (value.empty() || value.size() > 10) return refusal;
            unsigned long long n = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return refusal;
                n = n * 10 + static_cast<unsigned>(c - '0');
            }
            if (n < low || n > high) return refusal;
            // Handed on without its leading zeros: the option library would
            // read "010" as octal.
            value = std::to_string(n);
            return std::string();
        },
        std::string());
}

}  // namespace wordmarc::host
