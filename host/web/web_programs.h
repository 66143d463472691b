// The programs linked into the browser module, by the name the page starts them with; each
// program's dos_main is built there as vgakit_main_NAME. host/web/CMakeLists.txt checks that
// this table names every program of the tree the build links, and writes the programs of
// your own it links (VGAKIT_EXTRA_PROGRAMS) into web_extra_programs.h.
#pragma once

#include "web_extra_programs.h"

int vgakit_main_palshapes1();
int vgakit_main_palshapes2();
int vgakit_main_rgbshapes1();
int vgakit_main_rgbshapes2();
int vgakit_main_rgbshapes3();
int vgakit_main_gradmag1();
int vgakit_main_gradmag2();
int vgakit_main_hipass();
int vgakit_main_kernelshow();
int vgakit_main_rowedge();
int vgakit_main_vbefill();
int vgakit_main_plasma();
int vgakit_main_fire();
int vgakit_main_truezoom();
int vgakit_main_bricks();
int vgakit_main_frontend_probe();  // the tests' probe of the front end
#define VGAKIT_DECLARE_PROGRAM(name) int vgakit_main_##name();
VGAKIT_EXTRA_WEB_PROGRAMS(VGAKIT_DECLARE_PROGRAM)
#undef VGAKIT_DECLARE_PROGRAM

struct WebProgram {
  const char* name;
  int (*entry)();
};

inline constexpr WebProgram kWebPrograms[] = {
    {"palshapes1", vgakit_main_palshapes1},
    {"palshapes2", vgakit_main_palshapes2},
    {"rgbshapes1", vgakit_main_rgbshapes1},
    {"rgbshapes2", vgakit_main_rgbshapes2},
    {"rgbshapes3", vgakit_main_rgbshapes3},
    {"gradmag1", vgakit_main_gradmag1},
    {"gradmag2", vgakit_main_gradmag2},
    {"hipass", vgakit_main_hipass},
    {"kernelshow", vgakit_main_kernelshow},
    {"rowedge", vgakit_main_rowedge},
    {"vbefill", vgakit_main_vbefill},
    {"plasma", vgakit_main_plasma},
    {"fire", vgakit_main_fire},
    {"truezoom", vgakit_main_truezoom},
    {"bricks", vgakit_main_bricks},
    {"frontend_probe", vgakit_main_frontend_probe},
#define VGAKIT_PROGRAM_ROW(name) {#name, vgakit_main_##name},
    VGAKIT_EXTRA_WEB_PROGRAMS(VGAKIT_PROGRAM_ROW)
#undef VGAKIT_PROGRAM_ROW
};
