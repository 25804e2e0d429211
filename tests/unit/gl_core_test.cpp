// The binding's core: the enumerant table and maps, name and mask conversions, the array
// readers and the openers.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"
#include "vorn/log.h"

namespace {

// Scans gl_enums up to the row whose name is null and answers a 1-based row, so 0 means the name
// is absent; "TRUE" sits at index 0 and answers 1.
int row_of(char const* name) {
  for (int i = 0; gl_enums[i].name; ++i)
    if (std::string(gl_enums[i].name) == name) return i + 1;
  return 0;
}

// Reads gl_enums[row_of(name) - 1], so callers pass only names the table holds.
GLenum value_of(char const* name) { return gl_enums[row_of(name) - 1].value; }

// Counts rows up to the null-name terminator while gathering the names into a set, so an equal set
// size shows that no name repeats.
TEST(GlEnumTable, HasItsRowsInOrderWithDistinctNamesAndTheNotedValues) {
  int rows = 0;
  std::set<std::string> names;
  while (gl_enums[rows].name) names.insert(gl_enums[rows++].name);
  EXPECT_EQ(582, rows);
  EXPECT_EQ(582u, names.size());
  // The terminating row at index 582 carries the value 0.
  EXPECT_EQ(0u, gl_enums[582].value);

  // The four groups begin and end where the order says.
  struct { int row; char const* name; } order[] = {
      {1, "TRUE"}, {2, "FALSE"}, {3, "VERSION_1_1"}, {505, "T4F_C4F_N3F_V4F"},
      {506, "EXT_vertex_array"}, {551, "FOG_SPECULAR_TEXTURE_WIN"}, {552, "CURRENT_BIT"},
      {575, "CLIENT_ALL_ATTRIB_BITS"}, {576, "VERTEX_SHADER"}, {582, "VALIDATE_STATUS"}};
  // Rows are 1-based, as row_of gives them, so group boundaries read as row numbers rather than
  // indices.
  for (auto const& o : order) EXPECT_EQ(o.row, row_of(o.name)) << o.name;

  // Some values are shared on purpose: the four extension flags are all 1, and LIGHT0 and
  // COLOR_BUFFER_BIT are both 0x4000.
  struct { char const* name; GLenum value; } values[] = {
      {"VERSION_1_1", 1}, {"EXT_vertex_array", 1}, {"EXT_bgra", 1}, {"EXT_paletted_texture", 1},
      {"ALL_ATTRIB_BITS", 0x000FFFFF}, {"CLIENT_ALL_ATTRIB_BITS", 0xFFFFFFFF},
      {"VERTEX_ARRAY_COUNT_EXT", 0x807D}, {"NORMAL_ARRAY_COUNT_EXT", 0x8080},
      {"COLOR_ARRAY_COUNT_EXT", 0x8084}, {"INDEX_ARRAY_COUNT_EXT", 0x8087},
      {"TEXTURE_COORD_ARRAY_COUNT_EXT", 0x808B}, {"EDGE_FLAG_ARRAY_COUNT_EXT", 0x808D},
      {"BGR_EXT", 0x80E0}, {"BGRA_EXT", 0x80E1}, {"COLOR_INDEX1_EXT", 0x80E2},
      {"COLOR_INDEX2_EXT", 0x80E3}, {"COLOR_INDEX4_EXT", 0x80E4}, {"COLOR_INDEX8_EXT", 0x80E5},
      {"COLOR_INDEX12_EXT", 0x80E6}, {"COLOR_INDEX16_EXT", 0x80E7}, {"PHONG_WIN", 0x80EA},
      {"PHONG_HINT_WIN", 0x80EB}, {"FOG_SPECULAR_TEXTURE_WIN", 0x80EC},
      {"VERTEX_SHADER", 0x8B31}, {"FRAGMENT_SHADER", 0x8B30}, {"SHADER_TYPE", 0x8B4F},
      {"DELETE_STATUS", 0x8B80}, {"COMPILE_STATUS", 0x8B81}, {"LINK_STATUS", 0x8B82},
      {"VALIDATE_STATUS", 0x8B83}, {"TEXTURE_2D", 0x0DE1}, {"2D", 0x0600},
      {"4_BYTES", 0x1409}, {"LIGHT0", 0x4000}, {"COLOR_BUFFER_BIT", 0x4000}};
  for (auto const& v : values) EXPECT_EQ(v.value, value_of(v.name)) << v.name;
  // INFO_LOG_LENGTH has no row, which is why gl.GetProgram refuses it as a string in the shader
  // tests.
  EXPECT_EQ(0, row_of("INFO_LOG_LENGTH"));

  // Every other _EXT name has the value of its core name, which comes first.
  for (int i = 505; i < 551; ++i) {
    std::string name = gl_enums[i].name;
    // Skips names that do not end in "_EXT", and values 0x80E0 to 0x80EF, which have no core name;
    // BGRA_EXT is 0x80E1, and 0x80E1 & 0xFFF0 gives 0x80E0, so it is skipped.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, "_EXT") || (gl_enums[i].value & 0xFFF0) == 0x80E0)
      continue;
    // The *_COUNT_EXT names have no core counterpart either.
    if (name.find("_COUNT_") != std::string::npos) continue;
    // Drops the four characters "_EXT", so "NAME_EXT" becomes "NAME".
    std::string core = name.substr(0, name.size() - 4);
    ASSERT_NE(0, row_of(core.c_str())) << name;
    EXPECT_EQ(value_of(core.c_str()), gl_enums[i].value) << name;
    // The core row must come before row i + 1, so the core name is tabled first and wins the
    // value-to-name map.
    EXPECT_LT(row_of(core.c_str()), i + 1);
  }
}

// Each of the 582 names has a value, but only 531 distinct values get a name, because a value that
// repeats keeps the name of its earliest row.
TEST_F(GlTest, MapsHoldEveryNameAndTheFirstNameOfEachValue) {
  EXPECT_TRUE(tabled);
  EXPECT_EQ(582u, gl_string_to_enum.size());
  EXPECT_EQ(531u, gl_enum_to_string.size());
  // Each value maps to its first row's name, so 0x4000 gives LIGHT0 rather than the later
  // COLOR_BUFFER_BIT, and values the table lacks, 0xFFFFFFFE among them, give "ENUM_ERROR".
  struct { GLenum value; char const* winner; } winners[] = {
      {0x0000, "FALSE"}, {0x0001, "TRUE"}, {0x0002, "LINE_LOOP"}, {0x0004, "TRIANGLES"},
      {0x0008, "QUAD_STRIP"}, {0x0100, "ACCUM"}, {0x0200, "NEVER"}, {0x0400, "FRONT_LEFT"},
      {0x0800, "EXP"}, {0x0BF1, "LOGIC_OP"}, {0x1000, "TEXTURE_WIDTH"},
      {0x1003, "TEXTURE_COMPONENTS"}, {0x2000, "S"}, {0x4000, "LIGHT0"},
      {0x8074, "VERTEX_ARRAY"}, {0x8093, "EDGE_FLAG_ARRAY_POINTER"}, {0x0500, "INVALID_ENUM"},
      {0x000FFFFF, "ALL_ATTRIB_BITS"}, {0xFFFFFFFF, "CLIENT_ALL_ATTRIB_BITS"},
      {0x1234, "ENUM_ERROR"}, {0xFFFFFFFE, "ENUM_ERROR"}};
  // std::hex makes a failure print the value as it is written in the table.
  for (auto const& w : winners) EXPECT_STREQ(w.winner, get_str_gl_enum(w.value)) << std::hex << w.value;
}

// get_enum looks up exactly len characters, with no trimming and no case folding: "TEXTURE_2DX"
// with length 10 is read as "TEXTURE_2D", while with 11 it matches nothing.
TEST_F(GlTest, GetEnumTakesExactlyTheGivenLength) {
  EXPECT_EQ(0x0DE1, get_enum("TEXTURE_2D", 10));
  EXPECT_EQ(0x0DE1, get_enum("TEXTURE_2DX", 10));
  EXPECT_EQ(ENUM_ERROR, get_enum("TEXTURE_2DX", 11));
  EXPECT_EQ(ENUM_ERROR, get_enum("texture_2d", 10));
  EXPECT_EQ(ENUM_ERROR, get_enum(" TEXTURE_2D", 11));
  EXPECT_EQ(ENUM_ERROR, get_enum("", 0));
}

// get_gl_enum splits a text at commas and ORs the values of its names; a space is kept in the
// name, so " DEPTH_BUFFER_BIT" matches nothing and only 0x4000 remains, empty pieces are passed
// over, and the cases with FOO and NONE fix how unknown names and a zero value combine, in both
// orders.
TEST_F(GlTest, GetGlEnumOrsNamesJoinedByCommas) {
  struct { char const* text; GLenum value; } cases[] = {
      {"COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT", 0x4100}, {"COLOR_BUFFER_BIT, DEPTH_BUFFER_BIT", 0x4000},
      {"LIGHTING,,FOG", 0x0B50 | 0x0B60}, {"TEXTURE_2D,", 0x0DE1}, {"", 0xFFFFFFFE},
      {"NONE,FOO", 0xFFFFFFFE}, {"FOO,NONE", 0}, {"FOO,BAR", 0xFFFFFFFE}, {"BLEND", 0x0BE2},
      {",BLEND", 0x0BE2}, {"FOO,BLEND,BAR", 0x0BE2}};
  for (auto const& c : cases) {
    lua_pushstring(L, c.text);
    EXPECT_EQ(c.value, get_gl_enum(L, -1)) << c.text;
    lua_pop(L, 1);
  }
  // A number is not read as a value: 3553 is 0x0DE1, TEXTURE_2D, yet the answer is 0xFFFFFFFE.
  lua_pushnumber(L, 3553);
  EXPECT_EQ(0xFFFFFFFEu, get_gl_enum(L, -1));
  lua_pop(L, 1);
}

// Texts made and collected in turn land at addresses earlier texts had: each conversion
// still answers for its own text, whether it is a name, a joined text or no name at all.
TEST_F(GlTest, ConversionsAnswerForTheirTextWhenTextsReuseAnAddress) {
  // Gives each name three texts: the name itself, the name with "X" appended, which matches
  // nothing, and "FOG," before the name, which ORs 0x0B60 into the value.
  std::vector<std::pair<std::string, GLenum>> texts;
  for (int i = 0; gl_enums[i].name; ++i) {
    std::string name = gl_enums[i].name;
    texts.push_back({name, gl_enums[i].value});
    texts.push_back({name + "X", 0xFFFFFFFE});
    texts.push_back({"FOG," + name, 0x0B60 | gl_enums[i].value});
  }
  // The four buffer bits OR to 0x4000 | 0x0100 | 0x0400 | 0x0200 = 0x4700; in the next text the
  // misspelled last name drops 0x0200, leaving 0x4500.
  texts.push_back({"COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT,STENCIL_BUFFER_BIT,ACCUM_BUFFER_BIT", 0x4700});
  texts.push_back({"COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT,STENCIL_BUFFER_BIT,ACCUM_BUFFER_BITS", 0x4500});
  std::set<void const*> addresses;
  // A full collection after each pop frees the text, so the next push can take its address; the
  // second pass then meets every text at addresses that other texts held before.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto const& [text, value] : texts) {
      lua_pushlstring(L, text.data(), text.size());
      addresses.insert(lua_tostring(L, -1));
      ASSERT_EQ(value, get_gl_enum(L, -1)) << text;
      lua_pop(L, 1);
      lua_gc(L, LUA_GCCOLLECT, 0);
    }
  }
  // Fewer distinct addresses than texts proves that reuse happened, so the test really covered it.
  EXPECT_LT(addresses.size(), texts.size());  // addresses were reused
}

