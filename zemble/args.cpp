// The flag registry and parser.
#include "zemble/args.h"

#include <cctype>

namespace {
std::string ffile;
int fignore = 0;

template <class T>
void store(std::string const& name, LinkageData data) {
  getLinkageSingleton()[canonize(name)] = data;
}
}  // namespace

std::map<std::string, LinkageData>& getLinkageSingleton() {
  static std::map<std::string, LinkageData> registry;
  return registry;
}

std::string canonize(std::string const& name) {
  std::string out;
  for (char c : name)
    if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ARGS_LinkageObject::ARGS_LinkageObject(std::string const& name, bool* value, FlagSource* source, bool def,
                                       std::string const& description) {
  LinkageData d;
  d.type = FLAG_BOOL;
  d.description = description;
  d.source = source;
  d.bool_default = def;
  d.bool_link = value;
  store<bool>(name, d);
}

void setInitFlagFile(std::string const& path) { ffile = path; }
void setInitFlagIgnore(int n) { fignore = n; }
