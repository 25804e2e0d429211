// Text parsing helpers.
#include "zemble/parse.h"

#include <cstring>

namespace {

// Whitespace as the "C" locale knows it; bytes of 128 and above never count.
bool isBlank(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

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

std::istream& getLineStripped(std::istream& in, std::string& line, int* counter) {
  while (std::getline(in, line)) {
    if (counter) ++*counter;
    stripCommentAndEnds(line);
    if (!line.empty()) break;
  }
  return in;
}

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