// mask2str writes the low 16 bits, most significant first: 0x00012345 keeps 0x2345, which is 0010
// 0011 0100 0101.
TEST(GlMasks, TextAndIntegerConvertBitForBit) {
  EXPECT_STREQ("0000000011111111", mask2str(0xFF));
  EXPECT_STREQ("0010001101000101", mask2str(0x00012345));
  EXPECT_STREQ("1111111111111111", mask2str(-1));
  EXPECT_STREQ("0000000000000000", mask2str(0));
  // "1010" weighs its ones as 8 and 2, which sum to 10.
  EXPECT_EQ(10, str2mask("1010"));
  EXPECT_EQ(0, str2mask(""));
  EXPECT_EQ(-1, str2mask(std::string(32, '1').c_str()));
  EXPECT_EQ(255, str2mask("0000000011111111"));
  EXPECT_EQ(4, str2mask("1 0"));       // weighed by the whole text's length
  EXPECT_EQ(1, str2mask(("1" + std::string(32, '0')).c_str()));  // bit 32 wraps to bit 0
  EXPECT_EQ(0, str2mask("255"));       // only the bit characters count
  EXPECT_EQ(4, str2mask("210"));
}

// Runs a reader on a table built by a Lua expression and returns what it wrote, as doubles.
class GlArrays : public GlTest {
 protected:
  // Pushes the table that `expression` gives.
  void push(char const* expression) {
    std::string chunk = std::string("return ") + expression;
    ASSERT_EQ(0, luaL_loadstring(L, chunk.c_str()));
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
  }
  template <class T>
  std::vector<double> flat(int (*reader)(lua_State*, int, T**), char const* expression) {
    push(expression);
    int top = lua_gettop(L);
    T* out = nullptr;
    int n = reader(L, -1, &out);
    EXPECT_EQ(top, lua_gettop(L));
    std::vector<double> values(out, out + n);
    std::free(out);
    lua_pop(L, 1);
    return values;
  }
  using V = std::vector<double>;
};

