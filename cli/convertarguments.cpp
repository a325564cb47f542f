/*
 * Turns the quillmere-cli argument list into either convert arguments, offset-command arguments or
 * an exit status, using CLI11. Each option that takes exactly one value is first joined with that
 * value, so a value beginning with "-" is not read as an option. The token list is then reversed
 * before CLI11 parses it. Options from the option table are bound to one NamedOption per row;
 * after the parse, they and the --set assignments become args.keys, with --set entries first. A
 * failed parse prints the parser's message, or its own list of unexpected arguments, plus "did you
 * mean" hints found by edit distance. namesOfList splits a list file into its non-empty lines.
 */
#include "cli/convertarguments.h"

#include "cli/exitstatus.h"
#include "model/conversionoptions.h"
#include "platform/codepage.h"
#include "platform/commandline.h"
#include "platform/error.h"
#include "platform/strictint.h"
#include "settings/optiontable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>
#include <span>

namespace qm {
namespace {

// The options of `convert` that take exactly one value. Their value may begin with "-" (encoder
// parameters, a negative offset), which the parser would otherwise take for an option.
constexpr std::array kSingleValueOptions{
    "--settings",   "--ffmpeg-params", "--extension",  "--offset",    "--offset-fallback",
    "--picture-fr", "--presets",       "--preset",     "--left-from", "--right-from",
    "--ffmpeg",     "--virtualdub2",   "--save-layout"};

// True for those, and for the named options of the option table that take a word.
bool takesOneValue(const std::string& name) {
  // A name counts when it is in the fixed list or is a table row's CLI name with a non-empty word
  // list; table rows with no words are flags, so they never swallow the next token.
  return std::find(kSingleValueOptions.begin(), kSingleValueOptions.end(), name) !=
             kSingleValueOptions.end() ||
         std::ranges::any_of(optionTable(), [&](const OptionRow& row) {
           return row.cli.name != nullptr && !row.cli.words.empty() && name == row.cli.name;
         });
}

// Joins each single-value option with the token after it ("--offset -3" -> "--offset=-3"). An
// empty value stays a token of its own: the parser takes "--opt=" for "--opt" and would use the
// next argument as its value.
std::vector<std::string> joinSingleValues(const std::vector<std::string>& tokens) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    // For "--offset=-3" the name is "--offset"; with no '=' find returns npos, substr keeps the
    // whole token, and joined below is false.
    const std::string name = token.substr(0, token.find('='));
    const bool single = takesOneValue(name);
    const bool joined = name.size() < token.size();
    // Tokens of other options pass through unchanged, and so does a single-value option that is
    // the last token, so that the parser itself reports the missing value.
    if (!single || (!joined && i + 1 >= tokens.size())) {
      args.push_back(token);
      continue;
    }
    // A separate value consumes the next token through ++i, so the loop never looks at it as an
    // option: ["--offset", "-3"] becomes "--offset=-3".
    const std::string value = joined ? token.substr(name.size() + 1) : tokens[++i];
    if (value.empty()) {
      args.push_back(name);
      args.push_back(value);
    } else {
      args.push_back(name + "=" + value);
    }
  }
  return args;
}

// The number of single-character edits that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // Single-row Levenshtein: row[j] holds the distance from the first i characters of a to the
  // first j of b, starting with j insertions from an empty a.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous row's row[j-1] before it is overwritten, the base of a
    // substitution; "cat" against "cut" ends at 1.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known name closest to `word`, when it is close enough to be a slip of the fingers: at most
// two edits, and fewer than a third of the word.
std::optional<std::string> closest(const std::string& word, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const auto& name : known) {
    const std::size_t d = editDistance(word, name);
    // d > 0 skips exact matches. "--waitt" against "--wait" (d=1, 3 < 7) is suggested; "--wiat"
    // (d=2, 6 < 6 fails) is not. On equal distances the earlier name in known is kept, because the
    // comparison is strict.
    if (d > 0 && d <= 2 && d * 3 < std::max(word.size(), name.size()) &&
        (!best || d < bestDistance)) {
      best = name;
      bestDistance = d;
    }
  }
  return best;
}

