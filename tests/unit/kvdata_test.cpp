// The key-value text format: reading blocks, the accessors and the writer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/unit/check_death.h"
#include "zemble/parse.h"

namespace {

using check_death::failedCheck;
using check_death::literal;

// Keys compare in std::map order, so the whole expected map of a block can be checked with one
// EXPECT_EQ, and key order is the order the writer emits.
typedef std::map<std::string, std::string> Entries;

// SetUp sends log output to stderr, where EXPECT_EXIT matches the failed-check text. TearDown
// resets the log hook that SetUp set.
class KeyValue : public testing::Test {
 protected:
  void SetUp() override { check_death::logToStderr(); }
  void TearDown() override { LogToFunction(nullptr, true); }

  // Reads the one block of `text`.
  static kvData readOne(std::string const& text) {
    std::istringstream in(text);
    kvData data;
    // The return value is ignored here. Bad input never returns, because it ends the process
    // through a failed check, as BadBlocksFailWithTheirCondition shows.
    getkvData(in, &data);
    return data;
  }

  // Builds a kvData directly, without the reader, so the writer and accessor tests control the
  // name and the entries exactly.
  static kvData record(std::string const& name, Entries const& kv) {
    kvData data;
    data.name = name;
    data.kv = kv;
    return data;
  }
};

TEST_F(KeyValue, ReadsBlocksInTurnWithTheirLineNumbers) {
  std::istringstream in("# ships\nship {\n  hp=10\n}\n\nboat {\n}\n");
  kvData data;
  int linenum = 0, endline = 0;

  // Both line pointers are passed together, because the reader's check requires both or neither.
  ASSERT_TRUE(getkvData(in, &data, &linenum, &endline));
  EXPECT_EQ("ship", data.name);
  EXPECT_EQ((Entries{{"hp", "10"}}), data.kv);
  EXPECT_EQ(2, linenum);
  EXPECT_EQ(4, endline);

  ASSERT_TRUE(getkvData(in, &data, &linenum, &endline));
  EXPECT_EQ("boat", data.name);
  EXPECT_TRUE(data.kv.empty());
  EXPECT_EQ(6, linenum);
  EXPECT_EQ(7, endline);

  // At end of input the reader returns false and leaves `data` empty: no name and no entries.
  EXPECT_FALSE(getkvData(in, &data, &linenum, &endline));
  EXPECT_EQ("", data.name);
  EXPECT_TRUE(data.isDone());
}

// The split happens at '=' with spaces kept on both sides. A line without '=' gives an empty
// value. Runs of '=' act as one separator, so "speed==3" gives speed/3 and "=3" gives key "3".
// Repeated keys join their values with '\n' in order, and the bare "hull" adds an empty line
// between them. "inner {" is only a key, with no nesting. A '#' comment goes away together with
// the space before it, and "}x" does not close the block.
TEST_F(KeyValue, EntryLinesSplitAtEqualsWithoutTrimming) {
  struct Case {
    std::string body;
    Entries expected;
  } const cases[] = {
      {"speed\n", {{"speed", ""}}},
      {"speed=\n", {{"speed", ""}}},
      {"speed = 3\n", {{"speed ", " 3"}}},
      {"speed==3\n", {{"speed", "3"}}},
      {"=3\n", {{"3", ""}}},
      {"hull=left\nhull\nhull=right\n", {{"hull", "left\n\nright"}}},
      {"inner {\n", {{"inner {", ""}}},
      {"a=1 # comment\n}x\n", {{"a", "1"}, {"}x", ""}}},
  };
  // Each body is wrapped in a block named "b".
  for (auto const& c : cases) EXPECT_EQ(c.expected, readOne("b {\n" + c.body + "}\n").kv) << c.body;
  // The header may have several spaces before "{", and a comment after the closing "}" is allowed.
  EXPECT_EQ("b", readOne("b  {\n} # closed\n").name);
}

// Each bad input ends the process with status 255 and names the failed condition. A header needs
// exactly two tokens: no space or a tab before "{" gives one token, and an extra word gives three.
// An entry line with two separate '=' gives three tokens, and a lone "=" gives none. A block that
// reaches end of input without "}" fails an unconditional check.
TEST_F(KeyValue, BadBlocksFailWithTheirCondition) {
  struct Case {
    std::string text, condition;
  } const cases[] = {
      {"ship{\n}\n", "tok.size() == 2"},
      {"ship\t{\n}\n", "tok.size() == 2"},
      {"ship { x\n}\n", "tok.size() == 2"},
      {"ship (\n}\n", "tok[1] == \"{\""},
      {"ship {\nspeed=3=4\n}\n", "tok.size() == 1 || tok.size() == 2"},
      {"ship {\n=\n}\n", "tok.size() == 1 || tok.size() == 2"},
      {"ship {\nhp=1\n", "0"},
  };
  for (auto const& c : cases)
    EXPECT_EXIT(readOne(c.text), testing::ExitedWithCode(255), failedCheck("zemble/parse.cpp", c.condition)) << c.text;

  std::istringstream in("");
  kvData data;
  int line = 0;
  // Passing only one of the two line pointers fails the pairing check.
  EXPECT_EXIT(getkvData(in, &data, &line, nullptr), testing::ExitedWithCode(255),
              failedCheck("zemble/parse.cpp", "!linenum == !endline"));
}

// The writer puts two spaces before each entry, emits keys in map order, and writes a multi-line
// value as one key=line per line. The symbol value holds the printable ASCII punctuation except
// '#' and '=', so reading it back must give the same map.
TEST_F(KeyValue, WriterRoundTripsWhatTheReaderCanHold) {
  kvData const original = record("ship", {{"hp", "10"}, {"name", "The Long Way"}, {"hull", "left\nright"},
                                          {"sym", "!\"$%&'()*+,-./:;<>?@[\\]^_`{|}~"}});
  std::string const text = stringFromKvData(original);
  EXPECT_EQ(0u, text.find("ship {\n  hp=10\n  hull=left\n  hull=right\n"));
  kvData const back = readOne(text);
  EXPECT_EQ(original.name, back.name);
  EXPECT_EQ(original.kv, back.kv);

  // Empty values and empty lines inside a value are not written.
  EXPECT_EQ("b {\n  k=x\n  k=y\n}\n", stringFromKvData(record("b", {{"empty", ""}, {"k", "\nx\n\ny\n"}})));
}

// '=' and '#' fail their own checks. Tab, DEL, bytes above 0x7f and CR all fail the same
// unconditional check.
TEST_F(KeyValue, WriterRejectsCharactersTheReaderWouldMisread) {
  struct Case {
    std::string value, condition;
  } const cases[] = {
      {"a=b", "remu[i][j] != '='"}, {"a#b", "remu[i][j] != '#'"}, {"a\tb", "0"},
      {"a\x7f", "0"},               {"caf\xc3\xa9", "0"},         {"a\rb", "0"},
  };
  for (auto const& c : cases)
    EXPECT_EXIT(stringFromKvData(record("b", {{"k", c.value}})), testing::ExitedWithCode(255),
                failedCheck("zemble/parse.cpp", c.condition))
        << c.value;
}

// read() leaves the entry in place and consume() removes it, so isDone() is reached only after
// every key has been consumed.
TEST_F(KeyValue, ConsumeEmptiesTheRecordAndMissingKeysFail) {
  kvData data = record("ship", {{"hp", "10"}, {"name", "x"}});
  EXPECT_EQ("10", data.read("hp"));
  EXPECT_EQ("10", data.consume("hp"));
  EXPECT_FALSE(data.isDone());
  EXPECT_EXIT(data.shouldBeDone(), testing::ExitedWithCode(255), failedCheck("zemble/parse.cpp", "isDone()"));
  // A missing key on consume first logs a line naming the key and the object.
  EXPECT_EXIT(data.consume("hp"), testing::ExitedWithCode(255),
              literal("Failed to read key \"hp\" in object \"ship\"\n") +
                  failedCheck("zemble/parse.cpp", "kv.count(key) == 1"));
  // A missing key on read logs the whole record in writer format, followed by an extra blank line.
  EXPECT_EXIT(data.read("hp"), testing::ExitedWithCode(255),
              literal("Couldn't find key hp in kvdata ship {\n  name=x\n}\n\n") +
                  failedCheck("zemble/parse.cpp", "kv.count(key)"));
  EXPECT_EQ("x", data.consume("name"));
  EXPECT_TRUE(data.isDone());
  // Once the record is empty, shouldBeDone returns normally.
  data.shouldBeDone();
}

// saferead returns a placeholder text for a missing key and removes nothing, so the size stays 2.
TEST_F(KeyValue, SafereadAndDebugOutputNeverFail) {
  kvData const data = record("ship", {{"a", "1"}, {"b", "two\nlines"}});
  EXPECT_EQ("(missing key hp)", data.saferead("hp"));
  EXPECT_EQ("1", data.saferead("a"));
  EXPECT_EQ(2u, data.kv.size());
  // Each entry appears in braces followed by ", ", values are printed raw with their newlines, and
  // an empty record prints only its quoted name.
  EXPECT_EQ("\"ship\" : { \"a\" -> \"1\" }, { \"b\" -> \"two\nlines\" }, ", data.debugOutput());
  EXPECT_EQ("\"\" : ", kvData().debugOutput());
}

// std::string compares through char_traits<char>, which orders bytes as unsigned char. So the
// high-byte key sorts after "z", and "za" sorts after its prefix "z".
TEST_F(KeyValue, KeysAreOrderedByUnsignedBytes) {
  kvData const data = record("b", {{"\xc3\xa9", "high"}, {"z", "low"}, {"za", "longer"}});
  EXPECT_EQ("\"b\" : { \"z\" -> \"low\" }, { \"za\" -> \"longer\" }, { \"\xc3\xa9\" -> \"high\" }, ",
            data.debugOutput());
}

}  // namespace
