// Text parsing: stripped line reading, splitting at delimiter characters, numbers from
// text, and the key-value text format.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

// Reads the next line that is not blank once its "#" comment is cut and both ends are
// trimmed, into `line`. `counter`, when given, grows by one for every physical line read.
// The returned stream's state tells whether a line was read.
std::istream& getLineStripped(std::istream& in, std::string& line, int* counter = nullptr);

// Splits `text` at any character of `delimiters`, dropping empty pieces.
std::vector<std::string> tokenize(std::string const& text, std::string const& delimiters);

// Splits like tokenize but keeps empty pieces, except after a delimiter at the very end.
// The text ends at its first zero byte.
std::vector<std::string> tokenize_withempty(std::string const& text, std::string const& delimiters);

// One hexadecimal digit's value, either case; any other character fails.
int fromHex(char c);
// Every text's leading number (0 when there is none), in order.
std::vector<float> stf(std::vector<std::string> const& texts);
std::vector<int> sti(std::vector<std::string> const& texts);

// One named block of the key-value text format:
//   name {
//     key=value
//   }
// with "#" comments. A key given on several lines holds their values joined by "\n".
struct kvData {
  std::string name;
  std::map<std::string, std::string> kv;

  // Whether every entry has been consumed; shouldBeDone fails unless so.
  bool isDone() const;
  void shouldBeDone() const;
  // The value of a key that must exist.
  std::string const& read(std::string const& key) const;
  // Takes out the entry of a key that must exist and returns its value.
  std::string consume(std::string const& key);
  // The value, or "(missing key KEY)" when there is none.
  std::string saferead(std::string const& key) const;
  // The name and every entry on one line, for logs.
  std::string debugOutput() const;
};

// Reads the next block into `data` (empty when the input has no further block; the
// stream's state tells). `linenum` and `endline`, both given or both null, receive the
// line numbers of the block's header and closing line, continuing from the last call.
std::istream& getkvData(std::istream& in, kvData* data, int* linenum = nullptr, int* endline = nullptr);
// The block as text. Values may hold only printable characters other than "=" and "#".
std::string stringFromKvData(kvData const& data);
