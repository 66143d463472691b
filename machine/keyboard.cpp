/*
 * Converts key scripts between text and steps, and models the keystroke buffer and scan code queue
 * that a program reads. Scripted steps go through the same type, key_down and key_up calls as live
 * keys, so a full buffer or unseen keys hold the script back. hooked_ picks the route: without a
 * program handler a press's word enters buffer_ at once; with one it travels beside its code
 * through deliver_scan_code to bios_buffer. note_seen has to run before words are taken out,
 * because it finds the new ones by counting back from the buffer's end.
 */
#include "machine/keyboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "machine/timer.h"

namespace machine {

namespace {

struct NamedKey {
  const char* name;
  KeyWord word;
};

// Names stay in lower case, since the lookup lowers only the caller's letters. The function keys
// stay together, because key_names prints one range for them at the place of f1.
constexpr NamedKey kNamedKeys[] = {
    {"space", 0x3920}, {"enter", 0x1C0D}, {"esc", 0x011B},  {"tab", 0x0F09},
    {"bs", 0x0E08},    {"up", 0x4800},    {"down", 0x5000}, {"left", 0x4B00},
    {"right", 0x4D00}, {"home", 0x4700},  {"end", 0x4F00},  {"pgup", 0x4900},
    {"pgdn", 0x5100},  {"ins", 0x5200},   {"del", 0x5300},  {"f1", 0x3B00},
    {"f2", 0x3C00},    {"f3", 0x3D00},    {"f4", 0x3E00},   {"f5", 0x3F00},
    {"f6", 0x4000},    {"f7", 0x4100},    {"f8", 0x4200},   {"f9", 0x4300},
    {"f10", 0x4400},   {"f11", 0x8500},   {"f12", 0x8600},
};

// Scan codes of the US layout, indexed by ASCII 0x20..0x7E.
constexpr uint8_t kScanForChar[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D,
    0x34, 0x35, 0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A,
    0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24,
    0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15,
    0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};

}  // namespace

KeyWord key_word_for_char(char c) {
  auto u = static_cast<unsigned char>(c);
  // Characters outside the table keep a zero scan code. Inside it, 'a' (0x61) reads entry 0x41,
  // which is 0x1E, and gives 0x1E61.
  if (u < 0x20 || u > 0x7E) return u;
  return KeyWord((kScanForChar[u - 0x20] << 8) | u);
}

std::optional<KeyWord> key_word_for_name(const std::string& name) {
  for (const auto& key : kNamedKeys)
    if (name.size() == std::strlen(key.name) &&
        std::equal(name.begin(), name.end(), key.name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return key.word;
  return std::nullopt;
}

std::string key_names() {
  std::string out;
  for (const auto& key : kNamedKeys) {
    std::string name = key.name;
    if (name.size() > 1 && name[0] == 'f' && name != "f1") continue;  // f2 to f12: in "f1..f12"
    if (!out.empty()) out += ' ';
    out += "<" + name + ">" + (name == "f1" ? "..<f12>" : "");
  }
  return out;
}

namespace {

// Space is left out because it separates tokens in a script; it is written <space> instead.
bool printable_key(char c) { return c > 0x20 && c < 0x7F; }

// Why `key` (the token without its gate) is no key, and what was meant, for the error line.
std::string unknown_key(const std::string& token, const std::string& key) {
  std::string why = "unknown key '" + token + "'";
  bool bracketed = key.size() >= 2 && key.front() == '<' && key.back() == '>';
  bool all_printable = std::all_of(key.begin(), key.end(), printable_key);
  if (bracketed && key.size() == 3 && printable_key(key[1]))
    return why + ": a character key is written alone, '" + key.substr(1, 1) + "'";
  if (!bracketed && key.size() > 1 && key.front() != '<' && all_printable) {
    // Whatever stood before the key is kept in the suggestion: the token "300:ab" with key "ab"
    // yields "300:a b".
    std::string spaced = token.substr(0, token.size() - key.size());
    for (size_t i = 0; i < key.size(); ++i) spaced += (i ? " " : "") + key.substr(i, 1);
    return why + ": keys are separated by spaces ('" + spaced + "')";
  }
  return why + ": a key is one printable ASCII character or one of " + key_names();
}

// "mouse=X,Y" (a screen pixel, at most 640 x 400) or "buttons=N" (a mask 0-7) into *step.
bool parse_pointer_step(const std::string& key, ScriptedKey* step) {
  // The limit of three digits is tested before std::stoi runs, so the conversion cannot overflow;
  // signs and blanks fail the digit test.
  auto number = [](const std::string& text, int high, int* out) {
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    *out = std::stoi(text);
    return *out <= high;
  };
  // The caller has already matched one of the two prefixes, so the first letter tells them apart,
  // and 8 and 6 are the prefix lengths to skip.
  if (key[0] == 'b') {
    step->action = ScriptAction::buttons;
    return number(key.substr(8), 7, &step->x);
  }
  const std::string xy = key.substr(6);
  const size_t comma = xy.find(',');
  return comma != std::string::npos && number(xy.substr(0, comma), 639, &step->x) &&
         number(xy.substr(comma + 1), 399, &step->y);
}

}  // namespace

// Stops at the first bad token with *error set, so error must not be null. An empty or blank
// script is valid and gives no steps. *start_ticks may already be written when a later token
// fails.
std::optional<std::vector<ScriptedKey>> parse_key_script(const std::string& script,
                                                         std::string* error,
                                                         std::optional<uint32_t>* start_ticks) {
  std::vector<ScriptedKey> keys;
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = script.find(' ', i);
    if (end == std::string::npos) end = script.size();
    std::string token = script.substr(i, end - i);
    i = end;

    if (start_ticks && token.rfind("ticks=", 0) == 0) {
      std::string number = token.substr(6);
      // The tests run left to right: std::stoul sees only one to seven digits, which it can
      // convert without throwing.
      if (number.empty() || number.size() > 7 ||
          !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoul(number) >= kTicksPerDay) {
        *error = "the tick count at start is 0 to " + std::to_string(kTicksPerDay - 1) +
                 ", not '" + number + "'";
        return std::nullopt;
      }
      *start_ticks = uint32_t(std::stoul(number));
      continue;
    }
    uint64_t gate = 0;
    std::string key = token;
    size_t colon = token.find(':');
    // "N:key" gates a key; a lone ":" or one starting a non-number is the key itself.
    if (colon != std::string::npos && colon > 0 && colon + 1 < token.size() &&
        std::isdigit(static_cast<unsigned char>(token[0]))) {
      std::string number = token.substr(0, colon);
      bool digits = true;
      for (char c : number) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      if (digits) {
        // Zero is refused because a gate of 0 in ScriptedKey means no gate, and twelve digits at
        // most keep std::stoull in range.
        if (number.size() > 12 || std::stoull(number) == 0) {
          *error = "poll count out of range in '" + token + "'";
          return std::nullopt;
        }
        gate = std::stoull(number);
        key = token.substr(colon + 1);
      }
    }
    ScriptAction action = ScriptAction::type;
    if (key.rfind("mouse=", 0) == 0 || key.rfind("buttons=", 0) == 0) {
      ScriptedKey step{0, gate, ScriptAction::mouse};
      if (!parse_pointer_step(key, &step)) {
        *error = key[0] == 'm' ? "a mouse step is mouse=X,Y with X 0-639 and Y 0-399, not '" +
                                     token + "'"
                               : "a buttons step is buttons=N with N 0-7, not '" + token + "'";
        return std::nullopt;
      }
      keys.push_back(step);
      continue;
    }
    // A bare "down=" or "up=" is not stripped, so it ends up in the unknown key error rather than
    // as an empty key.
    for (auto [prefix, held] : {std::pair{"down=", ScriptAction::down}, {"up=", ScriptAction::up}})
      if (key.size() > std::strlen(prefix) && key.rfind(prefix, 0) == 0) {
        key = key.substr(std::strlen(prefix));
        action = held;
      }
    std::optional<KeyWord> word;
    // A raw word takes exactly four hex digits: "<0x1C0D>" has eight characters, with the digits
    // at 3 to 6. A shorter form such as "<0x1C>" goes to the name lookup and fails there. A lone
    // "<" or ">" is still a character key.
    if (key.size() == 8 && key.rfind("<0x", 0) == 0 && key.back() == '>' &&
        std::all_of(key.begin() + 3, key.end() - 1,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      word = KeyWord(std::stoul(key.substr(3, 4), nullptr, 16));
    else if (key.size() > 2 && key.front() == '<' && key.back() == '>')
      word = key_word_for_name(key.substr(1, key.size() - 2));
    else if (key.size() == 1 && printable_key(key[0]))
      word = key_word_for_char(key[0]);
    if (!word) {
      *error = unknown_key(token, key);
      return std::nullopt;
    }
    keys.push_back({*word, gate, action});
  }
  return keys;
}

// Writes the syntax that parse_key_script reads, with the gate before the action prefix, the order
// in which the parser strips them.
std::string key_script_text(const std::vector<ScriptedKey>& keys,
                            std::optional<uint32_t> start_ticks) {
  std::string out = start_ticks ? "ticks=" + std::to_string(*start_ticks) : "";
  for (const ScriptedKey& k : keys) {
    if (!out.empty()) out += ' ';
    if (k.not_before_poll) out += std::to_string(k.not_before_poll) + ':';
    if (k.action == ScriptAction::mouse) {
      out += "mouse=" + std::to_string(k.x) + "," + std::to_string(k.y);
      continue;
    }
    if (k.action == ScriptAction::buttons) {
      out += "buttons=" + std::to_string(k.x);
      continue;
    }
    if (k.action == ScriptAction::down) out += "down=";
    if (k.action == ScriptAction::up) out += "up=";
    char c = char(k.word & 0xFF);
    std::string token;
    // The character form is used only if it parses back to the same word: 0x1E61 becomes "a",
    // while 0x4E2B, a '+' whose scan code differs from the table's 0x0D, has to be written
    // <0x4E2B>.
    if (printable_key(c) && key_word_for_char(c) == k.word) token = std::string(1, c);
    for (const NamedKey& named : kNamedKeys)
      if (token.empty() && named.word == k.word) token = std::string("<") + named.name + ">";
    if (token.empty()) {
      // Eight characters and the terminating zero.
      char hex[9];
      std::snprintf(hex, sizeof hex, "<0x%04X>", unsigned(k.word));
      token = hex;
    }
    out += token;
  }
  return out;
}

uint8_t make_code(KeyWord word) {
  const uint8_t scan = uint8_t(word >> 8);
  if (scan == 0x85 || scan == 0x86) return uint8_t(scan - 0x85 + 0x57);  // F11, F12
  return scan;
}

// A refused word leaves unseen_ alone, so the count covers only words that really entered the
// buffer.
bool Keyboard::push_word(KeyWord word) {
  if (buffer_.size() >= kBufferSize) return false;
  buffer_.push_back(word);
  ++unseen_;
  return true;
}

void Keyboard::queue_code(uint8_t code, KeyWord word) {
  // The codes nobody reads (no handler of the program's, no read of port 0x60) are kept
  // only as far back as the keyboard's own buffer would: the oldest go.
  constexpr size_t kKeptCodes = 16;
  // With a handler installed nothing is dropped, since a lost press would also lose the word
  // waiting beside its code.
  if (!hooked_ && scan_codes_.size() >= kKeptCodes) scan_codes_.pop_front();
  scan_codes_.push_back({code, word});
}

bool Keyboard::key_down(uint8_t scan, KeyWord word) {
  bool fits = true;
  if (word != 0 && !hooked_) fits = push_word(word);
  // When the word has already gone to the buffer, 0 is queued in its place, so that delivering the
  // code cannot buffer the key a second time. The code is queued even if the word did not fit.
  queue_code(uint8_t(scan & ~kBreakBit), hooked_ ? word : KeyWord(0));
  return fits;
}

void Keyboard::key_up(uint8_t scan) { queue_code(uint8_t(scan | kBreakBit), 0); }

bool Keyboard::type(KeyWord word) {
  // Tested before anything is queued, so a refused key leaves no codes behind. When hooked, the
  // buffer is not touched yet and its size does not matter.
  if (!hooked_ && buffer_.size() >= kBufferSize) return false;
  key_down(word);
  key_up(make_code(word));
  return true;
}

KeyWord Keyboard::deliver_scan_code() {
  // The queue must not be empty here; callers check has_scan_code first.
  ScanCode next = scan_codes_.front();
  scan_codes_.pop_front();
  port60_ = next.code;
  return next.word;
}

void Keyboard::bios_buffer(KeyWord word) {
  // If the buffer is full by now, the word is dropped without notice.
  if (word != 0) push_word(word);
}

std::optional<KeyWord> Keyboard::peek_word() const {
  // After take_code has returned the 0 of 0x4800, the remaining 0x48 shows up here as 0x4800
  // again.
  if (pending_scan_ >= 0) return KeyWord(pending_scan_ << 8);
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

KeyWord Keyboard::take_word() {
  if (pending_scan_ >= 0) {
    KeyWord word = KeyWord(pending_scan_ << 8);
    pending_scan_ = -1;
    return word;
  }
  KeyWord word = buffer_.front();
  buffer_.pop_front();
  return word;
}

// A step of the key script; false when a key to type does not fit into the buffer yet.
bool Keyboard::apply(const ScriptedKey& step) {
  switch (step.action) {
    case ScriptAction::type:
      if (!hooked_ && buffer_.size() >= kBufferSize) return false;
      return type(step.word);
    case ScriptAction::down:
      // key_down would queue the make code even for a word that does not fit, and the retry of
      // this step would then queue it again.
      if (!hooked_ && buffer_.size() >= kBufferSize) return false;
      key_down(step.word);
      return true;
    case ScriptAction::up:
    case ScriptAction::mouse:
    case ScriptAction::buttons:
      // What comes after keys waits until the program has seen them, read from the buffer
      // or their codes from port 0x60: a key is held until then, the mouse moves on once
      // the keys before it are seen.
      if ((!buffer_.empty() || pending_scan_ >= 0) && !scan_codes_.empty()) return false;
      // Without a sink a mouse step is used up with no effect and does not block the script.
      if (step.action == ScriptAction::up) key_up(make_code(step.word));
      else if (pointer_sink_) pointer_sink_(pointer_context_, step);
      return true;
  }
  return true;
}

// Steps keep their order: with gates 300 and 0, the second also waits for poll 300. A step that
// apply refuses stays in front for the next call.
void Keyboard::release_script(uint64_t polls) {
  while (!script_.empty() && script_.front().not_before_poll <= polls && apply(script_.front()))
    script_.pop_front();
}

bool Keyboard::release_next_script_key() {
  // The steps that type nothing go through on the way to the next key.
  while (!script_.empty()) {
    const ScriptedKey step = script_.front();
    const size_t before = buffer_.size();
    if (!apply(step)) return false;
    script_.pop_front();
    // With a handler installed words do not reach the buffer here, so growth proves nothing and
    // one applied step of whatever kind ends the call.
    if (buffer_.size() != before || hooked_) return true;
  }
  return false;
}

void Keyboard::note_seen(uint64_t gate) {
  // With five words buffered and two unseen, this notes indices 3 and 4. The minimum keeps the
  // start from going below zero when words were taken before being noted.
  for (size_t i = buffer_.size() - std::min(unseen_, buffer_.size()); i < buffer_.size(); ++i)
    taken_.push_back({buffer_[i], gate});
  unseen_ = 0;
}

int Keyboard::take_code() {
  if (pending_scan_ >= 0) {
    int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  KeyWord word = buffer_.front();
  buffer_.pop_front();
  uint8_t ascii = uint8_t(word);
  // A key without ASCII takes two calls: 0x4800 gives 0, then 0x48. 0x1E61 gives 0x61 alone and
  // its scan code is discarded.
  if (ascii == 0) {
    pending_scan_ = word >> 8;
    return 0;
  }
  return ascii;
}

}  // namespace machine
