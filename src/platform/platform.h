// The emulated PC that the library and the game run on: the video BIOS services, the
// 64 KB video memory window, the colour registers, the BIOS data area with its keyboard
// buffer, and a millisecond delay and clock. Three machines implement it, a folder each beside
// this file: headless/ (memory only, a virtual clock), sdl/ (a window, the keyboard, real time)
// and web/ (a browser page), on the shared PC and rules of pc/; a program links exactly one of
// them. Nothing here calls back into the code above it.
#pragma once

#include <cstdint>

namespace tarvelix::platform {

// Status in AL after a VBE call that the BIOS supports and carried out.
constexpr std::uint8_t kVbeSuccess = 0x4F;

// Mode numbers of the VBE set-mode call that the machines offer.
constexpr std::uint16_t kMode640x400 = 0x100;
constexpr std::uint16_t kMode640x480 = 0x101;
constexpr std::uint16_t kMode800x600 = 0x103;
constexpr std::uint16_t kMode1024x768 = 0x105;
constexpr std::uint16_t kMode320x200 = 0x13;
// The VGA 80 x 25 colour text mode.
constexpr std::uint8_t kTextMode = 0x03;

constexpr std::uint32_t kWindowSize = 65536;                  // bytes shown through the window
constexpr std::uint32_t kVideoMemorySize = 16 * kWindowSize;  // 1 MiB of video memory
constexpr int kColourRegisters = 256;
constexpr int kPaletteBytes = 3 * kColourRegisters;  // red, green, blue per register
constexpr std::uint8_t kColourComponentMask = 0x3F;  // registers keep 6 bits

// BIOS data area, as offsets from its start (physical address 0x400).
constexpr std::uint32_t kBiosDataAreaSize = 256;
constexpr std::uint32_t kKeyboardHead = 0x1A;       // 16-bit offset of the oldest key
constexpr std::uint32_t kKeyboardTail = 0x1C;       // 16-bit offset of the next free slot
constexpr std::uint32_t kKeyboardBuffer = 0x1E;     // first of the 16 two-byte slots
constexpr std::uint32_t kKeyboardBufferEnd = 0x3E;  // one past the last slot
constexpr int kKeyboardSlots = 16;

// INT 10h AX=4F02h, BX=mode (banked window, video memory cleared). Returns AL:
// kVbeSuccess when the mode is set, anything else when it is not.
std::uint8_t vbe_set_mode(std::uint16_t mode);

// INT 10h AX=4F05h, BH=0, BL=0: window A shows video memory from position * 64 KB on.
// Reports nothing.
void vbe_set_window(std::uint16_t position);

// The address at which window A currently shows video memory (the emulated 0xA0000):
// byte i written there lands at video memory position * 64 KB + i. In mode 13h it shows
// the 64000-byte picture. Fetch it again after each vbe_set_window.
std::uint8_t* video_window();

// INT 10h AH=00h with AL=mode: here only kTextMode, back to the text screen.
void vga_set_mode(std::uint8_t mode);

// INT 10h AX=1012h: registers first .. first+count-1 take count red, green, blue triples
// from rgb; each component keeps its low 6 bits.
void set_colour_registers(int first, int count, const std::uint8_t* rgb);

// INT 10h AX=1017h, BX=0, CX=256: all 256 registers into rgb (768 bytes, 0 to 63 each).
void read_colour_registers(std::uint8_t* rgb);

// The BIOS data area (kBiosDataAreaSize bytes at physical 0x400), where the BIOS keyboard
// handler stores key presses. The machine delivers the key presses pending since the
// last call before it returns, so fetch it each time the keyboard buffer is looked at.
std::uint8_t* bios_data_area();

// Called by the presentation routines once the whole picture is in video memory: the
// machine may show it now. This is where a real-time machine keeps the frame rate.
void frame_complete();

// Waits ms milliseconds (the machine's own clock).
void delay(unsigned ms);

// A program driven one step at a time (the game's core): whether it has ended, the
// milliseconds of the machine's clock to pass before its next step, the step, and the
// process's status once it has ended.
struct SteppedProgram {
    bool (*ended)();
    unsigned (*wait_ms)();
    void (*step)();
    int (*exit_status)();
};

// Runs program to its end, each wait passed as delay passes it, then ends the process with
// the program's status through std::exit (functions registered with atexit run). The
// headless and SDL machines loop here; the web machine runs the steps from the browser's
// timer and returns to the browser between them.
[[noreturn]] void run_to_exit(const SteppedProgram& program);

// Milliseconds on the machine's own clock, the one delay waits on, from a start of the
// machine's choosing: the headless machine's virtual clock, real time on the others.
std::uint64_t clock_ms();

// Save states: what the emulated PC holds, read and written in place by a front end that
// saves the whole machine and puts it back. Nothing here is for the library or the game.

// All of video memory (kVideoMemorySize bytes), the colour registers (kPaletteBytes, 0 to
// 63 each), the registers as they were when the last picture was completed, and the BIOS
// data area (kBiosDataAreaSize) as stored, whatever end the machine was asked for.
std::uint8_t* saved_video_memory();
std::uint8_t* saved_colour_registers();
std::uint8_t* saved_shown_registers();
std::uint8_t* saved_bios_data_area();

// The mode in force (a VBE mode number, or kTextMode) and the window's position.
struct DisplaySetting {
    int mode;
    std::uint16_t window_position;
};
DisplaySetting display_setting();
// Puts a setting back without touching video memory or the registers; false, with nothing
// changed, for a mode the machines do not offer.
bool restore_display_setting(const DisplaySetting& setting);

// The machine's clock in milliseconds and the pictures completed, as far as the machine
// counts them itself: a machine on real time keeps no clock of its own to put back.
struct MachineCounters {
    std::uint64_t clock_ms;
    std::uint64_t pictures;
};
MachineCounters machine_counters();
void restore_machine_counters(const MachineCounters& counters);

}  // namespace tarvelix::platform

namespace platform = tarvelix::platform;
