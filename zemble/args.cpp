// The flag registry and parser: defaults, then the settings file, then the leading "--"
// arguments of the command line, each later setting winning.
#include "zemble/args.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <boost/bind/bind.hpp>

#include "zemble/debug.h"
#include "zemble/init.h"
#include "zemble/parse.h"

using std::string;

namespace {

// Order matters: settings are applied front to back, so the file's lines, pushed first, are
// overwritten by command-line ones for the same flag.
typedef std::vector<std::pair<string, FlagSource>> Settings;

// Set before the start-up step below is registered: the parser reads no file unless
// setInitFlagFile names one.
string ffile = "";
// How many arguments after the program path the command-line scan skips before looking for "--"
// arguments.
int fignore = 0;

// Registers initFlagSpawner as a start-up step, which reads ffile and fignore when it runs, so the
// setters below must be called before then.
InitterRegister flag_spawner(initFlagSpawner, 0);

// Keyed by canonical name, so "Max_FPS" and "maxfps" are one flag and a later registration
// replaces the earlier record.
void store(string const& name, LinkageData const& data) { getLinkageSingleton()[canonize(name)] = data; }

// Fills the fields every type shares; each constructor adds its typed default and link.
LinkageData baseRecord(int type, FlagSource* source, string const& description) {
  LinkageData d;
  d.type = type;
  d.description = description;
  d.source = source;
  return d;
}

// A record made by hand may lack its link; that fails its check rather than writing
// through a null pointer.
void applyDefault(LinkageData const& ld) {
  switch (ld.type) {
    case FLAG_BOOL: CHECK(ld.bool_link); *ld.bool_link = ld.bool_default; break;
    case FLAG_INT: CHECK(ld.int_link); *ld.int_link = ld.int_default; break;
    case FLAG_FLOAT: CHECK(ld.float_link); *ld.float_link = ld.float_default; break;
    case FLAG_STRING: CHECK(ld.str_link); *ld.str_link = ld.str_default; break;
    default: CHECK(0);
  }
  *ld.source = FS_DEFAULT;
}

// An empty name reads nothing; a file that cannot be opened adds nothing either, since the first
// read fails. Each line becomes one setting, written like a command-line argument without its
// "--".
void readSettingsFile(string const& file, Settings& settings) {
  if (file.empty()) return;
  std::ifstream in(file.c_str());
  string line;
  while (getLineStripped(in, line)) settings.push_back(std::make_pair(line, FS_FILE));
}

// The && stops at arg[0], so a lone "-" never has its terminator read past.
bool isFlagArgument(char const* arg) { return arg[0] == '-' && arg[1] == '-'; }

// Takes the leading "--" arguments after the ignored ones out of the argument list.
void takeCommandLine(int* argc, char const*** argv, int ignore, Settings& settings) {
  char const** args = *argv;
  int const first = ignore + 1;
  int end = first;
  while (end < *argc && isFlagArgument(args[end])) {
    settings.push_back(std::make_pair(string(args[end] + 2), FS_COMMANDLINE));
    ++end;
  }
  // Example: argc 5, {prog, a, --x, --y=2, b}, ignore 1: first 2, end 4, consumed 2; b moves to
  // slot 2, argc becomes 3 and slot 3 is set to null. Scanning stops at the first non-flag, so
  // later "--" arguments stay.
  int const consumed = end - first;
  if (consumed == 0) return;
  for (int i = end; i < *argc; ++i) args[i - consumed] = args[i];
  *argc -= consumed;
  args[*argc] = nullptr;
}

// Case-insensitive, so "NoSound" and "nosound" both count as negated.
bool startsWithNo(string const& s) {
  return s.size() > 1 && std::tolower(static_cast<unsigned char>(s[0])) == 'n' &&
         std::tolower(static_cast<unsigned char>(s[1])) == 'o';
}

bool knownType(int type) {
  return type == FLAG_BOOL || type == FLAG_STRING || type == FLAG_INT || type == FLAG_FLOAT;
}

// "x" and "x=true" set true; "nox" and "x=false" set false; any other value, or "no" combined with
// "=", fails a check.
void applyBool(LinkageData const& ld, char const* eq, bool isBoolNo) {
  CHECK(!eq || string(eq) == "true" || string(eq) == "false");
  CHECK(!eq || !isBoolNo);
  CHECK(ld.bool_link);
  *ld.bool_link = !isBoolNo && !(eq && string(eq) == "false");
}

// These flags need "=" and no "no" prefix. atoi and atof give 0 for text that is not a number,
// without failing.
void applyValued(LinkageData const& ld, char const* eq, bool isBoolNo, string const& value) {
  CHECK(!isBoolNo && eq);
  if (ld.type == FLAG_STRING) {
    CHECK(ld.str_link);
    *ld.str_link = value;
  } else if (ld.type == FLAG_INT) {
    CHECK(ld.int_link);
    *ld.int_link = std::atoi(eq);
  } else {
    CHECK(ld.float_link);
    *ld.float_link = static_cast<float>(std::atof(eq));
  }
}

// Example "depth=24": eq points at "24" inside s and the name looked up is "depth". Example
// "NoFull-Screen": the prefix goes, no "=" is found, and "fullscreen" is looked up with eq null.
void applySetting(string s, FlagSource from) {
  bool const isBoolNo = startsWithNo(s);
  if (isBoolNo) s.erase(0, 2);
  string::size_type const split = s.find('=');
  char const* eq = split == string::npos ? nullptr : s.c_str() + split + 1;
  string const value = eq ? s.substr(split + 1) : string();

  std::map<string, LinkageData>::iterator found = getLinkageSingleton().find(canonize(s.substr(0, split)));
  // An unknown name is logged, then stops the program.
  if (found == getLinkageSingleton().end()) {
    LOGF("Invalid commandline argument %s\n", s.c_str());
    CHECK(0);
  }
  LinkageData const& ld = found->second;
  if (!knownType(ld.type)) CHECK(0);
  if (ld.type == FLAG_BOOL)
    applyBool(ld, eq, isBoolNo);
  else
    applyValued(ld, eq, isBoolNo, value);
  *ld.source = from;
}

void runMassageHooks() {
  for (boost::function<void()> const& hook : getMassageSingleton()) hook();
}

}  // namespace