TEST_F(GlArrays, FlatReadersConvertEachElement) {
  // The numeric string '2' converts, while 'x' and true both become 0.
  EXPECT_EQ((V{1, 2, 0, 0}), flat(get_arrayd, "{1, '2', 'x', true}"));
  EXPECT_EQ(V{}, flat(get_arrayd, "{}"));
  // The element is narrowed to the target type: 65537 in 16 bits is 1, and -1 in 8 bits is 255.
  EXPECT_EQ(V{1}, flat(get_arrayus, "{65537}"));
  EXPECT_EQ(V{255}, flat(get_arrayubyte, "{-1}"));
  // Unlike the narrower readers, this one clamps: -5 becomes 0, 5e9 becomes 4294967295, and 7.9 is
  // truncated to 7.
  EXPECT_EQ((V{0, 4294967295.0, 7}), flat(get_arrayui, "{-5, 5e9, 7.9}"));
  // The second value is 0.1 rounded to float and then widened back, exactly.
  EXPECT_EQ((V{0.5, 0.100000001490116119384765625}), flat(get_arrayf, "{0.5, 0.1}"));
  EXPECT_EQ((V{1, 0, 1, 1}), flat(get_arrayb, "{true, false, 0, 'x'}"));  // Lua truth
  // Raw reads: a metatable's __index and __len are not consulted.
  EXPECT_EQ(V{}, flat(get_arrayd, "setmetatable({}, {__index = function() return 5 end, __len = function() return 3 end})"));
}

