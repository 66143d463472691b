// The BIOS keyboard: the type-ahead buffer of (scan code, ASCII) words, the DOS-style
// two-code read, and the key script typed ahead of the user.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace machine {

// A BIOS keystroke word: scan code in the high byte, ASCII (0 for none) in the low byte.
using KeyWord = uint16_t;

struct ScriptedKey {
  KeyWord word;
  uint64_t not_before_poll;  // 0: available at once
};

// Parses a key script ("a <up> 300:x"); on failure returns nothing and names the problem.
// A token "ticks=N" (as --keys-out writes it first) gives the tick count at start, into
// *start_ticks; without somewhere to put it, the token is refused.
std::optional<std::vector<ScriptedKey>> parse_key_script(
    const std::string& script, std::string* error,
    std::optional<uint32_t>* start_ticks = nullptr);
// The script that types `keys` (each word as its character, its name, or <0xHHHH>), with
// "ticks=N" first when given.
std::string key_script_text(const std::vector<ScriptedKey>& keys,
                            std::optional<uint32_t> start_ticks = std::nullopt);
// The keystroke word for a key name without brackets, in any case ("up", "F1"); nothing
// when unknown.
std::optional<KeyWord> key_word_for_name(const std::string& name);
// The names a key script takes, as its error line and --help list them.
std::string key_names();
// The keystroke word the BIOS gives for a printable ASCII character, US layout.
KeyWord key_word_for_char(char c);

class Keyboard {
 public:
  static constexpr size_t kBufferSize = 15;  // what the BIOS buffer holds

  // A key typed by the user; false (and dropped) when the buffer is full.
  bool type(KeyWord word);
  void set_script(std::vector<ScriptedKey> keys) { script_.assign(keys.begin(), keys.end()); }
  // Moves the scripted keys that are available after `polls` keyboard polls into the buffer.
  void release_script(uint64_t polls);
  // Moves the next scripted key into the buffer whatever its poll gate; false when none left.
  bool release_next_script_key();
  bool script_empty() const { return script_.empty(); }

  // The program is looking (kbhit, getch): the keys that came into the buffer since it last
  // looked are noted as taken, with `gate`, the poll at which a key script replays them.
  void note_seen(uint64_t gate);
  // Every key the program has seen so far, typed or scripted, in order.
  const std::vector<ScriptedKey>& taken() const { return taken_; }

  // kbhit: a code is waiting (the second half of a two-code key counts).
  bool has_code() const { return pending_scan_ >= 0 || !buffer_.empty(); }
  // getch: the next code; call only when has_code().
  int take_code();
  size_t buffered() const { return buffer_.size(); }

 private:
  std::deque<KeyWord> buffer_;
  std::deque<ScriptedKey> script_;
  std::vector<ScriptedKey> taken_;
  size_t unseen_ = 0;  // the keys at the buffer's end that the program has not looked at
  int pending_scan_ = -1;
};

}  // namespace machine
