// String formatting and small utilities.
#include "zemble/util.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <vector>

#include "zemble/debug.h"

namespace {

// True while a StringPrintf call runs: a nested call (from a signal handler or from
// inside the formatter) would reuse the one buffer and is a failed check instead.
bool inthread = false;

// A formatter that reports a short buffer by returning -1 gets the buffer doubled; a
// -1 that persists past this size is a formatting error, not a short buffer.
constexpr size_t kShortBufferRetryLimit = 1 << 20;

}  // namespace

std::string StringPrintf(char const* format, ...) {
  CHECK(!inthread);
  inthread = true;
  // One buffer for the whole process; it only grows and its last byte stays zero.
  static std::vector<char> buf(2, '\0');

  bool noresize = false;
  int done = 0;
  for (;;) {
    if (done != 0 && !noresize) buf.resize(buf.size() * 2);
    va_list args;
    va_start(args, format);
    done = vsnprintf(buf.data(), buf.size() - 1, format, args);
    va_end(args);
    if (done >= static_cast<int>(buf.size())) {
      // Too long: resize once to the exact length the formatter reported.
      CHECK(noresize == false);
      CHECK(buf[buf.size() - 2] == 0);
      buf.resize(static_cast<size_t>(done) + 2);
      noresize = true;
      done = -1;
      continue;
    }
    if (done == -1) CHECK(buf.size() < kShortBufferRetryLimit);
    if (done == static_cast<int>(buf.size()) - 1 || done == -1) {
      // Retrying after the exact resize would never end: the count changed.
      CHECK(noresize == false);
      continue;
    }
    break;
  }
  CHECK(done < (int)buf.size());
  std::string result(buf.data(), static_cast<size_t>(done));
  CHECK(inthread);
  inthread = false;
  return result;
}

// ---- Number and text conversions ----

int modurot(int a, int b) {
  // The remainder taken first keeps every step in range, even for `a` near INT_MIN.
  int const r = a % b;
  return r < 0 ? r + b : r;
}

float lerp(float a, float b, float t) { return static_cast<float>(a * (1.0 - t) + t * b); }

bool withinEpsilon(float a, float b, float e) {
  CHECK(e >= 0);
  if (a == b) return true;
  if (a == 0 || b == 0) return false;  // no relative measure reaches a zero
  if (std::signbit(a) != std::signbit(b)) return false;
  float const larger = std::max(std::fabs(a), std::fabs(b));
  float const smaller = std::min(std::fabs(a), std::fabs(b));
  return larger / smaller - 1 <= e;  // false for a NaN
}

std::string roman_number(int const index) {
  long long rid = index;  // wide enough that adding 1 to the largest int still meets the check
  CHECK(rid >= 0);
  rid += 1;
  CHECK(rid < 40);
  std::string out;
  for (; rid > 9; rid -= 10) out += "X";
  static char const* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  return out + units[rid];
}

int roman_max() { return 38; }

void checkEndian() {
  float j = 12.0f;
  CHECK(reinterpret_cast<unsigned char*>(&j)[3] == 65);
}

std::string rawstrFromFloat(float f) {
  checkEndian();
  unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&f);
  std::string beef;
  for (int i = 0; i < 4; ++i) beef += StringPrintf("%02x", bytes[i]);
  CHECK(beef.size() == 8);
  return beef;
}

float floatFromString(std::string const& x) {
  checkEndian();
  CHECK(x.size() == 8);
  float rv = 0;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&rv);
  for (int i = 0; i < 4; ++i) {
    // Starts at 0 so a text cut short by a zero byte (sscanf's EOF) never reads an
    // unset value; the round trip below rejects it.
    unsigned v = 0;
    CHECK(sscanf(x.c_str() + i * 2, "%2x", &v));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtype-limits"
    CHECK(v >= 0 && v < 256);
#pragma GCC diagnostic pop
    bytes[i] = static_cast<unsigned char>(v);
  }
  CHECK(rawstrFromFloat(rv) == x);
  return rv;
}

namespace {

// Puts "," between groups of three digits of the run of digits at the front of `s`
// after an optional minus sign, which never takes part in the grouping.
std::string groupThousands(std::string const& s) {
  std::string::size_type const first = (!s.empty() && s[0] == '-') ? 1 : 0;
  std::string::size_type end = first;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  std::string out = s.substr(0, end);
  for (std::string::size_type pos = end; pos > first + 3; pos -= 3) out.insert(pos - 3, ",");
  return out + s.substr(end);
}

}  // namespace

std::string prettyFloatFormat(float f) {
  std::string s = StringPrintf("%.2f", static_cast<double>(f));
  while (s.size() > 4 && s.back() != '.') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s.find('.') == std::string::npos) s = groupThousands(s);
  return s;
}

std::string stringFromLongdouble(long double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
