// Engine settings from the command line and the options engines announce.
#include <gtest/gtest.h>

#include "engines/engine_settings.h"
#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Every word goes into the same spec, so this also checks that settings add up in the order given,
// and that text() writes them back as words.
TEST(EngineSettings, ReadsNamesOptionsAndFiles) {
  TempDir tmp;
  // The file has to exist before the file= word is read, since a path that cannot be opened is
  // refused at that point.
  write_file(tmp / "Quarlo.rc", "300000\n");
  EngineSpec spec;
  spec.command = "/usr/games/fairy-stockfish";
  std::string error;
  // The name Slow Mover comes once in quotes and once bare, and both spellings are accepted. Clear
  // Hash= has an empty value, which is not an error.
  for (const std::string& w : {std::string("name=FSF fast"), std::string("option.nodestime=100"),
                               std::string("option.\"Slow Mover\"=90"), std::string("option.Slow Mover=80"),
                               std::string("option.Clear Hash="), "file=" + (tmp / "Quarlo.rc")})
    ASSERT_TRUE(add_engine_setting(w, spec, error)) << w << ": " << error;
  EXPECT_EQ(spec.name, "FSF fast");
  // A repeated option does not replace the earlier one: Slow Mover stays twice, 90 before 80. The
  // quotes round the name are gone.
  const std::vector<std::pair<std::string, std::string>> options = {
      {"nodestime", "100"}, {"Slow Mover", "90"}, {"Slow Mover", "80"}, {"Clear Hash", ""}};
  EXPECT_EQ(spec.options, options);
  ASSERT_EQ(spec.files.size(), 1u);
  EXPECT_EQ(spec.files[0], tmp / "Quarlo.rc");
  // Quotes now go round the whole word, and only where it has a space: option."Slow Mover"=90
  // comes back as "option.Slow Mover=90", while option.nodestime=100 stays bare.
  EXPECT_EQ(spec.text(), "/usr/games/fairy-stockfish \"name=FSF fast\" option.nodestime=100 \"option.Slow Mover=90\" "
                         "\"option.Slow Mover=80\" \"option.Clear Hash=\" file=" + (tmp / "Quarlo.rc"));
}

TEST(EngineSettings, RefusesBadSettings) {
  TempDir tmp;
  // Serves twice: as the plain file that dir= must refuse, and as the file given two times at the
  // end.
  write_file(tmp / "a.rc", "1\n");
  const struct {
    std::string word;
    // Any part of the message will do, so some entries leave out the path or the words before it.
    std::string message;
  } cases[] = {
      {"ply=3", "unknown engine setting ply=3"},
      {"depth=0", "engine setting depth=0: needs a depth from 1 to 1000"},
      {"st=1.5", "engine setting st=1.5: needs whole seconds from 1"},
      {"nps=x", "engine setting nps=x: needs a node rate from 1"},
      {"timemargin=-5", "engine setting timemargin=-5: needs milliseconds from 0"},
      {"restart=yes", "engine setting restart=yes: restart is on or off"},
      {"tc=0", "engine setting tc=0: a time control is BASE[+INC]"},
      {"tc=1:5+2", "engine setting tc=1:5+2: a time control is BASE[+INC]"},
      {"name=", "the name must be"},
      {"option.=5", "no option name"},
      {"option.\"Slow Mover=5", "a quoted option name"},
      {"file=" + (tmp / "missing.rc"), "cannot copy " + (tmp / "missing.rc") + " (No such file"},
      {"file=" + tmp.path(), "(not a plain file)"},
      {"file=", "(no path given)"},
      {"dir=" + (tmp / "missing"), "cannot work in " + (tmp / "missing") + " (No such file"},
      {"dir=" + (tmp / "a.rc"), "(not a directory)"},
  };
  for (const auto& c : cases) {
    // A new spec for each case, so that nothing left by an earlier word can cause the refusal.
    EngineSpec spec;
    std::string error;
    EXPECT_FALSE(add_engine_setting(c.word, spec, error)) << c.word;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.word << ": " << error;
  }
  EngineSpec spec;
  std::string error;
  // The first add has to succeed, or the refusal after it would not show that the repeat is the
  // cause. The message gives the file's name without its directory.
  ASSERT_TRUE(add_engine_setting("file=" + (tmp / "a.rc"), spec, error));
  EXPECT_FALSE(add_engine_setting("file=" + (tmp / "a.rc"), spec, error));
  EXPECT_NE(error.find("a second file named a.rc"), std::string::npos) << error;

  // A setting needs an = with something before it, so "plain" and "=1" are out. Leading dashes
  // rule a word out even when it has an =, as in --games=2.
  EXPECT_TRUE(looks_like_setting("option.x=1"));
  EXPECT_FALSE(looks_like_setting("--games"));
  EXPECT_FALSE(looks_like_setting("--games=2"));
  EXPECT_FALSE(looks_like_setting("=1"));
  EXPECT_FALSE(looks_like_setting("plain"));
}

