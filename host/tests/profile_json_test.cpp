/*
 * These tests check the profile list file in both directions. The writer must produce one fixed
 * pretty-printed text: two-space indents, one member per line, members in `profile_fields` order,
 * minimal escaping and no line end after the closing bracket. It must also agree byte for byte
 * with the JSON library's `dump(2)`. The reader `parse_profile_list` must return what the writer
 * wrote. It must accept records as objects in any member order or as nine-element arrays, skip
 * unknown members by syntax alone, and refuse every malformed or mistyped input.
 */
#include "profiles/profile_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/profile_reader.hpp"

namespace velmora::profiles {
namespace {

using namespace std::string_literals;

// Every field but id and name is fixed, and data_path ends in the id, so two samples differ only
// through those two arguments.
Profile sample(std::string id, std::string name) {
  Profile p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.email = "";
  p.avatar = "T";
  p.created_at = "1700000000";
  p.is_active = true;
  p.is_guest = false;
  p.data_path = "/home/u/.config/com.velmorazanthai.browser/profiles/" + p.id;
  p.sync_enabled = false;
  return p;
}

// The exact file for one sample record: thirteen lines, record members indented by four spaces,
// and the text ends at the bracket.
constexpr std::string_view one_record_text =
    "[\n"
    "  {\n"
    "    \"id\": \"default\",\n"
    "    \"name\": \"Velmora Seldar\",\n"
    "    \"email\": \"\",\n"
    "    \"avatar\": \"T\",\n"
    "    \"created_at\": \"1700000000\",\n"
    "    \"is_active\": true,\n"
    "    \"is_guest\": false,\n"
    "    \"data_path\": \"/home/u/.config/com.velmorazanthai.browser/profiles/default\",\n"
    "    \"sync_enabled\": false\n"
    "  }\n"
    "]";

TEST(ProfileFileForm, OneRecordIsThirteenLinesWithNoLineEndAfterTheBracket) {
  EXPECT_EQ(profile_list_file_text({sample("default", "Velmora Seldar")}), one_record_text);
}

TEST(ProfileFileForm, TwoRecordsAreJoinedByACommaAfterTheBrace) {
  Profile second = sample("guest_5", "Visitante");
  second.is_active = false;
  second.is_guest = true;
  second.avatar = "V";
  const std::string text = profile_list_file_text({sample("default", "Velmora Seldar"), second});
  // This keeps only the record's own lines. The text starts with "[\n", so offset 2 lands on the
  // brace line's first space, and the length drops those two bytes and the closing "\n]".
  const std::string first_record(one_record_text.substr(2, one_record_text.size() - 4));
  // Records are separated by ",\n" straight after the previous record's closing brace.
  EXPECT_EQ(text, "[\n" + first_record +
                      ",\n"
                      "  {\n"
                      "    \"id\": \"guest_5\",\n"
                      "    \"name\": \"Visitante\",\n"
                      "    \"email\": \"\",\n"
                      "    \"avatar\": \"V\",\n"
                      "    \"created_at\": \"1700000000\",\n"
                      "    \"is_active\": false,\n"
                      "    \"is_guest\": true,\n"
                      "    \"data_path\": \"/home/u/.config/com.velmorazanthai.browser/profiles/"
                      "guest_5\",\n"
                      "    \"sync_enabled\": false\n"
                      "  }\n"
                      "]");
}

TEST(ProfileFileForm, EmptyListIsTwoBrackets) { EXPECT_EQ(profile_list_file_text({}), "[]"); }

TEST(ProfileFileForm, EscapesOnlyQuotesReverseSolidiAndControlCharacters) {
  const std::string name =
      "q\" r\\ s/ b\b t\t n\n f\f r\r u1\x01 u1f\x1f del\x7f caf\xC3\xA9 \xF0\x9F\x98\x80"s;
  const std::string text = profile_list_file_text({sample("x", name)});
  EXPECT_NE(text.find(R"("name": "q\" r\\ s/ b\b t\t n\n f\f r\r u1\u0001 u1f\u001f del)"
                      "\x7f caf\xC3\xA9 \xF0\x9F\x98\x80\""),
            std::string::npos)
      << text;
  EXPECT_NE(profile_list_file_text({sample("n", "\0"s)}).find(R"("name": "\u0000")"),
            std::string::npos);
}

// The writer must agree with the general JSON library's pretty printer, byte
// for byte, on any content the library accepts.
TEST(ProfileFileForm, MatchesTheLibraryPrettyPrinter) {
  std::string every_byte_below_128;
  // All 128 ASCII values, NUL included, so that every control-character escape is compared with
  // the library's.
  for (int c = 0; c < 128; ++c) every_byte_below_128.push_back(static_cast<char>(c));
  // Every name and id here is valid UTF-8, which `dump`'s default strict error handling needs in
  // order not to throw. The lists also cover multi-byte sequences, backslashes, quotes and empty
  // strings.
  const std::vector<std::vector<Profile>> lists = {
      {},
      {sample("default", "Velmora Seldar")},
      {sample("a", every_byte_below_128), sample("b", "\xE2\x80\xA8 \xC2\x85 \xEF\xBB\xBF")},
      {sample("C:\\Users\\x", "Ana \"A\""), sample("", ""), sample("z", "z")},
  };
  for (const auto& list : lists) {
    // `dump(2)` indents with two spaces, adds no final newline and prints an empty array as "[]",
    // so the writer has to do the same.
    EXPECT_EQ(profile_list_file_text(list), profile_list_to_json(list).dump(2));
  }
}

TEST(ProfileObjectForm, MembersStandInDeclarationOrder) {
  // `ordered_json` keeps insertion order, so `items()` lists members in the order
  // `profile_to_json` added them.
  const nlohmann::ordered_json object = profile_to_json(sample("default", "N"));
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  std::vector<std::string> field_names;
  for (const ProfileField& field : profile_fields) field_names.emplace_back(field.name);
  EXPECT_EQ(keys, field_names);
  // `dump()` without an indent is the compact form with no spaces after colons or commas.
  EXPECT_EQ(object.dump(),
            R"({"id":"default","name":"N","email":"","avatar":"T","created_at":"1700000000",)"
            R"("is_active":true,"is_guest":false,)"
            R"("data_path":"/home/u/.config/com.velmorazanthai.browser/profiles/default",)"
            R"("sync_enabled":false})");
  EXPECT_EQ(profile_list_to_json({}).dump(), "[]");
}

TEST(ProfileFileForm, ReadsBackEqualWhateverTheTextsHold) {
  std::vector<Profile> list = {
      sample("default", "quote \" back \\ tab \t line \n one \x01 caf\xC3\xA9"),
      sample("C:\\Users\\ana\\profile", "\xF0\x9F\x98\x80 / \x7f"),
  };
  list[1].is_active = false;
  list[1].is_guest = true;
  list[1].sync_enabled = true;
  list[1].email = "a@b.c";
  // Writing and then reading must give an equal vector, including the escaped texts, the
  // backslashed id and the flags changed on the second record.
  Result<std::vector<Profile>> read = parse_profile_list(profile_list_file_text(list));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, list);
}

// The record {"default", ...} in object form with its members in order.
std::string record(std::string_view id = "a") {
  // Members follow the `profile_fields` order, and only the id varies between calls.
  return R"({"id":")" + std::string(id) +
         R"(","name":"N","email":"","avatar":"T","created_at":"1",)"
         R"("is_active":true,"is_guest":false,"data_path":"p","sync_enabled":false})";
}