// "Did you mean" lines for the arguments of a failed parse that name no command or option but
// come close to one.
std::vector<std::string> suggestions(const std::vector<std::string>& arguments, const CLI::App& app,
                                     const CLI::App& convert) {
  std::vector<std::string> commands;
  for (const auto* command : app.get_subcommands({})) {
    commands.push_back(command->get_name());
  }
  std::vector<std::string> options;
  // Candidates are the long names of the top-level app and of convert, each with "--" in front; an
  // option with no long name is skipped, and options only of the offset command get no hint.
  for (const auto* owner : {&app, &convert}) {
    for (const auto* option : owner->get_options()) {
      if (!option->get_lnames().empty()) {
        options.push_back("--" + option->get_lnames().front());
      }
    }
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    std::optional<std::string> hint;
    // Arguments starting with "--" are compared to options with any "=value" cut off. A plain word
    // is compared to commands only when it is the first argument; later plain words are never
    // checked.
    if (arg.rfind("--", 0) == 0) {
      const std::string name = arg.substr(0, arg.find('='));
      if (std::find(options.begin(), options.end(), name) == options.end()) {
        hint = closest(name, options);
      }
    } else if (i == 0 && std::find(commands.begin(), commands.end(), arg) == commands.end()) {
      hint = closest(arg, commands);
    }
    if (hint) {
      lines.push_back("Did you mean \"" + *hint + "\" for \"" + arg.substr(0, arg.find('=')) +
                      "\"?");
    }
  }
  return lines;
}

// The value of the stored index of `row` that the word `word` of its named option names; a
// usage error for a word that names none of its items.
KeySetting wordSetting(const OptionRow& row, const std::string& word) {
  const auto& words = row.cli.words;
  // The position of the matching word becomes the stored value as decimal text, so the third word
  // stores "2".
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (word == words[i]) {
      return KeySettingOf(row.field, std::to_string(i));
    }
  }
  std::string known;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Builds "a, b and c"; a single word gives just "a".
    known += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + std::string(words[i]);
  }
  throw CLI::ValidationError(std::string(row.cli.name) + ": '" + word + "' is not a " +
                             row.cli.wordIs + "; the " + row.cli.wordIs + "s are " + known);
}

// What the command line gave for the named options of the table, row by row.
struct NamedOption {
  bool given = false;
  std::optional<std::string> word;
};

// The arguments that a failed parse did not expect, in the order they were given.
std::string unexpectedArguments(const CLI::App& app, const CLI::App& convert) {
  // The parser keeps them in the order given (its own message lists them backwards).
  const std::vector<std::string> extras = convert.parsed() ? convert.remaining() : app.remaining();
  // The singular or plural heading depends on the count, followed by each extra after a space, for
  // example "...were not expected: x y".
  std::string text = extras.size() > 1 ? "The following arguments were not expected:"
                                       : "The following argument was not expected:";
  for (const auto& extra : extras) {
    text += " " + extra;
  }
  return text;
}

} // namespace