// A function-local static exists before first use, so flag objects in other files can register
// during their own static initialisation, whatever the order.
std::map<string, LinkageData>& getLinkageSingleton() {
  static std::map<string, LinkageData> registry;
  return registry;
}

// Example: "Max_FPS" gives "maxfps"; digits, punctuation and bytes of 128 or more are dropped.
string canonize(string const& name) {
  string out;
  for (char c : name) {
    unsigned char const u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalpha(u)) out += static_cast<char>(std::tolower(u));
  }
  return out;
}

// Runs during static initialisation; the flag variable itself is first written when initFlags
// applies defaults.
ARGS_LinkageObject::ARGS_LinkageObject(string const& name, bool* value, FlagSource* source, bool def,
                                       string const& description) {
  LinkageData d = baseRecord(FLAG_BOOL, source, description);
  d.bool_default = def;
  d.bool_link = value;
  store(name, d);
}

ARGS_LinkageObject::ARGS_LinkageObject(string const& name, int* value, FlagSource* source, int def,
                                       string const& description) {
  LinkageData d = baseRecord(FLAG_INT, source, description);
  d.int_default = def;
  d.int_link = value;
  store(name, d);
}

ARGS_LinkageObject::ARGS_LinkageObject(string const& name, float* value, FlagSource* source, float def,
                                       string const& description) {
  LinkageData d = baseRecord(FLAG_FLOAT, source, description);
  d.float_default = def;
  d.float_link = value;
  store(name, d);
}

ARGS_LinkageObject::ARGS_LinkageObject(string const& name, string* value, FlagSource* source,
                                       string const& def, string const& description) {
  LinkageData d = baseRecord(FLAG_STRING, source, description);
  d.str_default = def;
  d.str_link = value;
  store(name, d);
}

void setInitFlagFile(string const& path) { ffile = path; }
void setInitFlagIgnore(int n) { fignore = n; }

void initFlagSpawner(int* argc, char const*** argv) { initFlags(argc, argv, fignore, ffile); }

// Every flag is reset to its default first, so a value set before this call does not survive it.
void initFlags(int* argc, char const*** argv, int ignore, string const& file) {
  for (auto const& entry : getLinkageSingleton()) applyDefault(entry.second);

  Settings settings;
  readSettingsFile(file, settings);
  takeCommandLine(argc, argv, ignore, settings);
  for (auto const& setting : settings) applySetting(setting.first, setting.second);

  // Hooks see the final values of every flag, in the order they were registered.
  runMassageHooks();
  for (auto const& entry : getLinkageSingleton())
    if (!knownType(entry.second.type)) CHECK(0);
}

std::vector<boost::function<void()>>& getMassageSingleton() {
  static std::vector<boost::function<void()>> hooks;
  return hooks;
}

// The bound call later runs fn(target), once, from runMassageHooks.
template <class T>
void ARGS_Massager::real_worker(T* target, void (*fn)(T*)) {
  getMassageSingleton().push_back(boost::bind(fn, target));
}

// The template body lives only here, so each flag type it is used with is instantiated explicitly.
template void ARGS_Massager::real_worker<string>(string*, void (*)(string*));
template void ARGS_Massager::real_worker<float>(float*, void (*)(float*));
template void ARGS_Massager::real_worker<bool>(bool*, void (*)(bool*));
template void ARGS_Massager::real_worker<int>(int*, void (*)(int*));

// Keys are canonical names, not the names the flags were declared with.
std::map<string, string> getFlagDescriptions() {
  std::map<string, string> descriptions;
  for (auto const& entry : getLinkageSingleton()) descriptions[entry.first] = entry.second.description;
  return descriptions;
}