// Email, is_guest and sync_enabled keep Profile's defaults, which the accepting cases expect to
// equal the record's empty string and false values.
Profile record_value(std::string id = "a", std::string name = "N") {
  Profile p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.avatar = "T";
  p.created_at = "1";
  p.is_active = true;
  p.data_path = "p";
  return p;
}

// `what` labels the failure output. `expected` is only compared when the case is accepted.
struct ReadCase {
  const char* what;
  std::string text;
  bool accepted;
  std::vector<Profile> expected = {};
};

TEST(ProfileListReader, AcceptsAndRefusesByTheFileRules) {
  const std::string r = record();
  // The same record given positionally: nine values in field order. Eight or ten elements, or a
  // wrongly typed value, are refused.
  const std::string array_form = R"(["a","N","","T","1",true,false,"p",false])";
  const std::string members_reordered =
      R"({"sync_enabled":false,"data_path":"p","is_guest":false,"is_active":true,)"
      R"("created_at":"1","avatar":"T","email":"","name":"N","id":"a"})";
  // Unknown members hold nested containers, null, an exponent number, an empty object and a lone
  // surrogate escape. All of them are skipped by syntax alone, while the same surrogate in a real
  // field is refused.
  const std::string extra_member =
      R"({"id":"a","extra":[1,{"deep":[null,-0.5e+3,"s\ud800",true]},[]],"name":"N","email":"",)"
      R"("avatar":"T","created_at":"1","is_active":true,"is_guest":false,"data_path":"p",)"
      R"("sync_enabled":false,"more":{}})";
  // Replaces the first occurrence of `from` in the record and wraps the result in brackets. `from`
  // must occur, or `replace` is handed npos and throws std::out_of_range.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = r;
    text.replace(text.find(from), from.size(), to);
    return "[" + text + "]";
  };
  // Accepted cases come first. The refused ones include a byte-order mark, trailing text,
  // duplicate keys even with equal values, keys differing only in case, wrong JSON types, null
  // values, and one bad record after good ones.
  const std::vector<ReadCase> cases = {
      {"empty array", "[]", true, {}},
      {"empty array with whitespace", " \r\n\t[ \n\t\r ] \n", true, {}},
      {"one record", "[" + r + "]", true, {record_value()}},
      {"whitespace between tokens", "\t[\r\n" + r + " \n]\r\n", true, {record_value()}},
      {"array form", "[" + array_form + "]", true, {record_value()}},
      {"mixed forms", "[" + r + "," + array_form + "]", true, {record_value(), record_value()}},
      {"members in another order", "[" + members_reordered + "]", true, {record_value()}},
      {"extra members skipped", "[" + extra_member + "]", true, {record_value()}},
      {"escaped key spells a field", with(R"("name")", R"("n\u0061me")"), true, {record_value()}},
      {"solidus escape and surrogate pair",
       with(R"("N")", R"("\/\uD83D\uDE00")"),
       true,
       {record_value("a", "/\xF0\x9F\x98\x80")}},

      {"empty text", "", false},
      {"only whitespace", " \n ", false},
      {"byte-order mark", "\xEF\xBB\xBF[]", false},
      {"text after the array", "[] x", false},
      {"second array", "[][]", false},
      {"comment", "[] // c", false},
      {"object at top", r, false},
      {"trailing comma in list", "[" + r + ",]", false},
      {"missing comma between records", "[" + r + r + "]", false},
      {"unclosed list", "[" + r, false},
      {"string element", R"(["a"])", false},
      {"number element", "[1]", false},
      {"null element", "[null]", false},
      {"true element", "[true]", false},
      {"empty object", "[{}]", false},
      {"missing field", with(R"("sync_enabled":false)", R"("other":false)"), false},
      {"key differs in case", with(R"("name")", R"("Name")"), false},
      {"duplicate field with equal value", with(R"("name":"N")", R"("name":"N","name":"N")"),
       false},
      {"trailing comma in record", with(R"("sync_enabled":false)", R"("sync_enabled":false,)"),
       false},
      {"created_at as number", with(R"("created_at":"1")", R"("created_at":1)"), false},
      {"is_guest quoted", with(R"("is_guest":false)", R"("is_guest":"false")"), false},
      {"is_guest as number", with(R"("is_guest":false)", R"("is_guest":0)"), false},
      {"id null", with(R"("id":"a")", R"("id":null)"), false},
      {"flag null", with(R"("is_active":true)", R"("is_active":null)"), false},
      {"raw control character in text", with(R"("N")", "\"a\tb\""), false},
      {"unknown escape", with(R"("N")", R"("\x41")"), false},
      {"lone surrogate in a field", with(R"("N")", R"("\ud800")"), false},
      {"malformed extra value", with(R"("name":"N")", R"("x":[1,],"name":"N")"), false},
      {"leading zero in extra value", with(R"("name":"N")", R"("x":01,"name":"N")"), false},
      {"array form of eight", R"([["a","N","","T","1",true,false,"p"]])", false},
      {"array form of ten", R"([["a","N","","T","1",true,false,"p",false,false]])", false},
      {"array form with wrong type", R"([["a","N","","T",1,true,false,"p",false]])", false},
      {"one bad record after good ones", "[" + r + "," + r + ",{}]", false},
  };
  for (const ReadCase& c : cases) {
    Result<std::vector<Profile>> read = parse_profile_list(c.text);
    // On refusal the reader's message is appended, so an unexpected refusal shows why.
    EXPECT_EQ(read.ok(), c.accepted) << c.what << (read.ok() ? "" : ": " + read.error());
    // Contents are checked only when both sides accept, so a wrong accept or refuse is reported
    // once, not twice.
    if (read.ok() && c.accepted) {
      EXPECT_EQ(*read, c.expected) << c.what;
    }
  }
}

