#include "quorvel/cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Runs parseCommandLine on `arguments`, the program's name first; the
// operands it gives point into them.
parsedCommand parse(std::vector<std::string>& arguments,
                    std::span<const longOption> options) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine({"prog", "help\n", "prog 1\n"},
                          static_cast<int>(arguments.size()), argv.data(),
                          options, /*takesOperands=*/true);
}

// Each option's handler is the one in its own row, whatever the rows' order,
// and gets the value as the option's row says it may take one.
TEST(ParseCommandLineTest, CallsTheHandlerOfEachOptionGiven) {
  bool alpha = false;
  std::optional<std::string> beta;
  std::vector<std::string> gamma;
  const longOption options[] = {
      {"gamma", optionValue::optional,
       [&](std::string_view value) -> std::optional<complaint> {
         gamma.emplace_back(value);
         return std::nullopt;
       }},
      {"alpha", optionValue::none, setsFlag(alpha)},
      {"beta", optionValue::required, setsText(beta, "beta needs a value")},
  };
  std::vector<std::string> given = {"prog",    "--be",        "one", "--alp",
                                    "--gamma", "--gamma=two", "rest"};
  const parsedCommand command = parse(given, options);
  EXPECT_FALSE(command.exitStatus);
  EXPECT_TRUE(alpha);
  EXPECT_EQ("one", beta);
  EXPECT_EQ((std::vector<std::string>{"", "two"}), gamma);
  ASSERT_EQ(1u, command.operands.size());
  EXPECT_EQ("rest", command.operands[0]);

  // A handler's complaint, a value for an option that takes none, a missing
  // value and an unknown option are each misuse, each in its own words.
  const struct {
    const char* given;
    std::string said;
  } kMisuses[] = {
      {"--beta=", "prog: beta needs a value\n"},
      {"--alpha=x", "prog: option '--alpha' doesn't allow an argument\n"},
      {"--beta", "prog: option '--beta' requires an argument\n"},
      {"--zeta", "prog: unrecognized option '--zeta'\n"},
  };
  for (const auto& row : kMisuses) {
    std::vector<std::string> arguments = {"prog", row.given};
    testing::internal::CaptureStderr();
    const parsedCommand refused = parse(arguments, options);
    EXPECT_EQ(row.said + "Try 'prog --help' for more information.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(2, refused.exitStatus) << row.given;
  }
}

TEST(QuotedTest, EscapesWhatMayNotReachATerminalRaw) {
  const struct {
    std::string_view text;
    std::string_view written;
  } kCases[] = {
      {"class.db", "'class.db'"},
      {"", "''"},
      {"5\n", "'5'$'\\n'"},
      {"--\x1b[2J", "'--'$'\\033''[2J'"},
      {"a\x7f", "'a'$'\\177'"},
      // Valid UTF-8 that draws as text stays as it is.
      {"Zo\xc3\xab", "'Zo\xc3\xab'"},
      // U+009B, a C1 control that some terminals take as ESC [.
      {"\xc2\x9b"
       "2J",
       "$'\\302\\233''2J'"},
      {"\xc2\x85", "$'\\302\\205'"},
      {"\xc2\xa0", "'\xc2\xa0'"},  // U+00A0 is no control
      // Bidirectional controls and the line and paragraph separators.
      {"ab\xe2\x80\xae"
       "cd",
       "'ab'$'\\342\\200\\256''cd'"},
      {"\xe2\x81\xa6", "$'\\342\\201\\246'"},
      {"\xe2\x80\x8e", "$'\\342\\200\\216'"},
      {"\xe2\x80\xa8", "$'\\342\\200\\250'"},
      {"\xe2\x80\xa9", "$'\\342\\200\\251'"},
      {"\xe2\x80\xad", "$'\\342\\200\\255'"},
      {"\xe2\x80\xaf", "'\xe2\x80\xaf'"},  // U+202F, just past them
      // Invalid UTF-8, byte by byte: a stray byte, an overlong ESC, a
      // sequence cut short.
      {"\xff\xfe", "$'\\377\\376'"},
      {"\xc0\x9b", "$'\\300\\233'"},
      {"a\xe2\x80", "'a'$'\\342\\200'"},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.written, quoted(row.text)) << row.text;
  }
}

TEST(QuotedTest, PrintableQuotesOnlyWhatIsUnsafe) {
  EXPECT_EQ("class.db", printable("class.db"));
  EXPECT_EQ("Zo\xc3\xab.db", printable("Zo\xc3\xab.db"));
  EXPECT_EQ("'x'$'\\033'']0;PWNED'$'\\a\\033''[2J'",
            printable("x\x1b]0;PWNED\a\x1b[2J"));
  EXPECT_EQ("$'\\302\\233'", printable("\xc2\x9b"));
}

TEST(CsvTest, FieldsAreQuotedAsRfc4180Says) {
  const struct {
    const char* field;
    const char* written;
  } kCases[] = {
      {"Is it polar?", "Is it polar?"},
      {"", ""},
      {"a, b", "\"a, b\""},
      {"say \"no\"", "\"say \"\"no\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.written, csvField(row.field)) << row.field;
  }
}

TEST(CsvTest, ARecordJoinsItsFieldsAndEndsWithCrLf) {
  EXPECT_EQ("a,\"b,c\",,d\r\n", csvRecord({"a", "b,c", "", "d"}));
  EXPECT_EQ("\r\n", csvRecord({""}));
}

// What spreadsheets write: quoted fields with commas, doubled quotes and
// line breaks, CRLF or LF, a byte-order mark; and what no writer does.
TEST(CsvTest, ParsesWhatSpreadsheetsWrite) {
  using records = std::vector<std::vector<std::string>>;
  const struct {
    const char* name;
    std::string_view text;
    std::optional<records> parsed;
    const char* fault;
  } kCases[] = {
      {"plain, LF", "a,b\n1,2\n", records{{"a", "b"}, {"1", "2"}}, ""},
      {"CRLF, no final break", "a,b\r\n1,2", records{{"a", "b"}, {"1", "2"}},
       ""},
      {"quoted comma, quote and break", "\"x, \"\"y\"\"\nz\",2\n",
       records{{"x, \"y\"\nz", "2"}}, ""},
      {"empty fields", ",\n\"\",\n", records{{"", ""}, {"", ""}}, ""},
      {"byte-order mark", "\xef\xbb\xbfstudent\nann\n",
       records{{"student"}, {"ann"}}, ""},
      {"nothing", "", records{}, ""},
      {"quote never closed", "a\n\"b,c\n", std::nullopt,
       "line 2: a quote that is never closed"},
      {"quote inside a field", "a\nb\"c\n", std::nullopt,
       "line 2: a quote inside a field that is not quoted whole"},
      {"text after a closing quote", "\"a\"b\n", std::nullopt,
       "line 1: a quote inside a field that is not quoted whole"},
  };
  for (const auto& c : kCases) {
    std::string fault;
    EXPECT_EQ(c.parsed, parseCsv(c.text, fault)) << c.name;
    EXPECT_EQ(c.fault, fault) << c.name;
  }
}

}  // namespace
}  // namespace quorvel
