// SPDX-License-Identifier: MIT
#include "cli/help_format.h"

namespace wordmarc::cli {

namespace {

bool TakesMany(const CLI::Option *opt) {
    return opt->get_expected_max() >= CLI::detail::expected_max_vector_size;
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
    return help;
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

}  // namespace wordmarc::cli
