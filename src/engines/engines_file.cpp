/*
 * Turns a JSON array of engine entries into EngineSpec values. Each entry is checked for its
 * shape, then flattened into the key=value words a user could have typed, and these go one by one
 * through add_engine_setting; check_setting_pairs then judges the finished spec. Reading stops at
 * the first fault: read_entry says what is wrong, and read_engines_file puts the path and the
 * entry's line in front.
 */
#include "engines/engines_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engines/engine.h"
#include "util/files.h"
#include "util/json.h"

namespace quarlo::match {

using util::JsonValue;

// The pointer leads into the engines vector, so it holds only until that vector changes.
const EngineSpec* EnginesFile::find(const std::string& name) const {
  for (const EngineSpec& e : engines)
    if (e.name == name) return &e;
  return nullptr;
}

namespace {

bool read_entry(const JsonValue& v, EngineSpec& spec, std::string& error) {
  if (v.type != JsonValue::Type::object) {
    error = "an engine must be an object";
    return false;
  }
  // A missing field counts as success and leaves out empty, so the caller decides whether it was
  // required. A present but empty text is refused like a wrong type.
  auto text = [&](const char* key, std::string& out) {
    const JsonValue* f = v.field(key);
    if (!f) return true;
    if (f->type == JsonValue::Type::string && !f->text.empty()) {
      out = f->text;
      return true;
    }
    error = std::string("\"") + key + "\" must be a text";
    return false;
  };
  std::string name, command, dir, protocol;
  if (!text("name", name) || !text("command", command) || !text("workingDirectory", dir) ||
      !text("protocol", protocol))
    return false;
  if (name.empty()) {
    error = "an engine without a \"name\"";
    return false;
  }
  // Returns false so that a caller can return it directly. Passing error itself as what works,
  // because the whole message is built before it is assigned.
  auto fail = [&](const std::string& what) {
    error = "engine " + name + ": " + what;
    return false;
  };
  // Refused rather than skipped, so that a misspelt field does not silently lose its settings.
  for (const auto& [key, value] : v.fields)
    if (key != "name" && key != "command" && key != "workingDirectory" && key != "protocol" && key != "options" &&
        key != "settings")
      return fail("unknown field \"" + key +
                  "\" (the fields are name, command, workingDirectory, protocol, options and settings)");
  if (command.empty()) return fail("no \"command\"");
  if (!protocol.empty() && protocol != "xboard") return fail("protocol " + protocol + ": only xboard engines play here");
  spec.command = command;
  if (!split_command(command, spec.argv, error)) return fail(error);
  // Every value goes through the same reader as a setting on the command
  // line, so that both refuse the same things in the same words.
  std::vector<std::string> words = {"name=" + name};
  if (!dir.empty()) words.push_back("dir=" + dir);
  if (const JsonValue* o = v.field("options")) {
    auto option = [&](const std::string& key, const JsonValue& value) {
      std::string t;
      if (key.empty() || !value.scalar_text(t)) return fail("an option needs a name and a value (a text or a number)");
      words.push_back("option." + key + "=" + t);
      return true;
    };
    // Both forms end in the same words: {"Hash": 64} and [{"name": "Hash", "value": 64}] each give
    // option.Hash=64.
    if (o->type == JsonValue::Type::object) {
      for (const auto& [key, value] : o->fields)
        if (!option(key, value)) return false;
    } else if (o->type == JsonValue::Type::array) {
      for (const JsonValue& item : o->items) {
        const JsonValue* n = item.field("name");
        const JsonValue* val = item.field("value");
        if (!n || n->type != JsonValue::Type::string || !val) return fail("an option needs \"name\" and \"value\"");
        if (!option(n->text, *val)) return false;
      }
    } else {
      return fail("\"options\" must be an array or an object");
    }
  }
  if (const JsonValue* s = v.field("settings")) {
    if (s->type != JsonValue::Type::object) return fail("\"settings\" must be an object");
    for (const auto& [key, value] : s->fields) {
      // These have a field of their own in the entry; taking them here too would allow two values
      // for one thing.
      if (key == "name" || key == "dir" || key.rfind("option.", 0) == 0)
        return fail("setting " + key + ": give it as the engine's \"" +
                    (key == "name" ? "name" : key == "dir" ? "workingDirectory" : "options") + "\"");
      std::string t;
      // One word per path, since a file= setting names a single file: ["a", "b"] becomes file=a
      // and file=b.
      if (key == "file" && value.type == JsonValue::Type::array) {
        for (const JsonValue& f : value.items) {
          if (f.type != JsonValue::Type::string) return fail("setting file: a list of paths");
          words.push_back("file=" + f.text);
        }
        continue;
      }
      if (!value.scalar_text(t)) return fail("setting " + key + ": the value must be a text or a number");
      words.push_back(key + "=" + t);
    }
  }
  // Applied in the order collected: name, directory, options, settings. The first word refused
  // ends the entry.
  for (const std::string& w : words)
    if (!add_engine_setting(w, spec, error)) return fail(error);
  return check_setting_pairs(spec, error) || fail(error);
}

}  // namespace

bool read_engines_file(const std::string& path, EnginesFile& out, std::string& error) {
  std::string text;
  if (!util::read_file(path, text, error)) {
    error = "--engines: " + error;
    return false;
  }
  JsonValue root;
  std::string why;
  if (!util::read_json(text, root, why)) {
    error = "--engines " + path + ": " + why;
    return false;
  }
  if (root.type != JsonValue::Type::array) {
    error = "--engines " + path + ": the file must hold an array of engines";
    return false;
  }
  // Cleared only once the file has proved to be an array, so earlier failures leave out as it was.
  // A failure in a later entry leaves the entries read before it.
  out.engines.clear();
  for (size_t k = 0; k < root.items.size(); ++k) {
    EngineSpec spec;
    if (!read_entry(root.items[k], spec, why)) {
      error = "--engines " + path + ", line " + std::to_string(root.items[k].line) + ": " + why;
      return false;
    }
    // find returns the first match, so a second engine of the same name could never be reached.
    if (out.find(spec.name)) {
      error = "--engines " + path + ", line " + std::to_string(root.items[k].line) + ": a second engine named " +
              spec.name;
      return false;
    }
    out.engines.push_back(std::move(spec));
  }
  return true;
}

}  // namespace quarlo::match
