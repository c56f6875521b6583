# The window layer on screen: the wx backend's objects, Xlib to read the screen back, and each
# run inside a virtual X server (without xvfb-run the tests find no display and skip).
find_package(X11 REQUIRED)
# Keys and the pointer go through the X server by its XTest extension (ScreenInput).
if(NOT TARGET X11::Xtst)
  message(FATAL_ERROR "The on-screen tests need the XTest library (libxtst-dev)")
endif()
target_link_libraries(${target} PRIVATE ZOLT_STTool_wx X11::X11 X11::Xtst)
find_program(ZOLT_XVFB_RUN xvfb-run)
set(zolt_gui_emulator env NO_AT_BRIDGE=1 GDK_BACKEND=x11)
if(ZOLT_XVFB_RUN)
  list(APPEND zolt_gui_emulator ${ZOLT_XVFB_RUN} -a -s "-screen 0 1280x1024x24")
endif()
set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${zolt_gui_emulator}")
# The program run end to end on the simulated sensor, its screenshot read back by python3.
add_dependencies(${target} ZOLT_ZyphK207_STTool)
# (The program's path comes from the test paths file, as in tests/sttool.)
# The main dialog in process: the about library finds the window functions it calls in the test program.
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(${target} PRIVATE ZOLT_DlgResource)
target_link_options(${target} PRIVATE -Wl,--undefined=ZOLT_UI_CreateTextWindow)