CliParse parseCliArguments(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err) {
  CLI::App app{"Quillmere: writes AviSynth scripts, an ffmpeg batch file and VirtualDub job lists "
               "that convert stereoscopic video between layouts.",
               "quillmere-cli"};
  // Exactly one subcommand is required, so running with no command is a parse error that exits
  // with the usage status.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION);
  app.footer(exitStatusEpilogue());
  ConvertArguments args;
  std::vector<std::string> drives;
  std::vector<std::string> assignments;
  // One for each row of the table, so that none moves while the parser holds it.
  const std::span<const OptionRow> table = optionTable();
  std::vector<NamedOption> named(table.size());
  app.add_subcommand("keys", "List every settings key: section, type, allowed values, default "
                             "and what it does.");
  auto* convertCommand = app.add_subcommand(
      "convert", "Run \"Convert files\" on the given inputs with the stored options.");
  convertCommand->footer(exitStatusEpilogue());
  convertCommand->add_option("--settings", args.settings,
                             "A settings or layout file (default: quillmere.ini in the settings "
                             "folder, when there is one)");
  // Rows with no CLI name stay off the command line. A row with no words is a flag; any other row
  // takes one word, which wordSetting checks after the parse.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CliName& cli = table[i].cli;
    if (cli.name == nullptr) {
      continue;
    }
    if (cli.words.empty()) {
      convertCommand->add_flag(cli.name, named[i].given, cli.help);
    } else {
      convertCommand->add_option(cli.name, named[i].word, cli.help);
    }
  }
  convertCommand->add_option("--ffmpeg", args.ffmpeg,
                             "ffmpeg.exe to write into the batch file (default: the settings')");
  convertCommand->add_option("--virtualdub2", args.virtualDub2,
                             "The second VirtualDub.exe (default: the settings')");
  convertCommand->add_option("--set", assignments,
                             "Set a settings key: SECTION.KEY=VALUE, as \"quillmere-cli keys\" "
                             "lists them (after the settings file, before the options above)");
  convertCommand->add_option("--save-layout", args.saveLayout,
                             "Write the resulting layout to this file after the run's files "
                             "(the window loads it); with no input files, only that");
  convertCommand->add_option("--ffmpeg-params", args.ffmpegParams,
                             "Encoder parameters (default: those of the chosen preset)");
  convertCommand->add_option("--extension", args.extension,
                             "Extension of the encoded files, with its dot (default: the "
                             "chosen preset's)");
  convertCommand
      ->add_option("--offset", args.offset,
                   "Offset frames of the right view; auto: found for each pair "
                   "from its sound or else its pictures")
      ->capture_default_str();
  convertCommand->add_option("--offset-fallback", args.offsetFallback,
                             "With --offset auto: the offset of a pair whose offset is not found "
                             "(default: such a pair stops the run before any file)");
  convertCommand->add_option("--picture-fr", args.pictureFr, "Frame rate of imported pictures")
      ->capture_default_str();
  convertCommand->add_option("--drive", drives, "Map a drive letter to a folder: X:=DIR");
  convertCommand->add_option(
      "--presets", args.presets,
      "The encoder preset file (default: quillmere.prs in the settings folder)");
  convertCommand->add_option("--preset", args.preset,
                             "The encoder preset whose parameters and extension the run uses "
                             "(default: the one the settings select)");
  convertCommand->add_flag("--no-launch", args.noLaunch, "Start neither ffmpeg nor VirtualDub");
  convertCommand->add_flag("--wait", args.wait,
                           "Wait for the started encoders; exit status 5 when one of them "
                           "failed");
  auto* encode = convertCommand->add_flag(
      "--encode", args.encode,
      "Encode through the queue after writing the files, several at once; exit status 6 when "
      "an encode failed or was cancelled");
  // The parser rejects --encode together with --no-launch or --wait, which ends with the usage
  // status.
  encode->excludes("--no-launch")->excludes("--wait");
  // --jobs accepts only what tryParseStrictInt reads as a number from 1 to kMaxQueueJobs, so "0"
  // fails; needs(encode) makes --jobs without --encode a usage error.
  convertCommand
      ->add_option("--jobs", args.jobs,
                   "How many encodes of --encode run at once (default: the number of cores)")
      ->check(CLI::Validator(
          [](std::string& value) {
            std::int32_t number = 0;
            if (tryParseStrictInt(value, number) && number >= 1 && number <= kMaxQueueJobs) {
              return std::string();
            }
            return "'" + value + "' is not a whole number from 1 to " +
                   std::to_string(kMaxQueueJobs);
          },
          "1.." + std::to_string(kMaxQueueJobs)))
      ->needs(encode);
  convertCommand
      ->add_flag("--replace", args.replace,
                 "Let the encodes of --encode replace outputs that exist (without it the run "
                 "stops before writing anything, naming them)")
      ->needs(encode);
  convertCommand->add_option("--left", args.left,
                             "The left (or only) input files, as the left dialog returns them");
  convertCommand->add_option("--right", args.right,
                             "The right input files, as the right dialog returns them");
  convertCommand->add_option("--left-from", args.leftFrom,
                             "A file of further left input files, one a line (after those of "
                             "--left); - reads standard input");
  convertCommand->add_option("--right-from", args.rightFrom,
                             "A file of further right input files, one a line (after those of "
                             "--right); - reads standard input");

  OffsetArguments offsetArgs;
  auto* offsetCommand = addOffsetCommand(app, offsetArgs);

  // Joining needs the tokens in their given order, because it pairs an option with the token that
  // follows it.
  auto joined = joinSingleValues(arguments);
  std::reverse(joined.begin(), joined.end()); // CLI11 takes its arguments last first
  try {
    app.parse(joined);
  } catch (const CLI::ExtrasError&) {
    err << unexpectedArguments(app, *convertCommand) << "\nRun with --help for more information.\n";
    for (const auto& line : suggestions(arguments, app, *convertCommand)) {
      err << line << "\n";
    }
    return {std::nullopt, exitCode(ExitStatus::Usage)};
  } catch (const CLI::ParseError& e) {
    // For --help and --version, app.exit prints to out and returns 0; such a run exits 0 without
    // hints. Every other parse error goes to err and gives the usage status.
    const int status = app.exit(e, out, err) == 0 ? 0 : exitCode(ExitStatus::Usage);
    if (status != 0) {
      for (const auto& line : suggestions(arguments, app, *convertCommand)) {
        err << line << "\n";
      }
    }
    return {std::nullopt, status};
  }

  // A parsed offset command returns at once, with only the offset arguments set and nothing of
  // convert checked.
  if (offsetCommand->parsed()) {
    CliParse parse;
    parse.offset = std::move(offsetArgs);
    return parse;
  }
  // Any other command that parsed prints the settings-key listing and finishes with Done.
  if (!convertCommand->parsed()) {
    out << SettingsKeysText();
    return {std::nullopt, exitCode(ExitStatus::Done)};
  }
  // "auto" finds each pair's own offset; anything else is a whole number of frames.
  std::int32_t offset = 0;
  const bool autoOffset = args.offset == "auto";
  // The number is parsed only to check it, and args keeps the text. An empty value and "auto"
  // pass, and anything tryParseStrictInt rejects is a usage error.
  if (!args.offset.empty() && !autoOffset && !tryParseStrictInt(args.offset, offset)) {
    err << "--offset: '" << args.offset << "' is not a valid integer value\n";
    return {std::nullopt, exitCode(ExitStatus::Usage)};
  }
  // A fallback applies only to pairs whose offset is searched for, so it is refused without
  // "auto"; its value is checked as an integer next.
  if (args.offsetFallback && !autoOffset) {
    err << "--offset-fallback needs --offset auto\n";
    return {std::nullopt, exitCode(ExitStatus::Usage)};
  }
  if (args.offsetFallback && !tryParseStrictInt(*args.offsetFallback, offset)) {
    err << "--offset-fallback: '" << *args.offsetFallback << "' is not a valid integer value\n";
    return {std::nullopt, exitCode(ExitStatus::Usage)};
  }
  try {
    // A UserError from ParseKeySetting is rethrown as a ValidationError with a "--set: " prefix,
    // so one handler below prints every bad key or word as a usage error.
    for (const auto& assignment : assignments) {
      try {
        args.keys.push_back(ParseKeySetting(assignment));
      } catch (const UserError& e) {
        throw CLI::ValidationError(std::string("--set: ") + e.what());
      }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
      // A word option stores the index of its word; a bare flag stores "1". The rows go in table
      // order, after all --set entries.
      if (named[i].word) {
        args.keys.push_back(wordSetting(table[i], *named[i].word));
      } else if (named[i].given) {
        args.keys.push_back(KeySettingOf(table[i].field, "1"));
      }
    }
  } catch (const CLI::ValidationError& e) {
    err << e.what() << "\n";
    return {std::nullopt, exitCode(ExitStatus::Usage)};
  }

  // A mapping needs a letter, ':', '=' and at least one more character, so "D:=" is refused. For
  // "D:=media", the letter is 'D' and "media" goes through absoluteHostPath, then
  // lexically_normal.
  for (const auto& mapping : drives) {
    const bool ok = mapping.size() >= 4 && std::isalpha(static_cast<unsigned char>(mapping[0])) &&
                    mapping[1] == ':' && mapping[2] == '=';
    if (!ok) {
      err << "--drive takes X:=DIR, not \"" << mapping << "\"\n";
      return {std::nullopt, exitCode(ExitStatus::Usage)};
    }
    args.drives.push_back({mapping[0], absoluteHostPath(mapping.substr(3)).lexically_normal()});
  }
  return {std::move(args), exitCode(ExitStatus::Done)};
}

std::vector<std::string> namesOfList(const std::string& text) {
  std::vector<std::string> names;
  // Notepad starts a UTF-8 file with a byte-order mark, which is no part of the first name.
  std::size_t start = byteOrderMarksAt(text);
  while (start < text.size()) {
    // A last line with no newline is still read, with end set to the text's length.
    auto end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string name = text.substr(start, end - start);
    // CRLF files leave a '\r' at each line end, which is dropped; empty lines, including blank
    // CRLF lines, are skipped, so "a\r\n\r\nb" gives ["a", "b"].
    if (!name.empty() && name.back() == '\r') {
      name.pop_back();
    }
    if (!name.empty()) {
      names.push_back(std::move(name));
    }
    // When end is the text's length, start moves past it and the loop ends.
    start = end + 1;
  }
  return names;
}

} // namespace qm
