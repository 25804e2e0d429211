// Text parsing helpers, numbers from text, and the key-value text format.
#include "zemble/parse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "zemble/debug.h"
#include "zemble/util.h"

namespace {

// Whitespace as the "C" locale knows it; bytes of 128 and above never count.
bool isBlank(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

// Cuts at the first "#" before trimming, so a "#" inside a value never survives reading; that is
// why stringFromKvData refuses it. Example: "  size=3  # big" becomes "size=3".
void stripCommentAndEnds(std::string& line) {
  std::string::size_type hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  std::string::size_type end = line.size();
  while (end > 0 && isBlank(line[end - 1])) --end;
  std::string::size_type begin = 0;
  while (begin < end && isBlank(line[begin])) ++begin;
  line = line.substr(begin, end - begin);
}

}  // namespace

// Lines that strip to nothing are skipped, but `counter` still counts them. At the end of input
// the stream fails and `line` holds the last, empty, stripped line.
std::istream& getLineStripped(std::istream& in, std::string& line, int* counter) {
  while (std::getline(in, line)) {
    if (counter) ++*counter;
    stripCommentAndEnds(line);
    if (!line.empty()) break;
  }
  return in;
}

// Runs of delimiters count as one, and leading or trailing ones give nothing. Example: "a,,b,"
// with "," gives {"a","b"}; empty text gives no pieces.
std::vector<std::string> tokenize(std::string const& text, std::string const& delimiters) {
  std::vector<std::string> pieces;
  std::string::size_type pos = 0;
  while ((pos = text.find_first_not_of(delimiters, pos)) != std::string::npos) {
    std::string::size_type end = text.find_first_of(delimiters, pos);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

// Example: ",a,,b," with "," gives {"", "a", "", "b"}. The last delimiter moves `start` to the
// end, so no trailing empty piece follows; empty text gives none.
std::vector<std::string> tokenize_withempty(std::string const& text, std::string const& delimiters) {
  std::vector<std::string> pieces;
  std::string const input(text.c_str());  // a zero byte ends the text
  std::string::size_type start = 0;
  while (start < input.size()) {
    std::string::size_type end = input.find_first_of(delimiters, start);
    if (end == std::string::npos) end = input.size();
    pieces.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// ---- Numbers from text ----

int fromHex(char c) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  int const lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= '0' && lower <= '9') return lower - '0';
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  CHECK(0);
  return 0;
}

std::vector<float> stf(std::vector<std::string> const& texts) {
  std::vector<float> out;
  // atof reads only the leading number: "3.5x" gives 3.5 and "x" gives 0.
  for (std::string const& t : texts) out.push_back(static_cast<float>(std::atof(t.c_str())));
  return out;
}

std::vector<int> sti(std::vector<std::string> const& texts) {
  std::vector<int> out;
  for (std::string const& t : texts) out.push_back(std::atoi(t.c_str()));
  return out;
}

// ---- The key-value text format ----

bool kvData::isDone() const { return kv.empty(); }

void kvData::shouldBeDone() const { CHECK(isDone()); }

std::string const& kvData::read(std::string const& key) const {
  if (!kv.count(key))
    LOGF("Couldn't find key %s in kvdata %s\n", key.c_str(), stringFromKvData(*this).c_str());
  CHECK(kv.count(key));
  return kv.find(key)->second;
}

// Erasing the entry is what lets isDone turn true once every key has been consumed, so
// shouldBeDone afterwards catches unexpected keys.
std::string kvData::consume(std::string const& key) {
  if (kv.count(key) != 1) LOGF("Failed to read key \"%s\" in object \"%s\"\n", key.c_str(), name.c_str());
  CHECK(kv.count(key) == 1);
  std::map<std::string, std::string>::iterator entry = kv.find(key);
  std::string const value = entry->second;
  kv.erase(entry);
  return value;
}

std::string kvData::saferead(std::string const& key) const {
  std::map<std::string, std::string>::const_iterator entry = kv.find(key);
  // Never fails: a missing key yields placeholder text instead.
  if (entry == kv.end()) return StringPrintf("(missing key %s)", key.c_str());
  return entry->second;
}

std::string kvData::debugOutput() const {
  std::string out = "\"" + name + "\" : ";
  for (auto const& entry : kv) out += "{ \"" + entry.first + "\" -> \"" + entry.second + "\" }, ";
  return out;
}

namespace {

// The header must be exactly a name and "{", split at spaces only. "obj {" passes; "obj{" and
// "obj\t{" are one token and fail.
void readHeader(std::string const& line, kvData* data) {
  std::vector<std::string> const tok = tokenize(line, " ");
  CHECK(tok.size() == 2);
  CHECK(tok[1] == "{");
  data->name = tok[0];
}

// Empty pieces are dropped: "k=" gives key "k" with an empty value, and "k=a=b" fails the check. A
// repeated key appends: "k=a" then "k=b" gives "a\nb".
void readEntry(std::string const& line, kvData* data) {
  std::vector<std::string> const tok = tokenize(line, "=");
  CHECK(tok.size() == 1 || tok.size() == 2);
  std::string const value = tok.size() == 2 ? tok[1] : std::string();
  std::map<std::string, std::string>::iterator entry = data->kv.find(tok[0]);
  if (entry == data->kv.end())
    data->kv[tok[0]] = value;
  else
    entry->second += "\n" + value;
}

// Each byte must be printable ASCII other than "=" and "#", since reading splits entries at "="
// and cuts comments at "#".
void checkWritable(std::vector<std::string> const& remu) {
  for (size_t i = 0; i < remu.size(); ++i) {
    for (size_t j = 0; j < remu[i].size(); ++j) {
      CHECK(remu[i][j] != '=');
      CHECK(remu[i][j] != '#');
      unsigned char const byte = static_cast<unsigned char>(remu[i][j]);
      if (byte < 32 || byte >= 127) CHECK(0);
    }
  }
}

}  // namespace

std::istream& getkvData(std::istream& in, kvData* data, int* linenum, int* endline) {
  CHECK(!linenum == !endline);
  // Numbering continues from the previous block's closing line.
  if (linenum) *linenum = *endline;
  data->kv.clear();
  data->name.clear();

  std::string line;
  getLineStripped(in, line, linenum);
  // `endline` starts at the header line and keeps counting entry lines until the "}".
  if (linenum) *endline = *linenum;
  // No further block: `data` stays cleared and the stream is failed.
  if (!in) return in;
  readHeader(line, data);

  while (true) {
    if (!getLineStripped(in, line, endline)) CHECK(0);  // the input ended inside the block
    if (line == "}") return in;
    readEntry(line, data);
  }
}

// Each line of a multi-line value becomes its own key line, so reading it back joins them with
// "\n" again. Example: k -> "a\nb" gives "  k=a" and "  k=b".
std::string stringFromKvData(kvData const& data) {
  std::string out = StringPrintf("%s {\n", data.name.c_str());
  for (auto const& entry : data.kv) {
    std::vector<std::string> const remu = tokenize(entry.second, "\n");
    checkWritable(remu);
    for (std::string const& line : remu) out += StringPrintf("  %s=%s\n", entry.first.c_str(), line.c_str());
  }
  return out + "}\n";
}