// The first row sets the column count; shorter rows are padded with zeros and longer rows are cut,
// so {{1},{2,3}} gives a single column holding 1 and 2. A row that is not a table, a flat table or
// an empty table gives -1.
TEST_F(GlArrays, RowReadersNeedATableOfTables) {
  struct { char const* table; int rows; int columns; V values; } cases[] = {
      {"{{1, 2}, {3}}", 2, 2, {1, 2, 3, 0}}, {"{{1}, {2, 3}}", 2, 1, {1, 2}},
      {"{{1, 2}, 5}", -1, 0, {}}, {"{1, 2}", -1, 0, {}}, {"{}", -1, 0, {}}};
  for (auto const& c : cases) {
    push(c.table);
    int top = lua_gettop(L);
    // Points out at a local variable, so any write the reader makes on a refusal would show.
    GLdouble* out = reinterpret_cast<GLdouble*>(&top);  // must stay as it is after -1
    int columns = -7;
    int rows = get_array2d(L, -1, &out, &columns);
    EXPECT_EQ(top, lua_gettop(L)) << c.table;
    EXPECT_EQ(c.rows, rows) << c.table;
    if (rows >= 0) {
      EXPECT_EQ(c.columns, columns) << c.table;
      EXPECT_EQ(c.values, V(out, out + rows * columns)) << c.table;
      std::free(out);
    } else {
      EXPECT_EQ(reinterpret_cast<GLdouble*>(&top), out) << c.table;
    }
    lua_pop(L, 1);
  }
  // Bytes wrap as well: -1 becomes 255, and 300 becomes 300 - 256 = 44.
  push("{{1, -1, 300}}");
  GLubyte* bytes = nullptr;
  int columns = 0;
  ASSERT_EQ(1, get_array2ubyte(L, -1, &bytes, &columns));
  EXPECT_EQ((V{1, 255, 44}), V(bytes, bytes + columns));
  std::free(bytes);
}

