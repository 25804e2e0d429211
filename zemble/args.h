// Flags: typed globals declared by the ARGS_DEFINE_* macros, set from the settings file
// and then the command line (which wins) by the flag parser during start-up.
#pragma once

#include <map>
#include <vector>
#include <string>

#include <boost/function.hpp>

enum FlagSource { FS_DEFAULT = 0, FS_FILE = 1, FS_COMMANDLINE = 2 };

enum { FLAG_NONE = -1, FLAG_BOOL = 0, FLAG_STRING = 1, FLAG_INT = 2, FLAG_FLOAT = 3 };

// One flag's record in the registry.
struct LinkageData {
  int type = FLAG_NONE;
  std::string description;
  FlagSource* source = nullptr;
  std::string str_default;
  int int_default;
  bool bool_default;
  float float_default;
  std::string* str_link = nullptr;
  int* int_link = nullptr;
  bool* bool_link = nullptr;
  float* float_link = nullptr;
};

// The flag registry, by canonical name.
std::map<std::string, LinkageData>& getLinkageSingleton();

// A flag name's letters only, lower-cased ("addr2line" -> "addrline").
std::string canonize(std::string const& name);

// Registers one flag; a file-level object per flag, made by the macros below.
class ARGS_LinkageObject {
 public:
  ARGS_LinkageObject(std::string const& name, bool* value, FlagSource* source, bool def,
                     std::string const& description);
  ARGS_LinkageObject(std::string const& name, int* value, FlagSource* source, int def,
                     std::string const& description);
  ARGS_LinkageObject(std::string const& name, float* value, FlagSource* source, float def,
                     std::string const& description);
  ARGS_LinkageObject(std::string const& name, std::string* value, FlagSource* source,
                     std::string const& def, std::string const& description);
};

#define ARGS_DEFINE_FLAG_(type, name, def, description)                                      \
  type FLAGS_##name;                                                                         \
  FlagSource FLAGS_##name##_OVERRIDDEN;                                                      \
  ARGS_LinkageObject name##_linkage(#name, &FLAGS_##name, &FLAGS_##name##_OVERRIDDEN, def,   \
                                    description);                                            \
  bool FLAGS_no##name

#define ARGS_DEFINE_BOOL(name, def, description) ARGS_DEFINE_FLAG_(bool, name, def, description)
#define ARGS_DEFINE_INT(name, def, description) ARGS_DEFINE_FLAG_(int, name, def, description)
#define ARGS_DEFINE_FLOAT(name, def, description) ARGS_DEFINE_FLAG_(float, name, def, description)
#define ARGS_DEFINE_STRING(name, def, description) \
  ARGS_DEFINE_FLAG_(std::string, name, def, description)

#define ARGS_DECLARE_BOOL(name) extern bool FLAGS_##name
#define ARGS_DECLARE_INT(name) extern int FLAGS_##name
#define ARGS_DECLARE_FLOAT(name) extern float FLAGS_##name
#define ARGS_DECLARE_STRING(name) extern std::string FLAGS_##name

// Names the settings file that the flag parser reads (relative to the working directory).
void setInitFlagFile(std::string const& path);
// How many arguments after the program's path the command-line scan leaves in place.
void setInitFlagIgnore(int n);
// The start-up step that runs initFlags with the two settings above.
void initFlagSpawner(int* argc, char const*** argv);
// Applies defaults, the settings file, then the leading "--" arguments (removing them).
void initFlags(int* argc, char const*** argv, int ignore, std::string const& file);

// Hooks run once after every setting is applied.
std::vector<boost::function<void()>>& getMassageSingleton();
class ARGS_Massager {
 public:
  template <class T>
  static void real_worker(T* target, void (*fn)(T*));
};

// Every flag's canonical name and description.
std::map<std::string, std::string> getFlagDescriptions();
