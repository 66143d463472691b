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

// What a step of a key script does: type a key (press and release), hold one down or let it
// go ("down=KEY", "up=KEY"), move the mouse to a screen pixel ("mouse=X,Y") or set its
// buttons ("buttons=N").
enum class ScriptAction : uint8_t { type, down, up, mouse, buttons };

struct ScriptedKey {
  KeyWord word;
  uint64_t not_before_poll;  // 0: available at once
  ScriptAction action = ScriptAction::type;
  int x = 0, y = 0;          // mouse: the pixel; buttons: the mask in x
};

// The make codes of keys that put nothing into the buffer, for key_down and key_up.
inline constexpr uint8_t kScanCtrl = 0x1D, kScanLeftShift = 0x2A, kScanRightShift = 0x36,
                         kScanAlt = 0x38, kScanCapsLock = 0x3A;
// The shift flags at 0040:0017 (int 16h AH=02h).
inline constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04,
                         kShiftAlt = 0x08, kShiftScrollLock = 0x10, kShiftNumLock = 0x20,
                         kShiftCapsLock = 0x40, kShiftInsert = 0x80;
// The break code of a key: its make code with bit 7 set.
inline constexpr uint8_t kBreakBit = 0x80;
// The make code of the key that gives the keystroke word `word` (its high byte; F11 and F12,
// whose words are 85h and 86h, are keys 57h and 58h).
uint8_t make_code(KeyWord word);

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

  // A key typed by the user (pressed and released at once); false (and dropped from the
  // buffer) when the buffer is full.
  bool type(KeyWord word);
  // A key pressed: its make code `scan` goes to port 0x60 (and int 09h), `word` into the
  // buffer (0: nothing, a shift key's press). A key held down repeats by pressing it again.
  // False when the word did not fit into the buffer.
  bool key_down(uint8_t scan, KeyWord word);
  bool key_down(KeyWord word) { return key_down(make_code(word), word); }
  // A key released: its break code (scan | 80h) goes to port 0x60 (and int 09h).
  void key_up(uint8_t scan);
  // The shift flags as the front end's modifiers stand (kShift... bits).
  void set_shift_flags(uint8_t flags) { shift_flags_ = flags; }
  uint8_t shift_flags() const { return shift_flags_; }

  // Port 0x60: the last scan code delivered.
  uint8_t port60() const { return port60_; }
  // The codes of presses and releases not yet delivered to port 0x60 and int 09h, oldest
  // first. With the program's own int 09h handler installed (set_hooked), each goes to the
  // handler at the next sync point, and a press's word goes into the buffer only when the
  // BIOS's handler runs for it (the program chains to it); without, the word goes in at
  // once and each read of port 0x60 takes the next code.
  bool has_scan_code() const { return !scan_codes_.empty(); }
  // Delivers the next code to port 0x60; returns the word the BIOS's handler buffers for it
  // (0: none).
  KeyWord deliver_scan_code();
  // The BIOS's int 09h handler for a delivered code's word: into the buffer.
  void bios_buffer(KeyWord word);
  // A handler of the program's comes or goes; the codes before it were the BIOS's.
  void set_hooked(bool hooked) {
    if (hooked && !hooked_) scan_codes_.clear();
    hooked_ = hooked;
  }
  // Where the key script's mouse steps go (mouse=, buttons=).
  void set_pointer_sink(void (*sink)(void* context, const ScriptedKey& step), void* context) {
    pointer_sink_ = sink, pointer_context_ = context;
  }
  // int 16h AH=01h: the word at the front of the buffer, left there.
  std::optional<KeyWord> peek_word() const;
  // int 16h AH=00h: the word at the front of the buffer (call only when has_code()); a
  // two-code read half done gives its scan code as the word.
  KeyWord take_word();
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
  // A script step: typed, held, let go, or to the mouse.
  bool apply(const ScriptedKey& step);
  bool push_word(KeyWord word);
  void queue_code(uint8_t code, KeyWord word);

  struct ScanCode {
    uint8_t code;
    KeyWord word;  // hooked: what the BIOS's handler buffers
  };
  std::deque<ScanCode> scan_codes_;
  uint8_t port60_ = 0;
  uint8_t shift_flags_ = 0;
  bool hooked_ = false;
  void (*pointer_sink_)(void*, const ScriptedKey&) = nullptr;
  void* pointer_context_ = nullptr;
};

}  // namespace machine