// A dropped value is only checked for its syntax, never converted, so a number
// too large for a double passes.
TEST(ProfileListReader, HugeNumbersInExtraValuesPass) {
  // The unknown members come before id, so both huge numbers are skipped before any field is read.
  const std::string text =
      R"([{"x":-1e400,"y":[1E+999],"id":"a","name":"N","email":"","avatar":"T",)"
      R"("created_at":"1","is_active":true,"is_guest":false,"data_path":"p","sync_enabled":false}])";
  Result<std::vector<Profile>> read = parse_profile_list(text);
  EXPECT_TRUE(read.ok()) << read.error();
}

TEST(ProfileListReader, ExtraMembersAreGoneAfterTheNextSave) {
  const std::string text =
      R"([{"id":"a","extra":{"k":[1,2,{"n":null}]},"name":"N","email":"","avatar":"T",)"
      R"("created_at":"1","is_active":true,"is_guest":false,"data_path":"p","sync_enabled":false}])";
  Result<std::vector<Profile>> read = parse_profile_list(text);
  ASSERT_TRUE(read.ok()) << read.error();
  // The writer emits only the known fields, so the skipped member is lost on the next save. No
  // value here contains the word "extra", so any hit would come from the member itself.
  EXPECT_EQ(profile_list_file_text(*read).find("extra"), std::string::npos);
}

TEST(ProfileListReader, ExtraValuesAreOnlyScannedSoTheirDepthIsNotLimited) {
  // 5000 opening brackets followed by 5000 closing ones form a single valid nested array value.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string text =
      R"([{"x":)" + deep +
      R"(,"id":"a","name":"N","email":"","avatar":"T","created_at":"1",)"
      R"("is_active":true,"is_guest":false,"data_path":"p","sync_enabled":false}])";
  Result<std::vector<Profile>> read = parse_profile_list(text);
  EXPECT_TRUE(read.ok()) << read.error();
}

}  // namespace
}  // namespace velmora::profiles
