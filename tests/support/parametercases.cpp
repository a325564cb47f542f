#include "support/parametercases.h"

namespace qm::test {
namespace {

std::string refused(const std::string& parameters, const std::string& hold,
                    const std::string& instead) {
  return "The ffmpeg parameters \"" + parameters + "\" hold " + hold +
         ". The encode queue starts ffmpeg itself and could not give it the arguments that the "
         "batch file gives it. " +
         instead;
}

const std::string kOperator = "Put the text between double quotes, or write \"^";
const std::string kPercent = "Write \"%%\" for a percent sign.";
const std::string kVariable =
    "\" as it runs (nothing when it is not set, and under Wine not the value it has on Windows)";

} // namespace

const std::vector<ParameterCase>& ffmpegParameterCases() {
  static const std::vector<ParameterCase> cases{
      {"Plain", "-c:v libx264 -crf 18", {"-c:v", "libx264", "-crf", "18"}, ""},
      {"Blanks", "  -c:v\tutvideo   -an ", {"-c:v", "utvideo", "-an"}, ""},
      {"QuotedBlank", "-metadata \"title=a b\"", {"-metadata", "title=a b"}, ""},
      // A lone "%" is dropped, "%%" is one.
      {"LonePercentAtTheEnd", "-metadata t=100%", {"-metadata", "t=100"}, ""},
      {"LonePercentBeforeText", "-metadata t=5%x y", {"-metadata", "t=5x", "y"}, ""},
      {"DoubledPercent", "-metadata t=100%%", {"-metadata", "t=100%"}, ""},
      {"DoubledPercentsAroundAName", "-metadata t=%%PATH%%", {"-metadata", "t=%PATH%"}, ""},
      {"ThreePercents", "-metadata t=%%%", {"-metadata", "t=%"}, ""},
      {"LonePercentInQuotes", "-metadata \"t=5% off\"", {"-metadata", "t=5 off"}, ""},
      {"PercentInTheNames", "-metadata t=%%", {"-metadata", "t=%"}, "", "5%"},
      // "^" outside double quotes gives the next character as it is.
      {"Caret", "-metadata A^B", {"-metadata", "AB"}, ""},
      {"DoubledCaret", "-metadata t=^^", {"-metadata", "t=^"}, ""},
      {"CaretInQuotes", "-metadata \"t=a^b\"", {"-metadata", "t=a^b"}, ""},
      {"CaretBeforeAmpersand", "-metadata t=x^&y^|z", {"-metadata", "t=x&y|z"}, ""},
      {"CaretBeforeRedirections", "-metadata t=^<a^>", {"-metadata", "t=<a>"}, ""},
      {"CaretBeforeBlank", "-metadata t=x^ y", {"-metadata", "t=x", "y"}, ""},
      {"CaretAtTheEnd", "-metadata t=x^", {"-metadata", "t=x"}, ""},
      {"CaretBeforePercent", "-metadata t=^%%", {"-metadata", "t=%"}, ""},
      {"SpecialsInQuotes", "-metadata \"t=x&y|z<a>b\"", {"-metadata", "t=x&y|z<a>b"}, ""},
      // Double quotes and backslashes as ffmpeg's C runtime reads them.
      {"QuotesInsideAWord", "-metadata t=a\"b c\"d", {"-metadata", "t=ab cd"}, ""},
      {"BackslashQuotes", "-metadata t=\\\"a b\\\"", {"-metadata", "t=\"a", "b\""}, ""},
      {"BackslashesBeforeAQuote", "-metadata t=a\\\\\"b c\"", {"-metadata", "t=a\\b c"}, ""},
      {"BackslashesElsewhere", "-metadata x\\\\y\\ z\\", {"-metadata", "x\\\\y\\", "z\\"}, ""},
      {"EmptyQuotes", "-metadata \"\" -an", {"-metadata", "", "-an"}, ""},
      {"Others", "-vf select=eq(n\\,0);,=!x! 'a'", {"-vf", "select=eq(n\\,0);,=!x!", "'a'"}, ""},
      // What the command interpreter reads as more than arguments.
      {"Ampersand",
       "-metadata t=x&echo",
       {},
       refused("-metadata t=x&echo",
               "\"&\" outside double quotes (in \"t=x&echo\"), which in the batch file ends "
               "ffmpeg's command and runs what follows as a command of its own",
               kOperator + "&\" for the character itself.")},
      {"DoubleAmpersandAfterQuotes",
       "-metadata \"t=a b\"&&del x",
       {},
       refused("-metadata \"t=a b\"&&del x",
               "\"&\" outside double quotes (in \"\"t=a b\"&&del\"), which in the batch file "
               "ends ffmpeg's command and runs what follows as a command of its own",
               kOperator + "&\" for the character itself.")},
      {"Pipe",
       "-metadata t=a|b",
       {},
       refused("-metadata t=a|b",
               "\"|\" outside double quotes (in \"t=a|b\"), which in the batch file hands what "
               "ffmpeg prints to what follows as a command of its own",
               kOperator + "|\" for the character itself.")},
      {"InputRedirection",
       "-metadata t=a<b",
       {},
       refused("-metadata t=a<b",
               "\"<\" outside double quotes (in \"t=a<b\"), which in the batch file makes ffmpeg "
               "read its input from the file named after it",
               kOperator + "<\" for the character itself.")},
      {"OutputRedirection",
       "-an 2>log.txt",
       {},
       refused("-an 2>log.txt",
               "\">\" outside double quotes (in \"2>log.txt\"), which in the batch file writes "
               "what ffmpeg prints into the file named after it",
               kOperator + ">\" for the character itself.")},
      {"Variable",
       "-metadata t=%PATH%",
       {},
       refused("-metadata t=%PATH%",
               "\"%PATH%\" (in \"t=%PATH%\"), which the batch file replaces with the value of "
               "the environment variable \"PATH" +
                   kVariable,
               kPercent)},
      {"UnknownVariable",
       "-metadata \"t=%NOT SET%\"",
       {},
       refused("-metadata \"t=%NOT SET%\"",
               "\"%NOT SET%\" (in \"\"t=%NOT SET%\"\"), which the batch file replaces with the "
               "value of the environment variable \"NOT SET" +
                   kVariable,
               kPercent)},
      {"PercentPairedWithTheOutputName",
       "-metadata t=5%",
       {},
       refused("-metadata t=5%",
               "\"% \"x%\" (in \"t=5%\"), which the batch file replaces with the value of the "
               "environment variable \" \"x" +
                   kVariable,
               kPercent),
       "x%"},
      // A ":" after a "%" makes the text between the name of a variable to take a part of.
      {"PercentBeforeAColon",
       "-metadata t=100% -c:v libx264",
       {},
       refused("-metadata t=100% -c:v libx264",
               "\"% -c:\" (in \"t=100%\"), which the batch file reads as the start of a part of "
               "the environment variable \" -c\" and replaces as it runs (it drops \"% -c:\" when "
               "the variable is not set, and under Wine the variable does not hold what it holds "
               "on Windows)",
               kPercent)},
      {"BatchArgument",
       "-metadata t=%1",
       {},
       refused("-metadata t=%1",
               "\"%1\" (in \"t=%1\"), which the batch file replaces with one of the arguments it "
               "is started with (\"%0\" with its own name)",
               kPercent)},
      {"NumberedFiles",
       "-f image2 img%03d.png",
       {},
       refused("-f image2 img%03d.png",
               "\"%0\" (in \"img%03d.png\"), which the batch file replaces with one of the "
               "arguments it is started with (\"%0\" with its own name)",
               kPercent)},
      {"AllBatchArguments",
       "-metadata t=%*",
       {},
       refused("-metadata t=%*",
               "\"%*\" (in \"t=%*\"), which the batch file replaces with one of the arguments it "
               "is started with (\"%0\" with its own name)",
               kPercent)},
      {"CaretBeforeAQuote",
       "-metadata \"a b\"^\"c d\"",
       {},
       refused("-metadata \"a b\"^\"c d\"",
               "a caret before a double quote (\"^\"\") outside double quotes (in \"\"a "
               "b\"^\"c d\"\"), which the command interpreters of Windows and of Wine read "
               "differently",
               "Leave the caret out.")},
      {"UnclosedQuote",
       "-metadata \"t=a b",
       {},
       refused("-metadata \"t=a b",
               "a double quote without its closing one (in \"\"t=a b\"), which in the batch file "
               "takes the name of the output file into the quoted text",
               "Close the quotes.")},
      {"UnclosedQuoteForTheRuntime",
       "-metadata t=\\\"\"a b",
       {},
       refused("-metadata t=\\\"\"a b",
               "a double quote that ffmpeg reads as opening a quoted text without an end (in "
               "\"t=\\\"\"a\"), which in the batch file joins the name of the output file to the "
               "last parameter (\\\" is a quote character to ffmpeg but a quote to the command "
               "interpreter)",
               "Close the quotes.")},
      {"DoubledQuoteInQuotes",
       "-metadata \"t=a \"\"b\"\"\"",
       {},
       refused("-metadata \"t=a \"\"b\"\"\"",
               "two double quotes (\"\") inside double quotes (in \"\"t=a \"\"b\"\"\"\"), which "
               "the C runtimes of Windows programs read differently (as a quote character, "
               "within the quotes or ending them)",
               "Write \\\" for a double quote character.")},
  };
  return cases;
}

} // namespace qm::test