// Option lines as engines announce them, and the values they take.
TEST(EngineSettings, ChecksValuesAgainstTheAnnouncedOptions) {
  const struct {
    // The option's name, then its type after a dash, then what the type needs. For a spin that is
    // the default, the least and the greatest value: "84 10 1000" takes 10 to 1000, both ends
    // included.
    const char* feature;
    const char* value;
    const char* line;   // sent, or nullptr when refused
    const char* error;  // part of the message when refused
  } cases[] = {
      {"nodestime -spin 0 0 10000", "100", "option nodestime=100", nullptr},
      {"nodestime -spin 0 0 10000", "10001", nullptr, "from 0 to 10000"},
      {"Contempt -spin 24 -100 100", "-100", "option Contempt=-100", nullptr},
      {"Slow Mover -spin 84 10 1000", "9", nullptr, "option Slow Mover=9: needs a whole number from 10 to 1000"},
      {"Slow Mover -spin 84 10 1000", "fast", nullptr, "whole number"},
      {"Ponder -check 0", "1", "option Ponder=1", nullptr},
      {"Ponder -check 0", "yes", nullptr, "needs 0 or 1"},
      {"Analysis Contempt -combo Both /// Off /// White /// Black", "Off", "option Analysis Contempt=Off", nullptr},
      {"Style -combo *Solid /// Risky", "Solid", "option Style=Solid", nullptr},
      {"Analysis Contempt -combo Both /// Off /// White /// Black", "None", nullptr, "needs one of Both, Off, White, Black"},
      {"Debug Log File -string ", "/tmp/log", "option Debug Log File=/tmp/log", nullptr},
      {"SyzygyPath -string <empty>", "", "option SyzygyPath=", nullptr},
      {"Clear Hash -button", "", "option Clear Hash", nullptr},
      {"Clear Hash -button", "1", nullptr, "takes no value"},
  };
  for (const auto& c : cases) {
    OptionDecl decl;
    ASSERT_TRUE(parse_option_decl(c.feature, decl)) << c.feature;
    std::string line, error;
    // The type decides the form of the command. A button sends its name with no =, while an empty
    // string value keeps the = at the end. The star in "*Solid" is not part of the choice, so the
    // plain word Solid is accepted.
    const bool ok = option_command(decl, c.value, line, error);
    // A row without a line must have an error, because the other branch passes that pointer to
    // find.
    if (c.line) {
      EXPECT_TRUE(ok) << c.feature << " = " << c.value << ": " << error;
      EXPECT_EQ(line, c.line);
    } else {
      EXPECT_FALSE(ok) << c.feature << " = " << c.value;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  OptionDecl decl;
  ASSERT_TRUE(parse_option_decl("Skill Level -spin 20 -20 20", decl));
  EXPECT_EQ(decl.name, "Skill Level");
  EXPECT_EQ(decl.min, -20);
  EXPECT_EQ(decl.max, 20);
  // A dash after a space does not by itself end the name: "-x-tra" still belongs to it, and the
  // type begins at "-check".
  ASSERT_TRUE(parse_option_decl("Use -x-tra -check 1", decl));
  EXPECT_EQ(decl.name, "Use -x-tra");
  // In turn: no type, a spin without its limits, limits that are not numbers, an empty name, and
  // an unknown type.
  for (const char* bad : {"NoType", "Hash -spin 16", "Hash -spin a b c", " -check 0", "Weird -colour red"})
    EXPECT_FALSE(parse_option_decl(bad, decl)) << bad;
}

}  // namespace