// set_field stores the value at an integer key in the table on top of the stack and leaves only
// that table behind.
TEST_F(GlTest, SetFieldStoresNumberKeysAndLeavesTheStack) {
  lua_createtable(L, 0, 0);
  set_field(L, 1, 2.5);
  set_field(L, 2, -1);
  EXPECT_EQ(1, lua_gettop(L));
  lua_setglobal(L, "t");
  EXPECT_EQ("{2.5,-1}", eval("return t"));
}

// The openers fill one table, gl, with the functions of all three sets and nothing else, in any
// state they open.
TEST_F(GlTest, OpenersFillOneTableWithEverySetInEveryNewState) {
  auto count = [](luaL_Reg const* set) {
    int n = 0;
    while (set[n].name) ++n;
    return n;
  };
  EXPECT_EQ(67, count(opengl_common));
  std::string expected = std::to_string(count(opengl_common) + count(opengl_full) + count(opengl_ext));
  // Counts the functions in gl and every other value separately; eval joins the two counts with a
  // space.
  char const* census =
      "local n, other = 0, 0 for k, v in pairs(gl) do if type(v) == 'function' then n = n + 1 else other = other + 1 end end "
      "return n, other";
  EXPECT_EQ(expected + " 0", eval(census));

  // Keeps the address of the first name, so a refill of the maps by the second state would show up
  // as a changed pointer.
  char const* first_name = gl_enum_to_string.at(0);
  lua_State* second = luaL_newstate();
  luaL_openlibs(second);
  int top = lua_gettop(second);
  // luaopen_opengl and luaopen_opengl_ext each leave one table, and it is the same table, the
  // global gl; luaopen_opengl_common leaves nothing on the stack.
  EXPECT_EQ(1, luaopen_opengl(second));
  EXPECT_EQ(top + 1, lua_gettop(second));
  luaopen_opengl_common(second);
  EXPECT_EQ(top + 1, lua_gettop(second));
  EXPECT_EQ(1, luaopen_opengl_ext(second));
  EXPECT_EQ(top + 2, lua_gettop(second));
  EXPECT_TRUE(lua_rawequal(second, -1, -2));
  lua_getglobal(second, "gl");
  EXPECT_TRUE(lua_rawequal(second, -1, -2));
  EXPECT_EQ(0, luaL_dostring(second, census));
  // luaL_dostring leaves n and other on the stack, so the function count sits at -2.
  EXPECT_EQ(std::to_string(count(opengl_common) + count(opengl_full) + count(opengl_ext)),
            lua_tostring(second, -2));
  lua_close(second);
  EXPECT_EQ(first_name, gl_enum_to_string.at(0));  // the maps were filled once
  EXPECT_EQ(582u, gl_string_to_enum.size());

  for (int i = 0; opengl_common[i].name; ++i)
    EXPECT_EQ("function", eval(std::string("return type(gl.") + opengl_common[i].name + ")"));
  EXPECT_EQ("AlphaFunc", std::string(opengl_common[0].name));
  EXPECT_EQ("PushMatrix", std::string(opengl_common[66].name));
}

// A name that repeats makes gl_table log "what what ONE" and fail an assertion; the log goes to
// stderr so that EXPECT_DEATH can match it, and since the block runs in a child process, the
// cleared maps do not reach other tests.
TEST(GlTableDeathTest, ARepeatedNameStopsTheProcess) {
  gl_str_value rows[] = {{"ONE", 1}, {"TWO", 2}, {"ONE", 3}, {nullptr, 0}};
  EXPECT_DEATH(
      {
        LogToFunction([](std::string const& line) { std::fputs(line.c_str(), stderr); }, false);
        tabled = false;
        gl_string_to_enum.clear();
        gl_enum_to_string.clear();
        gl_table(rows);
      },
      "what what ONE\n(.|\n)*Assertion `0' failed");
}

// gl_table returns at once while tabled is set, so after an empty table the real table is ignored
// until tabled is reset by hand.
TEST(GlTable, AnEmptyArrayOnlySetsTabledAndLaterCallsChangeNothing) {
  tabled = false;
  gl_string_to_enum.clear();
  gl_enum_to_string.clear();
  gl_str_value empty[] = {{nullptr, 0}};
  gl_table(empty);
  EXPECT_TRUE(tabled);
  gl_table(gl_enums);
  EXPECT_TRUE(gl_string_to_enum.empty());
  tabled = false;
  gl_table(gl_enums);
  EXPECT_EQ(582u, gl_string_to_enum.size());
}

}  // namespace
