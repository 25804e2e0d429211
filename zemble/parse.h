// Text parsing helpers: stripped line reading and splitting at delimiter characters.
#pragma once

#include <istream>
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
